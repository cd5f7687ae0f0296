#include "widgets/controls.h"

#include "platform/util.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QColor>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QWidget>
#include <algorithm>

QRect twipsRect(int left, int top, int width, int height)
{
    return QRect(twipsToPx(left), twipsToPx(top), twipsToPx(width), twipsToPx(height));
}

QPushButton *button(QWidget *parent, const char *name, const QString &text, const QRect &place)
{
    auto *b = named(new QPushButton(text, parent), name);
    if (!place.isNull())
        b->setGeometry(place);
    return b;
}

void setBackground(QWidget *w, const QColor &colour, std::initializer_list<QPalette::ColorRole> roles)
{
    if (!w)
        return;
    QPalette p = w->palette();
    for (QPalette::ColorRole role : roles)
        p.setColor(role, colour);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

void setColour(QWidget *w, QPalette::ColorRole role, const QColor &colour)
{
    QPalette p = w->palette();
    p.setColor(role, colour);
    w->setPalette(p);
}

QScrollArea *sheetFrame(QWidget *parent, QWidget *sheet, const QColor &ground)
{
    auto *frame = new QScrollArea(parent);
    frame->setWidgetResizable(false);
    frame->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setBackground(frame, ground);
    frame->setWidget(sheet);
    return frame;
}

QFont songti(double points, bool bold)
{
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

void listFitsItems(QComboBox *box)
{
    const auto fit = [box] {
        QAbstractItemView *view = box->view();
        int width = view->sizeHintForColumn(box->modelColumn()) + 2 * view->frameWidth();
        // A list longer than the box shows scrolls, and its scroll bar takes from the items.
        if (box->count() > box->maxVisibleItems())
            width += view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view->verticalScrollBar());
        view->setMinimumWidth(width);
    };
    QAbstractItemModel *model = box->model();
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        QObject::connect(model, signal, box, fit);
    QObject::connect(model, &QAbstractItemModel::modelReset, box, fit);
    QObject::connect(model, &QAbstractItemModel::dataChanged, box, fit);
    fit();
}

namespace {

class TabLeavingDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *editor = qobject_cast<QWidget *>(object);
        auto *view = qobject_cast<QAbstractItemView *>(parent());
        if (!editor || !view || event->type() != QEvent::KeyPress)
            return QStyledItemDelegate::eventFilter(object, event);
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
            return QStyledItemDelegate::eventFilter(object, event);
        emit commitData(editor);
        emit closeEditor(editor, QAbstractItemDelegate::NoHint);
        // The view has the focus back: from it the key goes on to the window's next control.
        QKeyEvent leave(QEvent::KeyPress, key->key(), key->modifiers());
        QCoreApplication::sendEvent(view, &leave);
        return true;
    }
};

} // namespace

void tabLeaves(QAbstractItemView *view)
{
    view->setTabKeyNavigation(false);
    if (view->itemDelegate() && view->itemDelegate()->metaObject() == &QStyledItemDelegate::staticMetaObject)
        view->setItemDelegate(new TabLeavingDelegate(view));
}

void tabLeaves(QPlainTextEdit *box)
{
    box->setTabChangesFocus(true);
}

void tabLeaves(QTextEdit *box)
{
    box->setTabChangesFocus(true);
}

namespace {

// A control whose child widgets are parts of itself (a combo box's line edit, a list's
// viewport): one stop, never entered.
bool isWhole(const QWidget *w)
{
    return (qobject_cast<const QAbstractScrollArea *>(w) && !qobject_cast<const QScrollArea *>(w))
           || qobject_cast<const QComboBox *>(w) || qobject_cast<const QAbstractSpinBox *>(w)
           || qobject_cast<const QLineEdit *>(w) || qobject_cast<const QAbstractButton *>(w)
           || qobject_cast<const QAbstractSlider *>(w) || qobject_cast<const QTabBar *>(w);
}

// Controls that lie over each other by no more than this still stand apart.
constexpr int kTouch = 2;

// Splits widgets where no widget crosses a line across them: bands from top to bottom (along y),
// or columns from left to right.
QList<QList<QWidget *>> cut(QList<QWidget *> widgets, bool bands)
{
    const auto start = [bands](const QWidget *w) { return bands ? w->y() : w->x(); };
    const auto end = [bands](const QWidget *w) { return bands ? w->y() + w->height() : w->x() + w->width(); };
    std::stable_sort(widgets.begin(), widgets.end(), [&](const QWidget *a, const QWidget *b) { return start(a) < start(b); });
    QList<QList<QWidget *>> parts;
    int reach = 0;
    for (QWidget *w : std::as_const(widgets)) {
        if (parts.isEmpty() || start(w) > reach - kTouch)
            parts.append(QList<QWidget *>());
        parts.last().append(w);
        reach = parts.last().size() == 1 ? end(w) : qMax(reach, end(w));
    }
    return parts;
}

// The children of a widget in reading order: the bands no child crosses from top to bottom,
// in each the columns no child crosses from left to right, and so on down; what lies over each
// other in rows, a row the controls whose tops differ by less than half the smaller height.
QList<QWidget *> readingOrder(QList<QWidget *> children)
{
    if (children.size() < 2)
        return children;
    for (bool bands : {true, false}) {
        const QList<QList<QWidget *>> parts = cut(children, bands);
        if (parts.size() > 1) {
            QList<QWidget *> ordered;
            for (const QList<QWidget *> &part : parts)
                ordered += readingOrder(part);
            return ordered;
        }
    }
    std::stable_sort(children.begin(), children.end(),
                     [](const QWidget *a, const QWidget *b) { return a->y() < b->y(); });
    QList<QWidget *> ordered;
    auto row = children.begin();
    while (row != children.end()) {
        const QWidget *first = *row;
        auto end = std::find_if(row, children.end(), [first](const QWidget *w) {
            return w->y() - first->y() >= qMax(1, qMin(first->height(), w->height()) / 2);
        });
        std::stable_sort(row, end, [](const QWidget *a, const QWidget *b) { return a->x() < b->x(); });
        ordered.append(QList<QWidget *>(row, end));
        row = end;
    }
    return ordered;
}

void collectStops(QWidget *parent, QList<QWidget *> &stops)
{
    QList<QWidget *> children;
    for (QWidget *c : parent->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly))
        if (!c->isWindow())
            children.append(c);
    for (QWidget *c : readingOrder(children)) {
        QWidget *stop = c;
        while (stop->focusProxy())
            stop = stop->focusProxy();
        if ((stop->focusPolicy() & Qt::TabFocus) && !stops.contains(stop))
            stops.append(stop);
        if (!isWhole(c))
            collectStops(c, stops);
    }
}

} // namespace

void setReadingTabOrder(QWidget *scope)
{
    QList<QWidget *> stops;
    collectStops(scope, stops);
    for (qsizetype i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1], stops[i]);
}
