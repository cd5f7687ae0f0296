/*
 * Ties a report page's annotation picture to a phrase library file. An event filter sends left
 * presses on the picture to c_hint_MouseDown and removes a watched label on a right press. The
 * pick list sits on the page widget and is filled from the library only when it is empty. m_point
 * keeps the last press so that ls_hint_DblClick places the chosen label there and tells the report
 * the picture changed. The editor frame sits in the report window; cmd_hint_Click writes the
 * library and refills the list.
 */
#include "report/annotations.h"

#include "model/appstate.h"
#include "model/phraselibrary.h"
#include "platform/dialogs.h"
#include "platform/rtf/richtextbox.h"
#include "report/aidlook.h"
#include "report/pageview.h"
#include "report/w_rpt.h"
#include "widgets/controls.h"

#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>

ReportAnnotations::ReportAnnotations(w_rpt *report, ReportPageView *view)
    : QObject(report)
    , m_r(report)
    , m_view(view)
{
    buildList();
    buildEditor();
    view->annotationPicture()->installEventFilter(this);
}

void ReportAnnotations::buildList()
{
    // A child of the page widget, so the list is placed in the same coordinates as the picture's x
    // and y.
    m_list = new QListWidget(m_view->pageWidget());
    m_list->setObjectName(QStringLiteral("ls_hint"));
    m_list->setFont(aidlook::font());
    setBackground(m_list, aidlook::annotationBack(), {QPalette::Window, QPalette::Base});
    m_list->setGeometry(0, 0, 160, 156);
    m_list->hide();
    connect(m_list, &QListWidget::itemDoubleClicked, this, &ReportAnnotations::ls_hint_DblClick);
}

void ReportAnnotations::buildEditor()
{
    m_editor = new QFrame(m_r);
    m_editor->setObjectName(QStringLiteral("pic_hintbox"));
    setBackground(m_editor, aidlook::annotationBack(), {QPalette::Window, QPalette::Base});
    auto *libCaption = new QLabel(QStringLiteral("标注库:"), m_editor);
    libCaption->move(6, 6);
    m_text = new RichTextBox(m_editor);
    m_text->setObjectName(QStringLiteral("rch_hint"));
    m_text->setGeometry(6, 26, 220, 240);
    m_close = new QPushButton(QStringLiteral("关闭"), m_editor);
    m_close->setObjectName(QStringLiteral("cmd_hint"));
    m_close->setGeometry(150, 272, 76, 24);
    m_editor->resize(232, 302);
    m_editor->hide();
    connect(m_close, &QPushButton::clicked, this, &ReportAnnotations::cmd_hint_Click);
}

QString ReportAnnotations::libraryPath()
{
    return appPath(QStringLiteral("set_info/hint.hlt"));
}

void ReportAnnotations::watchLabel(QLabel *label)
{
    label->installEventFilter(this);
}

void ReportAnnotations::hideList()
{
    m_list->hide();
}

bool ReportAnnotations::eventFilter(QObject *watched, QEvent *event)
{
    // Only mouse presses are handled; all other events pass on.
    if (event->type() != QEvent::MouseButtonPress)
        return QObject::eventFilter(watched, event);
    auto *press = static_cast<QMouseEvent *>(event);
    if (watched == m_view->annotationPicture()) {
        c_hint_MouseDown(press->button(), press->modifiers(), press->position());
        // Every press on the picture is taken, including the right presses that c_hint_MouseDown
        // ignores.
        return true;
    }
    auto *label = qobject_cast<QLabel *>(watched);
    // A right press on a label that the view no longer lists passes on untouched.
    if (label && press->button() == Qt::RightButton && m_view->annotationLabels().contains(label)) {
        // Hidden labels are not saved; member 0 is the one used again.
        m_view->removeAnnotationLabel(label);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void ReportAnnotations::load_hint_library()
{
    // Cleared first, so a reload replaces the items instead of adding to them.
    m_list->clear();
    m_list->addItems(readPhraseLibrary(libraryPath()));
}

void ReportAnnotations::c_hint_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPointF &pos)
{
    if (button != Qt::LeftButton)
        return;
    m_list->hide();
    // Masked to Ctrl, Shift and Alt, so Ctrl+Shift shows the list rather than the editor, and
    // other modifiers such as the keypad flag do not count.
    const Qt::KeyboardModifiers held = modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (held == Qt::ControlModifier) {
        m_text->setText(phraseLibraryText(libraryPath()));
        // Centred on the window, clamped to 0 when the window is smaller than the editor.
        m_editor->move(qMax(0, (m_r->width() - m_editor->width()) / 2),
                       qMax(0, (m_r->height() - m_editor->height()) / 2));
        m_editor->show();
        m_editor->raise();
        return;
    }
    m_point = pos;
    if (m_list->count() == 0)
        load_hint_library();
    // An empty library shows no list, but the press point is still kept.
    if (m_list->count() == 0)
        return;
    const QLabel *hint = m_view->annotationPicture();
    // pos is in picture coordinates: a picture at (40, 100) pressed at (10, 20) puts the list at
    // (55, 125), 5 pixels clear of the pointer.
    m_list->move(hint->x() + int(pos.x()) + 5, hint->y() + int(pos.y()) + 5);
    m_list->raise();
    m_list->show();
}

void ReportAnnotations::ls_hint_DblClick()
{
    const QListWidgetItem *item = m_list->currentItem();
    if (!item)
        return;
    // The label goes 3 pixels up and left of the press, and the report is told after each label
    // that is added.
    m_view->addAnnotationLabel(item->text(), QPoint(int(m_point.x()) - 3, int(m_point.y()) - 3));
    m_r->pictureEdited();
    m_list->hide();
}

void ReportAnnotations::cmd_hint_Click()
{
    // The typed library stays in the editor when it cannot be written.
    if (!writePhraseLibrary(libraryPath(), m_text->Text())) {
        msgbox(QStringLiteral("写出错！"), MB_OK, MB_EXCLAMATION, QString(), m_r);
        return;
    }
    m_editor->hide();
    // Refilled from the file just written, so the list shows the saved library.
    load_hint_library();
}
