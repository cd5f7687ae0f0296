#include "frame/startup/w_qidong.h"

#include "frame/mainwindow/w_mdi.h"
#include "frame/startup/startup.h"
#include "frame/tabbar/w_pkvkey.h"
#include "frame/wiring.h"
#include "frame/users/w_login.h"
#include "model/appstate.h"
#include "platform/dialogs.h"
#include "widgets/clicklabel.h"
#include "platform/screenfit.h"
#include "platform/textpaste.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace {
constexpr int tw(int twips) { return twips / 15; }

QLabel *splashLabel(QWidget *parent, const char *name, double points)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(points);
    f.setBold(true);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    l->setPalette(pal);
    l->setAttribute(Qt::WA_TranslucentBackground);
    l->hide();
    return l;
}
} // namespace

w_qidong::w_qidong()
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::Tool)
{
    setObjectName(QStringLiteral("w_qidong"));
    setAttribute(Qt::WA_DeleteOnClose);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Highlight));
    setPalette(pal);
    setAutoFillBackground(true);

    img_qi = new QLabel(this);
    img_qi->setObjectName(QStringLiteral("img_qi"));
    img_qi->setScaledContents(true);
    lb_kvname = splashLabel(this, "lb_kvname", 36);
    lb_ver = splashLabel(this, "lb_ver", 21.75);
}

bool w_qidong::Form_Load()
{
    // The lower layers' calls into the windows above them, before any of them is used.
    frame::connectStationWindows();
    // Designed places come from larger screens: each window is kept on this one as it shows.
    screenfit::watchShownWindows();
    // A text box pastes from a copy of the clipboard, never the live one (Qt 6.4 ends the
    // program when the clipboard's owner leaves half-way through a paste).
    textpaste::guardPastes();
    AppState &s = appState();
    const QString splashPicture = appPath(QStringLiteral("s.q"));

    s.g_version_label = QStringLiteral("2015版");
    s.g_edition_code = readEditionCode(s.g_app_dir);
    s.g_station_title = stationTitleFor(s.g_edition_code);
    setMessageTitle(s.g_station_title);   // message boxes that name no title of their own
    lb_kvname->setText(s.g_station_title);
    lb_kvname->adjustSize();
    // Without the splash picture the title and version stand on the plain background.
    if (!QFile::exists(splashPicture)) {
        lb_ver->setText(QStringLiteral("版本：") + s.g_version_label);
        lb_ver->adjustSize();
        lb_kvname->show();
        lb_ver->show();
    }

    // The login comes before anything else; cancelling it ends the program.
    if (loginWanted()) {
        w_login login;
        if (login.exec() != QDialog::Accepted)
            return false;
    } else {
        grantAllRights();
    }

    // A restore staged by the previous run, before anything opens the database.
    QString error;
    const StagedRestore restore = swapStagedRestore(s.g_app_dir, &error);
    if (restore == StagedRestore::Failed) {
        msgbox(QStringLiteral("恢复的数据库没有换入，继续使用原来的数据库 kv.mdb。\n%1\n工作站文件夹：%2")
                   .arg(error, QDir::toNativeSeparators(s.g_app_dir)),
               MB_OK, MB_EXCLAMATION);
    }

    // A frameless tool window is not maximised by every window manager: cover the screen.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        setGeometry(screen->geometry());
    showMaximized();
    loadMainWindow();
    close();
    return m_mainLoaded;
}

void w_qidong::loadMainWindow()
{
    // The splash picture over the whole window while the main window loads behind it.
    img_qi->hide();
    const QString picture = appPath(QStringLiteral("s.q"));
    img_qi->setPixmap(QFile::exists(picture) ? QPixmap(picture) : QPixmap());
    img_qi->setGeometry(0, 0, width(), height());
    img_qi->show();
    Form_Activate();
    show();
    QCoreApplication::processEvents();

    W_MDI *mdi = W_MDI::instance();
    m_mainLoaded = mdi->MDIForm_Load();
    QCoreApplication::processEvents();
    if (!m_mainLoaded) {
        W_MDI::unload();
        return;
    }
    // Without a window manager (a bare X server) a maximise request is never carried out:
    // start on the whole available screen so the frame is laid out as maximised either way.
    if (QScreen *screen = QGuiApplication::primaryScreen())
        mdi->setGeometry(screen->availableGeometry());
    mdi->showMaximized();

    // The tab bar across the main window, the capture settings read, the focus on the tab bar.
    w_pkvkey *bar = w_pkvkey::instance();
    mdi->placeAcquisitionGroup();
    bar->Picture1->show();
    mdi->captureReadVideoIni();
    bar->imtab.value(1)->setFocus();
}

void w_qidong::Form_Activate()
{
    img_qi->setGeometry(0, 0, width(), height());
    const int w = img_qi->width();
    const int h = img_qi->height();
    lb_kvname->move((w - lb_kvname->width()) / 2, (h - lb_kvname->height() - tw(1000)) / 2);
    lb_ver->move((w - lb_ver->width()) / 2, (h - lb_ver->height() + tw(1000)) / 2);
}

void w_qidong::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    Form_Activate();
}

void w_qidong::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    Form_Activate();
}
