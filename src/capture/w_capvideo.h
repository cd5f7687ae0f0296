#pragma once
// The recorder "录像机": records the live video of the capture window into the avi/ folder of
// the examination shown, lists, plays, deletes and copies its clips, stops by itself after a
// chosen number of minutes, and chooses the encoder the recordings use.
#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>

class ExamDocument;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTimer;

// The compressor choice "选择视频压缩算法" over the encoders GStreamer has.
class dlgChooseCompressor : public QDialog {
    Q_OBJECT
public:
    explicit dlgChooseCompressor(QWidget *owner);
    void Initialize();
    QListWidget *list = nullptr;
    QPushButton *OKButton = nullptr;
    QPushButton *CancelButton = nullptr;
    void OKButton_Click();
};

class w_capvideo : public QWidget {
    Q_OBJECT
public:
    // Made (not shown) on first use, owned by owner (the main window).
    static w_capvideo *instance(QWidget *owner = nullptr);
    static w_capvideo *existing();

    // ---- Public operations ------------------------------------------------------------------
    // Starts a recording into the next clip; false (said) when the device refuses it.
    bool cmd_luzhi();
    void stoplu();
    void video_refresh();
    void clear_video();
    void getcpss(const QString &cpssname);
    void cpssfirst();
    // The automatic choice: an encoder of the preferred list is installed, and its index.
    static bool has_divx_compressor();
    static int find_divx_compressor();

    // ---- Controls ---------------------------------------------------------------------------
    QPushButton *cmd_start = nullptr;     // 录  制
    QPushButton *Command5 = nullptr;      // 停止录制
    QPushButton *Command1 = nullptr;      // 播  放
    QPushButton *Command4 = nullptr;      // 删  除
    QPushButton *Command8 = nullptr;      // 全  删
    QPushButton *Command6 = nullptr;      // 另存
    QPushButton *Command3 = nullptr;      // 压缩方式
    QPushButton *Command7 = nullptr;      // 关  闭
    QListWidget *File1 = nullptr;
    QComboBox *Combo1 = nullptr;          // minute limit
    QLabel *lb_tishi = nullptr;
    QTimer *Timer1 = nullptr;
    QPointer<dlgChooseCompressor> compressorDialog;

    // ---- Handlers ---------------------------------------------------------------------------
    void Command1_Click();
    void Command4_Click();
    void Command6_Click();
    void Command3_Click();
    void Command3_RightClick();
    void Timer1_Timer();

    QString selectedClip() const { return m_selected; }
    // The clip the running recording writes ("" while none runs).
    QString recordingClip() const { return m_recording; }
    qint64 seconds() const { return m_seconds; }
    // Milliseconds the running recording has run, on an elapsed clock; the last one's when it
    // was stopped, while none runs.
    qint64 recordingMs() const;
    // Tests replace the elapsed clock (milliseconds, only differences count); an empty
    // function gives it back.
    static void setClockForTesting(std::function<qint64()> nowMs);

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit w_capvideo(QWidget *owner);
    // Ends a running recording; false when none ran. Says so when the clip could not be kept.
    bool endRecording();
    // Ends the recording once the minute limit is reached, else arms m_limitTimer for the
    // moment it will be; a limit that is no number waits for the next tick.
    void checkLimit(bool tick);
    QTimer *m_limitTimer = nullptr;
    qint64 m_startMs = -1;             // the clock at the start of the running recording
    qint64 m_ranMs = 0;                // how long the last recording ran

    QString m_folder, m_selected, m_recording;
    // The examination whose folder the running recording writes into.
    QPointer<ExamDocument> m_recordingExam;
    qint64 m_seconds = 0;
};
