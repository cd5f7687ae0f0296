/*
 * CaptureWindow shows the live video in Cam and turns frames into stored stills. s_read_videoini
 * places Cam either at the device's native size, centred, or at the geometry stored in set.ini
 * [视频位置]. A right click on cmd_vset opens the placement editor: a frozen frame in pic_vs on the
 * pic_videosize canvas, moved and resized through eventFilter with eight handles and a rubber
 * band, then written back by cmd_videoset_Click. cap_image composes the frame from cap_get into
 * pic_cap, resamples it to the zoom size and stores it. The store is either the pre-capture folder
 * or the examination's image store, which adds a thumbnail, fills a report slot and emits
 * stillStored. createCaptureWindow picks the w_videosdk or w_videowdm subclass.
 */
#include "capture/capturewindow.h"

#include "capture/capturecontrols.h"
#include "capture/capturepipeline.h"
#include "capture/capturescheme.h"
#include "capture/w_videosdk.h"
#include "capture/w_videowdm.h"
#include "images/imageactions.h"
#include "images/w_currday.h"
#include "images/thumbgrid/thumbscale.h"
#include "images/w_imglist.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/examfolder.h"
#include "widgets/controls.h"
#include "widgets/stationwindows.h"
#include "model/imagestore.h"
#include "model/reportinfront.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/rtf/richtextbox.h"
#include "platform/util.h"
#include "platform/video/videosource.h"
#include "report/w_rpt.h"

#include <algorithm>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRubberBand>
#include <QTemporaryFile>
#include <future>

namespace {

void writeSetIni(const QString &section, const QString &key, const QString &value)
{
    ini_write(section, key, value, setIniPath());
}

// A stored placement value as a number; false when it is missing or no number.
bool storedNumber(const QString &text, int *value)
{
    // "-1" is the missing marker of set.ini values. A text such as "120.7" is read as a double and
    // truncated to 120.
    if (text == QLatin1String("-1"))
        return false;
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (ok)
        *value = int(v);
    return ok;
}

// Twips to pixels at 15 per pixel. For example, px(90, 0, 4740, 3705) gives (6, 0, 316 x 247).
QRect px(int left, int top, int width, int height)
{
    return QRect(left / 15, top / 15, width / 15, height / 15);
}

// The button on a background of colour.
QPushButton *coloured(QPushButton *b, const QString &colour)
{
    // The selector is scoped by object name so the background does not spread to other buttons
    // that share the style sheet.
    b->setStyleSheet(QStringLiteral("QPushButton#%1 { background: %2; }").arg(b->objectName(), colour));
    return b;
}

QGroupBox *frame(const QString &name, const QString &title, QWidget *parent)
{
    auto *f = new QGroupBox(title, parent);
    f->setObjectName(name);
    // Each frame is created hidden; the right-click handler shows it.
    f->setStyleSheet(QStringLiteral("QGroupBox#%1 { background: black; color: #00ff00; border: 1px solid #404040; margin-top: 12px; }"
                                    "QGroupBox#%1::title { color: #00ff00; subcontrol-origin: margin; left: 4px; }")
                         .arg(name));
    f->hide();
    return f;
}

// The file name of the stills of an empty pre-capture list, else n = files in the folder.
QString precaptureName(const QString &folder, bool listEmpty, int attempt)
{
    // The first still of an empty list is 0t.bmp. Otherwise the name is the count of files in the
    // folder plus the attempt: with 5 files, attempt 2 gives 7t.bmp.
    if (listEmpty && attempt == 0)
        return QStringLiteral("0t.bmp");
    const int n = int(QDir(folder).entryList(QDir::Files).size());
    return QString::number(n + attempt) + QStringLiteral("t.bmp");
}

} // namespace

// ---- Construction --------------------------------------------------------------------------

CaptureWindow::CaptureWindow(const QString &word, QWidget *parent)
    : QWidget(parent)
    , m_word(word)
{
    // One thread that never expires, so the thumbnail task of each still runs on a thread that is
    // already up.
    m_thumbnailer.setMaxThreadCount(1);
    m_thumbnailer.setExpiryTimeout(-1);
    setWindowTitle(QStringLiteral("视频显示"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x40, 0x40, 0x40));
    setPalette(pal);
    resize(640, 520);

    m_video = new VideoSource(this);

    Cam = new CamControl(this);
    Cam->setObjectName(QStringLiteral("Cam"));
    Cam->setGeometry(px(90, 0, 4740, 3705));
    Cam->setSource(m_video);
    Cam->installEventFilter(this);
    Cam->hide();

    cmd_vset = coloured(button(this, "cmd_vset", QStringLiteral("视频设置")), QStringLiteral("#c0c0c0"));
    cmd_vset->setGeometry(px(90, 0, 960, 285));
    cmd_vset->installEventFilter(this);
    connect(cmd_vset, &QPushButton::clicked, this, &CaptureWindow::cmd_vset_Click);

    frm_vtype = frame(QStringLiteral("frm_vtype"), QStringLiteral("视频接口类型"), this);
    // adjusted() adds pixels to the converted twips so the combo box, button and label fit inside.
    frm_vtype->setGeometry(px(1260, 45, 2670, 915).adjusted(0, 0, 60, 20));
    cb_videotype = new QComboBox(frm_vtype);
    cb_videotype->setObjectName(QStringLiteral("cb_videotype"));
    cb_videotype->addItems({QStringLiteral("sdk"), QStringLiteral("wdm")});
    cb_videotype->setGeometry(8, 18, 90, 22);
    cmd_vtype = coloured(button(frm_vtype, "cmd_vtype", QStringLiteral("保存")), QStringLiteral("#00c000"));
    cmd_vtype->setGeometry(104, 18, 60, 22);
    connect(cmd_vtype, &QPushButton::clicked, this, &CaptureWindow::cmd_vtype_Click);
    Label2 = new QLabel(QStringLiteral("改变设置后需要退出软件重新进入方能生效"), frm_vtype);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setStyleSheet(QStringLiteral("color: #808000; background: black;"));
    Label2->setGeometry(8, 44, 230, 18);

    frm_videoshow = frame(QStringLiteral("frm_videoshow"), QStringLiteral("视频显示位置"), this);
    frm_videoshow->setGeometry(px(135, 585, 1275, 915).adjusted(0, 0, 20, 10));
    cmd_size = coloured(button(frm_videoshow, "cmd_size", QStringLiteral("标准尺寸")), QStringLiteral("#00c000"));
    cmd_size->setGeometry(6, 16, 90, 22);
    connect(cmd_size, &QPushButton::clicked, this, &CaptureWindow::cmd_size_Click);
    cmd_videoset = coloured(button(frm_videoshow, "cmd_videoset", QStringLiteral("保存位置")), QStringLiteral("#ff0000"));
    cmd_videoset->setGeometry(6, 42, 90, 22);
    connect(cmd_videoset, &QPushButton::clicked, this, &CaptureWindow::cmd_videoset_Click);

    pic_videosize = new QWidget(this);
    pic_videosize->setObjectName(QStringLiteral("pic_videosize"));
    pic_videosize->setAutoFillBackground(true);
    QPalette magenta = pic_videosize->palette();
    magenta.setColor(QPalette::Window, QColor(255, 0, 255));
    pic_videosize->setPalette(magenta);
    // The canvas starts magenta, 320 x 240 at (63, 27); setvideosize later stretches it over the
    // whole window.
    pic_videosize->setGeometry(945 / 15, 405 / 15, 320, 240);
    pic_videosize->installEventFilter(this);
    pic_videosize->hide();

    pic_vs = new QLabel(pic_videosize);
    pic_vs->setObjectName(QStringLiteral("pic_vs"));
    pic_vs->setScaledContents(true);
    pic_vs->installEventFilter(this);
    pic_vs->hide();

    sp_size = new CropShape(pic_videosize);
    sp_size->setObjectName(QStringLiteral("sp_size"));
    sp_size->setGeometry(20, 20, 160, 120);

    // Only the first handle is made here; init_size_handles tops the list up to eight.
    auto *handle0 = new QLabel(pic_videosize);
    handle0->setObjectName(QStringLiteral("picHandle"));
    handle0->hide();
    picHandle = {handle0};

    lb_tishi = new QLabel(this);
    lb_tishi->setObjectName(QStringLiteral("lb_tishi"));
    lb_tishi->move(6480 / 15, 0);
    lb_tishi->hide();

    pic_cap = new PictureBox(this);
    pic_cap->setObjectName(QStringLiteral("pic_cap"));
    pic_temp1 = new PictureBox(this);
    pic_temp1->setObjectName(QStringLiteral("pic_temp1"));
    pic_temp2 = new PictureBox(this);
    pic_temp2->setObjectName(QStringLiteral("pic_temp2"));
    pic_fang = new PictureBox(this, false);
    pic_fang->setObjectName(QStringLiteral("pic_fang"));
    pic_fang->resize(145, 88);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->hide();

    // The band is a child of the canvas, so its geometry is in the same coordinates as m_work.
    m_band = new QRubberBand(QRubberBand::Rectangle, pic_videosize);
    m_band->hide();

    // The WDM control's size notification: a device whose native size changes during the run.
    connect(m_video, &VideoSource::nativeSizeChanged, this, [this](const QSize &size) {
        // The first notification only records the size, since before is empty then. Later changes
        // recentre Cam at the new size, only for the wdm back-end, and set [视频位置] 默认 to true so
        // later placements also centre.
        const QSize before = m_lastNative;
        m_lastNative = size;
        if (before.isEmpty() || m_word != QLatin1String("wdm"))
            return;
        Cam->resize(size);
        Cam->move((width() - size.width()) / 2, (height() - size.height()) / 2);
        writeSetIni(QStringLiteral("视频位置"), QStringLiteral("默认"), QStringLiteral("true"));
    });
}

CaptureWindow::~CaptureWindow()
{
    // The global pointer is cleared only when it still points at this window.
    if (stationWindows().g_capture_window == this)
        stationWindows().g_capture_window = nullptr;
}

CaptureWindow *createCaptureWindow(const QString &iface, QWidget *parent)
{
    // A missing setting ("-1") also gives wdm; any other text gives nullptr, which the caller must
    // check.
    if (iface == QLatin1String("sdk"))
        return new w_videosdk(parent);
    if (iface == QLatin1String("wdm") || iface == QLatin1String("-1"))
        return new w_videowdm(parent);
    return nullptr;
}

ThumbnailGrid *CaptureWindow::precaptureGrid()
{
    const w_currday *area = w_currday::existing();
    const QString running = appState().g_yc_path;
    // The pre-capture grid is used only when the current-day area exists and shows exactly the
    // running pre-capture folder.
    return area && !running.isEmpty() && area->grid->folder() == running ? area->grid : nullptr;
}

bool CaptureWindow::isActiveBackend() const
{
    return appState().g_video_interface == m_word;
}

void CaptureWindow::form_load()
{
    // The scheme is read before show because its missing edges come from pic_videosize's geometry.
    // cam_ini comes last, once the window is up.
    init_size_handles();
    load_capture_scheme();
    show();
    cam_ini();
}

void CaptureWindow::openVideo(const QSize &size)
{
    VideoSource::Options o;
    o.device = VideoSource::deviceFromSetting(setIni(QStringLiteral("视频设备"), QStringLiteral("value")));
    o.size = size;
    const QString flip = setIni(QStringLiteral("视频翻转"), QStringLiteral("value"));
    const QString mirror = setIni(QStringLiteral("视频镜像"), QStringLiteral("value"));
    // Any casing of "True" switches flip or mirror on; a missing value ("-1") leaves them off.
    o.flip = flip.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    o.mirror = mirror.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    if (m_video->open(o)) {
        // The placement needs the native size: let the first frame arrive.
        m_video->waitForFrame(3000);
        m_lastNative = m_video->nativeSize();
    }
}

void CaptureWindow::fit_native_video_size()
{
    Cam->resize(m_video->nativeSize());
}

void CaptureWindow::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The capture window keeps no focus: the main window takes it.
    if (QWidget *top = window(); top && top != this)
        top->setFocus();
}

// ---- Sizing frame ------------------------------------------------------------------------------

void CaptureWindow::init_size_handles()
{
    // Index 0 is the top-left handle and the rest follow clockwise. The same order holds for the
    // points in ShowHandles and the cases in drag_to.
    static const Qt::CursorShape cursors[8] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor, Qt::SizeBDiagCursor,
                                               Qt::SizeHorCursor,  Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                               Qt::SizeBDiagCursor, Qt::SizeHorCursor};
    // The constructor made one handle; a second call adds none, because the list already has
    // eight.
    while (picHandle.size() < 8) {
        auto *h = new QLabel(pic_videosize);
        h->setObjectName(QStringLiteral("picHandle"));
        h->hide();
        picHandle << h;
    }
    for (int i = 0; i < 8; ++i) {
        QLabel *h = picHandle[i];
        // eventFilter reads this index back to know which handle was pressed.
        h->setProperty("index", i);
        h->resize(10, 10);
        h->setAutoFillBackground(true);
        h->setStyleSheet(QStringLiteral("background: yellow; border: none;"));
        h->setCursor(cursors[i]);
        h->installEventFilter(this);
        h->raise();
    }
    m_selected = nullptr;
}

void CaptureWindow::ShowHandles(bool bShowHandles)
{
    if (bShowHandles && m_selected && picHandle.size() == 8) {
        const QRect r = m_selected->geometry();
        // Each 10 x 10 handle is centred on its point. For a frame at (20, 20, 160 x 120), handle
        // 4 sits on (180, 140) and is moved to (175, 135).
        const int hw = picHandle[0]->width() / 2, hh = picHandle[0]->height() / 2;
        const int l = r.x(), t = r.y(), w = r.width(), h = r.height();
        const QPoint points[8] = {{l, t},         {l + w / 2, t},     {l + w, t},     {l + w, t + h / 2},
                                  {l + w, t + h}, {l + w / 2, t + h}, {l, t + h},     {l, t + h / 2}};
        for (int i = 0; i < 8; ++i) {
            picHandle[i]->move(points[i].x() - hw, points[i].y() - hh);
            picHandle[i]->raise();
        }
    }
    // With nothing selected the handles show where they last stood.
    for (QLabel *h : std::as_const(picHandle))
        h->setVisible(bShowHandles);
}

void CaptureWindow::setselcut(const QString &name)
{
    // Any name but "pic" selects the crop shape sp_size.
    m_selected = name == QLatin1String("pic") ? static_cast<QWidget *>(pic_vs) : sp_size;
    ShowHandles(false);
}

void CaptureWindow::begin_frame_move(QWidget *control, const QPoint &globalPos)
{
    ShowHandles(false);
    m_selected = control;
    m_work.SetRectToCtrl(control);
    // The offset from the frame's top-left corner to the press point keeps the frame from jumping
    // under the cursor.
    m_offset = pic_videosize->mapFromGlobal(globalPos) - QPoint(m_work.Left, m_work.Top);
    pic_videosize->repaint();
    // m_dragState is 0 with no drag, 1 while moving a frame and 2 while resizing it.
    m_dragState = 1;
    draw_rubber_band();
}

void CaptureWindow::begin_resize(int handle)
{
    if (!m_selected)
        return;
    m_work.SetRectToCtrl(m_selected);
    m_handle = handle;
    ShowHandles(false);
    pic_videosize->repaint();
    m_dragState = 2;
    draw_rubber_band();
}

void CaptureWindow::drag_to(const QPoint &globalPos)
{
    const QPoint p = pic_videosize->mapFromGlobal(globalPos);
    if (m_dragState == 1) {
        // The size is taken before Left and Top move and set again afterwards, so a move never
        // changes the width or height.
        const int w = m_work.Width(), h = m_work.Height();
        m_work.Left = p.x() - m_offset.x();
        m_work.Top = p.y() - m_offset.y();
        m_work.setWidth(w);
        m_work.setHeight(h);
    } else if (m_dragState == 2) {
        // Each handle moves only the edges it sits on. Dragging past the opposite edge inverts the
        // rectangle, which NormalizeRect undoes for the band and at release.
        switch (m_handle) {
        case 0: m_work.Left = p.x(); m_work.Top = p.y(); break;
        case 1: m_work.Top = p.y(); break;
        case 2: m_work.Right = p.x(); m_work.Top = p.y(); break;
        case 3: m_work.Right = p.x(); break;
        case 4: m_work.Right = p.x(); m_work.Bottom = p.y(); break;
        case 5: m_work.Bottom = p.y(); break;
        case 6: m_work.Left = p.x(); m_work.Bottom = p.y(); break;
        case 7: m_work.Left = p.x(); break;
        default: break;
        }
    }
    draw_rubber_band();
}

void CaptureWindow::end_drag()
{
    m_band->hide();
    m_dragState = 0;
    m_work.NormalizeRect();
    // The selected widget takes the new geometry only at release; during the drag only the band
    // moves.
    if (m_selected)
        m_selected->setGeometry(m_work.Left, m_work.Top, m_work.Width(), m_work.Height());
    ShowHandles(true);
}

void CaptureWindow::draw_rubber_band()
{
    // The band follows the working rectangle as an outline over the canvas; the canvas
    // itself is not repainted during the drag.
    CRect r = m_work;
    r.NormalizeRect();
    m_band->setGeometry(r.Left, r.Top, r.Width(), r.Height());
    m_band->show();
    m_band->raise();
}

bool CaptureWindow::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == cmd_vset && type == QEvent::MouseButtonPress) {
        auto *me = static_cast<QMouseEvent *>(event);
        // A right press goes to the placement handler and is swallowed, so it never counts as a
        // click. A left press passes on to clicked.
        if (me->button() == Qt::RightButton) {
            cmd_vset_MouseDown(me->button(), me->modifiers());
            return true;
        }
        return false;
    }
    // Focus that reaches the live picture is handed straight to the main window.
    if (watched == Cam && type == QEvent::FocusIn) {
        if (QWidget *top = window(); top && top != this)
            top->setFocus();
        return false;
    }
    // Compared as objects: a watched object need not be a label at all.
    const bool editing = watched == pic_videosize || watched == pic_vs
        || std::any_of(picHandle.cbegin(), picHandle.cend(), [watched](const QLabel *h) { return h == watched; });
    if (!editing)
        return QWidget::eventFilter(watched, event);
    if (type == QEvent::MouseButtonPress) {
        auto *me = static_cast<QMouseEvent *>(event);
        // Presses of other buttons on the editing widgets are swallowed and start nothing.
        if (me->button() != Qt::LeftButton)
            return true;
        const QPoint global = me->globalPosition().toPoint();
        if (watched == pic_videosize) {
            const QPoint p = me->position().toPoint();
            CRect shape;
            shape.SetRectToCtrl(sp_size);
            // A press on the canvas picks up the crop shape only when it is visible and the point
            // lies inside it; any other press deselects and hides the handles.
            if (!sp_size->isHidden() && shape.PtInRect(p.x(), p.y())) {
                begin_frame_move(sp_size, global);
            } else {
                m_selected = nullptr;
                ShowHandles(false);
            }
        } else if (watched == pic_vs) {
            begin_frame_move(pic_vs, global);
        } else {
            // Every other watched object here is a handle.
            begin_resize(watched->property("index").toInt());
        }
        return true;
    }
    // Moves with no drag running fall through to the default filter.
    if (type == QEvent::MouseMove && m_dragState != 0) {
        drag_to(static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
        return true;
    }
    if (type == QEvent::MouseButtonRelease && m_dragState != 0) {
        auto *me = static_cast<QMouseEvent *>(event);
        if (me->button() == Qt::LeftButton) {
            drag_to(me->globalPosition().toPoint());
            end_drag();
        }
        // A release of another button is swallowed but does not end the drag.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Placement -----------------------------------------------------------------------------------

void CaptureWindow::s_read_videoini()
{
    // Without set.ini, Cam is neither placed nor shown.
    if (!QFileInfo(setIniPath()).isFile())
        return;
    const QString sec = QStringLiteral("视频位置");
    // Every value but "false", the missing "-1" included, means the native size centred. A 640 x
    // 480 picture in a 640 x 520 window lands at (0, 20).
    if (setIni(sec, QStringLiteral("默认")) != QLatin1String("false")) {
        fit_native_video_size();
        Cam->move((width() - Cam->width()) / 2, (height() - Cam->height()) / 2);
    } else {
        // Each stored value replaces only its own field, and a missing or non-numeric one keeps
        // Cam's current value. moveLeft and moveTop keep the size, and the size is set afterwards.
        QRect g = Cam->geometry();
        int v = 0;
        if (storedNumber(setIni(sec, QStringLiteral("left")), &v))
            g.moveLeft(v);
        if (storedNumber(setIni(sec, QStringLiteral("top")), &v))
            g.moveTop(v);
        if (storedNumber(setIni(sec, QStringLiteral("height")), &v))
            g.setHeight(v);
        if (storedNumber(setIni(sec, QStringLiteral("width")), &v))
            g.setWidth(v);
        Cam->setGeometry(g);
    }
    Cam->show();
    // Lowered so the buttons and frames stay above the picture.
    Cam->lower();
    showMissingNotice();
}

void CaptureWindow::setvideosize()
{
    ShowHandles(false);
    // The canvas covers the whole window in the window's grey instead of magenta. pic_vs stands
    // where Cam stood, and the editor controls are raised above the canvas.
    pic_videosize->setGeometry(0, 0, width(), height());
    s_read_videoini();
    pic_vs->setGeometry(Cam->geometry());
    sp_size->hide();
    pic_vs->show();
    QPalette pal = pic_videosize->palette();
    pal.setColor(QPalette::Window, palette().color(QPalette::Window));
    pic_videosize->setPalette(pal);
    pic_videosize->show();
    pic_videosize->raise();
    frm_videoshow->raise();
    cmd_vset->raise();
    Cam->hide();
}

void CaptureWindow::set_over()
{
    sp_size->show();
    pic_vs->hide();
    pic_videosize->hide();
    QPalette pal = pic_videosize->palette();
    pal.setColor(QPalette::Window, QColor(255, 0, 255));
    pic_videosize->setPalette(pal);
    // Cam takes the geometry edited on pic_vs, and the canvas returns to magenta for its next use.
    Cam->setGeometry(pic_vs->geometry());
    Cam->show();
    Cam->lower();
    frm_videoshow->hide();
}

void CaptureWindow::save_video_position()
{
    const QString sec = QStringLiteral("视频位置");
    // The editor was opened on the registered capture window when there is one, so the edited
    // geometry is read from that window.
    CaptureWindow *held = stationWindows().g_capture_window ? stationWindows().g_capture_window : this;
    const QRect r = held->pic_vs->geometry();
    writeSetIni(sec, QStringLiteral("left"), QString::number(r.x()));
    writeSetIni(sec, QStringLiteral("top"), QString::number(r.y()));
    writeSetIni(sec, QStringLiteral("height"), QString::number(r.height()));
    writeSetIni(sec, QStringLiteral("width"), QString::number(r.width()));
}

void CaptureWindow::cmd_videoset_Click()
{
    // Order matters: save the geometry, apply it to Cam, then set 默认 to false so the next
    // s_read_videoini uses the stored values.
    save_video_position();
    set_over();
    writeSetIni(QStringLiteral("视频位置"), QStringLiteral("默认"), QStringLiteral("false"));
}

void CaptureWindow::cmd_size_Click()
{
    // This saves and closes the editor exactly like the save button, then switches 默认 back to true
    // and places again. Cam returns to native size, centred, while the stored geometry stays in
    // set.ini.
    cmd_videoset_Click();
    writeSetIni(QStringLiteral("视频位置"), QStringLiteral("默认"), QStringLiteral("true"));
    s_read_videoini();
}

// ---- Settings access ---------------------------------------------------------------------------

bool CaptureWindow::ask_video_password()
{
    // The prompt never shows a password; the answer is typed hidden and compared by its hash.
    bool ok = false;
    const QString answer = inputbox(QStringLiteral("\n请输入密码：\n\n"), QStringLiteral("安全"), QString(), &ok, true, this);
    // Cancelling or an empty answer returns false without any message.
    if (!ok || answer.isEmpty())
        return false;
    if (videoPasswordMatches(answer)) {
        // While this flag stays set, the placement editor and the settings dialog no longer ask.
        appState().g_video_settings_unlocked = true;
        return true;
    }
    msgbox(QStringLiteral("密码错误！"), MB_OK, MB_INFORMATION, QString(), this);
    return false;
}

void CaptureWindow::cmd_vset_Click()
{
    // The right is checked before the password, so an operator without it is never prompted.
    if (!appState().g_right_video_settings) {
        show_no_right();
        return;
    }
    // An open placement editor is saved and closed first.
    if (frm_videoshow->isVisibleTo(this))
        cmd_videoset_Click();
    if (!appState().g_video_settings_unlocked && !ask_video_password())
        return;
    openSettingsDialog();
}

void CaptureWindow::closeSchemeEditor()
{
    // Any open scheme editor is found among the top-level widgets by its object name and closed.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("w_videoset"))
            w->close();
}

void CaptureWindow::cmd_vset_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers)
{
    if (button != Qt::RightButton)
        return;
    // The back-end chooser and the placement editing need the same right as the settings.
    if (!appState().g_right_video_settings) {
        show_no_right();
        return;
    }
    // Only Ctrl alone opens the interface chooser; Ctrl with Shift or Alt goes to the placement
    // editor.
    const Qt::KeyboardModifiers shift = modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    if (shift == Qt::ControlModifier) {
        const QString stored = setIni(QStringLiteral("视频接口类型"), QStringLiteral("value"));
        // A missing setting preselects wdm, and so does a stored text that is not in the list.
        const int i = cb_videotype->findText(stored == QLatin1String("-1") ? QStringLiteral("wdm") : stored);
        cb_videotype->setCurrentIndex(i >= 0 ? i : cb_videotype->findText(QStringLiteral("wdm")));
        frm_vtype->show();
        frm_vtype->raise();
        return;
    }
    closeSchemeEditor();
    if (!appState().g_video_settings_unlocked && !ask_video_password())
        return;
    cap_get();
    // The frame just taken into pic_temp1 is shown frozen as the thing to place.
    pic_vs->setPixmap(QPixmap::fromImage(pic_temp1->picture()));
    CaptureWindow *held = stationWindows().g_capture_window ? stationWindows().g_capture_window : this;
    held->setvideosize();
    held->Cam->hide();
    frm_videoshow->show();
    frm_videoshow->raise();
    setselcut(QStringLiteral("pic"));
}

void CaptureWindow::cmd_vtype_Click()
{
    // Only written: the choice takes effect at the next start, as Label2 tells the operator.
    writeSetIni(QStringLiteral("视频接口类型"), QStringLiteral("value"), cb_videotype->currentText());
    frm_vtype->hide();
}

// ---- Still pipeline ---------------------------------------------------------------------------

void CaptureWindow::load_capture_scheme()
{
    // The active scheme is passed as previous. When the scheme is off, g_special_capture becomes
    // false and the active scheme stays as it was.
    const CaptureScheme scheme = readCaptureScheme(pic_videosize->geometry(), activeScheme());
    appState().g_special_capture = scheme.on;
    if (!scheme.on)
        return;
    Label1->setText(scheme.name);
    setActiveScheme(scheme);
}

void CaptureWindow::read_film_cut_region()
{
    // When there is no set.ini, the region held before is kept.
    m_filmCut = readFilmCutRegion(pic_videosize->geometry(), m_filmCut);
}

void CaptureWindow::compose_special_capture()
{
    const AppState &s = appState();
    QRect region(s.g_cap_left, s.g_cap_top, s.g_cap_width, s.g_cap_height);
    // While a clip is recorded, the film crop region is read fresh at each still and used instead
    // of the scheme's region.
    if (s.g_recording_flag) {
        read_film_cut_region();
        region = m_filmCut;
    }
    pic_cap->setPicture(composeSpecialCapture(pic_temp1->picture(), region,
                                              s.g_cap_shape == QLatin1String("round"), s.g_cap_negative));
}

void CaptureWindow::fit_capture_to_zoom_size()
{
    QSize kept;
    // kept is always written back to pic_fang, even when zoom is off and it equals the previous
    // size. An empty target leaves the still at its size.
    const QSize target = zoomTargetSize(pic_fang->size(), &kept);
    pic_fang->resize(kept);
    if (target.isEmpty() || !pic_cap->hasPicture())
        return;
    pic_cap->setPicture(resampleToSize(pic_cap->picture(), target));
}

bool CaptureWindow::storePrecapture(const QImage &still)
{
    const QString folder = appState().g_yc_path;
    // Without a folder nothing is stored, and cap_image reports the still as not stored.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    ThumbnailGrid *grid = precaptureGrid();
    // Emptiness comes from the grid when it shows the folder, otherwise from whether the folder
    // holds any *t.bmp file.
    const bool listEmpty = grid ? grid->isEmpty() : QDir(folder).entryList({QStringLiteral("*t.bmp")}, QDir::Files).isEmpty();
    // The temporary file lies in the target folder, so the rename stays within one file system.
    // Auto-removal is off so the file survives close and can be renamed.
    QTemporaryFile tmp(QDir(folder).filePath(QStringLiteral(".capture-XXXXXX")));
    tmp.setAutoRemove(false);
    if (!tmp.open())
        return false;
    // Encoded once, straight to JPEG, under the still's ".bmp" name.
    const bool written = encodeStill(still, &tmp) && tmp.flush();
    const QString tempPath = tmp.fileName();
    tmp.close();
    QString name;
    // Up to 64 names are tried, and renaming fails on an existing target. For example, if 0t.bmp
    // exists, attempt 1 takes the file count plus one.
    for (int attempt = 0; written && attempt < 64 && name.isEmpty(); ++attempt) {
        const QString candidate = precaptureName(folder, listEmpty, attempt);
        const QString target = QDir(folder).filePath(candidate);
        // A still of that name is never replaced.
        if (!QFileInfo::exists(target) && QFile::rename(tempPath, target))
            name = candidate;
    }
    if (name.isEmpty()) {
        // A failed encoding, or no free name after 64 tries, removes the temporary file.
        QFile::remove(tempPath);
        return false;
    }
    if (grid)
        grid->appendThumb(still, name, true);
    Q_EMIT stillStored(folder, name);
    return true;
}

void CaptureWindow::autoFillSlot(w_rpt *rpt, int index, const QImage &picture, const QString &fileName, bool standardRule)
{
    // With auto-add off or no report, no slot is filled.
    if (!appState().g_auto_add_images || !rpt)
        return;
    const int slotCount = rpt->slotCount();
    // An index within the slots fills that slot only if it is shown and empty; a filled slot is
    // never replaced.
    if (index < slotCount) {
        if (rpt->slotShown(index) && rpt->slotEmpty(index))
            rpt->setSlot(index, fileName, picture);
        return;
    }
    // Beyond the slots, only callers asking for the standard rule on a layout path containing 标准
    // go on. Slot 0 is taken if empty; otherwise a slot is added while there are fewer than 4, so
    // with 2 slots, index 2 adds a third and fills it.
    if (!standardRule || !appState().g_layout_path.contains(QStringLiteral("标准")))
        return;
    if (rpt->slotEmpty(0)) {
        rpt->setSlot(0, fileName, picture);
    } else if (slotCount < 4) {
        rpt->add_imgbz();
        const int last = rpt->slotCount() - 1;
        if (rpt->slotEmpty(last))
            rpt->setSlot(last, fileName, picture);
    }
}

bool CaptureWindow::cap_image()
{
    // The examination in front at the press receives the still, its slot and its flags, even
    // should another report come to the front before the still lands.
    ExamDocument &exam = shownDocument();
    AppState &s = appState();
    // Both boxes take the capture region's size. All three are cleared so a failed cap_get ends in
    // a null still.
    pic_temp2->resize(s.g_cap_width, s.g_cap_height);
    pic_cap->resize(s.g_cap_width, s.g_cap_height);
    pic_temp2->clearPicture();
    pic_temp1->clearPicture();
    pic_cap->clearPicture();

    cap_get();
    if (s.g_special_capture)
        compose_special_capture();
    else
        pic_cap->setPicture(pic_temp1->picture());
    // The zoom resampling comes after the crop, mask and negative, so it scales the composed
    // picture.
    fit_capture_to_zoom_size();

    const QImage still = pic_cap->picture();
    // No frame, no still: nothing is listed or stored.
    if (still.isNull())
        return false;

    // A still that cannot be stored (a full disk, a folder gone or refusing writes) is said,
    // as a failed import is: the operator must not go on believing it was kept.
    auto notStored = [this](const QString &refused = QString()) {
        ImageActions::sayStillNotStored(refused, this);
        return false;
    };
    if (s.g_yc_active) {
        // In pre-capture mode the still only goes to the folder: no report slot and no modified
        // flag, though markCaptured still runs.
        if (!storePrecapture(still))
            return notStored();
    } else {
        // A folder the examination's 新建 could not make (a file in its place, no room) is
        // tried again at every still: the still is taken once the folder can be made.
        if (examfolder::isExamFolder(exam.dir(), exam.id()))
            if (const QString notMade = examfolder::makeExamFolders(exam.dir()); !notMade.isEmpty())
                return notStored(notMade);
        // This assumes the image list exists; grid is dereferenced without a check.
        ThumbnailGrid *grid = w_imglist::instance()->grid;
        const ImageStore store(exam.imageDir());
        // The still is encoded and written here, on the thread that shows the video and has
        // just read the frame, while the encoder thread shrinks its thumbnail: the encoding is
        // the longer part and does not wait on the other thread's core or on its waking up.
        // The file comes first: a still that cannot be written leaves no thumbnail behind.
        auto promise = std::make_shared<std::promise<QImage>>();
        std::future<QImage> shrunk = promise->get_future();
        // The thumbnail size is computed here on the GUI thread, before the task starts, so the
        // task touches only its own captures. The promise is held in a shared pointer so the task
        // stays copyable.
        m_thumbnailer.start([promise, still, size = grid->thumbPixelsFor(still.size())] {
            promise->set_value(shrinkForThumb(still, size));
        });
        QString refused;
        // Whether the grid is empty is passed to storeCapture before the new thumbnail is added.
        const QString name = store.storeCapture(still, grid->isEmpty(), false, &refused);
        if (name.isEmpty())
            return notStored(refused);
        QLabel *room = grid->makeRoom(s.g_edition_code != QLatin1String("hx"));
        // shrunk.get() blocks until the thumbnail thread has set the value.
        grid->fillRoom(room, QPixmap::fromImage(shrunk.get()), name);
        w_rpt *report = reportOf(exam);
        // count() - 1 is the place of the thumbnail just added.
        autoFillSlot(report, grid->count() - 1, still, name, true);
        Q_EMIT stillStored(store.dir(), name);

        // From here on nothing stops the capture.
        if (!isVisible() && report)
            report->focusBody(s.g_focus_text_index);
        // An opened examination is never marked modified by a capture.
        if (!exam.isOpened())
            exam.setModified(true);
    }
    // Both the folder path and the examination path end here.
    exam.markCaptured();
    return true;
}

bool CaptureWindow::storeClipFrame(const QImage &frame, const QRect &crop)
{
    AppState &s = appState();
    // The crop comes from the caller, while shape and negative come from the state. The zoom is
    // applied without touching pic_fang.
    QImage still = composeSpecialCapture(frame, crop, s.g_cap_shape == QLatin1String("round"), s.g_cap_negative);
    const QSize target = zoomTargetSize(still.size());
    if (!target.isEmpty())
        still = resampleToSize(still, target);
    if (still.isNull())
        return false;
    ExamDocument &exam = shownDocument();
    ThumbnailGrid *grid = w_imglist::instance()->grid;
    const ImageStore store(exam.imageDir());
    QString refused;
    const QString name = store.storeCapture(still, grid->isEmpty(), false, &refused);
    if (name.isEmpty()) {
        ImageActions::sayStillNotStored(refused);
        return false;
    }
    grid->appendThumb(still, name, true);
    // The report follows only while the current one is shown; a grab sets no captured flag.
    if (!exam.isOpened()) {
        autoFillSlot(reportOf(exam), grid->count() - 1, still, name, false);
        exam.setModified(true);
    }
    return true;
}

bool CaptureWindow::scan_image()
{
    const QImage picture = pic_cap->picture();
    ExamDocument &exam = shownDocument();
    ThumbnailGrid *grid = w_imglist::instance()->grid;
    const ImageStore store(exam.imageDir());
    const bool opened = exam.isOpened();
    QString refused;
    // A null picture gives an empty name and so the not-stored message, with no refused path.
    // Unlike a capture, whether the examination is opened is passed to storeCapture.
    const QString name = picture.isNull() ? QString() : store.storeCapture(picture, grid->isEmpty(), opened, &refused);
    if (name.isEmpty()) {
        ImageActions::sayStillNotStored(refused, this);
        return false;
    }
    grid->appendThumb(picture, name, false);
    Q_EMIT stillStored(store.dir(), name);
    if (!opened) {
        autoFillSlot(reportOf(exam), grid->count() - 1, picture, name, false);
        exam.setModified(true);
    }
    return true;
}

void CaptureWindow::scan_im()
{
    const QString key = QStringLiteral("picget_dir");
    QString start = setIni(key, QStringLiteral("value"));
    if (start == QLatin1String("-1"))
        start = QDir::homePath();
    const QString file = dlgOpenFile(QString(), start, QStringLiteral("(*.bmp;*.jpg) (*.bmp *.jpg)"), this);
    // The chosen file's folder is remembered with a trailing slash; a cancel writes an empty
    // value.
    writeSetIni(key, QStringLiteral("value"), file.isEmpty() ? QString() : QFileInfo(file).absolutePath() + QLatin1Char('/'));
    if (file.isEmpty())
        return;
    // A file that is no readable picture stores nothing, not even the previous picture.
    const QImage picture = loadStill(file);
    if (picture.isNull()) {
        msgbox(QStringLiteral("“%1”不是可以读取的图片，没有导入。").arg(QDir::toNativeSeparators(file)), MB_OK,
               MB_EXCLAMATION, QString(), this);
        return;
    }
    // scan_image stores whatever pic_cap holds, so the loaded picture is put there first.
    pic_cap->setPicture(picture);
    scan_image();
}
