#pragma once
// The docking host of the main window: side panels kept under a text key. Keys are matched
// without regard to case, because callers have always spelt the same key differently
// ("frmbook" when a panel is added, "frmBook" when it is sized).
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

class QDockWidget;
class QMainWindow;
class QWidget;

class DockHost : public QObject {
    Q_OBJECT
public:
    explicit DockHost(QMainWindow *host);

    // Docks panel under key on the left or the right with the given width (twips). Adding a
    // key again replaces nothing and returns the existing dock.
    QDockWidget *add(const QString &key, QWidget *panel, bool left, int widthTwips);
    QDockWidget *dockOf(const QString &key) const;
    QWidget *panel(const QString &key) const;
    QString keyOf(const QDockWidget *dock) const;

    bool contains(const QString &key) const { return dockOf(key) != nullptr; }
    void showPanel(const QString &key);
    void hidePanel(const QString &key);
    bool isShown(const QString &key) const;
    int widthTwips(const QString &key) const;
    void setWidthTwips(const QString &key, int twips);
    // Lays the panels out again after a batch of additions.
    void arrange();

Q_SIGNALS:
    // The operator dragged a panel's edge; carries the resized dock.
    void panelResized(QDockWidget *dock);
    // A panel that holds the keyboard focus is being hidden: a slot may put the focus
    // elsewhere, before the window system gives it to the next widget of the window.
    void focusedPanelHiding(QDockWidget *dock);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QMainWindow *m_host;
    QHash<QString, QPointer<QDockWidget>> m_docks;   // lower-case key → dock
    QHash<QString, int> m_pendingWidth;              // widths applied by arrange()
};
