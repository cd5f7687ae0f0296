#include "widgets/controls.h"

#include "platform/util.h"

#include <QColor>
#include <QPushButton>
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

QFont songti(double points, bool bold)
{
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}
