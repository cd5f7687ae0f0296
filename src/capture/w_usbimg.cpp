/*
 * Lists the BMP and JPG files of a folder the operator sets, shows the clicked one and imports a
 * double-clicked one as a still of the capture window. The folder is kept in imgpath.txt in GBK:
 * storedDeviceFolder reads it and bt_pathset_Click writes it. There is a single window. showFor
 * builds it, places it, shows it and then runs form_load; later calls only show and raise it.
 * m_folder and m_listing, set together through setListFolder, decide what Command1_Click lists.
 */
#include "capture/w_usbimg.h"

#include "capture/capturecontrols.h"
#include "capture/capturewindow.h"
#include "model/appstate.h"
#include "widgets/stationwindows.h"
#include "platform/dialogs.h"
#include "platform/gbk.h"
#include "platform/savefile.h"
#include "platform/screenfit.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Becomes null after the window deletes itself on close, so the next showFor builds a new one and
// reads the stored folder again.
QPointer<w_usbimg> s_window;

QString imgPathFile()
{
    return appPath(QStringLiteral("imgpath.txt"));
}

QImage readPicture(const QString &path)
{
    // By content, whatever the extension says.
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    // Also applies the orientation stored in the file, such as a camera's EXIF rotation.
    reader.setAutoTransform(true);
    // A file that cannot be read or decoded gives a null QImage, which callers test with isNull.
    return reader.read();
}

} // namespace

QStringList deviceImageNames(const QString &folder)
{
    QStringList names;
    if (folder.isEmpty())
        return names;
    // Only plain files, sorted by name regardless of case.
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo &fi : entries) {
        const QString n = fi.fileName();
        // The "jpg" test has no dot, so "photo.JPG" and "scanjpg" both match. "a.jpeg" does not,
        // and BMP files need ".bmp".
        if (n.endsWith(QLatin1String("jpg"), Qt::CaseInsensitive) || n.endsWith(QLatin1String(".bmp"), Qt::CaseInsensitive))
            names << n;
    }
    return names;
}

QString storedDeviceFolder()
{
    QString text;
    // A missing or unreadable file gives an empty path, which form_load treats as unset.
    if (!readGbkFile(imgPathFile(), &text))
        return QString();
    return text.trimmed();
}

w_usbimg *w_usbimg::showFor(QWidget *owner)
{
    if (!s_window) {
        s_window = new w_usbimg(owner);
        // Over the middle of its owner, placed before it shows: what its loading says lies
        // over where it opens, not where the window manager has yet to put it.
        screenfit::placeOver(s_window, owner);
        // Shown before form_load so that its message box opens over a visible window.
        s_window->show();
        s_window->form_load();
    } else {
        s_window->show();
    }
    s_window->raise();
    return s_window;
}

w_usbimg *w_usbimg::current()
{
    return s_window;
}

w_usbimg::w_usbimg(QWidget *owner)
    : QWidget(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                         | Qt::CustomizeWindowHint)
{
    // Dialog-type: the window manager keeps it in front of the window that opened it.
    setObjectName(QStringLiteral("w_usbimg"));
    setWindowTitle(QStringLiteral("外部设备图像"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(16515 / 15, 10365 / 15);

    Command1 = new QPushButton(QStringLiteral("刷        新"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setStyleSheet(QStringLiteral("background: #c0c0c0;"));
    Label2 = new QLabel(QStringLiteral("双击列表里条目可将图像导入软件。"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    file_img = new QListWidget(this);
    file_img->setObjectName(QStringLiteral("file_img"));
    file_img->setFixedWidth(3615 / 15);
    bt_pathset = new QPushButton(QStringLiteral("设置路径"), this);
    bt_pathset->setObjectName(QStringLiteral("bt_pathset"));
    bt_pathset->setStyleSheet(QStringLiteral("background: #008080; color: white;"));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setFrameShape(QFrame::Box);
    Image1->setScaledContents(true);
    Image1->setMinimumSize(11985 / 15, 9600 / 15);
    Label1 = new QLabel(QStringLiteral("说明：本模块适应于自动读取USB接口型外部设备的图像，如：数码相机、U盘、各种USB设备（连接计算机后表现为U盘或文件夹的）等。"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);

    auto *left = new QVBoxLayout;
    left->addWidget(Command1);
    left->addWidget(Label2);
    left->addWidget(file_img, 1);
    left->addWidget(bt_pathset);
    auto *top = new QHBoxLayout;
    top->addLayout(left);
    top->addWidget(Image1, 1);
    auto *all = new QVBoxLayout(this);
    all->addLayout(top, 1);
    all->addWidget(Label1);

    connect(Command1, &QPushButton::clicked, this, &w_usbimg::Command1_Click);
    connect(bt_pathset, &QPushButton::clicked, this, &w_usbimg::bt_pathset_Click);
    connect(file_img, &QListWidget::itemClicked, this, [this](QListWidgetItem *it) { file_img_Click(file_img->row(it)); });
    connect(file_img, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *it) { file_img_DblClick(file_img->row(it)); });
}

void w_usbimg::form_load()
{
    const QString folder = storedDeviceFolder();
    // An empty path, or one that is no longer a folder (such as an unplugged device), lists
    // nothing. m_listing stays false, so Refresh lists nothing until a valid path is set.
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        msgbox(QStringLiteral("需要设置正确的外部设备路径才能获取图像，请点击设置路径按钮设置。"), MB_OK, MB_NOICON,
               windowTitle(), this);
        m_listing = false;
        // The path is still kept even though it is not listed.
        m_folder = folder;
        file_img->clear();
        return;
    }
    setListFolder(folder);
}

void w_usbimg::setListFolder(const QString &folder)
{
    m_folder = folder;
    m_listing = true;
    Command1_Click();
}

void w_usbimg::Command1_Click()
{
    file_img->clear();
    // While m_listing is false, Refresh only empties the list.
    if (m_listing)
        file_img->addItems(deviceImageNames(m_folder));
}

void w_usbimg::bt_pathset_Click()
{
    bool ok = false;
    const QString typed = inputbox(QStringLiteral("请输入外部设备图像的存储路径(路径示例：/media/usb/image)："),
                                   QStringLiteral("设置"), QString(), &ok, false, this)
                              .trimmed();
    // A cancelled or empty entry keeps the current folder and list.
    if (!ok || typed.isEmpty())
        return;
    // The file keeps the path in GBK: a path it cannot hold is refused like a wrong one.
    if (!QFileInfo(typed).isDir() || !gbkCanEncode(typed)) {
        msgbox(QStringLiteral("路径输入有误，或该路径下并无相应的文件夹，请检查！"), MB_OK, MB_NOICON, windowTitle(), this);
        return;
    }
    // Written before listing, so the next form_load opens the same folder.
    writeGbkFile(imgPathFile(), typed);
    setListFolder(typed);
}

QString w_usbimg::entryPath(int row) const
{
    const QListWidgetItem *it = file_img->item(row);
    // A row outside the list gives an empty path, which reads as a null image and shows nothing.
    return it ? childPath(m_folder, it->text()) : QString();
}

void w_usbimg::file_img_Click(int row)
{
    const QImage picture = readPicture(entryPath(row));
    // A file that does not decode leaves the previous picture in place.
    if (!picture.isNull())
        Image1->setPixmap(QPixmap::fromImage(picture));
}

void w_usbimg::file_img_DblClick(int row)
{
    CaptureWindow *cw = stationWindows().g_capture_window;
    const QImage picture = readPicture(entryPath(row));
    // A damaged file stores nothing and says nothing.
    if (!cw || picture.isNull())
        return;
    // The picture goes into pic_cap first, because scan_image stores what pic_cap holds.
    cw->pic_cap->setPicture(picture);
    cw->scan_image();
}
