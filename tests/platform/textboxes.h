#pragma once
// The kinds of text box a paste lands in, made by name, and the text each one holds.
#include "platform/rtf/richtextbox.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDateEdit>
#include <QHash>
#include <QKeyEvent>
#include <QKeySequence>
#include <QRandomGenerator>
#include <QVector>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QString>
#include <memory>

inline std::unique_ptr<QWidget> makeBox(const QString &kind)
{
    if (kind == QLatin1String("QTextEdit"))
        return std::make_unique<QTextEdit>();
    if (kind == QLatin1String("QPlainTextEdit"))
        return std::make_unique<QPlainTextEdit>();
    if (kind == QLatin1String("QLineEdit"))
        return std::make_unique<QLineEdit>();
    if (kind == QLatin1String("QComboBox")) {
        auto combo = std::make_unique<QComboBox>();
        combo->setEditable(true);
        return combo;
    }
    if (kind == QLatin1String("QSpinBox")) {
        auto spin = std::make_unique<QSpinBox>();
        spin->setRange(0, 99999);
        return spin;
    }
    if (kind == QLatin1String("QDateEdit")) {   // as the station's date boxes
        auto date = std::make_unique<QDateEdit>(QDate(2000, 1, 1));
        date->setCalendarPopup(true);
        date->setDisplayFormat(QStringLiteral("yyyy/M/d"));
        return date;
    }
    return std::make_unique<RichTextBox>();
}

// The line a one-line box types into: a line edit, an editable combo's or a spin box's; none for
// a multi-line box.
inline QLineEdit *lineOf(QWidget *box)
{
    if (auto *line = qobject_cast<QLineEdit *>(box))
        return line;
    if (auto *combo = qobject_cast<QComboBox *>(box))
        return combo->lineEdit();
    if (qobject_cast<QAbstractSpinBox *>(box))
        return box->findChild<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly);
    return nullptr;
}

inline QString boxText(QWidget *box)
{
    if (auto *r = qobject_cast<RichTextBox *>(box))
        return r->Text();
    if (auto *t = qobject_cast<QTextEdit *>(box))
        return t->toPlainText();
    if (auto *p = qobject_cast<QPlainTextEdit *>(box))
        return p->toPlainText();
    return lineOf(box)->text();
}

// A multi-line box's mouse and drops arrive at its viewport, an editable combo's and a spin or
// date box's at its line (the widget under the pointer).
inline QWidget *viewportOf(QWidget *box)
{
    if (auto *area = qobject_cast<QAbstractScrollArea *>(box))
        return area->viewport();
    if (QLineEdit *line = lineOf(box))
        return line;
    return box;
}

// Sets the box's text and selects `length` characters from `start`.
inline void setTextSelected(QWidget *box, const QString &text, int start, int length)
{
    if (QLineEdit *line = lineOf(box)) {
        line->setText(text);
        line->setSelection(start, length);
        return;
    }
    if (auto *t = qobject_cast<QTextEdit *>(box))
        t->setPlainText(text);
    else
        static_cast<QPlainTextEdit *>(box)->setPlainText(text);
    auto *t = qobject_cast<QTextEdit *>(box);
    QTextCursor c = t ? t->textCursor() : static_cast<QPlainTextEdit *>(box)->textCursor();
    c.setPosition(start);
    c.setPosition(start + length, QTextCursor::KeepAnchor);
    if (t)
        t->setTextCursor(c);
    else
        static_cast<QPlainTextEdit *>(box)->setTextCursor(c);
}

// Takes the box's last edit back, as its own undo.
inline void undoIn(QWidget *box)
{
    if (QLineEdit *line = lineOf(box))
        line->undo();
    else if (auto *t = qobject_cast<QTextEdit *>(box))
        t->undo();
    else
        static_cast<QPlainTextEdit *>(box)->undo();
}

// The selected text and the cursor's place.
inline QString selectedText(QWidget *box)
{
    if (QLineEdit *line = lineOf(box))
        return line->selectedText();
    auto *t = qobject_cast<QTextEdit *>(box);
    return t ? t->textCursor().selectedText() : static_cast<QPlainTextEdit *>(box)->textCursor().selectedText();
}
inline int cursorAt(QWidget *box)
{
    if (QLineEdit *line = lineOf(box))
        return line->cursorPosition();
    auto *t = qobject_cast<QTextEdit *>(box);
    return t ? t->textCursor().position() : static_cast<QPlainTextEdit *>(box)->textCursor().position();
}

// Where a click lands between the characters `pos` - 1 and `pos` of the box's first line, in
// the widget its mouse arrives at.
inline QPoint pointBefore(QWidget *box, int pos)
{
    if (QLineEdit *line = lineOf(box)) {
        const int keep = line->cursorPosition();
        line->setCursorPosition(pos);
        const QRect r = line->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        line->setCursorPosition(keep);
        return r.center();
    }
    auto *t = qobject_cast<QTextEdit *>(box);
    auto *p = qobject_cast<QPlainTextEdit *>(box);
    QTextCursor c(t ? t->document() : p->document());
    c.setPosition(pos);
    return (t ? t->cursorRect(c) : p->cursorRect(c)).center();
}

// Asks the box for its context menu at `pos` of its viewport: the menu's paste item, or none.
inline QAction *menuPasteItem(QWidget *box, const QPoint &pos)
{
    QWidget *viewport = viewportOf(box);
    QContextMenuEvent ask(QContextMenuEvent::Mouse, pos, viewport->mapToGlobal(pos));
    QApplication::sendEvent(viewport, &ask);
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu)
        return nullptr;
    for (QAction *a : menu->actions())
        if (a->objectName() == QLatin1String("edit-paste"))
            return a;
    return nullptr;
}

inline void closeMenu()
{
    if (QWidget *menu = QApplication::activePopupWidget())
        menu->close();
}

// A key handed straight to the box, as Qt's own box takes it (no filter sees it).
inline void qtKey(QWidget *box, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    static_cast<QObject *>(box)->event(&press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    static_cast<QObject *>(box)->event(&release);
}

// ---- An operator at a one-line box, step by step ------------------------------------------------
// A step is a word: "t:ab" types a then b, "p:N" pastes clip N by the route under test, and
// bs, del, left, right, home, end, sleft, shome, send (with Shift), all (Ctrl+A), undo, redo
// are the keys.

// What the clipboard holds for paste N, and what Qt's own box is given in its place: the same
// text as one line.
struct Clip {
    QString ours;
    QString qts;
};
inline QVector<Clip> clipsFor(bool digits)
{
    if (digits)
        return {{QStringLiteral("34"), QStringLiteral("34")},
                {QStringLiteral("5"), QStringLiteral("5")},
                {QStringLiteral("9x"), QStringLiteral("9x")},
                {QStringLiteral("8\r\n"), QStringLiteral("8 ")}};
    return {{QStringLiteral("PQ7"), QStringLiteral("PQ7")},
            {QStringLiteral("X"), QStringLiteral("X")},
            {QStringLiteral("长文字"), QStringLiteral("长文字")},
            {QStringLiteral("P\r\nQ\t7") + QChar(0) + QChar(0x1b) + QStringLiteral("\n"), QStringLiteral("P Q 7 ")}};
}

inline QStringList randomSteps(quint32 seed, int count, bool digits, int clips)
{
    static const char *const keys[] = {"bs", "del", "left", "right", "home", "end", "sleft", "shome", "send", "all"};
    QRandomGenerator rng(seed);
    QStringList steps;
    for (int i = 0; i < count; ++i) {
        const int what = rng.bounded(12);
        if (what < 3)
            steps << QStringLiteral("t:") + QString(digits ? QStringLiteral("170") : QStringLiteral("ab7")).left(1 + rng.bounded(3));
        else if (what < 6)
            steps << QStringLiteral("p:%1").arg(rng.bounded(clips));
        else if (what < 8)
            steps << QStringLiteral("undo");
        else if (what < 9)
            steps << QStringLiteral("redo");
        else
            steps << QString::fromLatin1(keys[rng.bounded(int(std::size(keys)))]);
    }
    return steps;
}

inline QKeyCombination keyOf(const QString &step)
{
    static const QHash<QString, QKeyCombination> keys{
        {QStringLiteral("bs"), Qt::Key_Backspace},
        {QStringLiteral("del"), Qt::Key_Delete},
        {QStringLiteral("left"), Qt::Key_Left},
        {QStringLiteral("right"), Qt::Key_Right},
        {QStringLiteral("home"), Qt::Key_Home},
        {QStringLiteral("end"), Qt::Key_End},
        {QStringLiteral("sleft"), Qt::ShiftModifier | Qt::Key_Left},
        {QStringLiteral("shome"), Qt::ShiftModifier | Qt::Key_Home},
        {QStringLiteral("send"), Qt::ShiftModifier | Qt::Key_End},
        {QStringLiteral("all"), QKeySequence(QKeySequence::SelectAll)[0]},
        {QStringLiteral("undo"), QKeySequence(QKeySequence::Undo)[0]},
        {QStringLiteral("redo"), QKeySequence(QKeySequence::Redo)[0]},
    };
    return keys.value(step);
}

// What the operator sees of a one-line box and may do next.
inline QString lineState(QWidget *box)
{
    QLineEdit *line = lineOf(box);
    return QStringLiteral("\"%1\" cursor %2 selected \"%3\" undo %4 redo %5")
        .arg(line->text())
        .arg(line->cursorPosition())
        .arg(line->selectedText())
        .arg(line->isUndoAvailable())
        .arg(line->isRedoAvailable());
}
