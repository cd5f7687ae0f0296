/*
 * Wraps each side panel in a QDockWidget of the main window, indexed by its key in lower case. It
 * keeps a width in twips per key: add records the starting width, and setWidthTwips and operator
 * drags (seen by eventFilter) overwrite it. arrange applies all stored widths at once. The filter
 * also signals when a dock holding the keyboard focus is about to hide.
 */
#include "frame/mainwindow/dockhost.h"

#include <QApplication>
#include <QDockWidget>
#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>

namespace {
// Stored widths are in twips and divided by this for pixels, so 1800 twips give 120 pixels and
// anything under 15 gives 0.
constexpr int kTwipsPerPixel = 15;
}

DockHost::DockHost(QMainWindow *host)
    : QObject(host), m_host(host)
{
}

QDockWidget *DockHost::add(const QString &key, QWidget *panel, bool left, int widthTwips)
{
    if (!panel || key.isEmpty())
        return nullptr;
    // A key already added returns its dock, and the new panel is not docked at all.
    if (QDockWidget *existing = dockOf(key))
        return existing;
    auto *dock = new QDockWidget(panel->windowTitle(), m_host);
    dock->setObjectName(QStringLiteral("dock_") + key);
    dock->setFeatures(QDockWidget::DockWidgetClosable);
    dock->setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    dock->setWidget(panel);
    m_host->addDockWidget(left ? Qt::LeftDockWidgetArea : Qt::RightDockWidgetArea, dock, Qt::Vertical);
    m_docks.insert(key.toLower(), dock);
    m_pendingWidth.insert(key.toLower(), widthTwips);
    dock->installEventFilter(this);
    return dock;
}

QDockWidget *DockHost::dockOf(const QString &key) const
{
    // QPointer turns a deleted dock into null, so callers get nullptr for both unknown keys and
    // destroyed docks.
    return m_docks.value(key.toLower()).data();
}

QWidget *DockHost::panel(const QString &key) const
{
    QDockWidget *d = dockOf(key);
    return d ? d->widget() : nullptr;
}

QString DockHost::keyOf(const QDockWidget *dock) const
{
    for (auto it = m_docks.cbegin(); it != m_docks.cend(); ++it)
        if (it.value() == dock)
            return it.key();
    return QString();
}

void DockHost::showPanel(const QString &key)
{
    if (QDockWidget *d = dockOf(key)) {
        d->show();
        d->raise();
    }
}

void DockHost::hidePanel(const QString &key)
{
    if (QDockWidget *d = dockOf(key))
        d->hide();
}

bool DockHost::isShown(const QString &key) const
{
    QDockWidget *d = dockOf(key);
    // isHidden, not isVisible: a dock shown inside a hidden main window still counts as shown.
    return d && !d->isHidden();
}

int DockHost::widthTwips(const QString &key) const
{
    QDockWidget *d = dockOf(key);
    if (!d)
        return 0;
    // A hidden dock has no real width, so the stored setting is returned. A hidden dock added with
    // 3000 twips reports 3000, and a shown one 200 pixels wide also reports 3000.
    if (!d->isVisible() && m_pendingWidth.contains(key.toLower()))
        return m_pendingWidth.value(key.toLower());
    return d->width() * kTwipsPerPixel;
}

void DockHost::setWidthTwips(const QString &key, int twips)
{
    QDockWidget *d = dockOf(key);
    if (!d || twips <= 0)
        return;
    m_pendingWidth.insert(key.toLower(), twips);
    m_host->resizeDocks({d}, {twips / kTwipsPerPixel}, Qt::Horizontal);
}

void DockHost::arrange()
{
    QList<QDockWidget *> docks;
    QList<int> widths;
    for (auto it = m_pendingWidth.cbegin(); it != m_pendingWidth.cend(); ++it) {
        if (QDockWidget *d = dockOf(it.key())) {
            docks << d;
            widths << it.value() / kTwipsPerPixel;
        }
    }
    if (!docks.isEmpty())
        m_host->resizeDocks(docks, widths, Qt::Horizontal);
}

bool DockHost::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Hide) {
        auto *d = qobject_cast<QDockWidget *>(watched);
        if (d && d->isAncestorOf(QApplication::focusWidget()))
            Q_EMIT focusedPanelHiding(d);
    }
    // Only a resize made while the operator holds the mouse on a separator counts; the
    // layout's own resizes (window maximised, panels shown) must not overwrite the setting.
    if (event->type() == QEvent::Resize && (QGuiApplication::mouseButtons() & Qt::LeftButton)) {
        if (auto *d = qobject_cast<QDockWidget *>(watched); d && d->isVisible() && !d->isFloating()) {
            // keyOf returns the stored lower-case key, so the drag overwrites the same entry that
            // add created.
            m_pendingWidth.insert(keyOf(d), d->width() * kTwipsPerPixel);
            Q_EMIT panelResized(d);
        }
    }
    return QObject::eventFilter(watched, event);
}
