/*
 * A one-button window that runs convertOldTemplates over the application folder, puts the classes
 * made into a hidden list, and tells the operator either that everything was converted or which
 * items failed. instance() and loaded() share one guarded static pointer, and the constructor is
 * private, so instance() gives back the live window instead of making a second one. After the
 * conversion, the manager window (if loaded) and the book window re-read their classes, and then
 * the window closes and deletes itself.
 */
#include "templates/mozhuan.h"

#include "model/appstate.h"
#include "platform/dialogs.h"
#include "templates/frmbgl.h"
#include "templates/frmbook.h"
#include "templates/oldtemplates.h"

#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The QPointer nulls itself when the window is deleted on close, so the next instance() call
// builds a fresh converter.
QPointer<mozhuan> &theConverter()
{
    static QPointer<mozhuan> converter;
    return converter;
}

} // namespace

mozhuan *mozhuan::instance(QWidget *owner)
{
    QPointer<mozhuan> &converter = theConverter();
    // The owner is used only when the window is created. A later call with another owner gets the
    // existing window, which keeps its first owner.
    if (!converter)
        converter = new mozhuan(owner);
    return converter;
}

mozhuan *mozhuan::loaded()
{
    return theConverter();
}

mozhuan::mozhuan(QWidget *owner)
    : QWidget(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                  | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("mozhuan"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("老模板转换器"));

    Command1 = new QPushButton(QStringLiteral("转换"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Label1 = new QLabel(QStringLiteral("正在进行转换，根据模板数量不同，可能需要几分钟到十几分钟，"
                                       "请耐心等待，在此过程中，请不要进行其它操作......."),
                        this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(12);
    Label1->setFont(font);
    QPalette red = Label1->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    Label1->setPalette(red);
    // The warning stays hidden until the conversion starts and is hidden again when it ends.
    Label1->hide();
    list_c = new QListWidget(this);
    list_c->setObjectName(QStringLiteral("list_c"));
    // list_c is never added to the layout and stays hidden. It only keeps the converted class
    // names.
    list_c->hide();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Command1, 0, Qt::AlignCenter);
    setFixedSize(480, 200);
    if (const QScreen *screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());

    connect(Command1, &QPushButton::clicked, this, &mozhuan::Command1_Click);
}

void mozhuan::Command1_Click()
{
    Label1->show();
    // Lets the label paint before convertOldTemplates blocks the event loop, possibly for minutes.
    QApplication::processEvents();
    const OldTemplateConversion result = convertOldTemplates(appState().g_app_dir);
    list_c->clear();
    list_c->addItems(result.classes);
    Label1->hide();
    if (result.failures.isEmpty()) {
        msgbox(QStringLiteral("转换完毕！"), MB_OK, MB_NOICON, QString(), this);
    } else {
        msgbox(QStringLiteral("以下内容未能转换，请检查后重新转换：\n") + result.failures.join(QLatin1Char('\n')),
               MB_OK, MB_EXCLAMATION, QString(), this);
    }
    if (frmbgl *manager = frmbgl::loaded()) {
        manager->search_class();
        // The conversion button stays visible when a failure kept the marker from being written,
        // so the conversion can be offered again.
        manager->exbt_zhuan->setVisible(oldTemplatesWaiting(appState().g_app_dir));
    }
    frmBook::instance()->search_class();
    // WA_DeleteOnClose deletes the window here, which clears the shared pointer.
    close();
}
