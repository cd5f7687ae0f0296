// Every window the station opens, on the screen size this run was given (extra.cmake runs it
// at 1366x768 and 1920x1080): the window lies inside the screen's free area with its title
// bar, its title is not cut, no label, button, check box, tab, group box, list box or date
// box cuts its text, measured with the station's fonts, and no two controls that show text
// lie over each other, also while a panel hidden at the opening is shown over them (what a
// panel that paints its own ground covers is not shown). Message boxes and input boxes are as
// wide as their title, the station's too, and lie over their window, as
// every dialog lies over the window it was opened from, placed by the station (a window
// manager may put an unplaced one anywhere); a window opened from a pane opens beside it, and
// one with no place of its own over the middle of its owner; a message said while a window
// opens is said once the window has the place it opens at; a drop-down list is as wide as
// its items; a maximised window's content fills it and its sheet stands in the middle of its
// frame; no layout stretches a button far beyond
// its text; a window that keeps its place opens on the screen with the place a last run stored.
#include "capture/capturewindow.h"
#include "capture/dlgconfig.h"
#include "capture/w_capvideo.h"
#include "capture/w_usbimg.h"
#include "capture/w_videoset.h"
#include "capture/w_vqkset.h"
#include "cases/fieldquerypanel.h"
#include "cases/w_manage.h"
#include "cases/w_manage_prt.h"
#include "common/stationfixture.h"
#include "frame/about/frmabout.h"
#include "frame/backup/w_syssave.h"
#include "frame/mainwindow/w_mdi.h"
#include "frame/settings/w_looks.h"
#include "frame/tabbar/w_pkvkey.h"
#include "frame/tools/w_tools.h"
#include "frame/users/w_lock.h"
#include "frame/users/w_login.h"
#include "frame/users/w_user.h"
#include "images/editor/w_biaochi.h"
#include "images/editor/w_imghint.h"
#include "images/sizing/w_imgsize_set.h"
#include "images/viewer/w_zoom.h"
#include "images/w_currday.h"
#include "images/w_film.h"
#include "images/w_imglist.h"
#include "model/appstate.h"
#include "patients/registration.h"
#include "patients/w_yu.h"
#include "patients/w_yuyue.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/password.h"
#include "platform/screenfit.h"
#include "platform/util.h"
#include "records/w_fieldlist.h"
#include "records/w_fieldzd.h"
#include "records/w_flistsong.h"
#include "specimen/w_bb.h"
#include "specimen/w_netpath.h"
#include "statistics/w_tongji.h"
#include "statistics/w_tongji_prt.h"
#include "templates/frmbgl.h"
#include "templates/frmbook.h"
#include "templates/frmbook_sel.h"
#include "templates/mozhuan.h"
#include "templates/w_dzqm.h"
#include "templates/w_hxjs.h"
#include "templates/w_zifu.h"
#include "widgets/clicklabel.h"
#include "widgets/stationwindows.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDockWidget>
#include <QGroupBox>
#include <QInputDialog>
#include <QLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegion>
#include <QScopeGuard>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlQuery>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTest>
#include <QTextDocument>
#include <QTextEdit>
#include <functional>
#include <memory>

namespace {

using Opener = std::function<QWidget *()>;

// Controls that cut their text on purpose, with the reason.
const QStringList kMayClip = {
    // The report page is the template's own design, printed as laid out; its boxes hold what
    // the operator typed.
    QStringLiteral("w_rpt"),
};

QString plain(QString text)
{
    // A mnemonic's & is not drawn; && draws one.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

int textWidth(const QFontMetrics &fm, const QString &text)
{
    int widest = 0;
    for (const QString &line : plain(text).split(QLatin1Char('\n')))
        widest = qMax(widest, fm.horizontalAdvance(line));
    return widest;
}

QString nameOf(const QWidget *w)
{
    QStringList chain;
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        chain.prepend(p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className())
                                                : p->objectName());
        if (p->isWindow())
            break;
    }
    return chain.join(QLatin1Char('/'));
}

bool listedIn(const QWidget *w, const QStringList &names)
{
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        if (names.contains(p->objectName()) || names.contains(QString::fromLatin1(p->metaObject()->className())))
            return true;
        if (p->isWindow())
            break;
    }
    return false;
}

// Controls that lie over each other on purpose, with the reason: the window (or any, when
// empty) and the control.
const QVector<QPair<QString, QString>> kMayOverlap = {
    // The report page is the template's own design: its boxes lie over its pictures and lines
    // as the page prints.
    {QString(), QStringLiteral("w_rpt")},
    // The case-list sheet's column choosers lie on the header labels they set: a label is the
    // header's place on the printed page, its text the chooser's.
    {QStringLiteral("w_manage_prt"), QStringLiteral("c_label")},
};

bool mayOverlap(const QWidget *w)
{
    for (const auto &[window, control] : kMayOverlap) {
        if (!window.isEmpty() && w->window()->objectName() != window)
            continue;
        if (listedIn(w, {control}))
            return true;
    }
    return false;
}

// A label over a label of the same text is a text drawn over its shadow.
bool shadowOf(const QWidget *a, const QWidget *b)
{
    const auto *la = qobject_cast<const QLabel *>(a);
    const auto *lb = qobject_cast<const QLabel *>(b);
    return la && lb && la->text() == lb->text();
}

bool allowedToClip(const QWidget *w)
{
    return listedIn(w, kMayClip);
}

// Where a window manager frames a window under X, as Qt maps it (screenfit::outerRect): a
// window the program placed after it was made has its inside at pos() until it is framed
// (offscreen it never is), one placed before it was made its frame; one nobody placed is put
// by the window manager with its frame at pos() or wherever it fits.
QRect framedRect(const QWidget *w)
{
    if (w->frameGeometry() != w->geometry())
        return w->frameGeometry();
    // A maximised window is fitted to the screen by the window manager itself.
    if (w->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return w->geometry();
    return screenfit::outerRect(w);
}

struct Need {
    QString text;
    int need = 0;
    int room = 0;
    bool height = false;       // a height, else a width
};

// What each kind of control needs for its text and the room it gives it; empty when the
// control shows no text of its own.
QVector<Need> textNeeds(QWidget *w)
{
    QVector<Need> needs;
    const QFontMetrics fm = w->fontMetrics();
    QStyle *style = w->style();
    if (auto *label = qobject_cast<QLabel *>(w)) {
        if (label->text().isEmpty() || !label->pixmap().isNull())
            return needs;
        if (label->wordWrap()) {
            // A wrapped text must have the height its lines take at the label's width.
            const int room = label->contentsRect().height() - 2 * label->margin();
            needs.append({label->text(), label->heightForWidth(label->width()), room, true});
            return needs;
        }
        int need = 0;
        if (label->textFormat() == Qt::RichText
            || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()))) {
            QTextDocument doc;
            doc.setDefaultFont(label->font());
            doc.setDocumentMargin(0);
            doc.setHtml(label->text());
            need = qCeil(doc.idealWidth());
        } else {
            need = textWidth(fm, label->text());
        }
        int indent = label->indent();
        if (indent < 0)
            indent = label->frameWidth() > 0 ? fm.horizontalAdvance(QLatin1Char('x')) / 2 : 0;
        needs.append({label->text(), need, label->contentsRect().width() - 2 * label->margin() - indent});
        return needs;
    }
    if (auto *button = qobject_cast<QPushButton *>(w)) {
        if (button->text().isEmpty())
            return needs;
        QStyleOptionButton opt;
        opt.initFrom(button);
        opt.text = button->text();
        opt.features = button->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
        int need = textWidth(fm, button->text());
        if (!button->icon().isNull())
            need += button->iconSize().width() + 4;
        needs.append({button->text(), need, style->subElementRect(QStyle::SE_PushButtonContents, &opt, button).width()});
        return needs;
    }
    const bool check = qobject_cast<QCheckBox *>(w) != nullptr;
    if (check || qobject_cast<QRadioButton *>(w)) {
        auto *button = static_cast<QAbstractButton *>(w);
        if (button->text().isEmpty())
            return needs;
        QStyleOptionButton opt;
        opt.initFrom(button);
        opt.text = button->text();
        const auto contents = check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents;
        needs.append({button->text(), textWidth(fm, button->text()), style->subElementRect(contents, &opt, button).width()});
        return needs;
    }
    if (auto *group = qobject_cast<QGroupBox *>(w)) {
        if (group->title().isEmpty())
            return needs;
        int need = textWidth(fm, group->title()) + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, group);
        if (group->isCheckable())
            need += style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, group) + 4;
        needs.append({group->title(), need, group->width()});
        return needs;
    }
    if (auto *tabs = qobject_cast<QTabBar *>(w)) {
        for (int i = 0; i < tabs->count(); ++i) {
            QStyleOptionTab opt;
            opt.initFrom(tabs);
            opt.rect = tabs->tabRect(i);
            opt.text = tabs->tabText(i);
            opt.shape = tabs->shape();
            const int room = style->subElementRect(QStyle::SE_TabBarTabText, &opt, tabs).width();
            needs.append({tabs->tabText(i), textWidth(fm, tabs->tabText(i)), room});
        }
        return needs;
    }
    if (auto *combo = qobject_cast<QComboBox *>(w)) {
        if (combo->currentText().isEmpty())
            return needs;
        if (QLineEdit *edit = combo->lineEdit()) {
            const QMargins m = edit->textMargins();
            // A line edit keeps 2 pixels on each side of its text.
            needs.append({edit->displayText(), edit->fontMetrics().horizontalAdvance(edit->displayText()),
                          edit->contentsRect().width() - m.left() - m.right() - 4});
            return needs;
        }
        QStyleOptionComboBox opt;
        opt.initFrom(combo);
        opt.editable = false;
        opt.frame = combo->hasFrame();
        opt.currentText = combo->currentText();
        const QRect field = style->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
        needs.append({combo->currentText(), fm.horizontalAdvance(combo->currentText()), field.width()});
        return needs;
    }
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(w)) {
        auto *edit = spin->findChild<QLineEdit *>();
        if (!edit || edit->displayText().isEmpty())
            return needs;
        const QMargins m = edit->textMargins();
        // A line edit keeps 2 pixels on each side of its text.
        const int room = edit->contentsRect().width() - m.left() - m.right() - 4;
        needs.append({edit->displayText(), edit->fontMetrics().horizontalAdvance(edit->displayText()), room});
        return needs;
    }
    return needs;
}

// Where a control shows text, in its own coordinates; empty when it shows none. A group box
// shows text in its title only: what lies inside its frame lies over nothing.
QRect textArea(QWidget *w)
{
    QStyle *style = w->style();
    if (auto *label = qobject_cast<QLabel *>(w)) {
        if (label->text().isEmpty() || !label->pixmap().isNull())
            return {};
        if (label->wordWrap() || label->textFormat() == Qt::RichText
            || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
            return label->contentsRect();
        return style->itemTextRect(label->fontMetrics(), label->contentsRect(), int(label->alignment()),
                                   label->isEnabled(), plain(label->text()));
    }
    if (auto *group = qobject_cast<QGroupBox *>(w)) {
        if (group->title().isEmpty())
            return {};
        QStyleOptionGroupBox opt;
        opt.initFrom(group);
        opt.text = group->title();
        opt.textAlignment = group->alignment();
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (group->isCheckable())
            opt.subControls |= QStyle::SC_GroupBoxCheckBox;
        opt.features = group->isFlat() ? QStyleOptionFrame::Flat : QStyleOptionFrame::None;
        const QRect title = style->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, group);
        if (!group->isCheckable())
            return title;
        return title | style->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxCheckBox, group);
    }
    const bool check = qobject_cast<QCheckBox *>(w) != nullptr;
    if (check || qobject_cast<QRadioButton *>(w)) {
        auto *button = static_cast<QAbstractButton *>(w);
        if (button->text().isEmpty())
            return {};
        QStyleOptionButton opt;
        opt.initFrom(button);
        opt.text = button->text();
        const QRect contents = style->subElementRect(check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents,
                                                     &opt, button);
        // The box or circle and the text beside it; the rest of the control is empty.
        return QRect(0, 0, qMin(w->width(), contents.left() + textWidth(w->fontMetrics(), button->text()) + 2), w->height());
    }
    if (auto *button = qobject_cast<QAbstractButton *>(w))
        return button->text().isEmpty() ? QRect() : button->rect();
    if (qobject_cast<QComboBox *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractSpinBox *>(w)
        || qobject_cast<QTextEdit *>(w) || qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QAbstractItemView *>(w)
        || qobject_cast<QTabBar *>(w))
        return w->rect();
    return {};
}

// The part of a control's text area the window shows: cut by every control it lies in.
QRect shownTextArea(QWidget *w, QWidget *window)
{
    QRect r = textArea(w);
    if (r.isEmpty())
        return {};
    r.translate(w->mapTo(window, QPoint()));
    for (QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
        r &= QRect(p->mapTo(window, QPoint()), p->size());
    return r;
}

// A panel that paints its own ground (a frame of controls shown over a list, say) hides what
// lies under it; a transparent one lets it show through, its title drawn over what is there.
bool coversWhatIsUnder(const QWidget *w)
{
    if (!w->autoFillBackground() && !w->testAttribute(Qt::WA_OpaquePaintEvent))
        return false;
    for (const QObject *child : w->children())
        if (child->isWidgetType() && !static_cast<const QWidget *>(child)->isWindow())
            return true;
    return false;
}

// The part of area (window coordinates, of w) that the window shows: less what a panel stacked
// above w, or above a control w lies in, covers.
QRegion uncoveredPart(QWidget *w, QWidget *window, const QRect &area)
{
    QRegion shown(area);
    for (QWidget *p = w; p && p != window && !p->isWindow(); p = p->parentWidget()) {
        const QObjectList &siblings = p->parentWidget()->children();
        for (qsizetype i = siblings.indexOf(p) + 1; i < siblings.size(); ++i) {
            auto *above = qobject_cast<QWidget *>(siblings[i]);
            if (above && !above->isWindow() && above->isVisibleTo(window) && coversWhatIsUnder(above))
                shown -= QRect(above->mapTo(window, QPoint()), above->size());
        }
    }
    return shown;
}

// Two controls that show text and lie over each other: one hides or is drawn over the other.
// A control and one inside it are not a pair; an overlap of two pixels is a shared border;
// what a panel above covers is not shown. With involving, only pairs with a control in it.
QStringList overlapsOf(QWidget *window, QWidget *involving = nullptr)
{
    QVector<QPair<QWidget *, QRegion>> shown;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (w->window() != window || !w->isVisibleTo(window) || mayOverlap(w))
            continue;
        const QRect r = shownTextArea(w, window);
        if (!r.isEmpty())
            shown.append({w, uncoveredPart(w, window, r)});
    }
    const auto in = [involving](const QWidget *w) {
        return !involving || involving == w || involving->isAncestorOf(w);
    };
    QStringList faults;
    for (int i = 0; i < shown.size(); ++i) {
        for (int j = i + 1; j < shown.size(); ++j) {
            QWidget *a = shown[i].first;
            QWidget *b = shown[j].first;
            if (a->isAncestorOf(b) || b->isAncestorOf(a) || shadowOf(a, b) || (!in(a) && !in(b)))
                continue;
            const QRegion both = shown[i].second & shown[j].second;
            bool visible = false;
            for (const QRect &part : both)
                visible = visible || (part.width() > 2 && part.height() > 2);
            const QRect at = both.boundingRect();
            if (visible)
                faults << QStringLiteral("%1 and %2 lie over each other at %3,%4 %5x%6")
                              .arg(nameOf(a), nameOf(b)).arg(at.x()).arg(at.y()).arg(at.width()).arg(at.height());
        }
    }
    return faults;
}

// A panel that a command shows over its window (a class list, a date frame) must lie there
// whole: each group box hidden at the opening is shown in turn, as its command shows it, and
// what its title and controls lie over is a fault as any other overlap.
// Photographed like the windows (shots: the folder, name: the file's beginning).
QStringList panelFaults(QWidget *window, const QString &shots, const QString &name)
{
    QStringList faults;
    for (QGroupBox *panel : window->findChildren<QGroupBox *>()) {
        QWidget *parent = panel->parentWidget();
        if (panel->window() != window || !panel->isHidden() || !parent || !parent->isVisibleTo(window)
            || mayOverlap(panel))
            continue;
        panel->show();
        QCoreApplication::processEvents();
        if (!shots.isEmpty()) {
            QTest::qWait(700);
            window->screen()->grabWindow(0).save(QStringLiteral("%1/%2_%3.png").arg(shots, name, panel->objectName()));
        }
        for (const QString &f : overlapsOf(window, panel))
            faults << f + QStringLiteral(" while %1 is shown").arg(nameOf(panel));
        panel->hide();
        QCoreApplication::processEvents();
    }
    return faults;
}

// A drop-down list narrower than an item cuts its text ("送…室"): each shown box's list is
// opened and its items measured as a list item draws its text, inside a margin at each side.
QStringList listFaults(QWidget *window)
{
    QStringList faults;
    for (QComboBox *box : window->findChildren<QComboBox *>()) {
        if (box->window() != window || !box->isVisibleTo(window) || box->count() == 0 || allowedToClip(box))
            continue;
        box->showPopup();
        QCoreApplication::processEvents();
        QAbstractItemView *view = box->view();
        const int room = view->viewport()->width();
        box->hidePopup();
        const int margins = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
        int need = 0;
        QString widest;
        for (int i = 0; i < box->count(); ++i) {
            const int n = view->fontMetrics().horizontalAdvance(box->itemText(i)) + margins;
            if (n > need) {
                need = n;
                widest = box->itemText(i);
            }
        }
        if (need > room)
            faults << QStringLiteral("%1's list cuts \"%2\": needs %3 px wide, has %4").arg(nameOf(box), widest).arg(need).arg(room);
    }
    return faults;
}

// A maximised window whose controls keep a smaller design's place leaves the rest of the screen
// empty: its content reaches to within a tenth of its right and bottom edges.
QStringList fillFaults(QWidget *window)
{
    if (!(window->windowState() & Qt::WindowMaximized))
        return {};
    QRect content;
    for (QWidget *c : window->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (!c->isWindow() && c->isVisibleTo(window))
            content |= c->geometry();
    const QRect inside = window->rect();
    if (inside.right() - content.right() <= inside.width() / 10 && inside.bottom() - content.bottom() <= inside.height() / 10)
        return {};
    return {QStringLiteral("%1 is maximised to %2x%3, its content ends at %4,%5")
                .arg(nameOf(window)).arg(inside.width()).arg(inside.height()).arg(content.right() + 1).arg(content.bottom() + 1)};
}

// A control in a window of its own inside the window (a sub-window, a docked pane), which
// keeps its own size whatever the window's.
bool inInnerWindow(const QWidget *w, const QWidget *window)
{
    for (const QWidget *p = w->parentWidget(); p && p != window; p = p->parentWidget())
        if (qobject_cast<const QMdiSubWindow *>(p) || qobject_cast<const QDockWidget *>(p))
            return true;
    return false;
}

// A maximised preview on a screen wider than its sheet shows the sheet in the middle of its
// frame, not at the frame's left with the rest of it empty: the sheet a scroll area scrolls, or
// the one control of a frame that scrolls it with scroll bars of its own.
QStringList sheetFaults(QWidget *window)
{
    if (!(window->windowState() & Qt::WindowMaximized))
        return {};
    QStringList faults;
    for (QWidget *frame : window->findChildren<QWidget *>()) {
        if (frame->window() != window || !frame->isVisibleTo(window) || inInnerWindow(frame, window))
            continue;
        QWidget *sheet = nullptr;
        QRect room;   // in the sheet's parent
        if (auto *area = qobject_cast<QScrollArea *>(frame)) {
            sheet = area->widget();
            room = area->viewport()->rect();
        } else {
            QWidgetList others;
            bool bars = false;
            room = frame->rect();
            for (QWidget *c : frame->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
                if (c->isWindow() || !c->isVisibleTo(window))
                    continue;
                if (auto *bar = qobject_cast<QScrollBar *>(c)) {
                    bars = true;
                    if (bar->orientation() == Qt::Vertical)
                        room.setRight(qMin(room.right(), bar->x() - 1));
                } else {
                    others << c;
                }
            }
            if (bars && others.size() == 1)
                sheet = others.first();
        }
        if (!sheet || !sheet->isVisibleTo(window) || room.width() <= sheet->width() + 2)
            continue;
        const int left = sheet->x() - room.left();
        const int right = room.right() - sheet->geometry().right();
        if (qAbs(left - right) > 2)
            faults << QStringLiteral("%1 is maximised to %2x%3, its sheet %4 stands %5 px from the left of its frame and %6 px from the right")
                          .arg(nameOf(window)).arg(window->width()).arg(window->height())
                          .arg(nameOf(sheet)).arg(left).arg(right);
    }
    return faults;
}

// A message said while a window opens lies over that window's place at that moment: said
// before the window had a place, it lies where the window manager has yet to put the window;
// said before the window moved to where it opens, it lies away from it.
QStringList messagePlaceFaults()
{
    QStringList faults;
    for (const DialogSeam::Asked &asked : DialogSeam::asked()) {
        QWidget *owner = asked.owner;
        if (!owner || !owner->isVisible())
            continue;
        const QRect now = framedRect(owner);
        if (asked.ownerPlace.isEmpty())
            faults << QStringLiteral("\"%1\" is said before %2 has its place").arg(asked.text, nameOf(owner));
        else if (!now.contains(asked.ownerPlace.center()))
            faults << QStringLiteral("\"%1\" is said over %2 at %3,%4, which then opens at %5,%6")
                          .arg(asked.text, nameOf(owner)).arg(asked.ownerPlace.x()).arg(asked.ownerPlace.y())
                          .arg(now.x()).arg(now.y());
    }
    return faults;
}

// A button that a layout stretches across a row or panel, far beyond what its text needs.
QStringList stretchFaults(QWidget *window)
{
    QStringList faults;
    for (QPushButton *b : window->findChildren<QPushButton *>()) {
        if (b->window() != window || !b->isVisibleTo(window) || !b->parentWidget())
            continue;
        bool laidOut = false;
        for (QLayout *l : b->parentWidget()->findChildren<QLayout *>())
            laidOut = laidOut || l->indexOf(b) >= 0;
        const int need = b->sizeHint().width();
        if (laidOut && b->width() > 3 * need && b->width() - need > 200)
            faults << QStringLiteral("%1 \"%2\" is stretched to %3 px wide by its layout, needs %4")
                          .arg(nameOf(b), b->text()).arg(b->width()).arg(need);
    }
    return faults;
}

} // namespace

class TestLayout : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;
    W_MDI *mdi = nullptr;
    QMap<QString, Opener> openers;
    int m_measured = 0;
    QPointer<QWidget> m_boxOwner;   // the window the message box opened last speaks for
    QPointer<QWidget> m_openedFrom; // the pane or control whose command opened the window
    QPointer<QWidget> m_centredOver;// the owner a window without a place of its own is centred over

    QStringList faultsOf(QWidget *window)
    {
        QStringList faults;
        const QRect area = screenfit::availableArea(window);
        const QRect outer = framedRect(window);
        if (!area.contains(outer))
            faults << QStringLiteral("%1 lies at %2,%3 %4x%5 (frame included), past the screen's %6x%7")
                          .arg(nameOf(window)).arg(outer.x()).arg(outer.y()).arg(outer.width())
                          .arg(outer.height()).arg(area.width()).arg(area.height());
        const int titleNeed = screenfit::titleWidth(window);
        if (window->width() < titleNeed)
            faults << QStringLiteral("%1: title \"%2\" needs %3 px, the window is %4 wide")
                          .arg(nameOf(window), window->windowTitle()).arg(titleNeed).arg(window->width());
        // A message box speaks for one window (its parent's, or the one active when it was
        // asked), as every dialog speaks for the window it was opened from: it lies over it.
        QWidget *owner = qobject_cast<QMessageBox *>(window) ? m_boxOwner.data() : nullptr;
        if (!owner && qobject_cast<QDialog *>(window) && window->parentWidget())
            owner = window->parentWidget()->window();
        if (owner && !window->testAttribute(Qt::WA_Moved) && !screenfit::framed(window))
            faults << QStringLiteral("%1 is left to the window manager's placement, which may put it far from %2")
                          .arg(nameOf(window), nameOf(owner));
        else if (owner && !framedRect(owner->window()).contains(outer.center()))
            faults << QStringLiteral("%1 lies at %2,%3, away from %4 at %5,%6 %7x%8")
                          .arg(nameOf(window)).arg(outer.x()).arg(outer.y()).arg(nameOf(owner))
                          .arg(framedRect(owner).x()).arg(framedRect(owner).y())
                          .arg(framedRect(owner).width()).arg(framedRect(owner).height());
        // A window opened from a pane or button of another window opens beside it, where the
        // operator looks, on every screen.
        if (m_openedFrom && !m_openedFrom->isVisible())
            faults << QStringLiteral("%1, which opens %2, is not shown").arg(nameOf(m_openedFrom), nameOf(window));
        else if (m_openedFrom) {
            const QRect from(m_openedFrom->mapToGlobal(QPoint()), m_openedFrom->size());
            constexpr int kBeside = 16;
            if (!outer.adjusted(-kBeside, -kBeside, kBeside, kBeside).intersects(from))
                faults << QStringLiteral("%1 lies at %2,%3 %4x%5, away from %6 at %7,%8 %9x%10, which opened it")
                              .arg(nameOf(window)).arg(outer.x()).arg(outer.y()).arg(outer.width()).arg(outer.height())
                              .arg(nameOf(m_openedFrom)).arg(from.x()).arg(from.y()).arg(from.width()).arg(from.height());
        }
        // A window without a place of its own opens over the middle of its owner, on every
        // screen. Measured inside the frames: where a frame is not there yet (here never), the
        // station reckons with its estimate, which may lie a frame's width either way.
        if (m_centredOver) {
            const QPoint off = window->geometry().center() - m_centredOver->geometry().center();
            const QMargins frame = screenfit::frameMargins(window);
            if (qAbs(off.x()) > frame.left() + frame.right() || qAbs(off.y()) > frame.top() + frame.bottom())
                faults << QStringLiteral("%1 lies at %2,%3 %4x%5, not over the middle of %6 (%7,%8 off)")
                              .arg(nameOf(window)).arg(outer.x()).arg(outer.y()).arg(outer.width()).arg(outer.height())
                              .arg(nameOf(m_centredOver)).arg(off.x()).arg(off.y());
        }
        faults << overlapsOf(window) << listFaults(window) << fillFaults(window) << stretchFaults(window)
               << sheetFaults(window);
        QList<QWidget *> all = window->findChildren<QWidget *>();
        for (QWidget *w : all) {
            if (w->window() != window || !w->isVisibleTo(window) || allowedToClip(w))
                continue;
            for (const Need &n : textNeeds(w)) {
                ++m_measured;
                if (n.need > n.room)
                    faults << QStringLiteral("%1 cuts \"%2\": needs %3 px %4, has %5")
                                  .arg(nameOf(w), n.text).arg(n.need)
                                  .arg(n.height ? QStringLiteral("high") : QStringLiteral("wide"))
                                  .arg(n.room);
            }
        }
        return faults;
    }

private Q_SLOTS:
    void initTestCase()
    {
        registerFontSubstitutions();
        mdi = startStation(st);
        QVERIFY(mdi);
        QWidget *owner = mdi;
        openers = {
            {QStringLiteral("W_MDI"), [] { return W_MDI::existing(); }},
            {QStringLiteral("w_pkvkey"), [] { return w_pkvkey::existing() ? w_pkvkey::existing()->window() : nullptr; }},
            // The opened examination's tab with a four-character name beside its close cross.
            {QStringLiteral("w_pkvkey_opened"), [] {
                w_pkvkey *bar = w_pkvkey::existing();
                bar->lbtab[2]->setText(w_pkvkey::openedCaption(QStringLiteral("欧阳娜娜")));
                bar->showtab();
                return bar->window();
            }},
            {QStringLiteral("w_login"), [] { return new w_login; }},
            {QStringLiteral("frmAbout"), [owner] { return new frmAbout(owner); }},
            {QStringLiteral("w_looks"), [owner] { return new w_looks(owner); }},
            {QStringLiteral("w_tools"), [owner] { return new w_tools(owner); }},
            {QStringLiteral("w_user"), [owner] { return w_user::showFor(owner); }},
            {QStringLiteral("w_syssave"), [owner] { return w_syssave::open(owner); }},
            {QStringLiteral("w_fieldlist"), [owner] { return w_fieldlist::open(owner); }},
            {QStringLiteral("w_fieldzd"), [owner] { return w_fieldzd::toggle(owner); }},
            // Its numbering and default pages, with the notes of each.
            {QStringLiteral("w_fieldzd_numbering"), [owner] {
                w_fieldzd *d = w_fieldzd::toggle(owner);
                d->op_1[1]->click();
                return d;
            }},
            {QStringLiteral("w_fieldzd_default"), [owner] {
                w_fieldzd *d = w_fieldzd::toggle(owner);
                d->op_1[2]->click();
                return d;
            }},
            // Without a department column, as the report editor opens it.
            {QStringLiteral("w_flistsong"), [owner] {
                w_flistsong *d = w_flistsong::open(owner);
                d->lb_szys->setText(QStringLiteral("送检医生"));
                d->init();
                return d;
            }},
            {QStringLiteral("w_manage"), [] { return w_manage::instance(); }},
            // Its query panel's date frame, opened by the focus on a date row.
            {QStringLiteral("w_manage_dates"), [] {
                w_manage *m = w_manage::instance();
                m->show();
                FieldQueryPanel *p = m->queryPanel;
                QLineEdit *box = p->t_field.value(p->rowOf(QStringLiteral("报告时间")));
                if (!box)
                    return static_cast<QWidget *>(nullptr);
                m->activateWindow();
                box->setFocus();
                (void)QTest::qWaitFor([p] { return !p->fmrq->isHidden(); });
                return static_cast<QWidget *>(m);
            }},
            // Every column of the examinations in its lists.
            {QStringLiteral("w_manage_prt"), [] {
                appState().g_list_query = QStringLiteral("select * from zhu");
                return w_manage_prt::showList();
            }},
            {QStringLiteral("w_zoom"), [owner] {
                QImage still(640, 480, QImage::Format_RGB32);
                still.fill(Qt::darkGreen);
                return w_zoom::open(still, owner);
            }},
            {QStringLiteral("w_zoom_small"), [owner] {
                QImage thumb(150, 115, QImage::Format_RGB32);
                thumb.fill(Qt::darkGreen);
                return w_zoom::open(thumb, owner);
            }},
            {QStringLiteral("w_imghint"), [owner] {
                w_imghint::Still still;
                still.picture = QImage(768, 576, QImage::Format_RGB32);
                still.picture.fill(Qt::darkGreen);
                return new w_imghint(still, owner);
            }},
            // In crop mode: no annotation or measuring tools beside the tool buttons.
            {QStringLiteral("w_imghint_crop"), [owner] {
                w_imghint::Still still;
                still.picture = QImage(768, 576, QImage::Format_RGB32);
                still.picture.fill(Qt::darkGreen);
                auto *editor = new w_imghint(still, owner);
                editor->show();
                editor->op[0]->click();
                return editor;
            }},
            {QStringLiteral("w_biaochi"), [owner] { return new w_biaochi(owner); }},
            {QStringLiteral("w_imgsize_set"), [owner] { return new w_imgsize_set(owner); }},
            {QStringLiteral("w_currday"), [owner] { return w_currday::instance(owner); }},
            {QStringLiteral("w_tongji"), [] { return w_tongji::showWindow(); }},
            {QStringLiteral("w_tongji_prt"), [] { return w_tongji_prt::showWindow(); }},
            {QStringLiteral("frmbook_sel"), [] { return frmbook_sel::instance(); }},
            {QStringLiteral("w_zifu"), [owner] { return w_zifu::instance(owner); }},
            {QStringLiteral("mozhuan"), [owner] { return mozhuan::instance(owner); }},
            {QStringLiteral("w_dzqm"), [owner] { return w_dzqm::showFor(owner); }},
            {QStringLiteral("w_hxjs"), [owner] { return w_hxjs::instance(owner); }},
            {QStringLiteral("frmbgl"), [owner] { return frmbgl::instance(owner); }},
            {QStringLiteral("w_netpath"), [] { return w_netpath::showDialog(); }},
            // The specimen station and the registration desk: this station's own folder.
            {QStringLiteral("w_bb"), [owner, this] {
                ini_write(QStringLiteral("bb_netpath"), QStringLiteral("value"), st->dir().chopped(1), st->setIni());
                return w_bb::showWindow(owner);
            }},
            {QStringLiteral("w_yu"), [owner] { w_yu::toggle(owner); return w_yu::loaded(); }},
            {QStringLiteral("w_yuyue"), [owner, this] {
                m_centredOver = owner;
                patients::ensureStationTable(g_db_connection());
                QSqlQuery(g_db_connection())
                    .exec(QStringLiteral("insert into yuyue_zhan (设备, 路径) values ('reg1', '%1')").arg(st->dir()));
                return w_yuyue::showWindow(owner);
            }},
            {QStringLiteral("w_vqkset"), [owner] { return w_vqkset::instance(owner); }},
            {QStringLiteral("w_capvideo"), [owner] { return w_capvideo::instance(owner); }},
            {QStringLiteral("dlgChooseCompressor"), [owner] { return new dlgChooseCompressor(owner); }},
            {QStringLiteral("w_usbimg"), [owner] { return w_usbimg::showFor(owner); }},
            // The capture-card settings as the card window's button opens them.
            {QStringLiteral("dlgConfig"), [owner] { return new dlgConfig(owner); }},
            // The special-capture editor opened from the image list's 设置, special capture off
            // and on.
            {QStringLiteral("w_videoset"), [this] {
                m_openedFrom = w_imglist::instance();
                w_videoset::toggle(m_openedFrom);
                return static_cast<QWidget *>(w_videoset::current());
            }},
            {QStringLiteral("w_videoset_scheme"), [this] {
                m_openedFrom = w_imglist::instance();
                w_videoset::toggle(m_openedFrom);
                w_videoset *e = w_videoset::current();
                if (e && !e->ck_tscap->isChecked())
                    e->ck_tscap->click();
                return static_cast<QWidget *>(e);
            }},
            // The clip player on the examination's clip folder.
            {QStringLiteral("w_film"), [owner, this] {
                return w_film::play(st->path(QStringLiteral("avi")), QString(), true, owner);
            }},
            {QStringLiteral("w_lock"), [] {
                appState().g_user_password = passwordHash(QStringLiteral("layout"));
                return w_lock::lockScreen();
            }},
            // The template pane with its class chooser open, beside the report.
            {QStringLiteral("frmBook_chooser"), [] {
                W_MDI *m = W_MDI::existing();
                m->showrpt();
                frmBook *pane = frmBook::instance();
                if (pane->fmc->isHidden())
                    pane->exbt_c->click();
                return static_cast<QWidget *>(m);
            }},
            // Message boxes with a short text under a long title, over the window they speak for.
            {QStringLiteral("msgbox_main"), [this] {
                m_boxOwner = W_MDI::existing();
                return makeMessageBox(QStringLiteral("找不到帮助文件。"), MB_OK, MB_NOICON, QString(), m_boxOwner);
            }},
            {QStringLiteral("msgbox_login"), [this] {
                auto *login = new w_login;
                login->setAttribute(Qt::WA_DeleteOnClose);
                login->move(20, 20);
                login->show();
                m_boxOwner = login;
                return makeMessageBox(QStringLiteral("密码不正确！"), MB_OK, MB_NOICON, QString(), login);
            }},
            // The first login's 更改登录密码 prompt, over the login.
            {QStringLiteral("inputbox_login"), [this] {
                auto *login = new w_login;
                login->setAttribute(Qt::WA_DeleteOnClose);
                login->move(20, 20);
                login->show();
                m_boxOwner = login;   // closed after the check
                return static_cast<QWidget *>(makeInputDialog(QStringLiteral("这是初始密码，请输入您的新登录密码："),
                                                              QStringLiteral("更改登录密码"), QString(), true, login));
            }},
            // Without a title of their own: the station's, the longest a dialog has.
            {QStringLiteral("inputbox_untitled"), [owner, this] {
                auto *ruler = new w_biaochi(owner);
                ruler->setAttribute(Qt::WA_DeleteOnClose);
                ruler->show();
                m_boxOwner = ruler;   // closed after the check
                return static_cast<QWidget *>(makeInputDialog(QStringLiteral("请输入标尺名称"), QString(), QString(),
                                                              false, ruler));
            }},
            {QStringLiteral("inputitem_untitled"), [this] {
                m_boxOwner = W_MDI::existing();
                return static_cast<QWidget *>(makeItemDialog(QStringLiteral("请选择扫描设备："), QString(),
                                                             {QStringLiteral("扫描仪")}, 0, m_boxOwner));
            }},
            // Without a parent: over the window active when it is asked.
            {QStringLiteral("msgbox_active"), [owner, this] {
                w_zifu *palette = w_zifu::instance(owner);
                palette->show();
                palette->move(screenfit::availableArea(palette).topRight() - QPoint(palette->width() + 20, -60));
                palette->activateWindow();
                (void)QTest::qWaitFor([palette] { return palette->isActiveWindow(); });
                m_boxOwner = palette;
                return makeMessageBox(QStringLiteral("已保存。"), MB_OK, MB_INFORMATION, QStringLiteral("常用字符设置"));
            }},
        };
    }

    void cleanupTestCase()
    {
        // The check looked at controls, so it cannot pass by measuring nothing.
        QVERIFY(m_measured > 200);
        unloadStation();
        st.reset();
    }

    void windowFits_data()
    {
        QTest::addColumn<QString>("window");
        for (auto it = openers.cbegin(); it != openers.cend(); ++it)
            QTest::newRow(qPrintable(it.key())) << it.key();
    }

    void windowFits()
    {
        QFETCH(QString, window);
        DialogSeam::reset();
        m_boxOwner = nullptr;
        m_openedFrom = nullptr;
        m_centredOver = nullptr;
        QPointer<QWidget> w = openers.value(window)();
        QVERIFY2(w, "the window did not open");
        w->show();
        QCoreApplication::processEvents();
        QVERIFY(w->isVisible());
        // Run under X with a window manager and ES_LAYOUT_SHOTS=<folder>, each window is also
        // photographed on its screen, framed, for a person to look at.
        const QString shots = qEnvironmentVariable("ES_LAYOUT_SHOTS");
        if (!shots.isEmpty()) {
            QTest::qWait(700);
            w->screen()->grabWindow(0).save(shots + QLatin1Char('/') + window + QStringLiteral(".png"));
        }
        QStringList faults = faultsOf(w);
        faults << messagePlaceFaults() << panelFaults(w, shots, window);
        if (w != mdi && (!w_pkvkey::existing() || w != w_pkvkey::existing()->window())) {
            w->close();
            if (w)
                w->deleteLater();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        if (m_boxOwner && m_boxOwner != mdi)
            m_boxOwner->close();
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("\n") + faults.join(QLatin1Char('\n'))));
    }

    // The opened examination's tab with a name of three and of ten characters: its close cross
    // lies on the tab strip, on the screen and under the mouse where it is drawn, the whole
    // caption is shown beside it, and the report buttons keep clear of the strip and of the
    // right-hand group. A name longer than the bar has room for is shortened, whole in its tip.
    void openedTabCrossOnTheStrip_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("whole");
        QTest::newRow("three characters") << QStringLiteral("李四娘") << true;
        QTest::newRow("ten characters") << QStringLiteral("欧阳娜娜丽丽莎莎云云") << true;
        QTest::newRow("longer than the bar") << QStringLiteral("欧阳娜娜丽丽莎莎云云").repeated(8) << false;
    }

    void openedTabCrossOnTheStrip()
    {
        QFETCH(QString, name);
        QFETCH(bool, whole);
        w_pkvkey *bar = w_pkvkey::existing();
        QVERIFY(bar);
        mdi->show();
        bar->nameOpenedTab(name);
        bar->showtab();
        const auto hide = qScopeGuard([bar] { bar->hidetab(); });
        QCoreApplication::processEvents();
        QCOMPARE(bar->lbtab[2]->text(), w_pkvkey::openedCaption(name) + QChar(0x300A));

        QWidget *cross = bar->tclose;
        const QRect onStrip(cross->mapTo(bar->pictab, QPoint(0, 0)), cross->size());
        QVERIFY2(bar->pictab->rect().contains(onStrip),
                 qPrintable(QStringLiteral("the cross at %1,%2 %3x%4 lies off the strip of %5x%6")
                                .arg(onStrip.x()).arg(onStrip.y()).arg(onStrip.width()).arg(onStrip.height())
                                .arg(bar->pictab->width()).arg(bar->pictab->height())));
        const QRect onScreen(cross->mapToGlobal(QPoint(0, 0)), cross->size());
        QVERIFY(screenfit::availableArea(mdi).contains(onScreen));
        QWidget *window = bar->window();
        QCOMPARE(window->childAt(window->mapFromGlobal(onScreen.center())), cross);

        QLabel *caption = bar->lbtab[2];
        QVERIFY(caption->geometry().right() < cross->x());
        QCOMPARE(caption->fontMetrics().horizontalAdvance(caption->text()) <= caption->width(), whole);
        QCOMPARE(caption->toolTip(), whole ? QString() : caption->text());

        const QRect strip = bar->pictab->geometry();
        const QRect group(bar->exbt_blgl->mapTo(bar, QPoint(0, 0)), bar->exbt_blgl->size());
        for (QPushButton *b : {bar->pkv_new, bar->pkv_save, bar->pkv_print, bar->pkv_cj}) {
            QVERIFY2(!b->geometry().intersects(strip), qPrintable(b->objectName()));
            QVERIFY2(b->geometry().right() < group.left(), qPrintable(b->objectName()));
        }
    }

    // The place a window stored when it last closed (its frame's corner, in twips), given back
    // at the next start: the window opens with its title bar on the screen.
    void storedPlaceOnScreen_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("section");
        QTest::addColumn<int>("left");
        QTest::addColumn<int>("top");
        const struct {
            const char *window, *section;
        } windows[] = {
            {"w_zifu", "常用字符位置"},
            {"w_hxjs", "公式窗口位置"},
            {"w_dzqm", "电子签名窗口"},
            {"w_manage", "病历管理窗口位置"},
        };
        for (const auto &w : windows) {
            // Where the window manager had put its frame: at the top of the screen.
            QTest::addRow("%s at the top", w.window) << w.window << QString::fromUtf8(w.section) << 3000 << 0;
            // Stored on a larger screen.
            QTest::addRow("%s past the corner", w.window) << w.window << QString::fromUtf8(w.section) << 40000 << 20000;
        }
    }

    void storedPlaceOnScreen()
    {
        QFETCH(QString, window);
        QFETCH(QString, section);
        QFETCH(int, left);
        QFETCH(int, top);
        DialogSeam::reset();
        // A new run: the window is made afresh and reads its place.
        delete w_zifu::loaded();
        delete w_hxjs::loaded();
        delete w_dzqm::loaded();
        w_manage::unloadIfLoaded();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ini_write(section, QStringLiteral("left"), QString::number(left), st->setIni());
        ini_write(section, QStringLiteral("top"), QString::number(top), st->setIni());
        QPointer<QWidget> w = openers.value(window)();
        QVERIFY(w);
        w->show();
        QCoreApplication::processEvents();
        const QRect area = screenfit::availableArea(w);
        const QRect outer = framedRect(w);
        const QPoint at = w->pos();
        delete w.data();
        QVERIFY2(area.contains(outer), qPrintable(QStringLiteral("%1 lies at %2,%3 %4x%5 (frame included), past the screen's %6x%7")
                                                      .arg(window).arg(outer.x()).arg(outer.y()).arg(outer.width())
                                                      .arg(outer.height()).arg(area.width()).arg(area.height())));
        // A place that fits is given back as it was stored: the frame's corner there, not moved
        // down by a title bar reckoned for a window placed after it was made.
        const QPoint stored(twipsToPx(left), twipsToPx(top));
        if (area.contains(QRect(stored, outer.size())))
            QVERIFY2(at == stored, qPrintable(QStringLiteral("%1, stored at %2,%3, opens at %4,%5")
                                                  .arg(window).arg(stored.x()).arg(stored.y()).arg(at.x()).arg(at.y())));
    }
};

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
