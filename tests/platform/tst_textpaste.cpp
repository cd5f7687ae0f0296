// The paste keys, the context menu and a drop in every kind of text box: data without a format
// is not handed to the box (Qt 6.4 reads past an empty format list and the program ends), data
// with one is pasted as before, and the box pastes from a copy taken once, so data that is gone
// by the time the box would read it again cannot end the program.
#include "common/leavingdata.h"
#include "platform/dialogs.h"
#include "platform/textpaste.h"
#include "textboxes.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QRandomGenerator>
#include <QTest>
#include <QTextDocument>
#include <QThread>
#include <QTimer>

namespace {

const QString kPicture = QStringLiteral("application/x-qt-image");

// Data of another program that offers `offered` and notes each question it is asked: its
// text is `text` (empty: the format is there with nothing in it), its picture a small one, and
// each of `hollow` is there with nothing in it.
class CountingData : public QMimeData {
public:
    CountingData(const QStringList &offered, const QString &text, const QStringList &hollow = {})
        : m_offered(offered), m_text(text), m_hollow(hollow)
    {
    }
    QStringList formats() const override
    {
        ++formatQueries;
        return m_offered;
    }
    mutable int formatQueries = 0;
    mutable QStringList asked;

protected:
    QVariant retrieveData(const QString &format, QMetaType) const override
    {
        asked << format;
        if (!m_offered.contains(format))
            return {};
        if (format == kPicture) {
            QImage picture(4, 4, QImage::Format_RGB32);
            picture.fill(Qt::blue);
            return picture;
        }
        // Bytes that are there, none of them: not the absence of data.
        return m_text.isEmpty() || m_hollow.contains(format) ? QByteArray("", 0) : m_text.toUtf8();
    }

private:
    QStringList m_offered;
    QString m_text;
    QStringList m_hollow;
};

// A box that takes pictures as well as text.
class PictureBox : public QTextEdit {
protected:
    bool canInsertFromMimeData(const QMimeData *source) const override
    {
        return source->hasImage() || QTextEdit::canInsertFromMimeData(source);
    }
    void insertFromMimeData(const QMimeData *source) override
    {
        if (source->hasImage())
            textCursor().insertImage(qvariant_cast<QImage>(source->imageData()));
        else
            QTextEdit::insertFromMimeData(source);
    }
};

std::unique_ptr<QWidget> makeAnyBox(const QString &kind)
{
    if (kind == QLatin1String("PictureBox"))
        return std::make_unique<PictureBox>();
    return makeBox(kind);
}

// A menu as the operator reads it: each item's caption, whether it can be chosen and whether it
// has a picture, a line for a separator.
QStringList shownItems(const QMenu *menu)
{
    QStringList items;
    for (const QAction *a : menu->actions())
        items << (a->isSeparator() ? QStringLiteral("--")
                                   : QStringLiteral("%1 %2%3").arg(a->text(), a->isEnabled() ? QStringLiteral("on") : QStringLiteral("off"),
                                                                    a->icon().isNull() ? QString() : QStringLiteral(" icon")));
    return items;
}

// Data of an owner that answers its first format with nothing after `waitMs` (past the time Qt
// gives an owner: it never answered), and each other at once with text.
class StalledData : public QMimeData {
public:
    StalledData(const QStringList &offered, int waitMs) : m_offered(offered), m_waitMs(waitMs) {}
    QStringList formats() const override { return m_offered; }
    mutable QStringList asked;

protected:
    QVariant retrieveData(const QString &format, QMetaType) const override
    {
        asked << format;
        if (format != m_offered.constFirst())
            return QStringLiteral("贴入").toUtf8();
        QThread::msleep(m_waitMs);
        return QByteArray();
    }

private:
    QStringList m_offered;
    int m_waitMs;
};

// Reads the menu open now and, when `item` names one of its items as shown, chooses that item
// as the operator does (the menu closes and the item acts); else closes it.
QStringList readAndChoose(const QString &item)
{
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu)
        return {};
    const QStringList shown = shownItems(menu);
    for (QAction *a : menu->actions())
        if (!item.isEmpty() && a->text().section(QLatin1Char('\t'), 0, 0) == item && a->isEnabled()) {
            menu->setActiveAction(a);
            QTest::keyClick(menu, Qt::Key_Return);
            return shown;
        }
    menu->close();
    return shown;
}

const QPoint kMenuAt(4, 4);

// The station's right-click menu of the box (the guard's), read and an item chosen.
QStringList ourMenu(QWidget *box, const QString &item = {})
{
    QWidget *target = viewportOf(box);
    QContextMenuEvent ask(QContextMenuEvent::Mouse, kMenuAt, target->mapToGlobal(kMenuAt));
    QApplication::sendEvent(target, &ask);
    return readAndChoose(item);
}

// Qt's own right-click menu of the box, handed the event straight (no filter sees it), read
// and an item chosen. A spin box's runs a loop of its own.
QStringList qtMenu(QWidget *box, const QString &item = {})
{
    QWidget *target = lineOf(box) ? box : viewportOf(box);
    QStringList shown;
    bool read = false;
    QObject during;
    QTimer::singleShot(0, &during, [&] {
        read = true;
        shown = readAndChoose(item);
    });
    QContextMenuEvent ask(QContextMenuEvent::Mouse, kMenuAt, target->mapToGlobal(kMenuAt));
    static_cast<QObject *>(target)->event(&ask);
    if (!read)
        shown = readAndChoose(item);
    return shown;
}

} // namespace

class TestTextPaste : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        textpaste::guardPastes();
        textpaste::guardPastes();   // a second call installs nothing more
    }
    void cleanup() { QApplication::clipboard()->clear(); }

    // The box's right-click menu is the guard's, shown without asking the clipboard's owner
    // anything, and reads as Qt's own does for the box in that state.
    void contextMenu_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("state");
        for (const char *kind : {"QLineEdit", "QComboBox", "QTextEdit", "QPlainTextEdit", "RichTextBox"})
            for (const char *state : {"empty", "text", "part selected", "all selected", "undo", "redo", "password",
                                      "password, part selected"}) {
                if (qstrncmp(state, "password", 8) == 0 && qstrcmp(kind, "QLineEdit") != 0)
                    continue;
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(kind), QLatin1String(state))))
                    << QString::fromLatin1(kind) << QString::fromLatin1(state);
            }
    }
    void contextMenu()
    {
        QFETCH(QString, kind);
        QFETCH(QString, state);
        QVERIFY(loadQtTranslations());
        auto box = makeBox(kind);
        box->resize(300, 120);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        if (state != QLatin1String("empty"))
            setTextSelected(box.get(), QStringLiteral("abcd"), 1, state.endsWith(QLatin1String("part selected")) ? 2 : 0);
        if (state == QLatin1String("all selected"))
            setTextSelected(box.get(), QStringLiteral("abcd"), 0, 4);
        if (state == QLatin1String("undo") || state == QLatin1String("redo"))
            QTest::keyClick(viewportOf(box.get())->focusProxy() ? viewportOf(box.get())->focusProxy() : box.get(), Qt::Key_X);
        auto *line = qobject_cast<QLineEdit *>(viewportOf(box.get()));
        if (state == QLatin1String("redo")) {
            undoIn(box.get());
        }
        if (state.startsWith(QLatin1String("password")))
            line->setEchoMode(QLineEdit::Password);

        auto *data = new CountingData({QStringLiteral("text/plain")}, QStringLiteral("贴入"));
        QApplication::clipboard()->setMimeData(data);
        data->formatQueries = 0;
        QWidget *viewport = viewportOf(box.get());
        const QPoint at(4, 4);
        QContextMenuEvent ask(QContextMenuEvent::Mouse, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &ask);
        auto *ours = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(ours);
        QVERIFY(ours->isVisible());
        // Nothing was asked of the owner to show it.
        QCOMPARE(data->formatQueries, 0);
        QVERIFY2(data->asked.isEmpty(), qPrintable(data->asked.join(QLatin1Char(' '))));

        std::unique_ptr<QMenu> theirs;
        if (line)
            theirs.reset(line->createStandardContextMenu());
        else if (auto *t = qobject_cast<QTextEdit *>(box.get()))
            theirs.reset(t->createStandardContextMenu(at));
        else
            theirs.reset(static_cast<QPlainTextEdit *>(box.get())->createStandardContextMenu(at));
        QVERIFY(data->formatQueries > 0 || !data->asked.isEmpty());   // Qt's own asks
        QCOMPARE(shownItems(ours), shownItems(theirs.get()));
        QVERIFY(shownItems(ours).join(QLatin1Char(' ')).contains(QStringLiteral("粘贴")));
        ours->close();
    }

    // Undo after a paste in a one-line box, the paste by each route: as the box's own paste, one
    // undo takes back the paste and only the paste, whatever its length (one longer than the box
    // takes too), one redo puts it back, and the keys typed after it are a run of their own.
    void undoAfterPaste_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("clip");
        QTest::addColumn<int>("maxLength");   // 0: the box's own
        QTest::addColumn<bool>("emptied");    // what was typed deleted before the paste
        const QString longText(32 * 1024, QLatin1Char('U'));
        for (const char *kind : {"QLineEdit", "QComboBox", "QSpinBox"})
            for (const char *route : {"Ctrl+V", "Shift+Insert", "menu"}) {
                const QString row = QStringLiteral("%1, %2, ").arg(QLatin1String(kind), QLatin1String(route));
                const bool spin = qstrcmp(kind, "QSpinBox") == 0;
                QTest::newRow(qPrintable(row + QStringLiteral("short"))) << kind << route << (spin ? "34" : "UU") << 0 << false;
                if (spin)
                    continue;
                QTest::newRow(qPrintable(row + QStringLiteral("short, into the box emptied")))
                    << kind << route << "UU" << 0 << true;
                QTest::newRow(qPrintable(row + QStringLiteral("32 KB"))) << kind << route << longText << 0 << false;
                QTest::newRow(qPrintable(row + QStringLiteral("32 KB into 40"))) << kind << route << longText << 40 << false;
            }
    }
    void undoAfterPaste()
    {
        QFETCH(QString, kind);
        QFETCH(QString, route);
        QFETCH(QString, clip);
        QFETCH(int, maxLength);
        QFETCH(bool, emptied);
        QVERIFY(loadQtTranslations());
        auto box = makeBox(kind);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QLineEdit *line = lineOf(box.get());
        if (maxLength > 0)
            line->setMaxLength(maxLength);
        const bool spin = kind == QLatin1String("QSpinBox");
        if (spin)
            static_cast<QSpinBox *>(box.get())->selectAll();
        const QString typed = spin ? QStringLiteral("12") : QStringLiteral("ABC");
        QTest::keyClicks(box.get(), typed);
        QCOMPARE(boxText(box.get()), typed);
        if (emptied) {
            line->selectAll();
            QTest::keyClick(box.get(), Qt::Key_Delete);
        }
        const QString before = emptied ? QString() : typed;
        QApplication::clipboard()->setText(clip);
        const QString pasted = (before + clip).left(line->maxLength());
        const bool menu = route == QLatin1String("menu");
        if (menu)
            ourMenu(box.get(), QCoreApplication::translate("QLineEdit", "&Paste"));
        else if (route == QLatin1String("Ctrl+V"))
            QTest::keyClick(box.get(), Qt::Key_V, Qt::ControlModifier);
        else
            QTest::keyClick(box.get(), Qt::Key_Insert, Qt::ShiftModifier);
        QCOMPARE(boxText(box.get()), pasted);
        // Taken back and put back by the keys, or by the menu when the paste came from it.
        const auto undo = [&] {
            if (menu)
                ourMenu(box.get(), QCoreApplication::translate("QLineEdit", "&Undo"));
            else
                QTest::keySequence(box.get(), QKeySequence::Undo);
        };
        const auto redo = [&] {
            if (menu)
                ourMenu(box.get(), QCoreApplication::translate("QLineEdit", "&Redo"));
            else
                QTest::keySequence(box.get(), QKeySequence::Redo);
        };
        undo();
        QCOMPARE(boxText(box.get()), before);
        redo();
        QCOMPARE(boxText(box.get()), pasted);
        if (pasted.size() < line->maxLength()) {
            QTest::keyClick(box.get(), Qt::Key_5);
            undo();
            QCOMPARE(boxText(box.get()), pasted);
        }
        undo();
        QCOMPARE(boxText(box.get()), before);
        if (emptied) {   // the deletion is an undo of its own
            undo();
            QCOMPARE(boxText(box.get()), typed);
        }
    }

    // A one-line box after any typing, deletion, selection, paste, undo and redo holds what Qt's
    // own box holds after the same keys (its paste given the same text as one line): its text,
    // cursor and selection, and whether there is something to take back or put back, after
    // every step. The operator's sequences that once left a character nobody typed, then seeded
    // random ones; each box kind, each route of the paste.
    void oneLineBoxAsQts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("maxLength");   // 0: the box's own
        QTest::addColumn<QString>("route");
        QTest::addColumn<QStringList>("steps");
        const QStringList told[] = {
            // emptied, pasted, taken back, typed, taken back, pasted again
            QStringLiteral("t:ab all del p:0 undo t:ab undo p:0 undo undo redo redo").split(QLatin1Char(' ')),
            QStringLiteral("all del t:ab undo p:0 undo undo redo").split(QLatin1Char(' ')),
            QStringLiteral("t:ab p:0 undo p:1 p:1 undo undo t:7 undo redo").split(QLatin1Char(' ')),
            QStringLiteral("t:a all p:1 undo t:b bs p:1 p:2 undo undo").split(QLatin1Char(' ')),
        };
        struct Kind {
            const char *name;
            int maxLength;
        };
        for (const Kind &k : {Kind{"QLineEdit", 0}, Kind{"QLineEdit", 1}, Kind{"QComboBox", 0}, Kind{"QSpinBox", 0}}) {
            const bool spin = qstrcmp(k.name, "QSpinBox") == 0;
            // A spin box's menu takes the keyboard away, and the box reads its value when it leaves:
            // its menu is compared with Qt's menu elsewhere.
            for (const char *route : {"Ctrl+V", "Shift+Insert", "menu"}) {
                if (spin && qstrcmp(route, "menu") == 0)
                    continue;
                const QString row = QStringLiteral("%1%2, %3, ")
                                        .arg(QLatin1String(k.name), k.maxLength ? QStringLiteral(" of one character") : QString(),
                                             QLatin1String(route));
                if (!spin)
                    for (int i = 0; i < int(std::size(told)); ++i)
                        QTest::newRow(qPrintable(row + QStringLiteral("told %1").arg(i + 1)))
                            << k.name << k.maxLength << route << told[i];
                for (quint32 seed : {1u, 2u, 3u, 4u})
                    QTest::newRow(qPrintable(row + QStringLiteral("seed %1").arg(seed)))
                        << k.name << k.maxLength << route << randomSteps(seed * 7919 + k.maxLength, 40, spin, 4);
            }
        }
    }
    void oneLineBoxAsQts()
    {
        QFETCH(QString, kind);
        QFETCH(int, maxLength);
        QFETCH(QString, route);
        QFETCH(QStringList, steps);
        QVERIFY(loadQtTranslations());
        auto ours = makeBox(kind);
        auto qts = makeBox(kind);
        for (QWidget *box : {ours.get(), qts.get()}) {
            if (auto *spin = qobject_cast<QSpinBox *>(box))
                spin->setRange(0, 999999);
            if (maxLength)
                lineOf(box)->setMaxLength(maxLength);
        }
        // Both shown (a spin box shows its value once shown), the keyboard in ours.
        qts->setAttribute(Qt::WA_ShowWithoutActivating);
        qts->show();
        QVERIFY(QTest::qWaitForWindowExposed(qts.get()));
        ours->resize(200, 30);
        ours->show();
        ours->activateWindow();
        ours->setFocus();
        QVERIFY(QTest::qWaitForWindowExposed(ours.get()));
        QCOMPARE(lineState(ours.get()), lineState(qts.get()));
        const QVector<Clip> clips = clipsFor(kind == QLatin1String("QSpinBox"));
        const QKeyCombination pasteKey = route == QLatin1String("Shift+Insert") ? QKeyCombination(Qt::ShiftModifier, Qt::Key_Insert)
                                                                                 : QKeyCombination(Qt::ControlModifier, Qt::Key_V);
        QStringList done;
        for (const QString &step : steps) {
            done << step;
            if (step.startsWith(QLatin1String("t:"))) {
                for (const QChar c : step.mid(2)) {
                    QTest::keyClick(ours.get(), c.toLatin1());
                    qtKey(qts.get(), Qt::Key(c.toUpper().unicode()), Qt::NoModifier, c);
                }
            } else if (step.startsWith(QLatin1String("p:"))) {
                const Clip &clip = clips.at(step.mid(2).toInt());
                QApplication::clipboard()->setText(clip.ours);
                if (route == QLatin1String("menu"))
                    QVERIFY(!ourMenu(ours.get(), QCoreApplication::translate("QLineEdit", "&Paste")).isEmpty());
                else
                    QTest::keyClick(ours.get(), pasteKey.key(), pasteKey.keyboardModifiers());
                QApplication::clipboard()->setText(clip.qts);
                qtKey(qts.get(), Qt::Key_V, Qt::ControlModifier);
            } else {
                const QKeyCombination key = keyOf(step);
                QVERIFY2(key.key() != Qt::Key_unknown, qPrintable(step));
                QTest::keyClick(ours.get(), key.key(), key.keyboardModifiers());
                qtKey(qts.get(), key.key(), key.keyboardModifiers());
            }
            QVERIFY2(lineState(ours.get()) == lineState(qts.get()),
                     qPrintable(done.join(QLatin1Char(' ')) + QStringLiteral("\n   ours: ") + lineState(ours.get())
                                + QStringLiteral("\n   Qt's: ") + lineState(qts.get())));
        }
    }

    // A one-line box holds one line: a paste by any route, a drop and an input method's text
    // come in as the box shows them, line breaks and tabs as spaces, every other control
    // character (NUL too) left out; a paste of nothing but those leaves the box and its
    // selection as they were.
    void oneLineComesIn_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("after");   // "a" then the text
        const QString nul(QChar(0));
        const struct {
            const char *name;
            QString text, after;
        } texts[] = {
            {"CR LF", QStringLiteral("张三\r\n李四"), QStringLiteral("a张三 李四")},
            {"LF, CR and a trailing break", QStringLiteral("1\n2\r3\n"), QStringLiteral("a1 2 3 ")},
            {"tab", QStringLiteral("张\t三"), QStringLiteral("a张 三")},
            {"NUL and escape", QStringLiteral("P") + nul + QStringLiteral("Q") + QChar(0x1b) + QStringLiteral("7"), QStringLiteral("aPQ7")},
            {"line and paragraph separators", QStringLiteral("x\u2028y\u2029z"), QStringLiteral("ax y z")},
            {"nothing but control characters", nul + QStringLiteral("\x07"), QStringLiteral("a")},
        };
        for (const char *kind : {"QLineEdit", "QComboBox"})
            for (const char *route : {"Ctrl+V", "menu", "drop", "input method"})
                for (const auto &t : texts)
                    QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3").arg(QLatin1String(kind), QLatin1String(route), QLatin1String(t.name))))
                        << kind << route << t.text << t.after;
    }
    void oneLineComesIn()
    {
        QFETCH(QString, kind);
        QFETCH(QString, route);
        QFETCH(QString, text);
        QFETCH(QString, after);
        QVERIFY(loadQtTranslations());
        auto box = makeBox(kind);
        box->resize(300, 30);
        box->show();
        box->activateWindow();
        box->setFocus();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QLineEdit *line = lineOf(box.get());
        QTest::keyClick(box.get(), Qt::Key_A);
        if (route == QLatin1String("drop")) {
            QMimeData data;
            data.setText(text);
            const QPoint at = line->rect().center() + QPoint(line->width() / 3, 0);   // past the "a"
            QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(line, &enter);
            QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(line, &move);
            QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(line, &drop);
            // Nothing of a line to drop: the drop is refused, and the drag keeps its data.
            QCOMPARE(drop.isAccepted(), after != QLatin1String("a"));
        } else if (route == QLatin1String("input method")) {
            QInputMethodEvent input;
            input.setCommitString(text);
            QApplication::sendEvent(box.get(), &input);
        } else {
            QApplication::clipboard()->setText(text);
            if (route == QLatin1String("menu"))
                ourMenu(box.get(), QCoreApplication::translate("QLineEdit", "&Paste"));
            else
                QTest::keyClick(box.get(), Qt::Key_V, Qt::ControlModifier);
        }
        QCOMPARE(line->text(), after);
        QCOMPARE(line->cursorPosition(), after.size());
        QCOMPARE(textpaste::oneLine(text), after.mid(1));
        if (route == QLatin1String("Ctrl+V")) {   // with the box's text selected: kept when nothing comes in
            line->selectAll();
            QTest::keyClick(box.get(), Qt::Key_V, Qt::ControlModifier);
            QCOMPARE(line->text(), after == QLatin1String("a") ? after : after.mid(1));
            QCOMPARE(line->hasSelectedText(), after == QLatin1String("a"));
        }
    }

    // A one-line box's right-click menu, the spin and date boxes' too, after a paste, an undo and a
    // redo: its items are on exactly where Qt's own menu of the same box in the same state has
    // them, and each item that is on does to the box (and the clipboard) what Qt's does. Qt's box
    // is the same box pasted into by its own paste.
    void menuAsQts_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("state");
        for (const char *kind : {"QLineEdit", "QComboBox", "QSpinBox", "QDateEdit"})
            for (const char *state : {"as made", "all selected", "at the top", "typed", "typed, undone", "pasted",
                                      "pasted, undone", "pasted, undone, redone"}) {
                const bool spin = qstrcmp(kind, "QSpinBox") == 0 || qstrcmp(kind, "QDateEdit") == 0;
                if (qstrcmp(state, "at the top") == 0 && !spin)
                    continue;
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(kind), QLatin1String(state))))
                    << QString::fromLatin1(kind) << QString::fromLatin1(state);
            }
    }
    void menuAsQts()
    {
        QFETCH(QString, kind);
        QFETCH(QString, state);
        QVERIFY(loadQtTranslations());
        const bool date = kind == QLatin1String("QDateEdit");
        const QString clip = date ? QStringLiteral("2024/5/6") : QStringLiteral("34");
        // The box in the state; `ours`: pasted into through the guard, else by Qt's own paste.
        const auto make = [&](bool ours) {
            auto box = makeBox(kind);
            box->resize(200, 30);
            box->show();
            box->activateWindow();
            box->setFocus();
            if (!QTest::qWaitForWindowExposed(box.get()))
                return box;
            QLineEdit *line = lineOf(box.get());
            auto *spin = qobject_cast<QAbstractSpinBox *>(box.get());
            if (auto *numbers = qobject_cast<QSpinBox *>(box.get()))
                numbers->setValue(12);
            else if (!spin)
                line->setText(QStringLiteral("12"));
            line->end(false);
            if (state == QLatin1String("all selected"))
                spin ? spin->selectAll() : line->selectAll();
            if (state == QLatin1String("at the top")) {
                if (auto *numbers = qobject_cast<QSpinBox *>(box.get()))
                    numbers->setValue(numbers->maximum());
                else
                    static_cast<QDateEdit *>(box.get())->setDate(static_cast<QDateEdit *>(box.get())->maximumDate());
            }
            // Typed before a paste too: the paste is not joined to it.
            if (state.startsWith(QLatin1String("typed")) || (state.startsWith(QLatin1String("pasted")) && !date))
                QTest::keyClick(box.get(), Qt::Key_5);
            if (state.startsWith(QLatin1String("pasted"))) {
                if (date)
                    spin->selectAll();
                QApplication::clipboard()->setText(clip);
                if (ours)
                    QTest::keyClick(box.get(), Qt::Key_V, Qt::ControlModifier);
                else
                    qtKey(box.get(), Qt::Key_V, Qt::ControlModifier);
            }
            if (state.contains(QLatin1String("undone")))
                QTest::keySequence(box.get(), QKeySequence::Undo);
            if (state.contains(QLatin1String("redone")))
                QTest::keySequence(box.get(), QKeySequence::Redo);
            QApplication::clipboard()->setText(QStringLiteral("7"));
            return box;
        };
        // The menu of the box in the state, read, and the item named chosen: the items as shown, then
        // the box's text, its selection and the clipboard's text after. One box at a time: a box
        // that loses the keyboard to another reads its text again.
        const auto run = [&](bool ours, const QString &item) {
            auto box = make(ours);
            QStringList seen = ours ? ourMenu(box.get(), item) : qtMenu(box.get(), item);
            QCoreApplication::processEvents();   // as the operator sees the box after
            return seen << boxText(box.get()) << selectedText(box.get()) << QApplication::clipboard()->text();
        };
        const QStringList qts = run(false, {});
        QCOMPARE(run(true, {}), qts);
        const QStringList qtItems = qts.mid(0, qts.size() - 3);
        QVERIFY(!qtItems.isEmpty());
        for (const QString &shown : qtItems) {
            if (!shown.contains(QLatin1String(" on")))
                continue;
            const QString item = shown.left(shown.lastIndexOf(QLatin1String(" on"))).section(QLatin1Char('\t'), 0, 0);
            const QStringList theirs = run(false, item);
            const QStringList ours = run(true, item);
            QVERIFY2(ours == theirs, qPrintable(item + QStringLiteral(": ours ") + ours.mid(qtItems.size()).join(QLatin1Char('|'))
                                                + QStringLiteral(", Qt's ") + theirs.mid(qtItems.size()).join(QLatin1Char('|'))));
        }
    }

    // A box the operator cannot write in takes no paste by any key, and its menu takes nothing out
    // of it; a multi-line one lets the paste keys go on to the window around it, as it does. The
    // same box the operator can write in takes both pastes, and its menu's 删除 deletes.
    void readOnlyBox_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("readOnly");
        for (const char *kind : {"QLineEdit", "QComboBox", "QSpinBox", "QTextEdit", "QPlainTextEdit", "RichTextBox"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, read-only").arg(QLatin1String(kind)))) << kind << true;
            QTest::newRow(qPrintable(QStringLiteral("%1, editable").arg(QLatin1String(kind)))) << kind << false;
        }
    }
    void readOnlyBox()
    {
        QFETCH(QString, kind);
        QFETCH(bool, readOnly);
        QVERIFY(loadQtTranslations());
        struct Window : QWidget {
            QStringList keys;
            void keyPressEvent(QKeyEvent *key) override
            {
                if (key->key() != Qt::Key_Control && key->key() != Qt::Key_Shift)
                    keys << QKeySequence(key->keyCombination()).toString();
            }
        } window;
        std::unique_ptr<QWidget> made = makeBox(kind);
        QWidget *box = made.release();
        box->setParent(&window);
        box->resize(200, 80);
        window.resize(220, 100);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *spin = qobject_cast<QSpinBox *>(box);
        const QString text = spin ? QStringLiteral("1234") : QStringLiteral("abcd");
        const auto fill = [&] {
            if (spin) {
                spin->setRange(0, 9999999);
                spin->setValue(1234);
                lineOf(box)->setSelection(1, 2);
            } else {
                setTextSelected(box, text, 1, 2);
            }
        };
        fill();
        if (spin)
            spin->setReadOnly(readOnly);
        else if (QLineEdit *line = lineOf(box))
            line->setReadOnly(readOnly);
        else if (auto *t = qobject_cast<QTextEdit *>(box))
            t->setReadOnly(readOnly);
        else
            static_cast<QPlainTextEdit *>(box)->setReadOnly(readOnly);
        QApplication::clipboard()->setText(QStringLiteral("56"));
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Insert, Qt::ShiftModifier);
        const QString pasted = spin ? QStringLiteral("156564") : QStringLiteral("a5656d");
        QCOMPARE(boxText(box), readOnly ? text : pasted);
        const bool multiLine = !lineOf(box);
        const QStringList goneOn{QStringLiteral("Ctrl+V"), QStringLiteral("Shift+Ins")};
        QCOMPARE(window.keys, readOnly && multiLine ? goneOn : QStringList());
        if (spin)
            return;   // a read-only one's menu is Qt's own, which runs a loop of its own
        fill();
        ourMenu(box, QCoreApplication::translate(multiLine ? "QWidgetTextControl" : "QLineEdit", "Delete"));
        QCOMPARE(boxText(box), readOnly ? text : QStringLiteral("ad"));
        if (!readOnly)
            return;
        // Every item that is on, chosen one after another.
        fill();
        const QStringList items = ourMenu(box);
        QVERIFY(!items.isEmpty());
        for (const QString &shown : items)
            if (shown.contains(QLatin1String(" on")))
                ourMenu(box, shown.left(shown.lastIndexOf(QLatin1String(" on"))).section(QLatin1Char('\t'), 0, 0));
        QCOMPARE(boxText(box), text);
    }

    // An owner that let a request for data time out is not asked for another format: the
    // operator waits once, and the box keeps what it held. One that answers with nothing at once
    // is asked the next, and its text pasted.
    void timedOutOwnerAskedOnce_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("stalls");
        for (const char *kind : {"QLineEdit", "QPlainTextEdit"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, timed out").arg(QLatin1String(kind)))) << kind << true;
            QTest::newRow(qPrintable(QStringLiteral("%1, nothing at once").arg(QLatin1String(kind)))) << kind << false;
        }
    }
    void timedOutOwnerAskedOnce()
    {
        QFETCH(QString, kind);
        QFETCH(bool, stalls);
        auto box = makeBox(kind);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QTest::keyClicks(box.get(), QStringLiteral("ab"));
        const QStringList offered{QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("text/plain")};
        auto *data = new StalledData(offered, stalls ? 1100 : 0);
        QApplication::clipboard()->setMimeData(data);
        QTest::keyClick(box.get(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(data->asked, stalls ? offered.mid(0, 1) : offered);
        QCOMPARE(boxText(box.get()), stalls ? QStringLiteral("ab") : QStringLiteral("ab贴入"));
    }

    void canHandOver()
    {
        QVERIFY(!textpaste::canHandOver(nullptr));
        QMimeData empty;
        QVERIFY(!textpaste::canHandOver(&empty));
        QMimeData text;
        text.setText(QStringLiteral("x"));
        QVERIFY(textpaste::canHandOver(&text));
        QMimeData picture;
        picture.setImageData(QImage(2, 2, QImage::Format_RGB32));
        QVERIFY(textpaste::canHandOver(&picture));
    }

    void pasteKeys_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("clip");       // "empty", "text", "picture"
        QTest::addColumn<QString>("pasted");     // what the box then holds after "ab"
        for (const char *kind : {"RichTextBox", "QTextEdit", "QPlainTextEdit", "QLineEdit"}) {
            for (const auto &[key, mods, keyName] :
                 {std::tuple{int(Qt::Key_V), int(Qt::ControlModifier), "Ctrl+V"},
                  std::tuple{int(Qt::Key_Insert), int(Qt::ShiftModifier), "Shift+Insert"}}) {
                const QString row = QStringLiteral("%1, %2, ").arg(QLatin1String(kind), QLatin1String(keyName));
                QTest::newRow(qPrintable(row + QStringLiteral("empty data")))
                    << kind << key << mods << "empty" << "ab";
                QTest::newRow(qPrintable(row + QStringLiteral("text")))
                    << kind << key << mods << "text" << "ab贴入";
                QTest::newRow(qPrintable(row + QStringLiteral("picture")))
                    << kind << key << mods << "picture" << "ab";
            }
        }
    }
    void pasteKeys()
    {
        QFETCH(QString, kind);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, clip);
        QFETCH(QString, pasted);
        auto box = makeBox(kind);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QTest::keyClicks(box.get(), QStringLiteral("ab"));
        auto *data = new QMimeData;
        if (clip == QLatin1String("text"))
            data->setText(QStringLiteral("贴入"));
        else if (clip == QLatin1String("picture"))
            data->setImageData(QImage(4, 4, QImage::Format_RGB32));
        QApplication::clipboard()->setMimeData(data);
        QTest::keyClick(box.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(boxText(box.get()), pasted);
        // Other keys of the box are not taken.
        QTest::keyClick(box.get(), Qt::Key_C);
        QCOMPARE(boxText(box.get()), pasted + QLatin1Char('c'));
    }

    // The owner of the data leaves half-way: after answering the format query (the keys), while
    // the menu is open, or between the drag's entry and the drop. The box is handed what was
    // read once, and nothing when that was nothing.
    void ownerLeaves_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("route");
        QTest::addColumn<int>("answers");
        QTest::addColumn<QString>("pasted");
        for (const char *kind : {"RichTextBox", "QTextEdit", "QPlainTextEdit"}) {
            const QString k = QLatin1String(kind);
            for (const char *key : {"Ctrl+V", "Shift+Insert"}) {
                QTest::newRow(qPrintable(k + QStringLiteral(", %1, gone after the format answer").arg(QLatin1String(key))))
                    << k << QString::fromLatin1(key) << 1 << "ab";
                // Read once, the data is all there: a second look would find it gone.
                QTest::newRow(qPrintable(k + QStringLiteral(", %1, gone after the second look").arg(QLatin1String(key))))
                    << k << QString::fromLatin1(key) << 2 << "ab贴入";
            }
            QTest::newRow(qPrintable(k + QStringLiteral(", menu, gone while the menu is open")))
                << k << "menu" << -1 << "ab";
            QTest::newRow(qPrintable(k + QStringLiteral(", drop, gone before the drop")))
                << k << "drop" << -1 << "ab贴入";
        }
    }
    void ownerLeaves()
    {
        QFETCH(QString, kind);
        QFETCH(QString, route);
        QFETCH(int, answers);
        QFETCH(QString, pasted);
        auto box = makeBox(kind);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QTest::keyClicks(box.get(), QStringLiteral("ab"));
        QWidget *viewport = viewportOf(box.get());
        const QPoint end(viewport->width() - 4, 6);   // past the end of the first line
        if (route == QLatin1String("drop")) {
            LeavingData data(answers);
            QDragEnterEvent enter(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &enter);
            QVERIFY(enter.isAccepted());
            QDragMoveEvent move(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
            QVERIFY(move.isAccepted());
            data.leave();
            QDropEvent drop(end, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &drop);
            QVERIFY(drop.isAccepted());
        } else {
            auto *data = new LeavingData(answers);
            QApplication::clipboard()->setMimeData(data);
            if (route == QLatin1String("menu")) {
                QAction *paste = menuPasteItem(box.get(), end);
                QVERIFY(paste && paste->isEnabled());
                data->leave();
                paste->trigger();
                closeMenu();
            } else {
                QTest::keyClick(box.get(), route == QLatin1String("Ctrl+V") ? Qt::Key_V : Qt::Key_Insert,
                                route == QLatin1String("Ctrl+V") ? Qt::ControlModifier : Qt::ShiftModifier);
            }
        }
        QCOMPARE(boxText(box.get()), pasted);
    }

    // A format that is there with nothing in it is no text: the selection stays (the box's own
    // paste would replace it with nothing), and beside a text the text is pasted (a rich text
    // box would take the empty rich text first). Text replaces the selection, the cursor after
    // it. The owner is asked its formats once, each format at most once.
    void selectionKept_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("hollow");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<int>("cursor");
        for (const char *kind : {"RichTextBox", "QTextEdit", "QPlainTextEdit", "QLineEdit", "QComboBox"}) {
            const QString k = QLatin1String(kind);
            QTest::newRow(qPrintable(k + QStringLiteral(", nothing in the format")))
                << k << QString() << QStringList() << "abcd" << "bc" << 3;
            QTest::newRow(qPrintable(k + QStringLiteral(", text"))) << k << "贴入" << QStringList() << "a贴入d" << "" << 3;
            QTest::newRow(qPrintable(k + QStringLiteral(", nothing in the rich text beside the text")))
                << k << "贴入" << QStringList{QStringLiteral("text/html")} << "a贴入d" << "" << 3;
        }
    }
    void selectionKept()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        QFETCH(QStringList, hollow);
        QFETCH(QString, after);
        QFETCH(QString, selected);
        QFETCH(int, cursor);
        auto box = makeBox(kind);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        setTextSelected(box.get(), QStringLiteral("abcd"), 1, 2);
        auto *data = new CountingData(hollow + QStringList{QStringLiteral("text/plain")}, text, hollow);
        QApplication::clipboard()->setMimeData(data);
        data->formatQueries = 0;
        QTest::keyClick(box.get(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(boxText(box.get()), after);
        QCOMPARE(selectedText(box.get()), selected);
        QCOMPARE(cursorAt(box.get()), cursor);
        QCOMPARE(data->formatQueries, 1);
        QCOMPARE(data->asked.removeDuplicates(), 0);
    }

    // A picture is asked from the owner only for a box that takes one: fetching it is the
    // longest request, and for nothing.
    void pictureAskedOnlyWhenTaken_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("takes");
        for (const char *kind : {"RichTextBox", "QTextEdit", "QPlainTextEdit", "QLineEdit", "QComboBox"})
            QTest::newRow(kind) << QString::fromLatin1(kind) << false;
        QTest::newRow("a box that takes pictures") << "PictureBox" << true;
    }
    void pictureAskedOnlyWhenTaken()
    {
        QFETCH(QString, kind);
        QFETCH(bool, takes);
        auto box = makeAnyBox(kind);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QTest::keyClicks(box.get(), QStringLiteral("ab"));
        auto *data = new CountingData({kPicture, QStringLiteral("text/plain")}, QStringLiteral("贴入"));
        QApplication::clipboard()->setMimeData(data);
        QTest::keyClick(box.get(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(data->asked.count(kPicture), takes ? 1 : 0);
        QCOMPARE(data->asked.removeDuplicates(), 0);
        // The box that takes pictures is handed the picture, the others the text.
        QCOMPARE(boxText(box.get()), takes ? QStringLiteral("ab") + QChar::ObjectReplacementCharacter
                                           : QStringLiteral("ab贴入"));
    }

    // A drop the box refuses is refused to the program the drag came from, which then keeps
    // what it offered (a move drag would delete it otherwise): here the drag offered text as it
    // entered, and only a picture by the drop. One the box takes lands where dropped and is
    // answered with the action proposed.
    void dropAnswer_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("picture");   // the drop offers only a picture
        QTest::addColumn<QString>("after");
        for (const char *kind : {"RichTextBox", "QTextEdit", "QPlainTextEdit"}) {
            const QString k = QLatin1String(kind);
            QTest::newRow(qPrintable(k + QStringLiteral(", a picture: refused"))) << k << true << "abcd";
            QTest::newRow(qPrintable(k + QStringLiteral(", text: taken"))) << k << false << "a贴入bcd";
        }
    }
    void dropAnswer()
    {
        QFETCH(QString, kind);
        QFETCH(bool, picture);
        QFETCH(QString, after);
        auto box = makeBox(kind);
        box->resize(300, 120);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        setTextSelected(box.get(), QStringLiteral("abcd"), 4, 0);
        QWidget *viewport = viewportOf(box.get());
        const QPoint at = pointBefore(box.get(), 1);
        const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
        CountingData entering({QStringLiteral("text/plain")}, QStringLiteral("贴入"));
        QDragEnterEvent enter(at, offered, &entering, Qt::LeftButton, Qt::NoModifier);
        enter.setDropAction(Qt::MoveAction);
        QApplication::sendEvent(viewport, &enter);
        QVERIFY(enter.isAccepted());
        QDragMoveEvent move(at, offered, &entering, Qt::LeftButton, Qt::NoModifier);
        move.setDropAction(Qt::MoveAction);
        QApplication::sendEvent(viewport, &move);
        QVERIFY(move.isAccepted());
        CountingData dropped(picture ? QStringList{kPicture} : QStringList{QStringLiteral("text/plain")},
                             QStringLiteral("贴入"));
        QDropEvent drop(at, offered, &dropped, Qt::LeftButton, Qt::NoModifier);
        drop.setDropAction(Qt::MoveAction);
        QApplication::sendEvent(viewport, &drop);
        QCOMPARE(drop.isAccepted(), !picture);
        if (!picture)
            QCOMPARE(drop.dropAction(), drop.proposedAction());
        QCOMPARE(boxText(box.get()), after);
    }

    // Real data pastes as the box takes it: rich text into a box that takes it, its text into
    // the others (the report's box takes text only).
    void richText_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("bold");
        QTest::newRow("RichTextBox") << "RichTextBox" << false;
        QTest::newRow("QTextEdit") << "QTextEdit" << true;
        QTest::newRow("QPlainTextEdit") << "QPlainTextEdit" << false;
    }
    void richText()
    {
        QFETCH(QString, kind);
        QFETCH(bool, bold);
        auto box = makeBox(kind);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        auto *data = new QMimeData;
        data->setHtml(QStringLiteral("<b>粗</b>"));
        data->setText(QStringLiteral("粗"));
        QApplication::clipboard()->setMimeData(data);
        QTest::keyClick(box.get(), Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(boxText(box.get()), QStringLiteral("粗"));
        if (auto *rich = qobject_cast<QTextEdit *>(box.get())) {
            QTextCursor at(rich->document());
            at.setPosition(1);
            QCOMPARE(at.charFormat().fontWeight() >= QFont::Bold, bold);
        }
    }
};

QTEST_MAIN(TestTextPaste)
#include "tst_textpaste.moc"
