#pragma once
// The clip player "动态回放": plays the clips of an examination's avi/ folder, hands a clip to
// the desktop's own player, and grabs the frame on screen as a new still of the examination
// shown, cut to the crop region set over a frozen frame.
#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <functional>

class CropShape;
class QCheckBox;
class QListWidget;
class QPushButton;
class SizingFrame;
class VideoPlayer;

// Parts of higher layers the player reaches; an unset entry does nothing.
struct FilmHooks {
    // The crop region in force when the player loads (set.ini [特殊采集], missing keys from the
    // capture window's edit canvas).
    std::function<QRect()> cropRegion;
    // Stores a grabbed frame cut to crop through the still pipeline; false when nothing was stored.
    std::function<bool(const QImage &frame, const QRect &crop)> storeGrab;
};
FilmHooks &filmHooks();

// The player control: shows the frames of the clip at their own size.
class ClipView : public QWidget {
    Q_OBJECT
public:
    explicit ClipView(VideoPlayer *player, QWidget *parent = nullptr);
    VideoPlayer *player() const { return m_player; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    VideoPlayer *m_player;
};

class w_film : public QWidget {
    Q_OBJECT
public:
    static w_film *existing();
    // The openers (the recorder, the case browser): shows the player owned by owner, lists
    // folder and plays fileName in it; grabAllowed false hides 采集 and 截取设置.
    static w_film *play(const QString &folder, const QString &fileName, bool grabAllowed, QWidget *owner);

    // The frame grab of 采集; false when nothing was stored.
    bool cap_image();

    // ---- Controls -----------------------------------------------------------------------------
    VideoPlayer *player = nullptr;
    ClipView *MCI = nullptr;
    QListWidget *File1 = nullptr;
    QCheckBox *ck1 = nullptr;             // 多功能播放器
    QPushButton *C_pause = nullptr;       // 截取设置
    QPushButton *C_Inter = nullptr;       // 采集
    QWidget *pic_videosize = nullptr;     // crop canvas with the frozen frame
    CropShape *sp_size = nullptr;
    SizingFrame *sizing = nullptr;

    QString folder() const { return m_folder; }
    QRect cropRegion() const { return m_crop; }

    // ---- Handlers -----------------------------------------------------------------------------
    void File1_Click();
    void ck1_Click();
    void C_pause_Click();
    void C_Inter_Click() { cap_image(); }

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    explicit w_film(QWidget *owner);
    void setFolder(const QString &folder);
    void playFile(const QString &fileName);
    void fitToPlayer();
    void cropChanged();

    QString m_folder;
    QRect m_crop;
};
