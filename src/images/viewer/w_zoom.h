#pragma once
// The zoom viewer "图片放大-点击鼠标右键退出": one picture at its true size (the window fits
// itself to it) or stretched to a window size the operator chooses and set.ini keeps; while
// the left button is held on the picture a 160 x 160 lens enlarges the neighbourhood of the
// cursor 2 to 5 times; "全屏" shows the picture on the whole screen. At most one exists.
#include <QImage>
#include <QPointer>
#include <QWidget>

class QAction;
class QMenu;
class QMenuBar;
class QPushButton;
class StillCanvas;
class w_fullscreen;

class w_zoom : public QWidget {
    Q_OBJECT
public:
    // The opening sequence of every opener: the viewer open now is unloaded (storing its
    // place), a new one loads from the stored settings, shows picture and is shown modeless,
    // owned by owner.
    static w_zoom *open(const QImage &picture, QWidget *owner);
    // The viewer while one exists.
    static w_zoom *loaded();

    explicit w_zoom(QWidget *owner = nullptr);
    ~w_zoom() override;

    // Picture1 and pic_temp take picture (every redraw starts from pic_temp).
    void setPicture(const QImage &picture);

    // ---- Controls -----------------------------------------------------------------------------
    QMenuBar *menuBar = nullptr;
    QMenu *ZOOM = nullptr;                        // "设置"
    QAction *One = nullptr, *TWE = nullptr, *THREE = nullptr, *FOUR = nullptr;
    QAction *menu_usenow = nullptr;               // 自定义大小
    QAction *menu_truesize = nullptr;             // 实际大小
    QAction *M_EXIT = nullptr;
    StillCanvas *Picture1 = nullptr;              // the picture shown
    StillCanvas *pic_temp = nullptr;              // hidden: the picture the opener gave
    StillCanvas *Picture2 = nullptr;              // the lens
    QPushButton *Command1 = nullptr;              // 全屏

    int lens_factor = 2;

    // ---- Handlers (callable by name) ------------------------------------------------------------
    void menu_truesize_Click();
    void menu_usenow_Click();
    void setLensFactor(int factor);
    void Command1_Click();
    // The mouse on the picture and on the lens (positions in the picture box's pixels).
    void Picture1_MouseDown(Qt::MouseButton button, const QPoint &pos);
    void Picture1_MouseMove(Qt::MouseButtons buttons, const QPoint &pos);
    void Picture1_MouseUp();
    void Picture2_MouseDown(Qt::MouseButton button, const QPoint &globalPos);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void form_load();
    void load_zoom_placement();
    void save_zoom_placement();
    void fitToMode();
    void paintStretched();
    void fillLens(const QRect &source);
    bool trueSize() const;
    bool chosenSize() const;
    int menuHeight() const;
    int pictureTop() const;

    bool m_fitting = false;
    bool m_placementSaved = false;
};

// The picture on the whole screen, black around it, with the button "关闭". It keeps its own
// copy of the picture, so it outlives the zoom viewer that opened it.
class w_fullscreen : public QWidget {
    Q_OBJECT
public:
    // Shows picture full screen (the window open now takes it, or a new one is made).
    static w_fullscreen *showPicture(const QImage &picture);
    static w_fullscreen *loaded();

    explicit w_fullscreen(QWidget *parent = nullptr);
    void setPicture(const QImage &picture);

    StillCanvas *Image1 = nullptr;
    QPushButton *Command1 = nullptr;              // 关闭

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void fitPicture();
};
