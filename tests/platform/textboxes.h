#pragma once
// The kinds of text box a paste lands in, made by name, and the text each one holds.
#include "platform/rtf/richtextbox.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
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
    return std::make_unique<RichTextBox>();
}

inline QString boxText(QWidget *box)
{
    if (auto *r = qobject_cast<RichTextBox *>(box))
        return r->Text();
    if (auto *t = qobject_cast<QTextEdit *>(box))
        return t->toPlainText();
    if (auto *p = qobject_cast<QPlainTextEdit *>(box))
        return p->toPlainText();
    return static_cast<QLineEdit *>(box)->text();
}

// A multi-line box's mouse and drops arrive at its viewport.
inline QWidget *viewportOf(QWidget *box)
{
    return static_cast<QAbstractScrollArea *>(box)->viewport();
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
