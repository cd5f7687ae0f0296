#pragma once
// The image list "图像存储区": the side panel that shows the stills of the active image folder
// as thumbnails, is the drag source for the report's picture slots and offers the store
// operations on the selected still. The main window docks it under the key "w_imglist".
#include "images/thumbgrid/thumbnailgrid.h"

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class QImage;

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QScrollBar;
class QTimer;
class w_imgsize_set;

// Windows above the image list that its buttons reach (connected in frame/wiring); an unset
// entry does nothing.
struct ImageListHooks {
    // A still was deleted: the report shown empties its slots that show it.
    std::function<void(const QString &fileName)> stillDeleted;
    std::function<void()> importFiles;         // the capture window's file import
    // The capture window stores a picture as a new still, as a capture does: whether it
    // stored it, or nothing without a capture window (the image store then takes it).
    std::function<std::optional<bool>(const QImage &)> captureStill;
    std::function<void(QWidget *from)> specialCapture;    // 特殊方式采图: the scheme editor beside the list
    std::function<void(QWidget *owner)> deviceImages;     // USB设备图像: the device-folder import
    std::function<void(QWidget *owner)> specimenLibrary;  // 大体标本图像: the specimen library
};
ImageListHooks &imageListHooks();

class w_imglist : public QWidget {
    Q_OBJECT
public:
    static w_imglist *instance();
    // The list when it exists, else null (nothing is made).
    static w_imglist *loaded();
    explicit w_imglist(QWidget *parent = nullptr);
    ~w_imglist() override;

    // ---- Public operations ----------------------------------------------------------------------
    void CreateThumbs(const QString &path);
    void clear_image();
    void change_size();

    // ---- Controls ---------------------------------------------------------------------------------
    QFrame *fra_top = nullptr;
    QPushButton *exbt_daoruimg = nullptr;    // 外部图像
    QPushButton *exbt_ycapimg = nullptr;     // 暂存图像
    QPushButton *exbt_changyang = nullptr;   // 设置
    ThumbnailGrid *grid = nullptr;
    QWidget *picFrame = nullptr;             // = grid
    QWidget *picSlide = nullptr;
    QScrollBar *vsbSlide = nullptr;          // = grid->vsbSlide
    QVector<QLabel *> &img_image;
    QFrame *pic_bottom = nullptr;
    QPushButton *exbt_bb = nullptr;          // 大体标本图像
    QLabel *lb_tu = nullptr;                 // "图："
    QLabel *lb_imgcount = nullptr;
    QPushButton *exbt_sbimg = nullptr;       // USB设备图像
    QTimer *tm_graphics = nullptr;           // image-tool hand-over poll

    QMenu *menu_edit = nullptr;              // "编辑"
    QAction *m_zoom = nullptr, *m_hint = nullptr, *m_graphics = nullptr, *m_xbfx = nullptr,
            *m_delete = nullptr, *m_restore = nullptr, *m_tk_save = nullptr, *m_tk_open = nullptr,
            *m_export = nullptr, *m_import = nullptr;
    QMenu *menu_set = nullptr;               // "设置"
    QAction *m_special = nullptr, *m_imgsize = nullptr, *m_autoadd = nullptr;

    // ---- Menu items and buttons (also callable by name) -----------------------------------------
    void m_zoom_Click();
    void m_hint_Click();
    void m_graphics_Click();
    void m_xbfx_Click();
    void m_delete_Click();
    void m_restore_Click();
    void m_tk_save_Click();
    void m_tk_open_Click();
    void m_export_Click();
    void m_special_Click();
    void m_imgsize_Click();
    void m_autoadd_Click();
    void exbt_daoruimg_Click();
    void exbt_ycapimg_Click();
    void exbt_changyang_Click();
    void exbt_bb_Click();
    void exbt_sbimg_Click();
    void tm_graphics_Timer();

    // The thumbnail-size dialog while it is open.
    QPointer<w_imgsize_set> sizeDialog;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void form_load();
    void fitFrame();
    void onThumbPressed(int index, Qt::MouseButton button, const QPoint &globalPos);
    void onThumbDoubleClicked(int index);
    // The selected thumbnail when it still exists, else null.
    QLabel *selectedThumb() const;
    QImage selectedPicture() const;
    // The folder the thumbnails were read from (the active image folder before any).
    QString stillFolder() const;
    void openZoom();
};
