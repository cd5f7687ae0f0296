#include "widgets/controls.h"

#include "platform/util.h"

#include <QAbstractItemView>
#include <QColor>
#include <QComboBox>
#include <QScrollBar>
#include <QStyle>
#include <QPushButton>
#include <QScrollArea>
#include <QWidget>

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
