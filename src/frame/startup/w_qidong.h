#pragma once
// The splash window. Its load carries the whole start of the station: version, edition and
// title, the login switch, the staged database restore, then the main window and the tab bar.
#include <QWidget>

class QLabel;

class w_qidong : public QWidget {
    Q_OBJECT
public:
    w_qidong();

    // The start sequence. Returns false when the station cannot run (the operator has been
    // told why); the splash has then closed and the program should end.
    bool Form_Load();
    // Shows the splash picture, loads and shows the main window and lays out its tab bar.
    void loadMainWindow();

    QLabel *img_qi = nullptr;
    QLabel *lb_kvname = nullptr;
    QLabel *lb_ver = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Form_Activate();
    bool m_mainLoaded = false;
};
