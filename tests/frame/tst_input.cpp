// Hot keys and the foot switch: the foot switch's window of time, its port setting, stills
// through the station from a line event, the keys in the station's own windows, one command
// at a time, and F4 pressed while another program on an X display has the focus.
#include "common/pty.h"
#include "common/stationfixture.h"
#include "common/xdesktop.h"
#include "cases/w_manage.h"
#include "frame/input/footswitch.h"
#include "frame/input/stationinput.h"
#include "frame/mainwindow/w_mdi.h"
#include "frame/startup/w_qidong.h"
#include "frame/tabbar/w_pkvkey.h"
#include "frame/users/w_lock.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/imagestore.h"
#include "platform/dialogs.h"
#include "platform/globalkeys.h"
#include "platform/ini.h"
#include "platform/password.h"
#include "platform/rtf/richtextbox.h"
#include "platform/serial/linesource.h"
#include "report/reportdocs.h"
#include "report/w_rpt.h"
#include "templates/frmbook_sel.h"

#include <QApplication>
#include <QGuiApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QKeyEvent>
#include <QMessageBox>
#include <QThread>
#include <QWindow>
#include <atomic>
#include <memory>
#include <thread>

int holdFocus(const char *display);

namespace {

class ManualTicker : public Ticker {
public:
    void start() override { m_active = true; }
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }
    // The timer's interval has passed.
    void fire()
    {
        if (m_active)
            Q_EMIT tick();
    }

private:
    bool m_active = false;
};

class FakeLine : public LineSource {
public:
    bool open(QString *) override { return m_open = true; }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    void event(int code) { Q_EMIT lineEvent(code); }

private:
    bool m_open = false;
};

constexpr qint64 kMs = 1000 * 1000;

// The key clock of a test: in the GUI thread the real clock moved by `shift`, or stopped at
// `fixed`; in the key reader's thread the real clock moved by `readShift` (a reader held up),
// each of its readings counted.
struct TestKeyClock {
    std::atomic<qint64> shift{0}, fixed{-1}, readShift{0};
    std::atomic<int> reads{0};
    std::thread::id gui = std::this_thread::get_id();

    void install()
    {
        shift = 0;
        fixed = -1;
        readShift = 0;
        reads = 0;
        setKeyClockForTesting([this] {
            const qint64 real = QDeadlineTimer::current().deadlineNSecs();
            if (std::this_thread::get_id() != gui) {
                ++reads;
                return real + readShift.load();
            }
            return fixed >= 0 ? fixed.load() : real + shift.load();
        });
    }
    // Waits, without the event loop (nothing read is handled meanwhile), until the reader has
    // read n keys in all.
    bool waitForReads(int n) const
    {
        QDeadlineTimer deadline(30000);
        while (reads < n && !deadline.hasExpired())
            QThread::msleep(5);
        return reads >= n;
    }
};

// A real message box of the seam (not scripted) as it comes up: shown is called when it shows,
// drawn once its first drawing is over.
class BoxWatch : public QObject {
public:
    std::function<void(QMessageBox *)> shown, drawn;
    bool wasShown = false, wasDrawn = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *box = qobject_cast<QMessageBox *>(watched);
        if (box && event->type() == QEvent::Show && !wasShown) {
            wasShown = true;
            shown(box);
        } else if (box && event->type() == QEvent::Paint && wasShown && !wasDrawn) {
            wasDrawn = true;
            QMetaObject::invokeMethod(box, [this, box] { drawn(box); }, Qt::QueuedConnection);
        }
        return false;
    }
};

} // namespace

class TestInput : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;
    W_MDI *mdi = nullptr;
    ManualTicker ticker;
    TestKeyClock clock;

    void startStation()
    {
        ini_write(QStringLiteral("视频设备"), QStringLiteral("value"), QStringLiteral("test"), st->setIni());
        QVERIFY((new w_qidong)->Form_Load());
        mdi = W_MDI::existing();
        QVERIFY(mdi);
        QVERIFY(QTest::qWaitForWindowExposed(mdi));
        DialogSeam::reset();
    }
    // The station with its foot switch on a line the test drives (*line, once opened).
    void startStationWithFootSwitch(FakeLine **line)
    {
        ini_write(QStringLiteral("comset"), QStringLiteral("jiao"), QStringLiteral("1"), st->setIni());
        inputHooks().openLine = [line](const QString &) {
            auto l = std::make_unique<FakeLine>();
            *line = l.get();
            return l;
        };
        startStation();
        StationInput::instance()->setFootTicker(&ticker);
        StationInput::instance()->comset();
    }
    int stills() const { return int(ImageStore(currentDocument().imageDir()).stills().size()); }
    static int stillsIn(const QString &imageDir) { return int(ImageStore(imageDir).stills().size()); }
    // The key typed ahead of a question took its still in the examination in front, or none;
    // an F4 after it takes one more, and only one: the key before was not left waiting.
    void verifyStillsAfterTheAnswer(bool carriedOut)
    {
        const int expected = carriedOut ? 1 : 0;
        QTRY_COMPARE(stills(), expected);
        press(Qt::Key_F4);
        QTRY_COMPARE(stills(), expected + 1);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(stills(), expected + 1);
    }
    // Text in the current report, so that F6 asks whether to save it.
    static void typeIntoReport(const QString &text)
    {
        for (RichTextBox *b : w_rpt::byTag(QStringLiteral("rpt_cur"))->bodies())
            if (!b->isHidden())
                b->setText(text);
    }
    void press(int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(mdi->windowHandle(), Qt::Key(qtKey), mods);
    }
    // Nothing runs ahead of what the station kept: once F9, sent now, has opened the case
    // browser, every key kept before it has been carried out.
    void waitUntilKeptKeysRan()
    {
        QVERIFY(!w_manage::loaded() || !w_manage::loaded()->isVisible());
        StationInput::instance()->keyPressed(QStringLiteral("F9"), false);
        QTRY_VERIFY_WITH_TIMEOUT(w_manage::loaded() && w_manage::loaded()->isVisible(), 30000);
    }

    // When a key met a question, on the key clock: pressed as the station read it (from
    // another program, the X server's stamp), against the question's coming up.
    struct Landing {
        qint64 pressedAt = 0;
        qint64 cameUp = 0;
        bool typedAhead() const { return pressedAt - StationInput::kReactionNs < cameUp; }
        QString said() const { return QString::number(double(pressedAt - cameUp) / kMs, 'f', 1) + QStringLiteral(" ms"); }
    };
    // A key pressed by another program counts from its X server stamp, which a loaded machine
    // can put on the other side of the reaction's end from the one the row shows. Every try
    // checks the station's answer against the stamp it read; one that landed on the other
    // side is tried again on a fresh station. When none lands on the row's side, it is
    // skipped, naming where they landed.
    void triedUntilOnItsSide(bool meantAhead, const std::function<void(Landing &)> &once)
    {
        constexpr int kTries = 5;
        QStringList landed;
        for (int i = 0; i < kTries; ++i) {
            if (i > 0) {
                cleanup();
                init();
            }
            Landing landing;
            once(landing);
            if (QTest::currentTestFailed() || landing.typedAhead() == meantAhead)
                return;
            landed << landing.said();
            qInfo("pressed %s after the question came up, meant %s the reaction's end: tried again",
                  qPrintable(landing.said()), meantAhead ? "before" : "after");
        }
        QSKIP(qPrintable(QStringLiteral("no press landed %1 the reaction's end; after the question: %2")
                             .arg(meantAhead ? QStringLiteral("before") : QStringLiteral("after"),
                                  landed.join(QStringLiteral(", ")))));
    }

private Q_SLOTS:
    void init()
    {
        st = std::make_unique<StationFixture>();
        QVERIFY(st->isValid());
        ticker.stop();
        clock.install();
    }
    void cleanup()
    {
        delete w_lock::existing();
        unloadStation();
        st.reset();
        setKeyClockForTesting(nullptr);
    }

    void portSetting_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("device");
        QTest::addColumn<bool>("understood");
        QTest::newRow("missing: no foot switch") << "-1" << "" << true;
        QTest::newRow("none: no foot switch") << "none" << "" << true;
        QTest::newRow("串口1") << "串口1" << "/dev/ttyS0" << true;
        QTest::newRow("串口2") << "串口2" << "/dev/ttyS1" << true;
        QTest::newRow("number") << "4" << "/dev/ttyS3" << true;
        QTest::newRow("device path") << "/dev/ttyUSB0" << "/dev/ttyUSB0" << true;
        QTest::newRow("no port") << "脚踏" << "" << false;
        QTest::newRow("zero") << "0" << "" << false;
    }
    void portSetting()
    {
        QFETCH(QString, setting);
        QFETCH(QString, device);
        bool ok = false;
        QCOMPARE(footSwitchDevice(setting, &ok), device);
        QTEST(ok, "understood");
    }

    // A press and a release in one window give one still at its end; events of other lines
    // give none and keep the window open; a switch held across two windows gives two.
    void footSwitchWindows()
    {
        ManualTicker ticker;
        FootSwitch foot(&ticker);
        QSignalSpy spy(&foot, &FootSwitch::still);
        auto *line = new FakeLine;
        QVERIFY(foot.setLine(std::unique_ptr<LineSource>(line)));

        line->event(LineSource::CtsChanged);
        line->event(LineSource::CtsChanged);
        QCOMPARE(foot.eventLog(), QStringLiteral(" +3 +3"));
        QVERIFY(ticker.isActive());
        ticker.fire();
        QCOMPARE(spy.count(), 1);
        QVERIFY(!ticker.isActive());
        QVERIFY(foot.eventLog().isEmpty());

        line->event(LineSource::Receive);
        line->event(LineSource::DsrChanged);
        ticker.fire();
        QCOMPARE(spy.count(), 1);
        QVERIFY(ticker.isActive());

        line->event(LineSource::CtsChanged);     // pressed …
        ticker.fire();
        line->event(LineSource::CtsChanged);     // … released two windows later
        ticker.fire();
        QCOMPARE(spy.count(), 3);
    }

    // The foot switch on the station: one still per press; none while a question waits.
    void footSwitchCapturesOnTheStation()
    {
        FakeLine *line = nullptr;
        startStationWithFootSwitch(&line);
        QVERIFY(line && line->isOpen());

        line->event(LineSource::CtsChanged);
        line->event(LineSource::CtsChanged);
        ticker.fire();
        QTRY_COMPARE(stills(), 1);

        // F6 on a typed report asks; a press 1 s after the question came up is dropped.
        w_rpt *cur = w_rpt::byTag(QStringLiteral("rpt_cur"));
        for (RichTextBox *b : cur->bodies())
            if (!b->isHidden())
                b->setText(QStringLiteral("输入"));
        DialogSeam::whileNextAsked([&] {
            clock.fixed = dialogsOpenedAt() + 1000 * kMs;
            line->event(LineSource::CtsChanged);
            ticker.fire();
            clock.fixed = -1;
        });
        DialogSeam::queueAnswer(ID_CANCEL);
        press(Qt::Key_F6);
        QCOMPARE(DialogSeam::messages(), QStringList{reportdocs::examNamed(currentDocument()) + QStringLiteral("\n报告尚未保存,是否保存?")});
        QCOMPARE(stills(), 1);
    }

    // A hot key or foot-switch still that comes while a command runs is carried out after it,
    // in the order it came: F6, F4, the foot switch and F4 again, all pressed while the save
    // of F7 refreshes the lists (letting events through), give the next examination and then
    // three stills in it; none lands in the examination saved.
    void keysDuringACommandRunAfterIt()
    {
        FakeLine *line = nullptr;
        startStationWithFootSwitch(&line);
        QVERIFY(line && line->isOpen());
        w_rpt *cur = w_rpt::byTag(QStringLiteral("rpt_cur"));
        for (RichTextBox *b : cur->bodies())
            if (!b->isHidden())
                b->setText(QStringLiteral("输入"));
        const QString saved = currentDocument().id();
        const QString savedImages = currentDocument().imageDir();

        std::function<void()> &refresh = reportdocs::docHooks().refreshQuickSearch;
        const std::function<void()> before = refresh;
        const auto restore = qScopeGuard([&] { refresh = before; });
        int refreshes = 0;
        QString inRefresh;   // what the station was doing while the save refreshed
        refresh = [&] {
            if (before)
                before();
            if (refreshes++ > 0)
                return;
            press(Qt::Key_F6);
            press(Qt::Key_F4);
            line->event(LineSource::CtsChanged);
            ticker.fire();
            press(Qt::Key_F4);
            QCoreApplication::processEvents();
            inRefresh = QStringLiteral("%1 %2").arg(currentDocument().id()).arg(stills());
        };
        press(Qt::Key_F7);
        QCOMPARE(inRefresh, saved + QStringLiteral(" 0"));
        QTRY_COMPARE(stills(), 3);
        QVERIFY(currentDocument().id() != saved);
        QCOMPARE(ImageStore(savedImages).stills().size(), 0);
        QVERIFY(DialogSeam::asked().isEmpty());
    }

    // Keys are kept in the order pressed: F4 pressed after the save of F7 ended, while F6 of
    // that save's time still waits its turn, captures into the examination F6 makes, not into
    // the one just saved; so does the foot switch.
    void nothingRunsAheadOfKeptKeys_data()
    {
        QTest::addColumn<bool>("foot");
        QTest::newRow("F4") << false;
        QTest::newRow("foot switch") << true;
    }
    void nothingRunsAheadOfKeptKeys()
    {
        QFETCH(bool, foot);
        FakeLine *line = nullptr;
        startStationWithFootSwitch(&line);
        QVERIFY(line && line->isOpen());
        const QString saved = currentDocument().id();
        const QString savedImages = currentDocument().imageDir();

        std::function<void()> &refresh = reportdocs::docHooks().refreshQuickSearch;
        const std::function<void()> before = refresh;
        const auto restore = qScopeGuard([&] { refresh = before; });
        bool pressed = false;
        refresh = [&] {
            if (before)
                before();
            if (!std::exchange(pressed, true))
                press(Qt::Key_F6);
        };
        // From the key reader, which hands on a key and returns: F6 waits for the event loop,
        // and F4 comes before it ran.
        StationInput::instance()->keyPressed(QStringLiteral("F7"), false);
        QVERIFY(pressed);
        QCOMPARE(currentDocument().id(), saved);
        if (foot) {
            line->event(LineSource::CtsChanged);
            ticker.fire();
        } else {
            StationInput::instance()->keyPressed(QStringLiteral("F4"), false);
        }
        QTRY_COMPARE(stills(), 1);
        QVERIFY(currentDocument().id() != saved);
        QCOMPARE(ImageStore(savedImages).stills().size(), 0);
    }

    // F7 F4 F6 F4 typed at a quick human pace: F6 asks about the changed report, and the last
    // F4 (or a press of the foot switch), pressed before the question came up or less than a
    // reaction after it, is carried out once the question is answered, whatever the answer:
    // into the new examination after 是 or 否; after 取消 the station stays on the examination
    // in front, and the still lands there. From the reaction's end on, the key does nothing.
    // The foot switch's still comes at the end of its window, 600 ms after the press: it
    // counts from the press, not from the release or a bounce later in the window. A question
    // asked and answered inside the one that waits (a notice of the station) does not make the
    // outer one come up again: a key 1.1 s after the outer one came up does nothing.
    void keyPressedAroundAQuestion_data()
    {
        QTest::addColumn<bool>("foot");
        QTest::addColumn<qint64>("pressed");   // after the question came up
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("carriedOut");
        QTest::addColumn<qint64>("released");  // the foot switch's next contact change; 0: none
        QTest::addColumn<qint64>("nestedAt");  // a question asked inside it then; 0: none
        const qint64 line = StationInput::kReactionNs;
        auto row = [](const char *name, bool foot, qint64 pressed, int answer, bool carriedOut,
                      qint64 released = 0, qint64 nestedAt = 0) {
            QTest::newRow(name) << foot << pressed << answer << carriedOut << released << nestedAt;
        };
        row("F4 just before it came up", false, -1 * kMs, ID_NO, true);
        row("F4 120 ms after, 是", false, 120 * kMs, ID_YES, true);
        row("F4 120 ms after, 否", false, 120 * kMs, ID_NO, true);
        row("F4 120 ms after, 取消", false, 120 * kMs, ID_CANCEL, true);
        row("F4 just inside the reaction", false, line - 1, ID_NO, true);
        row("F4 at the reaction's end", false, line, ID_NO, false);
        row("F4 1 s after, 否", false, 1000 * kMs, ID_NO, false);
        row("F4 1 s after, 取消", false, 1000 * kMs, ID_CANCEL, false);
        row("F4 1.1 s after, a question inside it at 1 s", false, 1100 * kMs, ID_NO, false, 0, 1000 * kMs);
        row("F4 200 ms after, a question inside it at 100 ms", false, 200 * kMs, ID_NO, true, 0, 100 * kMs);
        row("foot switch before it came up", true, -100 * kMs, ID_NO, true);
        row("foot switch 120 ms after", true, 120 * kMs, ID_NO, true);
        row("foot switch 120 ms after, released 450 ms after", true, 120 * kMs, ID_NO, true, 450 * kMs);
        row("foot switch 1 s after", true, 1000 * kMs, ID_NO, false);
    }
    void keyPressedAroundAQuestion()
    {
        QFETCH(bool, foot);
        QFETCH(qint64, pressed);
        QFETCH(int, answer);
        QFETCH(bool, carriedOut);
        QFETCH(qint64, released);
        QFETCH(qint64, nestedAt);
        FakeLine *line = nullptr;
        startStationWithFootSwitch(&line);
        QVERIFY(line && line->isOpen());
        typeIntoReport(QStringLiteral("输入"));
        press(Qt::Key_F7);
        QVERIFY(currentDocument().savedOnce());
        typeIntoReport(QStringLiteral("改过"));
        const QString first = currentDocument().id();
        const QString firstImages = currentDocument().imageDir();
        bool asked = false;
        DialogSeam::whileNextAsked([&] {
            asked = true;
            const qint64 cameUp = dialogsOpenedAt();
            if (nestedAt) {
                clock.fixed = cameUp + nestedAt;
                msgbox(QStringLiteral("另一个问题"), MB_OK);
            }
            if (foot) {
                clock.fixed = cameUp + pressed;
                line->event(LineSource::CtsChanged);
                if (released) {
                    clock.fixed = cameUp + released;
                    line->event(LineSource::CtsChanged);
                }
                clock.fixed = cameUp + pressed + 600 * kMs;
                ticker.fire();
                clock.fixed = -1;
            } else {
                StationInput::instance()->keyPressed(QStringLiteral("F4"), false, cameUp + pressed);
            }
            clock.fixed = -1;
            QCoreApplication::processEvents();
            QCOMPARE(stillsIn(firstImages), 0);   // nothing acts while the question waits
        });
        if (nestedAt)
            DialogSeam::queueAnswer(ID_OK);       // the question inside is asked first
        DialogSeam::queueAnswer(answer);
        const QString named = reportdocs::examNamed(currentDocument());
        press(Qt::Key_F6);
        QVERIFY(asked);
        const QStringList said = DialogSeam::messages();
        QCOMPARE(said.value(said.size() - (nestedAt ? 2 : 1)), named + QStringLiteral("\n报告已做过修改,是否保存?"));
        const bool stays = answer == ID_CANCEL;
        QCOMPARE(currentDocument().id() == first, stays);
        verifyStillsAfterTheAnswer(carriedOut);
        if (QTest::currentTestFailed())
            return;
        if (!stays)
            QCOMPARE(stillsIn(firstImages), 0);
    }

    // The same for a question outside any command (a window's own message): a key pressed
    // before it came up waits for the answer and runs after it.
    void keyPressedBeforeAQuestionOutsideACommand()
    {
        startStation();
        const qint64 before = QDeadlineTimer::current().deadlineNSecs();
        bool asked = false;
        DialogSeam::whileNextAsked([&] {
            asked = true;
            StationInput::instance()->keyPressed(QStringLiteral("F4"), false, before);
            QCoreApplication::processEvents();
            QCOMPARE(stills(), 0);
        });
        msgbox(QStringLiteral("是否继续？"), MB_YESNO, MB_QUESTION);
        QVERIFY(asked);
        QTRY_COMPARE(stills(), 1);
    }

    // F7 F4 F6 F4 typed in one burst on an X display, through the key reader, the examination
    // saved and unchanged: F7 has nothing to save, F4 takes a still, F6 asks whether to save it,
    // and the last F4, pressed before the question came up though it reaches the station only
    // while the question stands, takes its still once the question is answered: into the new
    // examination after 是 or 否, into the examination still in front after 取消. An F4 pressed
    // 1 s after the question came up takes none. Run on a display by the test below; the last
    // F4 is judged by its stamp (triedUntilOnItsSide).
    void keysTypedAheadOfAQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("是") << int(ID_YES);
        QTest::newRow("否") << int(ID_NO);
        QTest::newRow("取消") << int(ID_CANCEL);
    }
    void keysTypedAheadOfAQuestion()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("runs on an X display, started there by keysTypedAheadOfAQuestionOnADisplay");
        QFETCH(int, answer);
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        QVERIFY2(!xdotool.isEmpty(), "xdotool is not installed");
        triedUntilOnItsSide(true, [&](Landing &landed) { burstAheadOfAQuestion(xdotool, answer, landed); });
    }
private:
    void burstAheadOfAQuestion(const QString &xdotool, int answer, Landing &landed)
    {
        auto keys = [&xdotool](const QStringList &names) {
            // Waited for without the event loop: the station handles none of them meanwhile.
            QProcess x;
            x.start(xdotool, QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("0")} + names);
            return x.waitForFinished(30000) && x.exitStatus() == QProcess::NormalExit && x.exitCode() == 0;
        };
        startStation();
        QCOMPARE(StationInput::instance()->keys()->source(), GlobalKeys::Source::X11Record);
        const auto stop = qScopeGuard([] { StationInput::instance()->keys()->stop(); });
        w_rpt *cur = w_rpt::byTag(QStringLiteral("rpt_cur"));
        for (RichTextBox *b : cur->bodies())
            if (!b->isHidden())
                b->setText(QStringLiteral("输入"));
        StationInput::instance()->keyPressed(QStringLiteral("F7"), false);
        QVERIFY(currentDocument().savedOnce());
        QVERIFY(!currentDocument().modified());
        const QString first = currentDocument().id();
        const ImageStore firstImages(currentDocument().imageDir());
        const QString named = reportdocs::examNamed(currentDocument());

        QSignalSpy read(StationInput::instance()->keys(), &GlobalKeys::keyPressed);
        bool asked = false;
        int stillsWhileAsked = -1;
        DialogSeam::whileNextAsked([&] {
            asked = true;
            // The burst's last F4 reaches the station under the question (F6 is counted once
            // its command, this question, has returned).
            QTRY_COMPARE_WITH_TIMEOUT(read.count(), 3, 30000);
            QCOMPARE(read.at(2).at(0).toString(), QStringLiteral("F4"));
            landed = {read.at(2).at(2).toLongLong(), dialogsOpenedAt()};
            // Pressed 1 s after the question came up: the operator has seen it.
            QTRY_VERIFY_WITH_TIMEOUT(keyClockNow() >= dialogsOpenedAt() + 1000 * kMs, 30000);
            QVERIFY(keys({QStringLiteral("F4")}));
            QTRY_COMPARE_WITH_TIMEOUT(read.count(), 4, 30000);
            QCoreApplication::processEvents();
            stillsWhileAsked = int(firstImages.stills().size());
        });
        DialogSeam::queueAnswer(answer);
        QVERIFY(keys({QStringLiteral("F7"), QStringLiteral("F4"), QStringLiteral("F6"), QStringLiteral("F4")}));
        QTRY_VERIFY_WITH_TIMEOUT(asked, 30000);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(DialogSeam::messages().last(), named + QStringLiteral("\n报告已做过修改,是否保存?"));
        QCOMPARE(stillsWhileAsked, 1);   // the burst's first F4; nothing acts while it waits

        // The last F4 counts by its stamp: typed ahead, it takes its still after the answer.
        const int ahead = landed.typedAhead() ? 1 : 0;
        const int inFirst = answer == ID_CANCEL ? 1 + ahead : 1;
        const int inFront = answer == ID_CANCEL ? inFirst : ahead;
        if (answer == ID_CANCEL)
            QCOMPARE(currentDocument().id(), first);
        else
            QVERIFY(currentDocument().id() != first);
        QTRY_COMPARE(stills(), inFront);
        // The key pressed under the question does not come after: every key sent has been
        // read, and whatever the station kept of them has run.
        QTRY_COMPARE_WITH_TIMEOUT(read.count(), 5, 30000);
        waitUntilKeptKeysRan();
        QCOMPARE(int(firstImages.stills().size()), inFirst);
        QCOMPARE(stills(), inFront);
    }
private Q_SLOTS:
    // The test above, and keyThatAnswersOnlyAnswers, on a virtual screen of each size the
    // station is used on, under a window manager, by themselves.
    void keysTypedAheadOfAQuestionOnADisplay_data()
    {
        QTest::addColumn<QString>("size");
        QTest::newRow("1366x768") << QStringLiteral("1366x768x24");
        QTest::newRow("1920x1080") << QStringLiteral("1920x1080x24");
    }
    void keysTypedAheadOfAQuestionOnADisplay()
    {
        QFETCH(QString, size);
        if (QGuiApplication::platformName() != QLatin1String("offscreen"))
            QSKIP("runs on the offscreen platform only: it starts the display");
        if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
            QSKIP("xdotool is not installed");
        XDesktop desktop;
        if (const QString why = desktop.start(size); !why.isEmpty())
            QSKIP(qPrintable(why));
        // A row whose presses all landed on the other side of the reaction's end from the one
        // it shows was checked, but did not show its side: said by skipping.
        QStringList skipped;
        const QString failed = desktop.runChecked(
            {QStringLiteral("keysTypedAheadOfAQuestion"), QStringLiteral("keyThatAnswersOnlyAnswers")},
            {{QStringLiteral("keysTypedAheadOfAQuestion"), 3}, {QStringLiteral("keyThatAnswersOnlyAnswers"), 8}}, &skipped);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        if (!skipped.isEmpty())
            QSKIP(qPrintable(skipped.join(QLatin1Char('\n'))));
    }

    // The hook's keys are timed by the X server's stamp, not by when the reader got them. F6
    // F4 sent in one burst and read by a reader held up 10 s, so read long after the question
    // of F6 came up: the F4 still counts as pressed before it and captures into the new
    // examination after 否. A station whose pair of clock moments was taken 10 s late (its
    // round trip held up) puts no key after its reading: the F4 of the burst counts as before
    // the question too. An F4 sent once the reaction after the question has passed does
    // nothing, however it is read. Each F4 is judged by its stamp as the station read it
    // (triedUntilOnItsSide).
    void keysTimedByTheirStamp_data()
    {
        QTest::addColumn<qint64>("readLate");
        QTest::addColumn<qint64>("pairLate");
        QTest::addColumn<bool>("beforeQuestion");
        const qint64 late = 10000 * kMs;
        QTest::newRow("read late, pressed before it") << late << qint64(0) << true;
        QTest::newRow("read late, pressed after the reaction") << late << qint64(0) << false;
        QTest::newRow("pair taken late, pressed before it") << qint64(0) << late << true;
        QTest::newRow("pair taken late, pressed after the reaction") << qint64(0) << late << false;
    }
    void keysTimedByTheirStamp()
    {
        QFETCH(qint64, readLate);
        QFETCH(qint64, pairLate);
        QFETCH(bool, beforeQuestion);
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (xdotool.isEmpty())
            QSKIP("xdotool is not installed");
        XDesktop desktop;
        if (const QString why = desktop.start(QStringLiteral("640x480x24")); !why.isEmpty())
            QSKIP(qPrintable(why));
        triedUntilOnItsSide(beforeQuestion, [&](Landing &landed) {
            stampedKeyAroundAQuestion(desktop, xdotool, readLate, pairLate, beforeQuestion, landed);
        });
    }
private:
    void stampedKeyAroundAQuestion(const XDesktop &desktop, const QString &xdotool, qint64 readLate,
                                   qint64 pairLate, bool beforeQuestion, Landing &landed)
    {
        auto keys = [&](const QStringList &names) {
            // Waited for without the event loop: the station handles none of them meanwhile.
            QProcess x;
            x.setProcessEnvironment(desktop.environment());
            x.start(xdotool, QStringList{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("0")} + names);
            return x.waitForFinished(30000) && x.exitStatus() == QProcess::NormalExit && x.exitCode() == 0;
        };
        startStation();
        typeIntoReport(QStringLiteral("输入"));
        press(Qt::Key_F7);
        QVERIFY(currentDocument().savedOnce());
        typeIntoReport(QStringLiteral("改过"));
        const QString first = currentDocument().id();
        const QString firstImages = currentDocument().imageDir();
        const QString named = reportdocs::examNamed(currentDocument());

        clock.shift = pairLate;
        QString error;
        const bool listening =
            StationInput::instance()->listenOn(desktop.environment().value(QStringLiteral("DISPLAY")).toLatin1(), &error);
        clock.shift = 0;
        QVERIFY2(listening, qPrintable(error));
        const auto stop = qScopeGuard([] { StationInput::instance()->keys()->stop(); });
        clock.readShift = readLate;

        QSignalSpy read(StationInput::instance()->keys(), &GlobalKeys::keyPressed);
        bool asked = false;
        DialogSeam::whileNextAsked([&] {
            asked = true;
            if (!beforeQuestion) {
                QTRY_VERIFY_WITH_TIMEOUT(keyClockNow() >= dialogsOpenedAt() + StationInput::kReactionNs, 30000);
                QVERIFY(keys({QStringLiteral("F4")}));
            }
            // The F4 reaches the station under the question (F6 is counted once its command,
            // this question, has returned).
            QTRY_COMPARE_WITH_TIMEOUT(read.count(), 1, 30000);
            landed = {read.at(0).at(2).toLongLong(), dialogsOpenedAt()};
            QCoreApplication::processEvents();
            QCOMPARE(stills(), 0);
        });
        DialogSeam::queueAnswer(ID_NO);
        QVERIFY(keys(beforeQuestion ? QStringList{QStringLiteral("F6"), QStringLiteral("F4")}
                                    : QStringList{QStringLiteral("F6")}));
        QVERIFY(clock.waitForReads(beforeQuestion ? 2 : 1));
        QTRY_VERIFY_WITH_TIMEOUT(asked, 30000);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(DialogSeam::messages().last(), named + QStringLiteral("\n报告已做过修改,是否保存?"));
        QVERIFY(currentDocument().id() != first);
        const int expected = landed.typedAhead() ? 1 : 0;
        QTRY_COMPARE(stills(), expected);
        StationInput::instance()->keyPressed(QStringLiteral("F4"), false);
        QTRY_COMPARE(stills(), expected + 1);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(stills(), expected + 1);
        QCOMPARE(stillsIn(firstImages), 0);
    }
private Q_SLOTS:

    // A question comes up when it is first drawn, not when it is asked: a window manager may
    // take its time to show it. The real box, drawn by the platform, on a clock the test sets:
    // asked at 1000 s, drawn at 1005 s. An F4 pressed after it was asked but before it was
    // drawn (read before the drawing or after it) and one pressed 0.2 s after the drawing were
    // typed ahead and capture into the new examination after 否; one pressed 0.4 s after the
    // drawing does nothing.
    void keysCountedFromTheFirstDrawing_data()
    {
        QTest::addColumn<bool>("readBeforeDrawn");
        QTest::addColumn<qint64>("pressed");   // after the question was asked
        QTest::addColumn<bool>("carriedOut");
        QTest::newRow("pressed and read before it was drawn") << true << 1000 * kMs << true;
        QTest::newRow("pressed before it was drawn, read after") << false << 1000 * kMs << true;
        QTest::newRow("pressed 0.2 s after it was drawn") << false << 5200 * kMs << true;
        QTest::newRow("pressed 0.4 s after it was drawn") << false << 5400 * kMs << false;
    }
    void keysCountedFromTheFirstDrawing()
    {
        QFETCH(bool, readBeforeDrawn);
        QFETCH(qint64, pressed);
        QFETCH(bool, carriedOut);
        startStation();
        typeIntoReport(QStringLiteral("输入"));
        press(Qt::Key_F7);
        QVERIFY(currentDocument().savedOnce());
        typeIntoReport(QStringLiteral("改过"));
        const QString first = currentDocument().id();
        const QString firstImages = currentDocument().imageDir();
        constexpr qint64 asked = 1000 * 1000 * kMs;
        constexpr qint64 drawn = asked + 5000 * kMs;

        BoxWatch watch;
        const auto F4 = [&] { StationInput::instance()->keyPressed(QStringLiteral("F4"), false, asked + pressed); };
        watch.shown = [&](QMessageBox *) {
            // Any question after this one is answered by the seam again.
            DialogSeam::setScripted(true);
            clock.fixed = drawn;
            if (readBeforeDrawn)
                F4();
        };
        watch.drawn = [&](QMessageBox *box) {
            if (!readBeforeDrawn)
                F4();
            box->button(QMessageBox::No)->click();
        };
        qApp->installEventFilter(&watch);
        // Never left waiting: a box not drawn is closed (取消), and the test fails.
        QTimer giveUp;
        giveUp.setSingleShot(true);
        connect(&giveUp, &QTimer::timeout, [] {
            if (QWidget *box = QApplication::activeModalWidget())
                box->close();
        });
        giveUp.start(30000);
        const auto restore = qScopeGuard([&] {
            qApp->removeEventFilter(&watch);
            DialogSeam::setScripted(true);
            clock.fixed = -1;
        });

        clock.fixed = asked;
        DialogSeam::setScripted(false);
        press(Qt::Key_F6);
        QVERIFY(watch.wasDrawn);
        clock.fixed = -1;
        QVERIFY(currentDocument().id() != first);
        verifyStillsAfterTheAnswer(carriedOut);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(stillsIn(firstImages), 0);
    }

    // A key stamped by the X server is carried to the station's clock by a pair of moments on
    // both clocks. A key stamped a little before the pair (pressed while the station took it)
    // was pressed before it, also when the server's 32-bit clock wrapped between the two; so,
    // with the pair taken as F6's question came up and the key read 10 s later, it was typed
    // ahead and captures into the new examination after 否; so does one a little after the pair
    // across the wrap. One stamped 1 s after the pair, and one so far before it that the pair
    // is stale (taken as pressed when read), does nothing.
    void keysTimedAcrossTheClockPair_data()
    {
        QTest::addColumn<quint32>("pairServer");
        QTest::addColumn<int>("stampAfterPair");   // ms on the server's clock
        QTest::addColumn<bool>("carriedOut");
        QTest::newRow("50 ms before the pair") << quint32(5000000) << -50 << true;
        QTest::newRow("50 ms before the pair, the clock wrapped between") << quint32(20) << -50 << true;
        QTest::newRow("96 ms after the pair, the clock wrapped between") << quint32(0xfffffff0) << 96 << true;
        QTest::newRow("1 s after the pair") << quint32(5000000) << 1000 << false;
        QTest::newRow("2 min before the pair") << quint32(5000000) << -120000 << false;
    }
    void keysTimedAcrossTheClockPair()
    {
        QFETCH(quint32, pairServer);
        QFETCH(int, stampAfterPair);
        QFETCH(bool, carriedOut);
        startStation();
        typeIntoReport(QStringLiteral("输入"));
        press(Qt::Key_F7);
        QVERIFY(currentDocument().savedOnce());
        typeIntoReport(QStringLiteral("改过"));
        const QString first = currentDocument().id();
        const QString firstImages = currentDocument().imageDir();
        bool asked = false;
        DialogSeam::whileNextAsked([&] {
            asked = true;
            const qint64 cameUp = dialogsOpenedAt();
            ServerKeyClock pair;
            pair.anchor(pairServer, cameUp);
            const qint64 at = pair.local(pairServer + quint32(stampAfterPair), cameUp + 10000 * kMs);
            StationInput::instance()->keyPressed(QStringLiteral("F4"), false, at);
            QCoreApplication::processEvents();
            QCOMPARE(stillsIn(firstImages), 0);
        });
        DialogSeam::queueAnswer(ID_NO);
        press(Qt::Key_F6);
        QVERIFY(asked);
        QVERIFY(currentDocument().id() != first);
        verifyStillsAfterTheAnswer(carriedOut);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(stillsIn(firstImages), 0);
    }

    // A key that the question's window takes as its answer is that answer and nothing more.
    // With the template selector open, Esc pressed in F6's question 40, 120 or 200 ms after it
    // came up (typed ahead by its time) answers it 取消 and is not carried out after it: the
    // selector's text does not go into the report, the selector stays open, the examination in
    // front stays. So is an Esc 500 ms after that the key reader, held up, brings only once the
    // question was answered. A key the question does not take is carried out after the answer
    // as before: F4 at 120 ms takes its still once 取消 is clicked, F4 at 500 ms none, also when the key reader brings it only once 取消 was clicked; an Esc
    // pressed just before the question came up (in the station's window) sends the selector's
    // text once. Offscreen the keys come on the test's
    // clock; on an X display (run there by the test below) xdotool presses them, read by the
    // system-wide hook and by the question's window alike, and each is judged by its stamp
    // (triedUntilOnItsSide).
    void keyThatAnswersOnlyAnswers_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<qint64>("pressed");          // after the question came up
        QTest::addColumn<bool>("inTheQuestion");      // pressed in the question's window
        QTest::addColumn<bool>("readAfterAnswer");    // the key reader brings it once answered
        auto row = [](const char *name, int key, qint64 pressed, bool inTheQuestion, bool readAfterAnswer = false) {
            QTest::newRow(name) << key << pressed << inTheQuestion << readAfterAnswer;
        };
        row("Esc 40 ms after", Qt::Key_Escape, 40 * kMs, true);
        row("Esc 120 ms after", Qt::Key_Escape, 120 * kMs, true);
        row("Esc 200 ms after", Qt::Key_Escape, 200 * kMs, true);
        row("F4 120 ms after", Qt::Key_F4, 120 * kMs, true);
        row("Esc just before it came up", Qt::Key_Escape, -50 * kMs, false);
        row("Esc 500 ms after, read after the answer", Qt::Key_Escape, 500 * kMs, true, true);
        row("F4 500 ms after", Qt::Key_F4, 500 * kMs, true);
        row("F4 500 ms after, read after the answer", Qt::Key_F4, 500 * kMs, true, true);
    }
    void keyThatAnswersOnlyAnswers()
    {
        QFETCH(int, key);
        QFETCH(qint64, pressed);
        QFETCH(bool, inTheQuestion);
        QFETCH(bool, readAfterAnswer);
        const bool onX = QGuiApplication::platformName() == QLatin1String("xcb");
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        if (onX)
            QVERIFY2(!xdotool.isEmpty(), "xdotool is not installed");
        const auto once = [&](Landing &landed) {
            keyInAQuestion(key, pressed, inTheQuestion, readAfterAnswer, onX ? xdotool : QString(), landed);
        };
        if (onX && inTheQuestion) {
            triedUntilOnItsSide(pressed < StationInput::kReactionNs, once);
            return;
        }
        Landing landed;
        once(landed);
    }
private:
    // One try of the test above: xdotool presses the key when given, else the test does.
    void keyInAQuestion(int key, qint64 pressed, bool inTheQuestion, bool readAfterAnswer, const QString &xdotool,
                        Landing &landed)
    {
        const bool onX = !xdotool.isEmpty();
        const QString name = GlobalKeys::keyName(key);
        startStation();
        QCOMPARE(StationInput::instance()->keys()->source(),
                 onX ? GlobalKeys::Source::X11Record : GlobalKeys::Source::InApplication);
        const auto stop = qScopeGuard([] { StationInput::instance()->keys()->stop(); });
        typeIntoReport(QStringLiteral("输入"));
        StationInput::instance()->keyPressed(QStringLiteral("F7"), false);
        QVERIFY(currentDocument().savedOnce());
        typeIntoReport(QStringLiteral("改过"));
        const QString first = currentDocument().id();

        // The selector open over the report, its text for the body clicked last.
        w_rpt *cur = w_rpt::byTag(QStringLiteral("rpt_cur"));
        int bodyIndex = 0;
        while (bodyIndex < cur->bodyCount() && cur->body(bodyIndex)->isHidden())
            ++bodyIndex;
        QVERIFY(bodyIndex < cur->bodyCount());
        RichTextBox *body = cur->body(bodyIndex);
        appState().g_focus_text_index = bodyIndex;
        const QString text = QStringLiteral("胃底黏膜光滑");
        // Watched: the selector closes itself after sending when 发送后关闭本窗口 is ticked.
        const QPointer<frmbook_sel> sel = frmbook_sel::instance();
        sel->c_text[0]->setText(text);
        sel->show();
        QVERIFY(QTest::qWaitForWindowExposed(sel));

        GlobalKeys *reader = StationInput::instance()->keys();
        QSignalSpy read(reader, &GlobalKeys::keyPressed);
        // A key reader held up: what it reads reaches the station only once the question was
        // answered.
        QObject holder;
        QList<QVariantList> held;
        if (readAfterAnswer) {
            QObject::disconnect(reader, &GlobalKeys::keyPressed, StationInput::instance(), &StationInput::keyPressed);
            connect(reader, &GlobalKeys::keyPressed, &holder,
                    [&held](const QString &n, bool alt, qint64 at, qint64 stamp) { held.append({n, alt, at, stamp}); });
        }
        constexpr qint64 cameUp = 1000 * 1000 * kMs;   // offscreen: the question's first drawing
        BoxWatch watch;
        watch.shown = [&](QMessageBox *) {
            // Any question after this one is answered by the seam again.
            DialogSeam::setScripted(true);
            if (!onX)
                clock.fixed = cameUp;
        };
        watch.drawn = [&](QMessageBox *box) {
            const QPointer<QMessageBox> question(box);
            landed = {dialogsOpenedAt() + pressed, dialogsOpenedAt()};
            if (!inTheQuestion) {
                StationInput::instance()->keyPressed(name, false, landed.pressedAt);
            } else if (!onX) {
                clock.fixed = cameUp + pressed;
                // Delivered at once, and 取消 below clicked in the same turn of the event loop,
                // as when the key and the click come in together.
                QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
                down.setTimestamp(quint64(pressed / kMs));
                QCoreApplication::sendEvent(box->windowHandle(), &down);
            } else {
                // Pressed on the display once the time has come; waited for without the event
                // loop, so that the question's window reads the key only after the hook could.
                QTRY_VERIFY_WITH_TIMEOUT(keyClockNow() >= dialogsOpenedAt() + pressed, 30000);
                QProcess x;
                x.start(xdotool, {QStringLiteral("key"), name == QLatin1String("Esc") ? QStringLiteral("Escape") : name});
                QVERIFY(x.waitForFinished(30000) && x.exitCode() == 0);
                if (key == Qt::Key_Escape)
                    return;   // the question answers once it reads the key
                QTRY_COMPARE_WITH_TIMEOUT(read.count(), 1, 30000);
            }
            if (question && question->isVisible())
                QTest::mouseClick(question->button(QMessageBox::Cancel), Qt::LeftButton);
        };
        qApp->installEventFilter(&watch);
        // Never left waiting: a question not answered is closed (取消), and the test fails.
        QTimer giveUp;
        giveUp.setSingleShot(true);
        bool gaveUp = false;
        connect(&giveUp, &QTimer::timeout, [&gaveUp] {
            if (QWidget *box = QApplication::activeModalWidget()) {
                gaveUp = true;
                box->close();
            }
        });
        giveUp.start(30000);
        const auto restore = qScopeGuard([&] {
            qApp->removeEventFilter(&watch);
            DialogSeam::setScripted(true);
            clock.fixed = -1;
        });
        DialogSeam::setScripted(false);
        StationInput::instance()->keyPressed(QStringLiteral("F6"), false);
        DialogSeam::setScripted(true);
        clock.fixed = -1;
        QVERIFY(watch.wasDrawn);
        QVERIFY(!gaveUp);
        QCOMPARE(currentDocument().id(), first);   // 取消: the examination in front stays
        if (inTheQuestion) {
            QTRY_COMPARE_WITH_TIMEOUT(read.count(), 1, 30000);   // the hook has read it too
            // As the station read it: on X, the X server's stamp.
            landed.pressedAt = read.first().at(2).toLongLong();
        }
        if (readAfterAnswer) {
            QCOMPARE(held.size(), 1);
            QObject::disconnect(reader, &GlobalKeys::keyPressed, &holder, nullptr);
            connect(reader, &GlobalKeys::keyPressed, StationInput::instance(), &StationInput::keyPressed);
            StationInput::instance()->keyPressed(held[0][0].toString(), held[0][1].toBool(), held[0][2].toLongLong(),
                                                 held[0][3].toLongLong());
        }

        // Esc in the question was its answer; F4 there counts by when it was pressed.
        const bool sent = key == Qt::Key_Escape && !inTheQuestion;
        const int expected = key == Qt::Key_F4 && landed.typedAhead() ? 1 : 0;
        QTRY_COMPARE(stills(), expected);
        if (sent)
            QTRY_COMPARE(body->Text().count(text), 1);
        // A key after it runs after whatever was kept before it.
        StationInput::instance()->keyPressed(QStringLiteral("F4"), false);
        QTRY_COMPARE(stills(), expected + 1);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(body->Text().count(text), sent ? 1 : 0);
        if (!sent)
            QVERIFY(sel && sel->isVisible());
        QCOMPARE(currentDocument().id(), first);
        if (sel)
            sel->close();
    }
private Q_SLOTS:

    // A port that cannot be opened is said once, not at every reopening, in Chinese and in a
    // notice that does not hold up the start; a station without a foot switch hears nothing
    // and opens no port.
    void unopenablePortIsSaidOnce()
    {
        ini_write(QStringLiteral("comset"), QStringLiteral("jiao"), st->path(QStringLiteral("no-such-port")), st->setIni());
        inputHooks().openLine = nullptr;
        QVERIFY((new w_qidong)->Form_Load());
        mdi = W_MDI::existing();
        QCOMPARE(DialogSeam::messages().size(), 1);
        QCOMPARE(DialogSeam::asked().first().kind, QStringLiteral("notice"));
        const QString said = DialogSeam::messages().first();
        QVERIFY(said.contains(QStringLiteral("no-such-port")));
        QVERIFY2(!said.contains(QStringLiteral("No such file")), qPrintable(said));
        QVERIFY(said.contains(QStringLiteral("无法打开")));
        StationInput::instance()->closecom();
        StationInput::instance()->comset();
        QCOMPARE(DialogSeam::messages().size(), 1);
    }
    void noFootSwitchIsQuiet_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::newRow("missing") << QString();
        QTest::newRow("none") << QStringLiteral("none");
    }
    void noFootSwitchIsQuiet()
    {
        QFETCH(QString, setting);
        if (setting.isEmpty())
            QVERIFY(ini_delete(QStringLiteral("comset"), QStringLiteral("jiao"), st->setIni()));
        else
            QVERIFY(ini_write(QStringLiteral("comset"), QStringLiteral("jiao"), setting, st->setIni()));
        QStringList opened;
        inputHooks().openLine = [&opened](const QString &device) {
            opened << device;
            return std::make_unique<FakeLine>();
        };
        QVERIFY((new w_qidong)->Form_Load());
        mdi = W_MDI::existing();
        QCOMPARE(opened, QStringList());
        QCOMPARE(DialogSeam::messages(), QStringList());
        QVERIFY(!StationInput::instance()->footSwitch()->lineOpen());
    }

    // A foot switch on a port that ES_COM<n> names (a USB adapter) is found as the camera's
    // port is: the station opens that device and says nothing.
    void footSwitchOnNamedPort()
    {
        Pty port;
        QVERIFY(!port.path.isEmpty());
        qputenv("ES_COM3", port.path.toLocal8Bit());
        const auto unset = qScopeGuard([] { qunsetenv("ES_COM3"); });
        bool ok = false;
        QCOMPARE(footSwitchDevice(QStringLiteral("串口3"), &ok), port.path);
        QCOMPARE(footSwitchDevice(QStringLiteral("3"), &ok), port.path);
        ini_write(QStringLiteral("comset"), QStringLiteral("jiao"), QStringLiteral("串口3"), st->setIni());
        inputHooks().openLine = nullptr;
        QVERIFY((new w_qidong)->Form_Load());
        mdi = W_MDI::existing();
        QCOMPARE(DialogSeam::messages(), QStringList());
        QVERIFY(StationInput::instance()->footSwitch()->lineOpen());
    }

    // Without a system-wide hook the keys work in the station's own windows: F4 captures,
    // Alt+F4 does not, F9 opens case management, and a key pressed 1 s after a question came
    // up runs nothing.
    void keysInTheStationsWindows()
    {
        startStation();
        QCOMPARE(StationInput::instance()->keys()->source(), GlobalKeys::Source::InApplication);
        press(Qt::Key_F4);
        QTRY_COMPARE(stills(), 1);
        press(Qt::Key_F4, Qt::AltModifier);
        press(Qt::Key_F9);
        QVERIFY(w_manage::loaded() && w_manage::loaded()->isVisible());
        QCOMPARE(stills(), 1);

        w_rpt *cur = w_rpt::byTag(QStringLiteral("rpt_cur"));
        for (RichTextBox *b : cur->bodies())
            if (!b->isHidden())
                b->setText(QStringLiteral("输入"));
        DialogSeam::whileNextAsked([this] {
            clock.fixed = dialogsOpenedAt() + 1000 * kMs;
            press(Qt::Key_F4);
            press(Qt::Key_F7);
            clock.fixed = -1;
        });
        DialogSeam::queueAnswer(ID_CANCEL);
        press(Qt::Key_F6);
        QCOMPARE(DialogSeam::messages(), QStringList{reportdocs::examNamed(currentDocument()) + QStringLiteral("\n报告尚未保存,是否保存?")});
        QCOMPARE(stills(), 1);
        QVERIFY(!currentDocument().savedOnce());
    }

    // Esc sends the template selector's text into the body clicked last, only while the
    // selector is shown, and once, whether the main window or the selector has the focus.
    void escSendsTheSelectorOnce_data()
    {
        QTest::addColumn<bool>("selectorFocused");
        QTest::newRow("main window focused") << false;
        QTest::newRow("selector focused") << true;
    }
    void escSendsTheSelectorOnce()
    {
        QFETCH(bool, selectorFocused);
        startStation();
        w_rpt *cur = w_rpt::byTag(QStringLiteral("rpt_cur"));
        int bodyIndex = 0;
        while (bodyIndex < cur->bodyCount() && cur->body(bodyIndex)->isHidden())
            ++bodyIndex;
        QVERIFY(bodyIndex < cur->bodyCount());
        RichTextBox *body = cur->body(bodyIndex);
        appState().g_focus_text_index = bodyIndex;
        const QString text = QStringLiteral("胃底黏膜光滑");
        frmbook_sel *sel = frmbook_sel::instance();
        sel->c_text[0]->setText(text);
        press(Qt::Key_Escape);
        QVERIFY(!body->Text().contains(text));

        sel->show();
        QWindow *target = mdi->windowHandle();
        if (selectorFocused) {
            sel->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(sel));
            sel->c_text[0]->setFocus();
            QTRY_VERIFY(sel->c_text[0]->hasFocus());
            target = sel->windowHandle();
        }
        QTest::keyClick(target, Qt::Key_Escape);
        QTRY_VERIFY(body->Text().contains(text));
        QCOMPARE(body->Text().count(text), 1);
        sel->close();
    }

    // Under the lock screen no hot key (in the station or from the system-wide hook), foot
    // switch or click on the station's windows acts; after the unlock they do again.
    void nothingActsUnderTheLock()
    {
        FakeLine *line = nullptr;
        startStationWithFootSwitch(&line);
        QVERIFY(line && line->isOpen());
        appState().g_user_password = passwordHash(QStringLiteral("sperre"));
        w_lock *lock = w_lock::lockScreen();
        QVERIFY(appState().g_screen_locked);

        line->event(LineSource::CtsChanged);
        ticker.fire();
        press(Qt::Key_F4);
        press(Qt::Key_F9);
        StationInput::instance()->keyPressed(QStringLiteral("F4"), false);
        QTest::mouseClick(w_pkvkey::instance()->pkv_cj, Qt::LeftButton);
        QVERIFY(!w_manage::loaded() || !w_manage::loaded()->isVisible());
        QVERIFY(DialogSeam::asked().isEmpty());

        DialogSeam::queueText(QStringLiteral("sperre"));
        QVERIFY(lock->ask_unlock());
        QTRY_VERIFY(!w_lock::existing());
        press(Qt::Key_F4);
        QTRY_COMPARE(stills(), 1);
        QTest::mouseClick(w_pkvkey::instance()->pkv_cj, Qt::LeftButton);
        QTRY_COMPARE(stills(), 2);
        line->event(LineSource::CtsChanged);
        ticker.fire();
        QTRY_COMPARE(stills(), 3);
    }

    // F4 pressed while another program has the focus on an X display stores a still.
    void f4WithAnotherProgramFocused()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            QSKIP("Xvfb is not installed");
        const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
        QVERIFY2(!xdotool.isEmpty(), "xdotool is not installed");

        QProcess server;
        server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                            QStringLiteral("0"), QStringLiteral("320x240x24"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp")});
        QVERIFY(server.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(server.canReadLine() || server.state() != QProcess::Running, 30000);
        QVERIFY2(server.state() == QProcess::Running, server.readAllStandardError().constData());
        const QByteArray display = ':' + server.readLine().trimmed();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
        QProcess other;
        other.setProcessEnvironment(env);
        other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--hold-focus"), QString::fromLatin1(display)});
        QVERIFY(other.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(other.canReadLine() || other.state() != QProcess::Running, 30000);
        QVERIFY2(other.readLine().trimmed() == "ready", other.readAllStandardError().constData());

        startStation();
        QString error;
        QVERIFY2(StationInput::instance()->listenOn(display, &error), qPrintable(error));
        QCOMPARE(StationInput::instance()->keys()->source(), GlobalKeys::Source::X11Record);

        auto key = [&](const QString &keys) {
            QProcess x;
            x.setProcessEnvironment(env);
            x.start(xdotool, {QStringLiteral("key"), keys});
            return x.waitForFinished(30000) && x.exitCode() == 0;
        };
        QVERIFY(key(QStringLiteral("F4")));
        QTRY_COMPARE_WITH_TIMEOUT(stills(), 1, 30000);
        // Alt+F4 is the window manager's; the F9 after it shows that it was handled.
        QVERIFY(key(QStringLiteral("alt+F4")));
        QVERIFY(key(QStringLiteral("F9")));
        QTRY_VERIFY_WITH_TIMEOUT(w_manage::loaded() && w_manage::loaded()->isVisible(), 30000);
        QCOMPARE(stills(), 1);

        StationInput::instance()->keys()->stop();
        other.kill();
        other.waitForFinished();
        server.terminate();
        server.waitForFinished();
    }
};

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--hold-focus") == 0)
        return holdFocus(argv[2]);
    QApplication app(argc, argv);
    TestInput test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_input.moc"
