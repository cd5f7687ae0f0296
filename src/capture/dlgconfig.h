#pragma once
// "视频设置" of the capture-card window: the card's input, standard, format, picture
// adjustments and date and time overlays, changed live on the card and stored in set.ini
// [视频设置], [logo-date] and [logo-time] when the dialog closes.
#include <QPointer>
#include <QWidget>

class CaptureCard;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollBar;
class QTimer;

class dlgConfig : public QWidget {
    Q_OBJECT
public:
    // Opens the dialog on cam (owned by owner), or refills the open one from the card.
    static dlgConfig *showFor(CaptureCard *cam, QWidget *owner);
    static dlgConfig *current();

    explicit dlgConfig(QWidget *owner = nullptr);
    ~dlgConfig() override;

    void Initialize(CaptureCard *cam);

    // ---- Controls ---------------------------------------------------------------------------
    QComboBox *cbSource = nullptr, *cbStandard = nullptr, *cbSubType = nullptr;
    QLineEdit *editWidth = nullptr, *editHeight = nullptr;
    QPushButton *btnResetParame = nullptr;       // 应用
    QScrollBar *srlBrightness = nullptr, *srlContrast = nullptr, *srlHue = nullptr, *srlSaturation = nullptr;
    QLabel *strBrightness = nullptr, *strContrast = nullptr, *strHue = nullptr, *strSaturation = nullptr;
    QGroupBox *Frame1 = nullptr;                 // 影像-日期时间
    QCheckBox *cekDate = nullptr, *cekTime = nullptr;
    QLineEdit *xDate = nullptr, *yDate = nullptr, *xTime = nullptr, *yTime = nullptr;
    QPushButton *Command1 = nullptr;             // 退出
    QTimer *Timer1 = nullptr;

    // ---- Event handlers (callable by name) ------------------------------------------------------
    void cbSource_Click();
    void cbStandard_Click();
    void btnResetParame_Click();
    void cekDate_Click();
    void cekTime_Click();
    void Timer1_Timer();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void picture_Change(int which);
    void save_overlay_settings();
    void writeSettings();
    int boxNumber(const QLineEdit *box, int whenEmpty) const;

    CaptureCard *m_cam = nullptr;
    bool m_filling = false;
    bool m_closed = false;
    bool m_unknown[4] = {false, false, false, false};
};
