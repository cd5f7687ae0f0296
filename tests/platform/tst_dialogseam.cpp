// The dialog seam's real dialogs, offscreen: which window each box, prompt and common dialog is
// made the child of (the window manager keeps it over that one), that it stands centred over
// that window and whole on the screen, for a parent shown, hidden, minimised, with a modal
// dialog open, with only the active window and with none active; a notice about a window
// hidden on purpose comes at once, one about a window not shown yet once it shows; and which
// hot keys the seam counts as a box's answer (dialogsTookKey). Every dialog is closed by the
// test once it has come up.
#include "platform/dialogs.h"
#include "platform/screenfit.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>

namespace {

// One dialog as it came up.
struct Caught {
    QString className;
    QPointer<QWidget> parentWindow;   // the window it is the child of
    QWindow *transientFor = nullptr;  // the window the window manager keeps it above
    QRect outer;                      // its place, frame included
};

// Watches for the dialogs that come up (none of `known`), and hands each, once shown, to
// `act`, which closes it (by default: rejected, as Esc or its close button does).
class DialogCatcher : public QObject {
public:
    explicit DialogCatcher(QList<QWidget *> known, std::function<void(QDialog *)> act = {})
        : m_known(std::move(known))
        , m_act(std::move(act))
    {
        connect(&m_timer, &QTimer::timeout, this, &DialogCatcher::look);
        m_timer.start(5);
    }
    QVector<Caught> caught;

private:
    void look()
    {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            auto *d = qobject_cast<QDialog *>(w);
            if (!d || !d->isVisible() || m_known.contains(d) || m_seen.contains(d))
                continue;
            m_seen << d;
            QWidget *parent = d->parentWidget();
            caught.append({QString::fromLatin1(d->metaObject()->className()), parent ? parent->window() : nullptr,
                           d->windowHandle() ? d->windowHandle()->transientParent() : nullptr, screenfit::outerRect(d)});
            if (m_act)
                m_act(d);
            else
                d->reject();
            return;
        }
    }
    QList<QWidget *> m_known;
    QList<QPointer<QDialog>> m_seen;
    std::function<void(QDialog *)> m_act;
    QTimer m_timer;
};

// The windows of one situation, spread over the 1366x768 screen so that a box over the wrong
// one is far from where it should be.
struct Scene {
    QWidget main, panel, side;
    QLineEdit *field = new QLineEdit(&panel);   // the widget a question is asked for
    std::unique_ptr<QDialog> modal;
    std::unique_ptr<QWidget> larger;

    Scene()
    {
        const auto make = [](QWidget &w, const char *title, const QRect &place) {
            w.setWindowTitle(QString::fromUtf8(title));
            w.setGeometry(place);
        };
        make(main, "主窗口", QRect(520, 240, 800, 480));
        make(panel, "信息录入", QRect(20, 40, 360, 260));
        make(side, "病历管理", QRect(30, 400, 480, 320));
    }
    QList<QWidget *> windows() const
    {
        QList<QWidget *> all{const_cast<QWidget *>(&main), const_cast<QWidget *>(&panel), const_cast<QWidget *>(&side)};
        if (modal)
            all << modal.get();
        if (larger)
            all << larger.get();
        return all;
    }
    QWidget *byName(const QString &name)
    {
        if (name == QLatin1String("main")) return &main;
        if (name == QLatin1String("panel")) return &panel;
        if (name == QLatin1String("side")) return &side;
        if (name == QLatin1String("modal")) return modal.get();
        return nullptr;
    }
};

bool activate(QWidget *w)
{
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

// Empty when the dialog stood centred over `over` and whole on the screen; else what was wrong.
QString placeFault(const Caught &c, const QWidget *over)
{
    const QRect area = screenfit::availableArea(over);
    QStringList faults;
    if (!area.contains(c.outer))
        faults << QStringLiteral("not whole on the screen");
    QRect centred(QPoint(), c.outer.size());
    centred.moveCenter(screenfit::outerRect(over).center());
    if ((screenfit::fitInto(centred, area).topLeft() - c.outer.topLeft()).manhattanLength() > 8)
        faults << QStringLiteral("not centred over %1").arg(over->windowTitle());
    if (faults.isEmpty())
        return QString();
    return QStringLiteral("%1 at %2,%3 %4x%5: %6").arg(c.className).arg(c.outer.x()).arg(c.outer.y())
        .arg(c.outer.width()).arg(c.outer.height()).arg(faults.join(QStringLiteral("; ")));
}

// Asks through the seam as the station does: the question of `kind` for `parent`.
void ask(const QString &kind, QWidget *parent)
{
    const QString text = QStringLiteral("无法保存。");
    if (kind == QLatin1String("msgbox")) {
        msgbox(text, MB_OKCANCEL, MB_QUESTION, QString(), parent);
    } else if (kind == QLatin1String("notice")) {
        notice(text, QString(), parent);
    } else if (kind == QLatin1String("input")) {
        inputbox(QStringLiteral("请输入标尺名称"), QString(), QString(), nullptr, false, parent);
    } else if (kind == QLatin1String("item")) {
        inputitem(QStringLiteral("请选择扫描设备："), QString(), {QStringLiteral("扫描仪")}, 0, nullptr, parent);
    } else if (kind == QLatin1String("open")) {
        dlgOpenFile(QStringLiteral("打开"), QDir::tempPath(), QString(), parent);
    } else if (kind == QLatin1String("save")) {
        dlgSaveFile(QStringLiteral("另存为"), QDir::tempPath(), QString(), parent);
    } else if (kind == QLatin1String("font")) {
        QFont font;
        dlgFont(font, parent);
    } else if (kind == QLatin1String("color")) {
        QColor color(Qt::red);
        dlgColor(color, parent);
    } else if (kind == QLatin1String("print")) {
        QPrinter printer;
        dlgPrint(&printer, parent);
    }
}

const QStringList &kinds()
{
    static const QStringList all{"msgbox", "notice", "input", "item", "open", "save", "font", "color", "print"};
    return all;
}

// A key event as the window system delivers it, with its stamp.
void sendKey(QWidget *to, int key, quint64 stamp)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
    down.setTimestamp(stamp);
    QCoreApplication::sendEvent(to, &down);
}

// A click delivered at once, not through the event loop: input in the same turn as a key.
void clickNow(QWidget *button)
{
    const QPointF at(3, 3);
    QMouseEvent press(QEvent::MouseButtonPress, at, button->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(button, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, button->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(button, &release);
}

} // namespace

class TestDialogSeam : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Qt's own file, colour and font dialogs, which the test can close: a platform's native
        // one is no widget.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        screenfit::watchShownWindows();   // as the start installs it
        DialogSeam::setScripted(false);
    }

    // Each kind of dialog in each situation: made the child of the window it is about, shown
    // centred over it. The situation names what the parent asked for is (a field of 信息录入)
    // and which window is active; `owner` the window the dialog must stand over.
    void ownerOfEachDialog_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("situation");
        QTest::addColumn<QString>("owner");
        const QList<std::pair<const char *, const char *>> situations{
            {"its window shown, another active", "panel"},
            {"no parent, another active", "side"},
            {"its window hidden, another active", "side"},
            {"its window minimised, another active", "side"},
            {"its window hidden, a modal dialog open, another active", "modal"},
            {"its window hidden, a splash screen active", "main"},
            {"its window hidden, none active", "main"},
            {"none active, a larger tool window", "main"},
            {"none active, a larger frameless tool window", "main"},
            {"none active, a larger dialog", "main"},
            {"none active, a larger window minimised", "main"},
        };
        for (const QString &kind : kinds())
            for (const auto &[situation, owner] : situations)
                QTest::addRow("%s: %s", qPrintable(kind), situation) << kind << QString::fromLatin1(situation)
                                                                     << QString::fromLatin1(owner);
    }
    void ownerOfEachDialog()
    {
        QFETCH(QString, kind);
        QFETCH(QString, situation);
        QFETCH(QString, owner);
        Scene s;
        for (QWidget *w : {&s.main, &s.panel, &s.side})
            w->show();
        QVERIFY(activate(&s.main));
        if (situation.contains(QLatin1String("hidden")))
            s.panel.hide();
        if (situation.contains(QLatin1String("minimised, another")))
            s.panel.showMinimized();
        if (situation.contains(QLatin1String("modal"))) {
            // Over the main window only: another window can still be active beside it.
            s.modal = std::make_unique<QDialog>(&s.main);
            s.modal->setWindowTitle(QStringLiteral("网络路径"));
            s.modal->setWindowModality(Qt::WindowModal);
            s.modal->setGeometry(980, 40, 300, 160);
            s.modal->show();
            QVERIFY(QTest::qWaitForWindowExposed(s.modal.get()));
        }
        if (situation.contains(QLatin1String("another active")))
            QVERIFY(activate(&s.side));
        if (situation.contains(QLatin1String("splash"))) {
            s.larger = std::make_unique<QWidget>(nullptr, Qt::SplashScreen);
            s.larger->setGeometry(100, 100, 1000, 600);
            s.larger->show();
            QVERIFY(activate(s.larger.get()));
        }
        if (situation.startsWith(QLatin1String("none active"))) {
            // Larger than the main window, and no window a question may stand over.
            const Qt::WindowFlags flags = situation.endsWith(QLatin1String("frameless tool window"))
                ? Qt::Tool | Qt::FramelessWindowHint
                : situation.endsWith(QLatin1String("tool window")) ? Qt::WindowFlags(Qt::Tool)
                : situation.endsWith(QLatin1String("dialog"))      ? Qt::WindowFlags(Qt::Dialog)
                                                                   : Qt::WindowFlags(Qt::Window);
            s.larger = std::make_unique<QWidget>(nullptr, flags);
            s.larger->setGeometry(60, 60, 1100, 640);
            if (situation.endsWith(QLatin1String("minimised")))
                s.larger->showMinimized();
            else
                s.larger->show();
            s.panel.hide();
        }
        if (situation.contains(QLatin1String("none active")))
            QApplication::setActiveWindow(nullptr);   // between two windows
        QWidget *expected = s.byName(owner);
        QVERIFY(expected && expected->isVisible());

        DialogCatcher catcher(s.windows());
        ask(kind, situation.startsWith(QLatin1String("no parent")) ? nullptr : s.field);
        QTRY_COMPARE(catcher.caught.size(), 1);
        const Caught &c = catcher.caught[0];
        const auto nameOf = [](const QWidget *w) { return w ? w->windowTitle() : QStringLiteral("none"); };
        QVERIFY2(c.parentWindow == expected, qPrintable(QStringLiteral("%1 is the child of %2, not of %3")
                                                            .arg(c.className, nameOf(c.parentWindow), nameOf(expected))));
        QCOMPARE(c.transientFor, expected->windowHandle());
        const QString fault = placeFault(c, expected);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // A notice about a window not shown yet (the main window at the start) waits for it and
    // then stands over it; one about a window hidden on purpose is not held back (the table
    // above: it comes at once, over the window in front).
    void noticeWaitsForAWindowNotShownYet()
    {
        QWidget later;
        later.setWindowTitle(QStringLiteral("主窗口"));
        later.setGeometry(400, 200, 700, 450);
        QWidget front;
        front.setGeometry(20, 40, 300, 200);
        front.show();
        QVERIFY(activate(&front));
        DialogCatcher catcher({&later, &front});
        notice(QStringLiteral("脚踏开关的串口打不开。"), QString(), &later);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        QVERIFY2(catcher.caught.isEmpty(), "the notice came before its window");
        later.show();
        QTRY_COMPARE_WITH_TIMEOUT(catcher.caught.size(), 1, 20000);
        QCOMPARE(catcher.caught[0].parentWindow.data(), &later);
        const QString fault = placeFault(catcher.caught[0], &later);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // Which hot key the seam counts as the answer to its dialog (dialogsTookKey), by the key's
    // name and its event's stamp, once: one that closed the dialog while it was delivered, to the
    // dialog or to the widget in it that has the keyboard. Not a key after which other input (a
    // click on 取消 in the same turn) or the station (a turn later) closed it, nor one delivered
    // while the station closed another box (a notice that had a key before), nor one that closed
    // a dialog of the station's own while no question of the seam was open.
    void answeringKey_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("taken");
        QTest::newRow("Esc in the box, on its focused button") << QStringLiteral("box") << int(Qt::Key_Escape) << true;
        QTest::newRow("Esc in the file dialog's list") << QStringLiteral("file list") << int(Qt::Key_Escape) << true;
        QTest::newRow("F4, then 取消 clicked in the same turn") << QStringLiteral("click") << int(Qt::Key_F4) << false;
        QTest::newRow("F4, then the box closed a turn later") << QStringLiteral("later") << int(Qt::Key_F4) << false;
        QTest::newRow("F4, another box closed in the same turn") << QStringLiteral("another") << int(Qt::Key_F4) << false;
        QTest::newRow("Esc in a dialog outside the seam") << QStringLiteral("outside") << int(Qt::Key_Escape) << false;
    }
    void answeringKey()
    {
        QFETCH(QString, how);
        QFETCH(int, key);
        QFETCH(bool, taken);
        static quint64 stamp = 5000;
        stamp += 1000;   // each row a key of its own
        const QString name = key == Qt::Key_Escape ? QStringLiteral("Esc") : QStringLiteral("F4");
        QWidget main;
        main.setGeometry(300, 200, 700, 450);
        main.show();
        QVERIFY(activate(&main));
        // A notice left open.
        QPointer<QMessageBox> other;
        if (how == QLatin1String("another")) {
            notice(QStringLiteral("脚踏开关的串口打不开。"), QString(), &main);
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
                    other = box;
            QVERIFY(other);
        }
        bool closed = false;
        const auto act = [&](QDialog *d) {
            QWidget *to = d->focusWidget() ? d->focusWidget() : d;
            if (how == QLatin1String("file list")) {
                to = d->findChild<QListView *>(QStringLiteral("listView"));
                if (!to) {
                    d->reject();
                    QFAIL("the file dialog has no list");
                }
                to->setFocus();
            }
            const QPointer<QDialog> dialog(d);
            if (how == QLatin1String("another")) {
                // The notice had a key before, while the question was open; a turn later the key
                // reaches the question, and the station closes the notice meanwhile.
                sendKey(other->focusWidget() ? other->focusWidget() : other.data(), key, stamp - 500);
                QTimer::singleShot(0, d, [&, to, d] {
                    sendKey(to, key, stamp);
                    other->reject();
                    QTimer::singleShot(0, d, &QDialog::reject);
                });
                closed = true;
                return;
            }
            sendKey(to, key, stamp);
            if (how == QLatin1String("click")) {
                auto *box = qobject_cast<QMessageBox *>(d);
                QVERIFY(box);
                clickNow(box->button(QMessageBox::Cancel));
            } else if (how == QLatin1String("later")) {
                QTimer::singleShot(0, d, &QDialog::reject);
            }
            closed = !dialog || !dialog->isVisible() || how == QLatin1String("later");
            if (!closed)
                dialog->reject();   // never left waiting: the test fails instead
        };
        DialogCatcher catcher({&main, other.data()}, act);
        if (how == QLatin1String("file list")) {
            dlgOpenFile(QStringLiteral("打开"), QDir::tempPath(), QString(), &main);
        } else if (how == QLatin1String("outside")) {
            QDialog own(&main);
            own.exec();
        } else {
            msgbox(QStringLiteral("报告尚未保存,是否保存?"), MB_YESNOCANCEL, MB_QUESTION, QString(), &main);
        }
        QCOMPARE(catcher.caught.size(), 1);
        QVERIFY2(closed, "the dialog did not close");
        QVERIFY2(!dialogsTookKey(name, qint64(stamp) + 1), "a key of another stamp counted");
        QCOMPARE(dialogsTookKey(name, qint64(stamp)), taken);
        QVERIFY2(!dialogsTookKey(name, qint64(stamp)), "the key counted twice");
    }
};

QTEST_MAIN(TestDialogSeam)
#include "tst_dialogseam.moc"
