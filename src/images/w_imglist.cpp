/*
 * Builds the image-storage window, which is created once by instance() and only hidden when
 * closed. It has a three-button top bar, the ThumbnailGrid in the middle and a bottom bar with two
 * buttons and the still count, placed by hand in fitFrame. Presses and double clicks from the grid
 * set appState().g_sel_thumb. Every 编辑 action reads that through selectedThumb, and gridReset sets
 * it back to -1. Actions that change stills on disk rebuild the grid from
 * ImageStore::activeImageDir. Work outside this window goes through imageListHooks entries, each
 * skipped when unset. The auto-add flag is kept the same in the 设置 menu, in appState and in the
 * settings ini's zdimg section.
 */
#include "images/w_imglist.h"
#include "images/w_currday.h"

#include "images/editor/w_imghint.h"
#include "images/imageactions.h"
#include "images/imagetools.h"
#include "images/sizing/w_imgsize_set.h"
#include "images/stilldrop.h"
#include "images/viewer/w_zoom.h"
#include "model/appstate.h"
#include "model/imagestore.h"
#include "model/reportinfront.h"
#include "platform/ini.h"
#include "platform/util.h"
#include "widgets/controls.h"
#include "widgets/shell.h"

#include <QCloseEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

namespace {

const QColor kBackColor(0xD3, 0xEC, 0xF8);      // &H00F8ECD3&
constexpr int kTopBarTop = 3;                    // 45 twips
constexpr int kTopBarHeight = 22;                // 330 twips
constexpr int kBottomBarHeight = 20;             // 300 twips
constexpr int kGap = 3;                          // 50 twips

// NoFocus leaves keyboard focus where it was when a bar button is clicked.
QPushButton *makeButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = button(parent, name, caption);
    b->setFont(songti(10.5));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

// The object name lets the action be found by name, like the controls.
QAction *makeAction(QMenu *menu, const char *name, const QString &caption)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(QLatin1String(name));
    return a;
}

// Weak pointer: if the window is ever destroyed, instance() builds a new one.
QPointer<w_imglist> s_instance;

} // namespace

ImageListHooks &imageListHooks()
{
    // One hook set for the program, created on first call; every use below first checks that the
    // entry it needs is set.
    static ImageListHooks hooks;
    return hooks;
}

w_imglist *w_imglist::instance()
{
    if (!s_instance)
        s_instance = new w_imglist;
    return s_instance;
}

w_imglist *w_imglist::loaded()
{
    return s_instance;
}

w_imglist::w_imglist(QWidget *parent)
    : QWidget(parent)
    , grid(new ThumbnailGrid(this))
    , img_image(grid->img_image)
{
    setObjectName(QStringLiteral("w_imglist"));
    setWindowTitle(QStringLiteral("图像存储区"));
    setBackground(this, kBackColor);
    resize(456, 345);                            // 6840 x 5175 twips

    fra_top = new QFrame(this);
    fra_top->setObjectName(QStringLiteral("fra_top"));
    fra_top->setFrameShape(QFrame::NoFrame);
    auto *top = new QHBoxLayout(fra_top);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(2);
    exbt_daoruimg = makeButton(fra_top, "exbt_daoruimg", QStringLiteral("外部图像"));
    exbt_ycapimg = makeButton(fra_top, "exbt_ycapimg", QStringLiteral("暂存图像"));
    exbt_changyang = makeButton(fra_top, "exbt_changyang", QStringLiteral("设置"));
    top->addWidget(exbt_daoruimg);
    top->addWidget(exbt_ycapimg);
    top->addWidget(exbt_changyang);
    top->addStretch(1);

    // These point into the grid, which owns them; they must not be deleted here.
    picFrame = grid;
    picSlide = grid->picSlide;
    vsbSlide = grid->vsbSlide;
    grid->setDragEnabled(true);

    pic_bottom = new QFrame(this);
    pic_bottom->setObjectName(QStringLiteral("pic_bottom"));
    auto *bottom = new QHBoxLayout(pic_bottom);
    bottom->setContentsMargins(0, 0, 0, 0);
    bottom->setSpacing(2);
    exbt_bb = makeButton(pic_bottom, "exbt_bb", QStringLiteral("大体标本图像"));
    lb_tu = new QLabel(QStringLiteral("图："), pic_bottom);
    lb_tu->setObjectName(QStringLiteral("lb_tu"));
    lb_imgcount = new QLabel(QStringLiteral("0"), pic_bottom);
    lb_imgcount->setObjectName(QStringLiteral("lb_imgcount"));
    exbt_sbimg = makeButton(pic_bottom, "exbt_sbimg", QStringLiteral("USB设备图像"));
    bottom->addWidget(exbt_bb);
    bottom->addWidget(lb_tu);
    bottom->addWidget(lb_imgcount);
    bottom->addStretch(1);
    bottom->addWidget(exbt_sbimg);
    // The grid writes the number of stills into this label itself.
    grid->countLabel = lb_imgcount;

    tm_graphics = new QTimer(this);
    tm_graphics->setObjectName(QStringLiteral("tm_graphics"));
    // A once-a-second poll that runs only while the image tool is working; m_graphics_Click starts
    // it.
    tm_graphics->setInterval(1000);
    connect(tm_graphics, &QTimer::timeout, this, &w_imglist::tm_graphics_Timer);

    menu_edit = new QMenu(QStringLiteral("编辑"), this);
    menu_edit->setObjectName(QStringLiteral("menu_edit"));
    m_zoom = makeAction(menu_edit, "m_zoom", QStringLiteral("放大图片"));
    m_hint = makeAction(menu_edit, "m_hint", QStringLiteral("标注测量"));
    m_graphics = makeAction(menu_edit, "m_graphics", QStringLiteral("图片处理"));
    m_xbfx = makeAction(menu_edit, "m_xbfx", QStringLiteral("细胞分析"));
    m_delete = makeAction(menu_edit, "m_delete", QStringLiteral("删除图片"));
    menu_edit->addSeparator();
    m_restore = makeAction(menu_edit, "m_restore", QStringLiteral("恢复全部删除图片"));
    menu_edit->addSeparator();
    m_tk_save = makeAction(menu_edit, "m_tk_save", QStringLiteral("存入图库"));
    m_tk_open = makeAction(menu_edit, "m_tk_open", QStringLiteral("图库管理"));
    menu_edit->addSeparator();
    m_export = makeAction(menu_edit, "m_export", QStringLiteral("图片导出"));
    m_import = makeAction(menu_edit, "m_import", QStringLiteral("图片导入"));
    // Hidden, and no handler is connected to it below.
    m_import->setVisible(false);

    menu_set = new QMenu(QStringLiteral("设置"), this);
    menu_set->setObjectName(QStringLiteral("menu_set"));
    m_special = makeAction(menu_set, "m_special", QStringLiteral("特殊方式采图"));
    menu_set->addSeparator();
    m_imgsize = makeAction(menu_set, "m_imgsize", QStringLiteral("图像显示框大小"));
    menu_set->addSeparator();
    m_autoadd = makeAction(menu_set, "m_autoadd", QStringLiteral("图像采集后自动加入报告"));
    // The tick is set from the ini in form_load and saved again in m_autoadd_Click.
    m_autoadd->setCheckable(true);

    connect(m_zoom, &QAction::triggered, this, &w_imglist::m_zoom_Click);
    connect(m_hint, &QAction::triggered, this, &w_imglist::m_hint_Click);
    connect(m_graphics, &QAction::triggered, this, &w_imglist::m_graphics_Click);
    connect(m_xbfx, &QAction::triggered, this, &w_imglist::m_xbfx_Click);
    connect(m_delete, &QAction::triggered, this, &w_imglist::m_delete_Click);
    connect(m_restore, &QAction::triggered, this, &w_imglist::m_restore_Click);
    connect(m_tk_save, &QAction::triggered, this, &w_imglist::m_tk_save_Click);
    connect(m_tk_open, &QAction::triggered, this, &w_imglist::m_tk_open_Click);
    connect(m_export, &QAction::triggered, this, &w_imglist::m_export_Click);
    connect(m_special, &QAction::triggered, this, &w_imglist::m_special_Click);
    connect(m_imgsize, &QAction::triggered, this, &w_imglist::m_imgsize_Click);
    connect(m_autoadd, &QAction::triggered, this, &w_imglist::m_autoadd_Click);
    connect(exbt_daoruimg, &QPushButton::clicked, this, &w_imglist::exbt_daoruimg_Click);
    connect(exbt_ycapimg, &QPushButton::clicked, this, &w_imglist::exbt_ycapimg_Click);
    connect(exbt_changyang, &QPushButton::clicked, this, &w_imglist::exbt_changyang_Click);
    connect(exbt_bb, &QPushButton::clicked, this, &w_imglist::exbt_bb_Click);
    connect(exbt_sbimg, &QPushButton::clicked, this, &w_imglist::exbt_sbimg_Click);

    connect(grid, &ThumbnailGrid::thumbPressed, this, &w_imglist::onThumbPressed);
    connect(grid, &ThumbnailGrid::thumbDoubleClicked, this, &w_imglist::onThumbDoubleClicked);
    // A rebuilt grid holds other stills under the same indices: forget the old choice so a
    // menu operation cannot hit a still the operator never chose.
    connect(grid, &ThumbnailGrid::gridReset, this, [] { appState().g_sel_thumb = -1; });

    // Settings are read before the first layout, so change_size in fitFrame already uses the saved
    // thumbnail size.
    form_load();
    fitFrame();
}

w_imglist::~w_imglist() = default;

void w_imglist::form_load()
{
    // Only the "qy" edition shows cell analysis and the specimen-image button.
    if (appState().g_edition_code != QLatin1String("qy")) {
        m_xbfx->setVisible(false);
        exbt_bb->setVisible(false);
    }
    grid->readThumbSize();
    const QString zd = ini_read(QStringLiteral("zdimg"), QStringLiteral("value"), setIniPath());
    // Only a value starting with 'F', as in the "False" that m_autoadd_Click writes, clears the
    // tick; any other value sets it.
    const bool ticked = !zd.startsWith(QLatin1Char('F'));
    m_autoadd->setChecked(ticked);
    appState().g_auto_add_images = ticked;
    setBackground(pic_bottom, kBackColor);
}

// ---- Public operations ----------------------------------------------------------------------

void w_imglist::CreateThumbs(const QString &path)
{
    grid->CreateThumbs(path);
}

void w_imglist::clear_image()
{
    grid->clear_image();
    // The next stills are those of the examination shown: its folder is where their files
    // are read (zoom, editor, report slots), not the folder of the examination before.
    grid->setFolder(ImageStore::activeImageDir());
}

void w_imglist::change_size()
{
    grid->change_size();
}

// ---- Window events --------------------------------------------------------------------------

void w_imglist::fitFrame()
{
    // Skips layout while minimised or smaller than 100 px in either direction. Example: at height
    // 345 the grid starts at 25 and is 345-22-20-3-3 = 297 high.
    if (isMinimized() || width() < 100 || height() < 100)
        return;
    fra_top->setGeometry(0, kTopBarTop, width(), kTopBarHeight);
    pic_bottom->setGeometry(0, height() - kBottomBarHeight, width(), kBottomBarHeight);
    grid->setGeometry(0, kTopBarTop + kTopBarHeight, width(),
                      height() - kTopBarHeight - kBottomBarHeight - kGap - kTopBarTop);
    // The thumbnails are laid out again to fit the grid's new size.
    change_size();
}

void w_imglist::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitFrame();
}

void w_imglist::closeEvent(QCloseEvent *event)
{
    // The list lives for the whole run: closing only hides it.
    event->ignore();
    hide();
}

// ---- Thumbnails -----------------------------------------------------------------------------

QLabel *w_imglist::selectedThumb() const
{
    const int i = appState().g_sel_thumb;
    // g_sel_thumb may be -1 after a gridReset, or stale; anything outside img_image gives nullptr,
    // and callers treat that as "nothing chosen".
    return i >= 0 && i < img_image.size() ? img_image[i] : nullptr;
}

QImage w_imglist::selectedPicture() const
{
    const QLabel *t = selectedThumb();
    // The still itself: a thumbnail keeps only a small picture.
    return t ? ThumbnailGrid::stillPicture(t).toImage() : QImage();
}

QString w_imglist::stillFolder() const
{
    // Before clear_image has set a folder on the grid, the active examination's folder is used.
    return grid->folder().isEmpty() ? ImageStore::activeImageDir() : grid->folder();
}

void w_imglist::onThumbPressed(int index, Qt::MouseButton button, const QPoint &globalPos)
{
    // Any button selects the thumbnail; the menu opens only on a right press over a slot that
    // holds a picture.
    appState().g_sel_thumb = index;
    if (button == Qt::RightButton && !img_image[index]->pixmap().isNull())
        menu_edit->popup(globalPos);
}

void w_imglist::onThumbDoubleClicked(int index)
{
    appState().g_sel_thumb = index;
    openZoom();
}

void w_imglist::openZoom()
{
    // An empty slot has nothing to enlarge: no empty viewer.
    const QImage picture = selectedPicture();
    // A null picture means the selection is empty or out of range.
    if (!picture.isNull())
        w_zoom::open(picture, this);
}

// ---- Menu "编辑" ------------------------------------------------------------------------------

void w_imglist::m_zoom_Click()
{
    openZoom();
}

void w_imglist::m_hint_Click()
{
    if (!selectedThumb())
        return;
    // The thumbnail is highlighted, and g_edit_thumb records which slot the editor is working on,
    // so the result can find its way back.
    grid->showSelection(appState().g_sel_thumb);
    appState().g_edit_thumb = appState().g_sel_thumb;
    w_imghint::Still still;
    still.imageDir = stillFolder();
    still.fileName = stillTag(selectedThumb());
    still.picture = selectedPicture();
    // The editor receives reportInFront().opened() along with the still.
    still.opened = reportInFront().opened();
    w_imghint::open(still, this);
}

void w_imglist::m_graphics_Click()
{
    const QLabel *t = selectedThumb();
    if (!t)
        return;
    // The poll runs from before the start; a tool that cannot start never answers it.
    tm_graphics->start();
    // When the handover fails, the poll stops at once instead of waiting for a tool that never
    // ran.
    if (!ImageActions::handOverToImageTool(ImageStore::activeImageDir(), stillTag(t), this))
        tm_graphics->stop();
}

void w_imglist::m_xbfx_Click()
{
    const QLabel *t = selectedThumb();
    if (!t)
        return;
    ImageActions::handOverToCellTool(ImageStore::activeImageDir(), stillTag(t), this);
}

void w_imglist::tm_graphics_Timer()
{
    // Until the tool reports it has finished, each tick does nothing; after that the grid is
    // rebuilt once and the poll stops.
    if (!graphicsToolFinished())
        return;
    CreateThumbs(ImageStore::activeImageDir());
    tm_graphics->stop();
}

void w_imglist::m_delete_Click()
{
    QLabel *t = selectedThumb();
    if (!t)
        return;
    // The tag is read before the label is cleared, since the label is emptied on the next line.
    const QString name = stillTag(t);
    t->clear();
    // A slot with no tag is only cleared. Otherwise the hook hears of the deletion before the
    // store marks the file as deleted.
    if (!name.isEmpty()) {
        if (imageListHooks().stillDeleted)
            imageListHooks().stillDeleted(name);
        ImageStore::active().softDelete(name);
    }
    // The grid is rebuilt in every case, so the slots close up over the removed still.
    CreateThumbs(ImageStore::activeImageDir());
}

void w_imglist::m_restore_Click()
{
    // All soft-deleted stills come back, and the rebuilt grid shows them.
    ImageStore::active().restoreAll();
    CreateThumbs(ImageStore::activeImageDir());
}

void w_imglist::m_tk_save_Click()
{
    // With no selection, a null image is handed on.
    sendToImageLibrary(selectedPicture());
}

void w_imglist::m_tk_open_Click()
{
    startImageTool(QStringLiteral("tk.exe"));
}

void w_imglist::m_export_Click()
{
    ImageActions::exportWithDialog(selectedPicture(), this);
}

// ---- Menu "设置" ------------------------------------------------------------------------------

void w_imglist::m_special_Click()
{
    if (imageListHooks().specialCapture)
        imageListHooks().specialCapture(this);
}

void w_imglist::m_imgsize_Click()
{
    // Only one size dialog at a time; while one is open, the menu item just brings it to the
    // front.
    if (sizeDialog) {
        sizeDialog->raise();
        return;
    }
    sizeDialog = new w_imgsize_set(this);
    const QPoint origin = mapToGlobal(QPoint(0, 0));
    // The dialog opens 3500/15 = 233 px to the left of the list's top-left corner, level with its
    // top.
    sizeDialog->move(origin.x() - 3500 / 15, origin.y());
    sizeDialog->show();
}

void w_imglist::m_autoadd_Click()
{
    // The action has already flipped its check mark.
    const bool on = m_autoadd->isChecked();
    // appState and the ini are updated together, so this run and the next start agree.
    appState().g_auto_add_images = on;
    ini_write(QStringLiteral("zdimg"), QStringLiteral("value"),
              on ? QStringLiteral("True") : QStringLiteral("False"), setIniPath());
}

// ---- Buttons ----------------------------------------------------------------------------------

void w_imglist::exbt_daoruimg_Click()
{
    // The capture window's file import; without a capture window nothing happens.
    if (imageListHooks().importFiles)
        imageListHooks().importFiles();
}

void w_imglist::exbt_ycapimg_Click()
{
    // Owned by the main window even while the image list floats in a window of its own.
    QWidget *owner = MainShell::existing() ? MainShell::existing()->shellWidget() : window();
    // The pre-capture window is created on first use with this owner, then opened or folded.
    w_currday::instance(owner)->openFromImageList(owner);
}

void w_imglist::exbt_changyang_Click()
{
    // Without the settings right, the no-right notice is shown and the menu stays closed.
    if (!appState().g_right_image_settings) {
        show_no_right();
        return;
    }
    // The menu opens just below the button's lower-left corner.
    menu_set->popup(exbt_changyang->mapToGlobal(QPoint(0, exbt_changyang->height())));
}

void w_imglist::exbt_bb_Click()
{
    // The specimen library opens only when a higher layer has set the hook.
    if (imageListHooks().specimenLibrary)
        imageListHooks().specimenLibrary(this);
}

void w_imglist::exbt_sbimg_Click()
{
    // The USB device images open only when a higher layer has set the hook.
    if (imageListHooks().deviceImages)
        imageListHooks().deviceImages(this);
}
