/*
 * A tool window listing the picture files of the signature folder with a preview, a management
 * frame for adding and deleting pictures, and a choice that puts the previewed picture on the
 * signature line held in stationWindows(). showFor() makes the single picker through a guarded
 * static pointer, records the layout path in use at that moment and calls choose(). Activation
 * re-reads the folder: after the picker's own dialogs only the list is refreshed, otherwise the
 * list view comes back. Frame1 and Frame2 share one rectangle, and Command5 shows one of them at a
 * time.
 */
#include "templates/w_dzqm.h"

#include "model/appstate.h"
#include "widgets/stationwindows.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/savefile.h"
#include "platform/util.h"
#include "report/w_rpt.h"
#include "templates/windowplace.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>

namespace {

const QString kPlace = QStringLiteral("电子签名窗口");
const QString kDefault = QStringLiteral("签名.jpg");

QPointer<w_dzqm> &thePicker()
{
    static QPointer<w_dzqm> picker;
    return picker;
}

// Walks up the parent chain from the clicked line to the report widget that holds it. A null line
// gives null.
w_rpt *reportOf(QWidget *w)
{
    for (; w; w = w->parentWidget())
        if (auto *report = qobject_cast<w_rpt *>(w))
            return report;
    return nullptr;
}

QString reference(const QString &name)
{
    // The form stored in the layout file. For example, "签名.jpg" becomes "qm\签名.jpg". Command2
    // compares the stored value against exactly this form.
    return QStringLiteral("qm\\") + name;
}

// A template's layout (every later report takes its default) or a stored report's own.
bool isTemplateLayout(const QString &path)
{
    // Compares absolute folders, so a layout file directly inside rpt_template counts as a
    // template and needs the template right for a default.
    return QFileInfo(path).absolutePath() == QDir(appPath(QStringLiteral("rpt_template"))).absolutePath();
}

} // namespace

w_dzqm *w_dzqm::showFor(QWidget *owner)
{
    QPointer<w_dzqm> &picker = thePicker();
    if (!picker)
        picker = new w_dzqm(owner);
    // Taken on every show, so a default goes into the layout that was in use when the line was
    // clicked, even if the global path changes while the picker is open.
    picker->m_layoutPath = appState().g_layout_path;
    picker->choose();
    picker->show();
    picker->raise();
    picker->activateWindow();
    return picker;
}

w_dzqm *w_dzqm::loaded()
{
    return thePicker();
}

QString w_dzqm::folder()
{
    return appPath(QStringLiteral("line/qm/"));
}

w_dzqm::w_dzqm(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint
                         | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("w_dzqm"));
    setAttribute(Qt::WA_DeleteOnClose);
    buildDesign();
    restoreWindowPlace(this, kPlace);
}

void w_dzqm::buildDesign()
{
    setWindowTitle(QStringLiteral("电子签名"));
    setFixedSize(430, 330);

    File1 = new QListWidget(this);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setGeometry(8, 8, 150, 280);
    // Changing the row previews the picture, and a double click chooses it like 选择.
    connect(File1, &QListWidget::currentRowChanged, this, [this] { File1_Click(); });
    connect(File1, &QListWidget::itemDoubleClicked, this, [this] { Command3_Click(); });

    Frame1 = new QGroupBox(QStringLiteral("签名预览"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(166, 8, 256, 170);
    pic_see = new QLabel(Frame1);
    pic_see->setObjectName(QStringLiteral("pic_see"));
    // The picture at its own size from the top left corner, clipped to the frame.
    pic_see->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pic_see->setGeometry(8, 20, 240, 142);

    // Frame2 has the same geometry as Frame1 and starts hidden. Command5 swaps between them.
    Frame2 = new QGroupBox(this);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(166, 8, 256, 170);
    Command1 = new QPushButton(QStringLiteral("添加签名文件"), Frame2);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(12, 16, 110, 28);
    QPalette green = Command1->palette();
    green.setColor(QPalette::Button, QColor(0x80, 0xFF, 0x80));
    Command1->setPalette(green);
    Command2 = new QPushButton(QStringLiteral("删除签名文件"), Frame2);
    Command2->setObjectName(QStringLiteral("Command2"));
    Command2->setGeometry(134, 16, 110, 28);
    auto *note = new QLabel(
        QStringLiteral("说明：从外部添加设计好的签名图像,支持BMP,JPG格式。    签名框的位置大小，可到报告设计里调整。"),
        Frame2);
    note->setWordWrap(true);
    note->setGeometry(12, 52, 232, 110);
    Frame2->hide();

    Command5 = new QPushButton(QStringLiteral("签名管理"), this);
    Command5->setObjectName(QStringLiteral("Command5"));
    Command5->setGeometry(166, 186, 90, 28);
    Check1 = new QCheckBox(QStringLiteral("设为默认签名"), this);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setGeometry(166, 226, 140, 24);
    Command3 = new QPushButton(QStringLiteral("选择"), this);
    Command3->setObjectName(QStringLiteral("Command3"));
    Command3->setGeometry(332, 260, 90, 28);

    connect(Command1, &QPushButton::clicked, this, &w_dzqm::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &w_dzqm::Command2_Click);
    connect(Command3, &QPushButton::clicked, this, &w_dzqm::Command3_Click);
    connect(Command5, &QPushButton::clicked, this, &w_dzqm::Command5_Click);
}

bool w_dzqm::event(QEvent *event)
{
    // Every activation re-reads the folder, so files added or removed outside the program show up.
    if (event->type() == QEvent::WindowActivate) {
        // Back from the picker's own question or file dialog the management frame stays open.
        if (m_backFromDialog)
            refreshList();
        else
            choose();
        m_backFromDialog = false;
    }
    return QWidget::event(event);
}

void w_dzqm::closeEvent(QCloseEvent *event)
{
    storeWindowPlace(this, kPlace);
    // The next line clicked gets a fresh picker (this one is deleted later).
    thePicker() = nullptr;
    QWidget::closeEvent(event);
}

void w_dzqm::choose()
{
    refreshList();
    Frame2->hide();
    Frame1->show();
}

void w_dzqm::refreshList()
{
    const QString keep = selectedName();
    const QStringList names =
        QDir(folder()).entryList({QStringLiteral("*.jpg"), QStringLiteral("*.bmp"), QStringLiteral("*.gif"),
                                  QStringLiteral("*.ico"), QStringLiteral("*.jpe")},
                                 QDir::Files, QDir::Name | QDir::IgnoreCase);
    {
        // Blocking signals keeps clear and addItems from previewing each intermediate row. The
        // preview runs once below instead.
        const QSignalBlocker quiet(File1);
        File1->clear();
        File1->addItems(names);
        // indexOf gives -1 when the kept name is no longer listed or was empty, which leaves
        // nothing selected.
        File1->setCurrentRow(int(names.indexOf(keep)));
    }
    // A file replaced meanwhile previews as it is now.
    File1_Click();
}

QString w_dzqm::selectedName() const
{
    const QListWidgetItem *item = File1->currentItem();
    return item ? item->text() : QString();
}

QString w_dzqm::layoutKey() const
{
    // The key is 1-based: line index 0 gives "picture1".
    return QStringLiteral("picture%1").arg(appState().g_signature_line_index + 1);
}

void w_dzqm::File1_Click()
{
    const QString name = selectedName();
    QPixmap picture;
    // A file that is no readable picture previews as nothing, and so chooses nothing.
    if (name.isEmpty() || !picture.load(childPath(folder(), name)))
        pic_see->clear();
    else
        pic_see->setPixmap(picture);
}

void w_dzqm::Command3_Click()
{
    AppState &s = appState();
    QLabel *line = stationWindows().g_signature_line.data();
    const QString name = selectedName();
    w_rpt *report = reportOf(line);
    // The line is set only for a listed name whose picture loaded, because a failed load leaves
    // the preview pixmap null.
    if (report && !pic_see->pixmap().isNull() && !name.isEmpty())
        report->setLine(report->lineIndex(line), reference(name), pic_see->pixmap().toImage());
    // The report that holds the line is marked changed, also when nothing was chosen.
    if (!report)
        report = activeReport();
    if (report)
        report->pictureEdited();
    // A line the report has rebuilt meanwhile no longer says which layout key is meant.
    if (line && !name.isEmpty() && Check1->isChecked() && !m_layoutPath.isEmpty()) {
        // A template layout needs the template right, and a stored report's layout needs the
        // modify-report right.
        const bool allowed = isTemplateLayout(m_layoutPath) ? s.g_right_templates : s.g_right_modify_report;
        if (allowed)
            ini_write(QStringLiteral("line"), layoutKey(), reference(name), m_layoutPath);
        else
            show_no_right();
    }
    close();
}

void w_dzqm::Command1_Click()
{
    // Set before the file dialog, so the activation that follows it refreshes the list and keeps
    // the management frame open.
    m_backFromDialog = true;
    const QString path = dlgOpenFile(QString(), QString(), QStringLiteral("(*.bmp;*.jpg) (*.bmp *.jpg)"), this);
    if (path.isEmpty())
        return;
    QFile source(path);
    // A file of the same name in the signature folder is replaced, and writeFileAside writes it
    // aside and renames it into place.
    const QString target = folder() + QFileInfo(path).fileName();
    if (!source.open(QIODevice::ReadOnly) || !writeFileAside(target, source.readAll())) {
        msgbox(QStringLiteral("得不到图片，请检查原因！"), MB_OK, MB_INFORMATION, QString(), this);
        return;
    }
    refreshList();
}

void w_dzqm::Command2_Click()
{
    const QString name = selectedName();
    // With nothing selected no dialog opens, so the flag stays unset and the list is just re-read.
    if (name.isEmpty()) {
        refreshList();
        return;
    }
    // Set before any message box, because closing it reactivates this window.
    m_backFromDialog = true;
    // The default picture is what the layout falls back to when a picture is deleted, so it can
    // never be deleted itself.
    if (name == kDefault) {
        msgbox(QStringLiteral("默认项目，不能删除！"), MB_OK, MB_NOICON, QString(), this);
        return;
    }
    if (!appState().g_right_templates) {
        show_no_right();
        return;
    }
    if (msgbox(QStringLiteral("确定要删除签名文件“%1”吗？").arg(name), MB_YESNO, MB_QUESTION, QString(), this)
        != ID_YES)
        return;
    // The layout that opened the picker stops naming the file it loses.
    if (!m_layoutPath.isEmpty()
        && ini_read(QStringLiteral("line"), layoutKey(), m_layoutPath) == reference(name))
        ini_write(QStringLiteral("line"), layoutKey(), reference(kDefault), m_layoutPath);
    // The list read right after shows whether the file is really gone.
    QFile::remove(childPath(folder(), name));
    refreshList();
}

void w_dzqm::Command5_Click()
{
    Frame2->setVisible(!Frame2->isVisible());
    // Frame1 always takes the opposite visibility of Frame2, so exactly one frame shows.
    Frame1->setVisible(!Frame2->isVisible());
}
