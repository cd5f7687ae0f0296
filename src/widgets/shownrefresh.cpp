#include "widgets/shownrefresh.h"

#include <QEvent>
#include <QWidget>

ShownRefresh::ShownRefresh(QWidget *list, std::function<void()> refresh)
    : QObject(list), m_list(list), m_refresh(std::move(refresh))
{
    list->installEventFilter(this);
}

bool ShownRefresh::isShown(const QWidget *list)
{
    // A minimised window keeps its widgets visible to Qt; the operator sees none of them.
    return list->isVisible() && !list->window()->isMinimized();
}

void ShownRefresh::request()
{
    if (isShown(m_list))
        run();
    else
        m_pending = true;
}

void ShownRefresh::run()
{
    m_pending = false;
    m_refresh();
}

bool ShownRefresh::eventFilter(QObject *watched, QEvent *event)
{
    // Also the show Qt sends to every widget of a window brought back from minimised.
    if (watched == m_list && event->type() == QEvent::Show && m_pending)
        run();
    return false;
}
