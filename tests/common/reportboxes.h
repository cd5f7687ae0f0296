// What the keyboard tests read of a report page's boxes.
#pragma once

#include "platform/rtf/richtextbox.h"
#include "report/editor.h"
#include "report/pickaids.h"
#include "report/w_rpt.h"

#include <QLineEdit>
#include <QTest>

// The text of a record box or a body; empty for anything else.
inline QString textOf(QWidget *w)
{
    if (auto *e = qobject_cast<QLineEdit *>(w))
        return e->text();
    if (auto *b = qobject_cast<RichTextBox *>(w))
        return b->toPlainText();
    return QString();
}

// The operator at work in a box of the page in front whose pick list opens, the list then
// closed with Esc: the box the page shows and the station would give back, or null.
inline QWidget *operatorInABoxWithAList()
{
    w_rpt *r = activeReport();
    for (QWidget *w : r->editor()->tabStops()) {
        w->setFocus(Qt::TabFocusReason);
        if (r->aids()->shown()) {
            QTest::keyClick(w, Qt::Key_Escape);
            return r->aids()->shown() ? nullptr : w;
        }
    }
    return nullptr;
}
