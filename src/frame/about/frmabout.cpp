/*
 * Builds a fixed-size About dialog and answers its system-information button. The constructor lays
 * out the icon, the station title, the version label, an empty description, two separator lines, a
 * rights notice and two buttons, taking its texts from appState(). 确定 accepts the dialog, and the
 * dialog deletes itself once closed. 系统信息 calls StartSysInfo, which starts the first program that
 * findSysInfoProgram finds in the shared sysInfoPrograms list. When no program is found or none
 * starts, it shows machineSummary in a message box instead.
 */
#include "frame/about/frmabout.h"

#include "model/appstate.h"
#include "platform/dialogs.h"
#include "platform/util.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QSysInfo>
#include <QThread>

namespace {
// Makes one label from a position in twips, converted with twipsToPx, and a text colour set
// through the WindowText role of its palette; a pt of 0 keeps the inherited font, and any other
// value gives 宋体 at that size.
QLabel *label(QWidget *parent, const char *name, int x, int y, const QColor &colour, int pt)
{
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromLatin1(name));
    l->move(twipsToPx(x), twipsToPx(y));
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    if (pt > 0)
        l->setFont(QFont(QStringLiteral("宋体"), pt));
    return l;
}
}

frmAbout::frmAbout(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                         | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    // Qt deletes the dialog when it closes, so a caller must not use the pointer after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(twipsToPx(5730), twipsToPx(3555));
    setAutoFillBackground(true);
    QPalette bg = palette();
    // The background is the palette's own Highlight colour, so it follows the platform theme.
    bg.setColor(QPalette::Window, bg.color(QPalette::Highlight));
    setPalette(bg);

    const AppState &s = appState();
    setWindowTitle(QStringLiteral("关于 ") + s.g_station_title);

    Image1 = label(this, "Image1", 450, 495, Qt::black, 0);
    // Uses the owner's icon when there is an owner, else the application's icon; a null icon
    // leaves Image1 without a pixmap.
    const QIcon icon = owner ? owner->windowIcon() : QGuiApplication::windowIcon();
    if (!icon.isNull())
        Image1->setPixmap(icon.pixmap(32, 32));
    lblTitle = label(this, "lblTitle", 1710, 585, QColor(0x80, 0xFF, 0xFF), 12);
    lblTitle->setText(s.g_station_title);
    lblVersion = label(this, "lblVersion", 2475, 1125, QColor(0xFF, 0xC0, 0xC0), 12);
    lblVersion->setText(s.g_version_label);
    lblDescription = label(this, "lblDescription", 990, 1755, Qt::black, 0);
    // Two lines are drawn: a gray one 1 px high at 2445 twips, and a white one 2 px high at 2460
    // twips below it.
    for (const QColor &c : {QColor(0x80, 0x80, 0x80), QColor(Qt::white)}) {
        auto *line = new QFrame(this);
        line->setObjectName(QStringLiteral("Line1"));
        // width() is already fixed by the earlier setFixedSize, so each line spans the dialog less
        // a 90-twip margin on each side.
        line->setGeometry(twipsToPx(90), twipsToPx(c == Qt::white ? 2460 : 2445),
                          width() - 2 * twipsToPx(90), c == Qt::white ? 2 : 1);
        line->setAutoFillBackground(true);
        QPalette p = line->palette();
        p.setColor(QPalette::Window, c);
        line->setPalette(p);
    }
    lblDisclaimer = label(this, "lblDisclaimer", 255, 2625, QColor(0xFF, 0xC0, 0xC0), 0);
    lblDisclaimer->setWordWrap(true);
    lblDisclaimer->setFixedWidth(twipsToPx(3700));
    lblDisclaimer->setText(QStringLiteral("本软件受著作权法保护。未经许可，不得复制、"
                                          "修改或分发本软件的全部或部分。"));

    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(twipsToPx(4125), twipsToPx(2625), twipsToPx(1260), twipsToPx(345));
    cmdOK->setDefault(true);
    cmdSysInfo = new QPushButton(QStringLiteral("系统信息(&S)..."), this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    cmdSysInfo->setGeometry(twipsToPx(4095), twipsToPx(3075), twipsToPx(1290), twipsToPx(345));
    // The caption is wider in the station's font than in the design's: the button grows to
    // the left, its right edge staying in line with 确定's.
    if (const int grow = cmdSysInfo->sizeHint().width() - cmdSysInfo->width(); grow > 0)
        cmdSysInfo->setGeometry(cmdSysInfo->geometry().adjusted(-grow, 0, 0, 0));
    // A dialog's Esc rejects: together with the default button Enter and Esc both close.
    connect(cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::StartSysInfo);
}

// The function-local static is one list for the whole process, returned by reference, so a change
// to it holds for every later lookup.
QStringList &frmAbout::sysInfoPrograms()
{
    static QStringList list{QStringLiteral("hardinfo2"), QStringLiteral("hardinfo"),
                            QStringLiteral("kinfocenter"), QStringLiteral("gnome-system-monitor")};
    return list;
}

QString frmAbout::findSysInfoProgram()
{
    // The list is tried in order, and the first program found wins.
    for (const QString &p : sysInfoPrograms()) {
        // A full path is used as given only when it is an executable regular file; otherwise it is
        // skipped without a PATH search.
        if (QFileInfo(p).isAbsolute()) {
            if (QFileInfo(p).isExecutable() && QFileInfo(p).isFile())
                return p;
            continue;
        }
        const QString found = QStandardPaths::findExecutable(p);
        if (!found.isEmpty())
            return found;
    }
    // An empty string means that no program was found, and StartSysInfo tests for exactly that.
    return QString();
}

QString frmAbout::machineSummary()
{
    QStringList lines;
    lines << QStringLiteral("操作系统：%1").arg(QSysInfo::prettyProductName());
    lines << QStringLiteral("内核：%1 %2").arg(QSysInfo::kernelType(), QSysInfo::kernelVersion());
    // The two arg calls fill %1 with the architecture and then %2 with the thread count.
    lines << QStringLiteral("处理器：%1，%2 个线程")
                 .arg(QSysInfo::currentCpuArchitecture())
                 .arg(QThread::idealThreadCount());
    lines << QStringLiteral("计算机名：%1").arg(QSysInfo::machineHostName());
    // primaryScreen can be null when there is no screen; the screen line is then left out.
    if (const QScreen *sc = QGuiApplication::primaryScreen())
        lines << QStringLiteral("屏幕：%1 × %2").arg(sc->size().width()).arg(sc->size().height());
    lines << QStringLiteral("Qt：%1").arg(QString::fromLatin1(qVersion()));
    // The lines are joined with '\n', with no newline after the last one.
    return lines.join(QLatin1Char('\n'));
}

void frmAbout::StartSysInfo()
{
    const QString program = findSysInfoProgram();
    // A program that is found but fails to start, so startDetached returns false, also falls
    // through to the summary; it is started with no arguments.
    if (!program.isEmpty() && QProcess::startDetached(program, {}))
        return;
    // No system-information program here: the summary serves instead of a bare refusal.
    msgbox(machineSummary(), MB_OK, MB_NOICON, QStringLiteral("系统信息"), this);
}
