// Pastes on a real X server whose clipboard or selection another program owns, as the programs
// do that an operator copies from, well or badly: one that serves, one that leaves after
// answering the format query, one that refuses, one that never answers, one that offers
// nothing, one that leaves at the data request, one that offers only a picture, and one that
// leaves while the box's menu is open. Every kind of text box, one-line ones too, every way to
// paste: the box stays alive, gets what was there and nothing else, the owner is asked in one
// round (each target once: one wait on an owner that never answers), and no picture is asked for
// a box that takes none. The test starts its own Xvfb (skipped where there is none) and is its
// own selection owner (`tst_xpaste --own ...`).
#include "platform/textpaste.h"
#include "textboxes.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QMouseEvent>
#include <QImage>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <csignal>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// ---- The selection owner ----------------------------------------------------------------------
// tst_xpaste --own clipboard|primary MODE [TYPE=TEXT | TYPE=@FILE ...]
//   serve     offers each TYPE and answers it      empty     offers nothing
//   refuse    offers the TYPEs, answers none        hang      answers no request at all
//   exit1     answers the format query, then exits  exitdata  exits at the first data request
// Prints "owned" once it owns the selection, then "request TARGET" at each request as it comes;
// ends when another program takes it.
int ownSelection(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        return 3;
    const QByteArray mode = argv[3];
    struct Offer {
        Atom type;
        QByteArray bytes;
    };
    std::vector<Offer> offers;
    for (int i = 4; i < argc; ++i) {
        const QByteArray arg = argv[i];
        const qsizetype eq = arg.indexOf('=');
        if (eq < 0)
            return 2;
        QByteArray value = arg.mid(eq + 1);
        if (value.startsWith('@')) {
            QFile f(QString::fromLocal8Bit(value.mid(1)));
            if (!f.open(QIODevice::ReadOnly))
                return 2;
            value = f.readAll();
        }
        offers.push_back({XInternAtom(d, arg.left(eq).constData(), False), value});
    }
    const Atom selection = qstrcmp(argv[2], "primary") == 0 ? XA_PRIMARY : XInternAtom(d, "CLIPBOARD", False);
    const Atom targets = XInternAtom(d, "TARGETS", False);
    const Atom timestamp = XInternAtom(d, "TIMESTAMP", False);
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    // Ownership takes a server time: the time of a property change of our own.
    XSelectInput(d, w, PropertyChangeMask);
    XChangeProperty(d, w, XA_WM_NAME, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent e;
    do
        XNextEvent(d, &e);
    while (e.type != PropertyNotify);
    const Time owned = e.xproperty.time;
    XSetSelectionOwner(d, selection, w, owned);
    if (XGetSelectionOwner(d, selection) != w)
        return 4;
    printf("owned\n");
    fflush(stdout);
    for (;;) {
        XNextEvent(d, &e);
        if (e.type == SelectionClear)
            return 0;
        if (e.type != SelectionRequest)
            continue;
        const XSelectionRequestEvent &r = e.xselectionrequest;
        char *name = XGetAtomName(d, r.target);
        printf("request %s\n", name ? name : "?");
        fflush(stdout);
        if (name)
            XFree(name);
        if (mode == "hang")
            continue;
        XSelectionEvent answer{};
        answer.type = SelectionNotify;
        answer.requestor = r.requestor;
        answer.selection = r.selection;
        answer.target = r.target;
        answer.time = r.time;
        answer.property = None;
        const Atom property = r.property != None ? r.property : r.target;
        if (r.target == targets) {
            std::vector<Atom> list{targets, timestamp};
            if (mode != "empty")
                for (const Offer &o : offers)
                    list.push_back(o.type);
            XChangeProperty(d, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(list.data()), int(list.size()));
            answer.property = property;
        } else if (r.target == timestamp) {
            const long time = long(owned);
            XChangeProperty(d, r.requestor, property, XA_INTEGER, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char *>(&time), 1);
            answer.property = property;
        } else if (mode == "exitdata") {
            _exit(0);
        } else if (mode == "serve" || mode == "exit1") {
            for (const Offer &o : offers) {
                if (o.type != r.target)
                    continue;
                XChangeProperty(d, r.requestor, property, r.target, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char *>(o.bytes.constData()), int(o.bytes.size()));
                answer.property = property;
            }
        }
        XSendEvent(d, r.requestor, False, NoEventMask, reinterpret_cast<XEvent *>(&answer));
        XFlush(d);
        if (mode == "exit1" && r.target == targets)
            _exit(0);
    }
}

// ---- The X server -----------------------------------------------------------------------------
// An Xvfb of the test's own, on a display it chooses; the test's application is made on it.
class XServer {
public:
    XServer()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        int fds[2];
        if (xvfb.isEmpty() || pipe(fds) != 0)
            return;
        const QByteArray program = xvfb.toLocal8Bit();
        const QByteArray fd = QByteArray::number(fds[1]);
        m_pid = fork();
        if (m_pid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);   // never outlives a test that crashed
            close(fds[0]);
            execl(program.constData(), "Xvfb", "-displayfd", fd.constData(), "-screen", "0", "800x600x24",
                  "-nolisten", "tcp", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        QByteArray number;
        pollfd p{fds[0], POLLIN, 0};
        char c;
        while (m_pid > 0 && poll(&p, 1, 30000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.isEmpty())
            return;
        m_display = ':' + number;
        qputenv("DISPLAY", m_display);
        qputenv("QT_QPA_PLATFORM", "xcb");
        // The plain X desktop of a station (no desktop's own key scheme).
        qunsetenv("XDG_CURRENT_DESKTOP");
        qunsetenv("DESKTOP_SESSION");
    }
    ~XServer()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
        }
    }
    bool running() const { return !m_display.isEmpty(); }

private:
    pid_t m_pid = -1;
    QByteArray m_display;
};

bool g_hasX = false;
// How long Qt waits for a selection owner's answer before it gives up on it.
constexpr qint64 kOwnerWaitMs = 5000;

} // namespace

class TestXPaste : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_picture;
    QString m_long;   // 32 KB of text, longer than a one-line box takes

    static QString longText() { return QString(32 * 1024, QLatin1Char('x')); }
    std::unique_ptr<QProcess> m_owner;
    std::unique_ptr<QSignalSpy> m_ownerChanges;

    // Starts an owner of `selection` and waits until the application has seen it take over.
    bool startOwner(QClipboard::Mode selection, const QString &mode, const QStringList &offers)
    {
        m_ownerChanges = std::make_unique<QSignalSpy>(QGuiApplication::clipboard(), &QClipboard::changed);
        m_owner = std::make_unique<QProcess>();
        m_owner->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_owner->start(QCoreApplication::applicationFilePath(),
                       QStringList{QStringLiteral("--own"),
                                   selection == QClipboard::Selection ? QStringLiteral("primary") : QStringLiteral("clipboard"),
                                   mode}
                           + offers);
        if (!m_owner->waitForStarted() || !m_owner->waitForReadyRead(10000)
            || m_owner->readLine().trimmed() != "owned")
            return false;
        return QTest::qWaitFor([this] { return !m_ownerChanges->isEmpty(); }, 10000);
    }

    // The targets the owner was asked for since the last call (each is printed before it is
    // answered, so a paste that returned has all of its own printed).
    QStringList ownerRequests()
    {
        while (m_owner->waitForReadyRead(0)) {
        }
        QStringList targets;
        while (m_owner->canReadLine()) {
            const QByteArray line = m_owner->readLine().trimmed();
            if (line.startsWith("request "))
                targets << QString::fromLatin1(line.mid(8));
        }
        return targets;
    }

    // The kinds of box this run pastes into.
    static QStringList kinds()
    {
        // ES_XPASTE_KIND: one kind of box only (CTest runs the kinds side by side: the owners that
        // never answer make each of their pastes wait).
        const QString only = QString::fromLatin1(qgetenv("ES_XPASTE_KIND"));
        QStringList all{QStringLiteral("RichTextBox"), QStringLiteral("QTextEdit"), QStringLiteral("QPlainTextEdit"),
                        QStringLiteral("QLineEdit"), QStringLiteral("QComboBox")};
        if (only.isEmpty())
            return all;
        return all.contains(only) ? QStringList{only} : QStringList{};
    }

    // Ends the owner, and waits until the application has seen it go: the next owner's formats
    // are never taken for this one's.
    void stopOwner()
    {
        if (!m_owner)
            return;
        m_owner->kill();
        m_owner->waitForFinished();
        QTRY_VERIFY_WITH_TIMEOUT(m_ownerChanges->size() >= 2, 10000);
        m_owner.reset();
        m_ownerChanges.reset();
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!g_hasX)
            QSKIP("Xvfb is not installed");
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY(QGuiApplication::clipboard()->supportsSelection());
        textpaste::guardPastes();
        m_picture = m_dir.filePath(QStringLiteral("picture.png"));
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(m_picture));
        m_long = m_dir.filePath(QStringLiteral("long.txt"));
        QFile text(m_long);
        QVERIFY(text.open(QIODevice::WriteOnly) && text.write(longText().toUtf8()) == longText().size());
    }
    void cleanup() { stopOwner(); }

    void paste_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("pasted");   // the box's text after "ab" and the paste
        QTest::addColumn<bool>("bold");        // the pasted text is bold
        const char *owners[] = {"serve", "rich", "exit1", "refuse", "hang", "empty", "exitdata", "picture", "leaves", "long"};
        for (const QString &k : kinds()) {
            const QByteArray kindName = k.toLatin1();
            const char *kind = kindName.constData();
            for (const char *route :
                 {"Ctrl+V", "Shift+Insert", "Ctrl+Shift+Insert", "keypad Ctrl+Shift+Insert", "middle click", "menu"}) {
                if (k == QLatin1String("QComboBox") && qstrcmp(route, "menu") == 0)
                    continue;   // an editable combo has no text menu
                for (const char *owner : owners) {
                    const QString o = QLatin1String(owner);
                    if (o == QLatin1String("leaves") && qstrcmp(route, "menu") != 0)
                        continue;   // leaves while the menu is open
                    if (qstrcmp(route, "keypad Ctrl+Shift+Insert") == 0 && o != QLatin1String("serve"))
                        continue;   // the same paste as Ctrl+Shift+Insert
                    QString pasted = QStringLiteral("ab");
                    if (o == QLatin1String("serve"))
                        pasted += QStringLiteral("贴入");
                    else if (o == QLatin1String("rich"))
                        pasted += QStringLiteral("粗");
                    else if (o == QLatin1String("long"))   // what a one-line box takes of it
                        pasted = (pasted + longText()).left(k == QLatin1String("QLineEdit") || k == QLatin1String("QComboBox")
                                                                ? QLineEdit().maxLength()
                                                                : int(pasted.size() + longText().size()));
                    const bool bold = o == QLatin1String("rich") && qstrcmp(kind, "QTextEdit") == 0;
                    QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3").arg(QLatin1String(kind), QLatin1String(route), o)))
                        << QString::fromLatin1(kind) << QString::fromLatin1(route) << o << pasted << bold;
                }
            }
        }
    }
    void paste()
    {
        QFETCH(QString, kind);
        QFETCH(QString, route);
        QFETCH(QString, owner);
        QFETCH(QString, pasted);
        QFETCH(bool, bold);

        auto box = makeBox(kind);
        box->resize(300, 120);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QTest::keyClicks(box.get(), QStringLiteral("ab"));
        QCOMPARE(boxText(box.get()), QStringLiteral("ab"));
        QCOMPARE(cursorAt(box.get()), 2);

        const bool selection = route.endsWith(QLatin1String("Ctrl+Shift+Insert")) || route == QLatin1String("middle click");
        QStringList offers{QStringLiteral("UTF8_STRING=贴入")};
        QString mode = owner;
        if (owner == QLatin1String("rich")) {
            offers = QStringList{QStringLiteral("text/html=<b>粗</b>"), QStringLiteral("UTF8_STRING=粗")};
            mode = QStringLiteral("serve");
        } else if (owner == QLatin1String("picture")) {
            offers = QStringList{QStringLiteral("image/png=@") + m_picture};
            mode = QStringLiteral("serve");
        } else if (owner == QLatin1String("leaves")) {
            mode = QStringLiteral("serve");
        } else if (owner == QLatin1String("long")) {
            offers = QStringList{QStringLiteral("UTF8_STRING=@") + m_long};
            mode = QStringLiteral("serve");
        }
        QVERIFY(startOwner(selection ? QClipboard::Selection : QClipboard::Clipboard, mode, offers));

        QElapsedTimer took;
        const QPoint end(viewportOf(box.get())->width() - 4, 6);   // past the end of the first line
        ownerRequests();
        took.start();
        if (route == QLatin1String("Ctrl+V")) {
            QTest::keyClick(box.get(), Qt::Key_V, Qt::ControlModifier);
        } else if (route == QLatin1String("Shift+Insert")) {
            QTest::keyClick(box.get(), Qt::Key_Insert, Qt::ShiftModifier);
        } else if (route == QLatin1String("Ctrl+Shift+Insert")) {
            QTest::keyClick(box.get(), Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier);
        } else if (route == QLatin1String("keypad Ctrl+Shift+Insert")) {
            // The clipboard holds other text: the keypad's key pastes the selection all the same.
            QGuiApplication::clipboard()->setText(QStringLiteral("剪贴"));
            QTest::keyClick(box.get(), Qt::Key_Insert, Qt::ControlModifier | Qt::ShiftModifier | Qt::KeypadModifier);
        } else if (route == QLatin1String("middle click")) {
            QTest::mouseClick(viewportOf(box.get()), Qt::MiddleButton, {}, end);
        } else {
            // The menu asks the owner nothing; what is timed is the paste.
            QAction *item = menuPasteItem(box.get(), end);
            QVERIFY(item);
            ownerRequests();
            took.start();
            if (owner == QLatin1String("leaves")) {
                QVERIFY(item->isEnabled());
                m_owner->kill();
                QTRY_VERIFY_WITH_TIMEOUT(m_ownerChanges->size() >= 2, 10000);
            }
            item->trigger();
            closeMenu();
        }
        // Qt gives up on an owner that does not answer after 5 s: one wait, not one a format or a
        // look (the box's own paste would wait three times, 15 s at the least, however quick or
        // busy the machine). The bound is those three waits, which no slowness of the machine
        // makes shorter: a sanitizer build on a busy machine takes seconds over a long paste.
        // The requests say it exactly.
        const qint64 waited = took.elapsed();
        const QStringList requests = m_owner->state() == QProcess::Running ? ownerRequests() : QStringList();
        QVERIFY2(waited < 3 * kOwnerWaitMs, qPrintable(QString::number(waited)));
        QVERIFY2(QSet<QString>(requests.begin(), requests.end()).size() == requests.size(),
                 qPrintable(requests.join(QLatin1Char(' '))));
        if (owner == QLatin1String("hang"))
            QCOMPARE(requests, QStringList{QStringLiteral("TARGETS")});
        // None of these boxes takes a picture: it is never fetched.
        QVERIFY2(!requests.contains(QStringLiteral("image/png")), qPrintable(requests.join(QLatin1Char(' '))));
        QCOMPARE(boxText(box.get()), pasted);
        if (pasted.size() > 2)   // the text lands at the cursor, the cursor after it
            QCOMPARE(cursorAt(box.get()), pasted.size());
        if (auto *rich = qobject_cast<QTextEdit *>(box.get()); rich && pasted.size() > 2) {
            QTextCursor at(rich->document());
            at.setPosition(3);
            QCOMPARE(at.charFormat().fontWeight() >= QFont::Bold, bold);
        }
        // One undo takes back the paste and only the paste, one redo puts it back.
        if (pasted.size() > 2) {
            QTest::keySequence(box.get(), QKeySequence::Undo);
            QCOMPARE(boxText(box.get()), QStringLiteral("ab"));
            QTest::keySequence(box.get(), QKeySequence::Redo);
            QCOMPARE(boxText(box.get()), pasted);
        }
    }

    // The right-click menu of every kind of box shows at once under an owner that never answers,
    // asking it nothing, and each of its items does to the box what Qt's would: the paste puts
    // the owner's text where the box's cursor is.
    void menuItems_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("after");       // the box's text after the item
        QTest::addColumn<QString>("selected");    // and its selection
        QTest::addColumn<QString>("clipboard");   // what the clipboard holds after, when it is ours
        for (const QString &k : kinds()) {
            const auto row = [&k](const char *item) -> QTestData & {
                return QTest::newRow(qPrintable(k + QStringLiteral(", ") + QLatin1String(item))) << k << QString::fromLatin1(item);
            };
            // "abcd" with "bc" selected; undo and redo after an x typed over it.
            const bool oneLine = k == QLatin1String("QLineEdit") || k == QLatin1String("QComboBox");
            row("&Undo") << "abcd" << (oneLine ? "bc" : "") << "";   // a one-line box selects again what it took back
            row("&Redo") << "axd" << "" << "";
            row("Cu&t") << "ad" << "" << "bc";
            row("&Copy") << "abcd" << "bc" << "bc";
            row("&Paste") << "a贴入d" << "" << "";
            row("Delete") << "ad" << "" << "";
            row("Select All") << "abcd" << "abcd" << "";
        }
    }
    void menuItems()
    {
        QFETCH(QString, kind);
        QFETCH(QString, item);
        QFETCH(QString, after);
        QFETCH(QString, selected);
        QFETCH(QString, clipboard);
        auto box = makeBox(kind);
        box->resize(300, 120);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QWidget *viewport = viewportOf(box.get());
        auto *line = qobject_cast<QLineEdit *>(viewport);
        setTextSelected(box.get(), QStringLiteral("abcd"), 1, 2);
        if (item == QLatin1String("&Undo") || item == QLatin1String("&Redo")) {
            QTest::keyClick(line ? static_cast<QWidget *>(line) : box.get(), Qt::Key_X);
            QCOMPARE(boxText(box.get()), QStringLiteral("axd"));
        }
        if (item == QLatin1String("&Redo")) {
            undoIn(box.get());
            QCOMPARE(boxText(box.get()), QStringLiteral("abcd"));
        }
        const bool paste = item == QLatin1String("&Paste");
        QVERIFY(startOwner(QClipboard::Clipboard, paste ? QStringLiteral("serve") : QStringLiteral("hang"),
                           {QStringLiteral("UTF8_STRING=贴入")}));
        ownerRequests();

        QElapsedTimer took;
        took.start();
        const QPoint at(4, 4);
        QContextMenuEvent ask(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &ask);
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        // Qt's own menu asked first, and waited 10 to 25 s here: two of Qt's waits at the least,
        // which no slowness of the machine makes shorter. The requests say it exactly.
        QVERIFY2(took.elapsed() < 2 * kOwnerWaitMs, qPrintable(QString::number(took.elapsed())));
        QCOMPARE(ownerRequests(), QStringList());

        const char *context = line ? "QLineEdit" : "QWidgetTextControl";
        const QString caption = QCoreApplication::translate(context, item.toLatin1().constData());
        QAction *chosen = nullptr;
        for (QAction *a : menu->actions())
            if (a->text().section(QLatin1Char('\t'), 0, 0) == caption)
                chosen = a;
        QVERIFY(chosen);
        QVERIFY(chosen->isEnabled());
        chosen->trigger();
        closeMenu();
        QCOMPARE(boxText(box.get()), after);
        QCOMPARE(selectedText(box.get()), selected);
        if (paste || item == QLatin1String("Delete"))   // the cursor after the text put, where the text went
            QCOMPARE(cursorAt(box.get()), paste ? 3 : 1);
        if (!clipboard.isEmpty())
            QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    }

    // A one-line box pasted into by the middle click, between typing, deletions, selections,
    // undos and redos, holds after every step what Qt's own box holds after the same clicks and
    // keys (its click given the same selection as one line). The selection is ours here.
    void middleClickAsQts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("steps");
        if (!kinds().contains(QStringLiteral("QLineEdit")) && !kinds().contains(QStringLiteral("QComboBox")))
            QSKIP("no one-line box among the kinds run");
        for (const char *kind : {"QLineEdit", "QComboBox"}) {
            if (!kinds().contains(QLatin1String(kind)))
                continue;
            QTest::newRow(qPrintable(QStringLiteral("%1, emptied, pasted, taken back").arg(QLatin1String(kind))))
                << kind << QStringLiteral("t:ab all del p:0 undo t:ab undo p:0 undo undo redo").split(QLatin1Char(' '));
            for (quint32 seed : {5u, 6u, 7u})
                QTest::newRow(qPrintable(QStringLiteral("%1, seed %2").arg(QLatin1String(kind)).arg(seed)))
                    << kind << randomSteps(seed, 40, false, 4);
        }
    }
    void middleClickAsQts()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, steps);
        auto ours = makeBox(kind);
        auto qts = makeBox(kind);
        qts->setAttribute(Qt::WA_ShowWithoutActivating);
        for (QWidget *box : {qts.get(), ours.get()}) {
            box->resize(300, 30);
            box->show();
            QVERIFY(QTest::qWaitForWindowExposed(box));
        }
        ours->activateWindow();
        ours->setFocus();
        const QVector<Clip> clips = clipsFor(false);
        QClipboard *clipboard = QGuiApplication::clipboard();
        QStringList done;
        for (const QString &step : steps) {
            done << step;
            if (step.startsWith(QLatin1String("t:"))) {
                for (const QChar c : step.mid(2)) {
                    QTest::keyClick(ours.get(), c.toLatin1());
                    qtKey(qts.get(), Qt::Key(c.toUpper().unicode()), Qt::NoModifier, c);
                }
            } else if (step.startsWith(QLatin1String("p:"))) {
                // Past the end of the text: the same place in both boxes.
                const Clip &clip = clips.at(step.mid(2).toInt());
                QLineEdit *line = lineOf(ours.get());
                const QPoint at(line->width() - 3, line->height() / 2);
                clipboard->setText(clip.ours, QClipboard::Selection);
                QTest::mouseClick(line, Qt::MiddleButton, {}, at);
                clipboard->setText(clip.qts, QClipboard::Selection);
                QLineEdit *theirs = lineOf(qts.get());
                for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
                    QMouseEvent click(type, at, theirs->mapToGlobal(at), Qt::MiddleButton,
                                      type == QEvent::MouseButtonPress ? Qt::MiddleButton : Qt::NoButton, Qt::NoModifier);
                    static_cast<QObject *>(theirs)->event(&click);
                }
            } else {
                const QKeyCombination key = keyOf(step);
                QTest::keyClick(ours.get(), key.key(), key.keyboardModifiers());
                qtKey(qts.get(), key.key(), key.keyboardModifiers());
            }
            QVERIFY2(lineState(ours.get()) == lineState(qts.get()),
                     qPrintable(done.join(QLatin1Char(' ')) + QStringLiteral("\n   ours: ") + lineState(ours.get())
                                + QStringLiteral("\n   Qt's: ") + lineState(qts.get())));
        }
    }

    // The middle click pastes where it clicks, not at the text cursor; not while the left button
    // drags (the box then only selects).
    void middleClickPlace_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("leftHeld");
        QTest::addColumn<QString>("after");
        for (const QString &k : kinds()) {
            QTest::newRow(qPrintable(k + QStringLiteral(", at the click"))) << k << false << "a贴入bcd";
            QTest::newRow(qPrintable(k + QStringLiteral(", the left button held"))) << k << true << "abcd";
        }
    }
    void middleClickPlace()
    {
        QFETCH(QString, kind);
        QFETCH(bool, leftHeld);
        QFETCH(QString, after);
        auto box = makeBox(kind);
        box->resize(300, 120);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        setTextSelected(box.get(), QStringLiteral("abcd"), 4, 0);   // the cursor at the end
        QVERIFY(startOwner(QClipboard::Selection, QStringLiteral("serve"), {QStringLiteral("UTF8_STRING=贴入")}));
        QWidget *target = viewportOf(box.get());
        const QPoint at = pointBefore(box.get(), 1);
        if (leftHeld)
            QTest::mousePress(target, Qt::LeftButton, {}, at);
        QTest::mouseClick(target, Qt::MiddleButton, {}, at);
        if (leftHeld)
            QTest::mouseRelease(target, Qt::LeftButton, {}, at);
        QCOMPARE(boxText(box.get()), after);
        if (!leftHeld)
            QCOMPARE(cursorAt(box.get()), 3);
    }
};

int main(int argc, char **argv)
{
    if (argc >= 2 && qstrcmp(argv[1], "--own") == 0)
        return ownSelection(argc, argv);
    XServer server;
    g_hasX = server.running();
    QApplication app(argc, argv);
    TestXPaste test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_xpaste.moc"
