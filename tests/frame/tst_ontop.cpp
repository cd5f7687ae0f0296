// What stands in front on a real screen under a window manager, at the station's two screen
// sizes: every notice and question comes on top of every window, centred over the window it is
// about and whole on the screen (the foot switch's notice at the start, 模板管理's question
// when it closes, F6's question and the failed save after it asked from the live video over the
// opened examination, 新建 refused its folder); the template selector opens on top, whole on
// the screen, beside the template pane; the live video stays in front when a report is placed
// behind it; a window placed left of the screen is moved in; a box the station gives the
// keyboard opens no pick list.
// The functions that need the screen run on it by themselves (onADisplay); the offscreen run
// skips them.
#include "cases/openexam.h"
#include "common/openstored.h"
#include "common/reportboxes.h"
#include "common/stationfixture.h"
#include "common/xdesktop.h"
#include "frame/input/stationinput.h"
#include "frame/mainwindow/dockhost.h"
#include "frame/mainwindow/w_mdi.h"
#include "frame/startup/w_qidong.h"
#include "frame/tabbar/w_pkvkey.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/reportinfront.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/savefile.h"
#include "platform/screenfit.h"
#include "records/w_fieldwrite.h"
#include "report/pickaids.h"
#include "report/reportdocs.h"
#include "report/w_rpt.h"
#include "templates/frmbgl.h"
#include "templates/frmbook.h"
#include "templates/frmbook_sel.h"
#include "capture/capturewindow.h"
#include "widgets/clicklabel.h"
#include "widgets/stationwindows.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QListWidget>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <climits>
#include <memory>

namespace {

bool onAScreen()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// The station's windows as the window manager stacks them, bottom first.
QList<WId> clientStacking()
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
    QList<WId> ids;
    if (!xprop.waitForFinished(10000))
        return ids;
    const QByteArray out = xprop.readAllStandardOutput();
    const int hash = out.indexOf('#');
    if (hash < 0)
        return ids;
    for (const QByteArray &id : out.mid(hash + 1).split(','))
        ids << id.trimmed().toULongLong(nullptr, 16);
    return ids;
}

// Where a window stands on the screen, as the X server has it (Qt's own view may lag behind while
// the window manager takes a window in): its frame, empty until it is framed, and its inside.
struct XPlace {
    QRect frame, inside;
};
XPlace xPlace(WId id)
{
    QProcess info;
    info.start(QStringLiteral("sh"), {QStringLiteral("-c"),
               QStringLiteral("xwininfo -id %1 && xprop -id %1 _NET_FRAME_EXTENTS").arg(id)});
    if (!info.waitForFinished(10000) || info.exitCode() != 0)
        return {};
    const QString out = QString::fromLocal8Bit(info.readAllStandardOutput());
    const auto number = [&out](const QString &label) {
        const QRegularExpressionMatch m = QRegularExpression(label + QStringLiteral(":\\s*(-?\\d+)")).match(out);
        return m.hasMatch() ? m.captured(1).toInt() : INT_MIN;
    };
    const QRegularExpressionMatch ext = QRegularExpression(QStringLiteral("_NET_FRAME_EXTENTS\\(CARDINAL\\) = (\\d+), (\\d+), (\\d+), (\\d+)")).match(out);
    const int x = number(QStringLiteral("Absolute upper-left X")), y = number(QStringLiteral("Absolute upper-left Y"));
    const int w = number(QStringLiteral("Width")), h = number(QStringLiteral("Height"));
    if (x == INT_MIN || y == INT_MIN || w == INT_MIN || h == INT_MIN)
        return {};
    const QRect inside(x, y, w, h);
    if (!ext.hasMatch())
        return {QRect(), inside};
    const int left = ext.captured(1).toInt(), right = ext.captured(2).toInt(), top = ext.captured(3).toInt(),
              bottom = ext.captured(4).toInt();
    return {inside.adjusted(-left, -top, right, bottom), inside};
}

// What the operator saw of one message box.
struct Seen {
    QString text;
    QRect frame;       // the box, its frame included
    QRect over;        // the window it was about, at that moment, its frame included
    QRect overInside;  // and without its frame
    QRect area;        // the screen's free area
    bool onTop = false;
};

// Answers the real message boxes the station shows (or the dialogs of another class, `kind`),
// each once it has come up on the screen: on top of the stack and still for a few looks (or when
// it does not, after a deadline), and records what it saw. Answers are button texts, taken in
// order; without one, the first button. Any other dialog is closed (取消).
class Answerer : public QObject {
    static constexpr char kAnswered[] = "answeredByTheTest";

public:
    explicit Answerer(std::function<QWidget *()> over, QStringList answers = {}, const char *kind = "QMessageBox")
        : m_over(std::move(over))
        , m_answers(std::move(answers))
        , m_kind(kind)
    {
        connect(&m_timer, &QTimer::timeout, this, &Answerer::look);
        m_timer.start(40);
    }
    QVector<Seen> seen;

private:
    void look()
    {
        if (!m_box) {
            for (QWidget *w : QApplication::topLevelWidgets()) {
                auto *box = qobject_cast<QDialog *>(w);
                if (box && box->inherits(m_kind) && box->isVisible() && !box->property(kAnswered).toBool()) {
                    m_box = box;
                    m_deadline = QDeadlineTimer(10000);
                    m_still = 0;
                    break;
                }
            }
            return;
        }
        const QList<WId> stack = clientStacking();
        const bool onTop = !stack.isEmpty() && stack.last() == m_box->winId();
        const QRect frame = xPlace(m_box->winId()).frame;
        m_still = onTop && frame.isValid() && frame == m_lastFrame ? m_still + 1 : 0;
        m_lastFrame = frame;
        if (m_still < 5 && !m_deadline.hasExpired())
            return;
        QWidget *over = m_over();
        const XPlace overPlace = over ? xPlace(over->winId()) : XPlace();
        auto *messageBox = qobject_cast<QMessageBox *>(m_box);
        seen.append({messageBox ? messageBox->text() : m_box->windowTitle(), frame,
                     overPlace.frame.isValid() ? overPlace.frame : overPlace.inside, overPlace.inside,
                     screenfit::availableArea(m_box), onTop});
        // Marked on the box itself: the next box may be made where a deleted one stood.
        m_box->setProperty(kAnswered, true);
        QDialog *box = m_box;
        m_box = nullptr;
        if (!messageBox) {
            box->reject();
            return;
        }
        QAbstractButton *button = messageBox->buttons().value(0);
        const QString answer = m_answers.isEmpty() ? QString() : m_answers.takeFirst();
        for (QAbstractButton *b : messageBox->buttons())
            if (b->text() == answer)
                button = b;
        if (button)
            button->click();
        else
            box->close();
    }

    std::function<QWidget *()> m_over;
    QStringList m_answers;
    const char *m_kind;
    QTimer m_timer;
    QPointer<QDialog> m_box;
    QDeadlineTimer m_deadline;
    QRect m_lastFrame;
    int m_still = 0;
};

// Empty when the box stood on top, centred over its window (as far as the screen lets it) and
// whole on the screen; else what was wrong.
QString placeFault(const Seen &s)
{
    QStringList faults;
    if (!s.onTop)
        faults << QStringLiteral("it is not the top window");
    if (!s.area.contains(s.frame))
        faults << QStringLiteral("it is not whole on the screen");
    // Centred over the window's frame (the station's placing) or over its inside (the window
    // manager's own centring of a window kept above another), within a title bar's height: a
    // box placed before its frame is known may land that much lower.
    const auto offCentre = [&s](const QRect &over) {
        QRect centred(QPoint(), s.frame.size());
        centred.moveCenter(over.center());
        return (screenfit::fitInto(centred, s.area).topLeft() - s.frame.topLeft()).manhattanLength();
    };
    if (qMin(offCentre(s.over), offCentre(s.overInside)) > 32)
        faults << QStringLiteral("it is not centred over its window at %1,%2 %3x%4")
                      .arg(s.over.x()).arg(s.over.y()).arg(s.over.width()).arg(s.over.height());
    if (faults.isEmpty())
        return QString();
    return QStringLiteral("\"%1\" at %2,%3 %4x%5: %6")
        .arg(s.text.left(30)).arg(s.frame.x()).arg(s.frame.y()).arg(s.frame.width()).arg(s.frame.height())
        .arg(faults.join(QStringLiteral("; ")));
}

// The widget at the middle of the main window's work area, as drawn there.
QWidget *shownInTheMiddle(W_MDI *mdi)
{
    QWidget *viewport = mdi->mdiArea()->viewport();
    return viewport->childAt(viewport->rect().center());
}

bool within(const QWidget *w, const QWidget *ancestor)
{
    for (; w; w = w->parentWidget())
        if (w == ancestor)
            return true;
    return false;
}

// The operator at work in the box of the page in front just before one with a pick list, in
// the order of Tab, its own list (if any) closed with Esc: a box Qt passes the keyboard from
// to that list's box when the page goes. The box, or null.
QWidget *operatorBeforeABoxWithAList()
{
    w_rpt *r = activeReport();
    const QVector<QWidget *> stops = r->editor()->tabStops();
    for (int i = 0; i + 1 < stops.size(); ++i) {
        stops[i + 1]->setFocus(Qt::TabFocusReason);
        const bool list = r->aids()->shown();
        if (list)
            QTest::keyClick(stops[i + 1], Qt::Key_Escape);
        if (!list)
            continue;
        stops[i]->setFocus(Qt::TabFocusReason);
        if (r->aids()->shown())
            QTest::keyClick(stops[i], Qt::Key_Escape);
        return r->aids()->shown() ? nullptr : stops[i];
    }
    return nullptr;
}

// Counts the pick lists and date aids of the given reports that come up, even for a moment.
class AidsOpened : public QObject {
public:
    explicit AidsOpened(const QList<w_rpt *> &reports)
    {
        for (w_rpt *r : reports)
            for (QWidget *aid : {static_cast<QWidget *>(r->aids()->pickList()), static_cast<QWidget *>(r->aids()->dueDateFrame()),
                                 static_cast<QWidget *>(r->aids()->dateFrame())}) {
                aid->installEventFilter(this);
                m_aids << aid;
            }
    }
    ~AidsOpened() override
    {
        for (QWidget *aid : std::as_const(m_aids))
            if (aid)
                aid->removeEventFilter(this);
    }
    int opened = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show)
            ++opened;
        return QObject::eventFilter(watched, event);
    }

private:
    QList<QPointer<QWidget>> m_aids;
};

} // namespace

class TestOnTop : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;
    W_MDI *mdi = nullptr;
    w_pkvkey *bar = nullptr;

    bool startReport()
    {
        if (!startReportStation(st, mdi, bar))
            return false;
        mdi->showMaximized();
        return QTest::qWaitFor([this] { return screenfit::framed(mdi) && mdi->isActiveWindow(); }, 10000);
    }
    void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(3, 3)); }

private Q_SLOTS:
    void cleanup()
    {
        DialogSeam::setScripted(true);
        setWriteFaultForTesting({});
        unloadStation();
        reportdocs::docHooks() = reportdocs::DocHooks();
        st.reset();
        mdi = nullptr;
        bar = nullptr;
    }

    // The foot switch's port cannot be opened at the start: its notice comes over the main
    // window, which the start shows maximised after the port was tried, not under it.
    void footSwitchNoticeAtTheStart()
    {
        if (!onAScreen())
            QSKIP("on a screen only (onADisplay)");
        st = std::make_unique<StationFixture>();
        QVERIFY(st->isValid());
        QVERIFY(ini_write(QStringLiteral("comset"), QStringLiteral("jiao"), QStringLiteral("/dev/es-no-such-port"), st->setIni()));
        inputHooks().openLine = nullptr;   // the real port, which is not there
        DialogSeam::setScripted(false);
        Answerer answerer([] { return static_cast<QWidget *>(W_MDI::existing()); });
        QVERIFY((new w_qidong)->Form_Load());
        mdi = W_MDI::existing();
        QTRY_COMPARE_WITH_TIMEOUT(answerer.seen.size(), 1, 20000);
        QVERIFY2(answerer.seen[0].text.contains(QStringLiteral("脚踏开关的串口")), qPrintable(answerer.seen[0].text));
        QVERIFY(mdi->isMaximized());
        const QString fault = placeFault(answerer.seen[0]);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // 模板管理 with a changed template closed: its question stands over the manager.
    void managerQuestionWhenItCloses()
    {
        if (!onAScreen())
            QSKIP("on a screen only (onADisplay)");
        QVERIFY(startReport());
        mdi->showrpt();
        frmbgl *manager = frmbgl::instance(frmBook::instance());
        manager->open();
        QVERIFY(QTest::qWaitFor([manager] { return screenfit::framed(manager) && manager->isActiveWindow(); }, 10000));
        manager->rchsj->setText(QStringLiteral("改过的所见"));
        QVERIFY(manager->content_changed);
        DialogSeam::setScripted(false);
        Answerer answerer([manager] { return manager; }, {QStringLiteral("否")});
        manager->close();
        QCOMPARE(answerer.seen.size(), 1);
        QCOMPARE(answerer.seen[0].text, QStringLiteral("当前模板已修改，是否保存？"));
        const QString fault = placeFault(answerer.seen[0]);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QVERIFY(!manager->isVisible());
    }

    // F6 from the live video over the opened examination, the current one typed in: its
    // question, 是, and the failed save's message stand over the main window.
    void newFromTheVideoWithAFailingSave()
    {
        if (!onAScreen())
            QSKIP("on a screen only (onADisplay)");
        QVERIFY(startReport());
        const QStringList ids = storeExaminations(mdi, {QStringLiteral("张三丰")});
        QCOMPARE(ids.size(), 1);
        w_fieldwrite::instance()->setFieldText(QStringLiteral("姓名"), QStringLiteral("王五"));
        QVERIFY(cases::openExamination(storedExamRow(ids[0]), QString()));
        click(bar->imtab[0]);
        QVERIFY(mdi->captureVisible());
        const QString folder = currentDocument().dir();
        setWriteFaultForTesting([folder](const QString &path) { return path.startsWith(folder); });
        DialogSeam::setScripted(false);
        Answerer answerer([this] { return static_cast<QWidget *>(mdi); }, {QStringLiteral("是")});
        StationInput::instance()->keyPressed(QStringLiteral("F6"), false);
        QCOMPARE(answerer.seen.size(), 2);
        QVERIFY2(answerer.seen[0].text.contains(QStringLiteral("报告尚未保存,是否保存?")), qPrintable(answerer.seen[0].text));
        QVERIFY2(answerer.seen[1].text.contains(QStringLiteral("写出错")), qPrintable(answerer.seen[1].text));
        for (const Seen &s : answerer.seen) {
            const QString fault = placeFault(s);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
    }

    // 新建 where the next examination's folder would be reached through a link: the refusal
    // stands over the main window.
    void newRefusedItsFolder()
    {
        if (!onAScreen())
            QSKIP("on a screen only (onADisplay)");
        QVERIFY(startReport());
        const QStringList ids = storeExaminations(mdi, {QStringLiteral("张三丰")});
        QCOMPARE(ids.size(), 1);
        w_fieldwrite::instance()->setFieldText(QStringLiteral("姓名"), QStringLiteral("王五"));
        QVERIFY(reportdocs::saveBg());
        // The month folder moved out of the station and linked back in place.
        const QString month = QDir::cleanPath(currentDocument().monthDir());
        QTemporaryDir outside;
        QVERIFY(outside.isValid());
        QVERIFY(QDir().rename(month, outside.filePath(QStringLiteral("month"))));
        QVERIFY(QFile::link(outside.filePath(QStringLiteral("month")), month));
        DialogSeam::setScripted(false);
        Answerer answerer([this] { return static_cast<QWidget *>(mdi); });
        click(bar->imtab[0]);
        bar->pkv_new->click();
        QVERIFY(!answerer.seen.isEmpty());
        for (const Seen &s : answerer.seen) {
            const QString fault = placeFault(s);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
        QFile::remove(month);
        QVERIFY(QDir().rename(outside.filePath(QStringLiteral("month")), month));
    }

    // A question whose window is not on the screen (it was just closed, hidden or minimised)
    // stands over the window in front, the main window, kept above it: a message box, and for a
    // window hidden an input box, a file dialog and a notice (at once: it waits for no window).
    void questionForAWindowNotShown_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("kind");
        QTest::newRow("no parent, the window active until now closed") << QStringLiteral("closed") << QStringLiteral("msgbox");
        QTest::newRow("its window hidden") << QStringLiteral("hidden") << QStringLiteral("msgbox");
        QTest::newRow("its window minimised") << QStringLiteral("minimised") << QStringLiteral("msgbox");
        QTest::newRow("its window hidden, an input box") << QStringLiteral("hidden") << QStringLiteral("input");
        QTest::newRow("its window hidden, a file dialog") << QStringLiteral("hidden") << QStringLiteral("open");
        QTest::newRow("its window hidden, a notice") << QStringLiteral("hidden") << QStringLiteral("notice");
    }
    void questionForAWindowNotShown()
    {
        if (!onAScreen())
            QSKIP("on a screen only (onADisplay)");
        QFETCH(QString, state);
        QFETCH(QString, kind);
        // Qt's own file dialog, which the test can see and close.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        screenfit::watchShownWindows();   // as the start installs it: it places the dialogs
        QWidget main;
        main.setWindowTitle(QStringLiteral("主窗口"));
        main.showMaximized();
        QVERIFY(QTest::qWaitFor([&main] { return screenfit::framed(&main) && main.isActiveWindow(); }, 10000));
        // A window in the top left corner, away from the middle of the main window.
        QWidget other(&main, Qt::Window);
        other.setWindowTitle(QStringLiteral("另一个窗口"));
        other.setGeometry(10, 60, 300, 200);
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitFor([&other] { return screenfit::framed(&other) && other.isActiveWindow(); }, 10000));
        if (state == QLatin1String("minimised"))
            other.showMinimized();
        else
            other.hide();
        DialogSeam::setScripted(false);
        QWidget *parent = state == QLatin1String("closed") ? nullptr : &other;
        const QString text = QStringLiteral("无法保存。");
        Answerer answerer([&main] { return &main; }, {},
                          kind == QLatin1String("input") ? "QInputDialog" : kind == QLatin1String("open") ? "QFileDialog" : "QMessageBox");
        if (kind == QLatin1String("msgbox"))
            msgbox(text, MB_OK, MB_EXCLAMATION, QString(), parent);
        else if (kind == QLatin1String("input"))
            inputbox(QStringLiteral("请输入标尺名称"), QString(), QString(), nullptr, false, parent);
        else if (kind == QLatin1String("open"))
            dlgOpenFile(QStringLiteral("打开"), QDir::tempPath(), QString(), parent);
        else
            notice(text, QString(), parent);
        QTRY_COMPARE_WITH_TIMEOUT(answerer.seen.size(), 1, 30000);
        const QString fault = placeFault(answerer.seen[0]);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // An entry picked into the template selector: the selector opens on top of the station,
    // whole on the screen, beside the template pane and not over it, wherever the pane is docked.
    void selectorBesideThePane_data()
    {
        QTest::addColumn<bool>("left");
        QTest::newRow("the pane on the right") << false;
        QTest::newRow("the pane moved to the left") << true;
    }
    void selectorBesideThePane()
    {
        if (!onAScreen())
            QSKIP("on a screen only (onADisplay)");
        QFETCH(bool, left);
        QVERIFY(startReport());
        mdi->showrpt();
        frmBook *pane = frmBook::instance();
        QTRY_VERIFY(pane->isVisible());
        if (left) {
            // Where the operator may drag its dock.
            mdi->addDockWidget(Qt::LeftDockWidgetArea, mdi->dock->dockOf(QStringLiteral("frmBook")));
            QTRY_VERIFY(pane->mapToGlobal(QPoint()).x() < mdi->width() / 2);
        }
        if (!pane->ck_sel->isChecked())
            pane->ck_sel->click();
        QTreeWidgetItem *entry = nullptr;
        for (QTreeWidgetItemIterator it(pane->tvMain); *it && !entry; ++it)
            if ((*it)->childCount() == 0)
                entry = *it;
        QVERIFY(entry);
        pane->tvMain_NodeClick(entry);
        frmbook_sel *selector = frmbook_sel::loaded();
        QVERIFY(selector);
        QVERIFY(QTest::qWaitFor([selector] {
            const QList<WId> stack = clientStacking();
            return screenfit::framed(selector) && !stack.isEmpty() && stack.last() == selector->winId();
        }, 10000));
        const QRect frame = selector->frameGeometry();
        QVERIFY2(screenfit::availableArea(selector).contains(frame),
                 qPrintable(QStringLiteral("the selector at %1,%2 %3x%4").arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())));
        const QRect paneRect(pane->mapToGlobal(QPoint()), pane->size());
        QVERIFY2(!frame.intersects(paneRect), "the selector covers the template pane");
        selector->close();
    }

    // Placing a report while the live video shows (a template chosen in 报告样式, 当前的报告 and
    // 打开的报告 clicked, F6 and its question answered) leaves the live video drawn in front.
    void videoStaysInFront_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<int>("answer");
        QTest::newRow("报告样式") << QStringLiteral("style") << 0;
        QTest::newRow("当前的报告, 打开的报告") << QStringLiteral("buttons") << 0;
        QTest::newRow("F6, 否") << QStringLiteral("new") << int(ID_NO);
        QTest::newRow("F6, 是") << QStringLiteral("new") << int(ID_YES);
    }
    void videoStaysInFront()
    {
        QFETCH(QString, way);
        QFETCH(int, answer);
        QVERIFY(startReportStation(st, mdi, bar));
        const QStringList ids = storeExaminations(mdi, {QStringLiteral("张三丰")});
        QCOMPARE(ids.size(), 1);
        if (way == QLatin1String("buttons"))
            QVERIFY(cases::openExamination(storedExamRow(ids[0]), QString()));
        click(bar->imtab[0]);
        QVERIFY(mdi->captureVisible());
        QWidget *video = stationWindows().g_capture_window;
        QVERIFY(within(shownInTheMiddle(mdi), video));
        DialogSeam::reset();
        if (way == QLatin1String("style")) {
            QVERIFY(mdi->cb_rptlist->count() > 1);
            const int to = mdi->cb_rptlist->currentIndex() == 0 ? 1 : 0;
            mdi->cb_rptlist->setCurrentIndex(to);
            Q_EMIT mdi->cb_rptlist->activated(to);
        } else if (way == QLatin1String("buttons")) {
            mdi->op_now->click();
            QVERIFY(!reportInFront().opened());
            mdi->op_open->click();
            QVERIFY(reportInFront().opened());
        } else {
            w_fieldwrite::instance()->setFieldText(QStringLiteral("姓名"), QStringLiteral("王五"));
            DialogSeam::queueAnswer(answer);
            StationInput::instance()->keyPressed(QStringLiteral("F6"), false);
        }
        QCoreApplication::processEvents();
        QVERIFY(mdi->captureVisible());
        QCOMPARE(mdi->mdiArea()->activeSubWindow(), qobject_cast<QMdiSubWindow *>(video->parentWidget()));
        QWidget *middle = shownInTheMiddle(mdi);
        QVERIFY2(within(middle, video), qPrintable(QStringLiteral("in the middle: ") + (middle ? QString::fromLatin1(middle->metaObject()->className()) : QStringLiteral("nothing"))));
    }

    // A window whose place lies off the screen, on each side, opens whole on the screen.
    void windowOffTheScreenMovedIn_data()
    {
        QTest::addColumn<QPoint>("corner");
        QTest::newRow("left") << QPoint(-300, 120);
        QTest::newRow("right") << QPoint(5000, 120);
        QTest::newRow("above") << QPoint(100, -250);
        QTest::newRow("below") << QPoint(100, 5000);
        QTest::newRow("left and above") << QPoint(-300, -250);
    }
    void windowOffTheScreenMovedIn()
    {
        QFETCH(QPoint, corner);
        screenfit::watchShownWindows();   // as the start installs it
        QWidget window;
        window.setWindowTitle(QStringLiteral("窗口"));
        window.resize(400, 300);
        screenfit::moveFrameTo(&window, corner);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Under a window manager the frame may end a pixel past the edge once it is real (seen at
        // 1920x1080, now and then): a pixel is allowed there, not more.
        const QRect area = screenfit::availableArea(&window).adjusted(onAScreen() ? -1 : 0, onAScreen() ? -1 : 0,
                                                                      onAScreen() ? 1 : 0, onAScreen() ? 1 : 0);
        QTRY_VERIFY2(area.contains(screenfit::outerRect(&window)),
                     qPrintable(QStringLiteral("its frame at %1,%2 %3x%4").arg(window.frameGeometry().x()).arg(window.frameGeometry().y())
                                    .arg(window.frameGeometry().width()).arg(window.frameGeometry().height())));
    }

    // The operator at work on each report in the box before one with a pick list; the station
    // then brings a report to the front, Qt passing the keyboard through the boxes of the page
    // that goes and comes, and puts it into a box: no list opens, not even for a moment.
    void keyboardMovedOpensNoList_data()
    {
        QTest::addColumn<QString>("move");
        QTest::newRow("视频, then 当前报告") << QStringLiteral("video");
        QTest::newRow("当前的报告 and 打开的报告") << QStringLiteral("buttons");
        QTest::newRow("the opened tab, then 当前报告") << QStringLiteral("tabs");
        QTest::newRow("报告样式 switched") << QStringLiteral("style");
    }
    void keyboardMovedOpensNoList()
    {
        QFETCH(QString, move);
        QVERIFY(startReportStation(st, mdi, bar));
        const QStringList ids = storeExaminations(mdi, {QStringLiteral("张三丰")});
        QCOMPARE(ids.size(), 1);
        QVERIFY(cases::openExamination(storedExamRow(ids[0]), QString()));
        w_rpt *opened = activeReport();
        QVERIFY(operatorBeforeABoxWithAList());
        click(bar->imtab[1]);
        w_rpt *current = activeReport();
        QVERIFY(current != opened);
        QVERIFY(operatorBeforeABoxWithAList());
        for (int round = 0; round < 3; ++round) {
            // The main window active, so the focus Qt passes on is delivered at once.
            mdi->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(mdi));
            // A list that comes up while the keyboard passes through a box counts too: the
            // operator sees it flash.
            const AidsOpened aids({current, opened});
            if (move == QLatin1String("video")) {
                click(bar->imtab[0]);
                // The keyboard in the live video (its 视频设置 clicked), which goes.
                QWidget *videoButton = nullptr;
                for (QPushButton *b : stationWindows().g_capture_window->findChildren<QPushButton *>())
                    if (b->isVisible() && (b->focusPolicy() & Qt::ClickFocus))
                        videoButton = b;
                QVERIFY(videoButton);
                videoButton->setFocus(Qt::MouseFocusReason);
                QCOMPARE(QApplication::focusWidget(), videoButton);
                click(bar->imtab[1]);
            } else if (move == QLatin1String("buttons")) {
                mdi->op_open->click();
                mdi->op_now->click();
            } else if (move == QLatin1String("tabs")) {
                click(bar->imtab[2]);
                click(bar->imtab[1]);
            } else {
                QVERIFY(mdi->cb_rptlist->count() > 1);
                const int was = mdi->cb_rptlist->currentIndex();
                for (int to : {was == 0 ? 1 : 0, was}) {
                    mdi->cb_rptlist->setCurrentIndex(to);
                    Q_EMIT mdi->cb_rptlist->activated(to);
                }
            }
            QCOMPARE(activeReport(), current);
            QVERIFY(current->editor()->tabStops().contains(QApplication::focusWidget()));
            for (w_rpt *r : {current, opened})
                QVERIFY2(!r->aids()->shown(), qPrintable(QStringLiteral("a list is open on the %1 report, round %2")
                                                            .arg(r == current ? "current" : "opened").arg(round)));
            QVERIFY2(aids.opened == 0, qPrintable(QStringLiteral("%1 lists came up, round %2").arg(aids.opened).arg(round)));
        }
    }

    // The checks above on an X screen under a window manager, at both sizes, each function by
    // itself on the size's one screen (each size is a test entry of its own: tests/frame/extra.cmake).
    void onADisplay_data() { XDesktop::addScreenSizeRows(); }
    void onADisplay()
    {
        QFETCH(QString, size);
        // Each function in a process of its own: what one leaves on the screen stays out of the next.
        QList<QStringList> groups;
        for (const char *f : {"footSwitchNoticeAtTheStart", "questionForAWindowNotShown", "managerQuestionWhenItCloses",
                              "newFromTheVideoWithAFailingSave", "newRefusedItsFolder", "selectorBesideThePane",
                              "videoStaysInFront", "windowOffTheScreenMovedIn", "keyboardMovedOpensNoList"})
            groups << QStringList{QString::fromLatin1(f)};
        const auto run = XDesktop::runOnADisplay(size, groups);
        if (!run.skipped.isEmpty())
            QSKIP(qPrintable(run.skipped));
        QVERIFY2(run.failed.isEmpty(), qPrintable(run.failed));
    }
};

QTEST_MAIN(TestOnTop)
#include "tst_ontop.moc"
