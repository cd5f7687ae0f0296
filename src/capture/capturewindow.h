#pragma once
// The capture window: the live picture of the examination room and everything other windows
// do with the video device, behind one set of operations and control names. Two back-ends
// derive from it (w_videowdm, w_videosdk); they differ only in the device layer. The main
// window keeps the one instance in stationWindows().g_capture_window and calls it by these names.
#include "widgets/crect.h"

#include <QPointer>
#include <QRect>
#include <QThreadPool>
#include <QVector>
#include <QWidget>

class CamControl;
class CropShape;
class PictureBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRubberBand;
class ThumbnailGrid;
class VideoSource;
class w_rpt;

class CaptureWindow : public QWidget {
    Q_OBJECT
public:
    ~CaptureWindow() override;

    // "wdm" or "sdk": the back-end's word, compared with g_video_interface by the device calls.
    QString backendWord() const { return m_word; }

    // ---- The interface, in order ------------------------------------------------------------
    void ShowHandles(bool bShowHandles);
    void setselcut(const QString &name);
    void set_over();
    void setvideosize();
    void s_read_videoini();
    void scan_im();
    // Stores pic_cap's picture as the next still; false when nothing was stored (the
    // operator has been told).
    bool scan_image();
    // One still from the live picture; false when nothing was stored. Callers may ignore it.
    bool cap_image();
    virtual void cam_ini() = 0;
    virtual void cap_get() = 0;
    virtual void luzhi(const QString &luzhiname) = 0;
    // Ends a recording; false when one ran and its clip was not put in place (the video's
    // lastError says why).
    virtual bool stopcap() = 0;

    // ---- Further operations -----------------------------------------------------------------
    // The window's load: handles, capture scheme, show, device start.
    void form_load();
    // The live picture at the device's native size.
    void fit_native_video_size();
    VideoSource *video() const { return m_video; }

    // The pre-capture window's grid while it shows the running item, else null.
    static ThumbnailGrid *precaptureGrid();

    // A frame grabbed from a clip: cut to crop (with the scheme's oval and negative), resampled
    // to the zoom size, stored as the next still of the examination shown, listed and, in the
    // current report, put into its slot. False when nothing was stored (said).
    static bool storeClipFrame(const QImage &frame, const QRect &crop);

    // ---- Controls -----------------------------------------------------------------------------
    CamControl *Cam = nullptr;
    QPushButton *cmd_vset = nullptr;          // 视频设置
    QGroupBox *frm_vtype = nullptr;           // 视频接口类型
    QComboBox *cb_videotype = nullptr;
    QPushButton *cmd_vtype = nullptr;         // 保存
    QLabel *Label2 = nullptr;
    QGroupBox *frm_videoshow = nullptr;       // 视频显示位置
    QPushButton *cmd_size = nullptr;          // 标准尺寸
    QPushButton *cmd_videoset = nullptr;      // 保存位置
    QWidget *pic_videosize = nullptr;         // edit canvas
    QVector<QLabel *> picHandle;              // eight sizing handles
    QLabel *pic_vs = nullptr;                 // preview rectangle while it is edited
    CropShape *sp_size = nullptr;             // special-capture crop shape
    QLabel *lb_tishi = nullptr;               // device-missing notice
    PictureBox *pic_cap = nullptr;            // the still to store
    PictureBox *pic_temp1 = nullptr;          // the grabbed frame
    PictureBox *pic_temp2 = nullptr;          // composition work picture
    PictureBox *pic_fang = nullptr;           // resampling work picture (145 × 88 at first)
    QLabel *Label1 = nullptr;                 // name of the active capture scheme

    // ---- Event handlers (callable by name) ----------------------------------------------------
    void cmd_vset_Click();
    void cmd_vset_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void cmd_vtype_Click();
    void cmd_size_Click();
    void cmd_videoset_Click();

    // The film crop region in force (read anew at each capture while a clip is recorded).
    QRect filmCutRegion() const { return m_filmCut; }

Q_SIGNALS:
    // After a still went into a thumbnail list: folder, file name.
    void stillStored(const QString &folder, const QString &fileName);

protected:
    CaptureWindow(const QString &word, QWidget *parent);
    // True when the device calls of this back-end apply in this run.
    bool isActiveBackend() const;
    // The device-missing notice of the back-end, once the picture is placed: shown when the
    // back-end has no device.
    virtual void showMissingNotice() = 0;
    // The settings dialog of the back-end, after the right and password checks.
    virtual void openSettingsDialog() = 0;
    // Options of the video layer shared by both back-ends (device, flip, mirror).
    void openVideo(const QSize &size);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

    VideoSource *m_video = nullptr;

private:
    void init_size_handles();
    void load_capture_scheme();
    void read_film_cut_region();
    void compose_special_capture();
    void fit_capture_to_zoom_size();
    bool ask_video_password();
    void save_video_position();
    void begin_frame_move(QWidget *control, const QPoint &globalPos);
    void begin_resize(int handle);
    void drag_to(const QPoint &globalPos);
    void end_drag();
    void draw_rubber_band();
    void closeSchemeEditor();
    // Stores into the pre-capture item; false when nothing was written.
    bool storePrecapture(const QImage &still);
    // Puts a new still into a picture slot of report (the report of the examination it went into).
    static void autoFillSlot(w_rpt *report, int index, const QImage &picture, const QString &fileName, bool standardRule);

    QString m_word;
    // One long-lived thread shrinks each still to its thumbnail while the window thread encodes
    // and writes it (a thread started per capture cost more than the thumbnail).
    QThreadPool m_thumbnailer;
    QWidget *m_selected = nullptr;            // pic_vs, sp_size or none
    int m_dragState = 0;                      // 0 idle, 1 moving, 2 resizing
    int m_handle = 0;
    CRect m_work;                             // working rectangle, canvas pixels
    QPoint m_offset;
    QRubberBand *m_band = nullptr;
    QRect m_filmCut;
    QSize m_lastNative;
};

// The capture window of a back-end word: "sdk" the capture-card window, "wdm" (or "-1")
// the WDM window, anything else none (null). The window is made, not yet loaded: the caller
// places it (an MDI child of the main window) and calls form_load().
CaptureWindow *createCaptureWindow(const QString &iface, QWidget *parent = nullptr);
