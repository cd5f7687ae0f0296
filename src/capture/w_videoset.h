#pragma once
// "视频采集设置": the special-capture scheme editor. It freezes one frame of the capture
// window in the window's edit canvas, lets the operator place the crop shape on it, pick
// oval or rectangle and negative, switch special capture on or off, and open and save
// scheme files under set_info/capsize/.
#include <QPointer>
#include <QWidget>

class CaptureWindow;
class QCheckBox;
class QGroupBox;
class QPushButton;
class QRadioButton;

class w_videoset : public QWidget {
    Q_OBJECT
public:
    // The image list's 特殊方式采图: ends a placement edit, then shows or hides the editor
    // (loading it on first use, owned by from's window and opened beside from, the pane the
    // command came from) and lets the sizing frame work on the crop shape.
    static void toggle(QWidget *from);
    static w_videoset *current();

    explicit w_videoset(CaptureWindow *cw, QWidget *owner = nullptr);
    ~w_videoset() override;

    // ---- Controls ---------------------------------------------------------------------------
    QCheckBox *ck_tscap = nullptr;       // 使用特殊采集方案
    QGroupBox *frm_fangan = nullptr;     // the scheme's name as caption
    QCheckBox *ck_invert = nullptr;      // 采集负像
    QRadioButton *rd_round = nullptr;    // 圆形截取
    QRadioButton *rd_rect = nullptr;     // 距形截取
    QPushButton *Command1 = nullptr;     // 自匹配位置
    QPushButton *cmd_open = nullptr;     // 打开方案
    QPushButton *cmd_save = nullptr;     // 保存方案
    QPushButton *cmd_saveas = nullptr;   // 另存方案

    // ---- Event handlers (callable by name) ------------------------------------------------------
    void ck_tscap_Click();
    void rd_rect_Click();
    void rd_round_Click();
    void ck_invert_Click();
    void Command1_Click();
    void cmd_open_Click();
    void cmd_save_Click();
    void cmd_saveas_Click();

protected:
    void hideEvent(QHideEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void form_load();
    void form_unload();
    void load_scheme_file(const QString &path);
    void save_scheme_file(const QString &path);
    void freeze_frame_for_cut();
    void showLivePicture();

    QPointer<CaptureWindow> m_cw;
    bool m_unloaded = false;
};
