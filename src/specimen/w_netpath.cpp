/*
 * Asks for the specimen station's shared folder in a single dialog kept in s_instance. The field
 * starts with the stored folder. 确定 checks that the folder holds a readable station database,
 * stores the text as typed, closes the dialog and opens the specimen library with the same owner;
 * 取消 only closes.
 */
#include "specimen/w_netpath.h"

#include "model/appstate.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "specimen/bbstation.h"
#include "specimen/w_bb.h"
#include "widgets/ownedwindow.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

QPointer<w_netpath> w_netpath::s_instance;

w_netpath *w_netpath::showDialog(QWidget *owner)
{
    if (!s_instance)
        s_instance = new w_netpath(owner ? owner->window() : nullptr);
    s_instance->show();
    s_instance->raise();
    s_instance->activateWindow();
    return s_instance;
}

w_netpath *w_netpath::loaded()
{
    return s_instance;
}

w_netpath::w_netpath(QWidget *owner)
    : QDialog(owner, ownedwindow::flags(Qt::WindowCloseButtonHint))
{
    // Minimised by the window manager it would take its owner, the whole station, with it.
    if (owner)
        ownedwindow::foldInsteadOfMinimising(this);
    setObjectName(QStringLiteral("w_netpath"));
    setWindowTitle(QStringLiteral("网络路径"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto *v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("请输入网络工作站的共享路径:"), this));
    txt_netpath = new QLineEdit(this);
    txt_netpath->setObjectName(QStringLiteral("txt_netpath"));
    v->addWidget(txt_netpath);
    // The specimen station's share is reached where it is mounted on this computer.
    v->addWidget(new QLabel(QStringLiteral("例如:  /mnt/工作站/BB"), this));
    auto *note = new QLabel(QStringLiteral("工作站为标本工作站的网络名称，BB为标本工作站安装文件夹的共享名称，"
                                           "该共享文件夹须挂载在本机的这个位置，路径必须完全一致。"),
                            this);
    note->setWordWrap(true);
    QPalette p = note->palette();
    p.setColor(QPalette::WindowText, QColor(0x80, 0x00, 0x00));
    note->setPalette(p);
    v->addWidget(note);
    auto *buttons = new QHBoxLayout;
    Command1 = new QPushButton(QStringLiteral("确定"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(QStringLiteral("取消"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    buttons->addStretch();
    buttons->addWidget(Command1);
    buttons->addWidget(Command2);
    v->addLayout(buttons);
    connect(Command1, &QPushButton::clicked, this, &w_netpath::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &QWidget::close);

    // "-1" means no folder has been stored, and the field is then left empty.
    const QString stored = ini_read(QStringLiteral("bb_netpath"), QStringLiteral("value"), setIniPath());
    if (stored != QLatin1String("-1"))
        txt_netpath->setText(stored);
    resize(420, 180);
    if (const QScreen *screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
}

w_netpath::~w_netpath()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void w_netpath::Command1_Click()
{
    const QString typed = txt_netpath->text();
    // The typed text is turned into the station folder and its database path with the same calls
    // w_bb uses, so a folder accepted here is found there.
    const QString db = specimen::stationDatabase(specimen::stationFolder(typed));
    switch (specimen::checkDatabase(db)) {
    case specimen::DbCheck::Missing:
        msgbox(QStringLiteral("路径输入不正确,请查实后重新输入!!!"), MB_OK, MB_CRITICAL, QString(), this);
        return;
    case specimen::DbCheck::NotSqlite:
        msgbox(specimen::notSqliteMessage(db), MB_OK, MB_CRITICAL, QString(), this);
        return;
    case specimen::DbCheck::Ok:
        break;
    }
    // Only a folder that passes the check is written; a failing one leaves the stored value and
    // the dialog as they were.
    ini_write(QStringLiteral("bb_netpath"), QStringLiteral("value"), typed, setIniPath());
    close();
    // close only schedules the dialog's deletion, so parentWidget is still readable here. If a
    // library window is already open, it is raised instead of rebuilt.
    w_bb::showWindow(parentWidget());
}
