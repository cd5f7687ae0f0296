#pragma once
// A list that reads the database only while the operator can see it. A refresh asked for while
// it is not shown (a hidden pane, a window folded away or minimised, or one whose main window
// is minimised) waits and runs once when the list shows again; a refresh of a shown list runs
// at once. So a save or a new examination pays nothing for a list nobody looks at.
#include <QObject>
#include <functional>

class QWidget;

class ShownRefresh : public QObject {
public:
    // refresh re-reads list; it is called when list shows while a refresh waits.
    ShownRefresh(QWidget *list, std::function<void()> refresh);

    // True while the operator can see list: visible, and its window not minimised.
    static bool isShown(const QWidget *list);

    // Refreshes now when the list is shown, else keeps the refresh for its next show.
    void request();
    // The list read its rows another way (a new query): no refresh waits any more.
    void done() { m_pending = false; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void run();

    QWidget *m_list;
    std::function<void()> m_refresh;
    bool m_pending = false;
};
