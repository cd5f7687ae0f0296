#pragma once
// Controls of the capture window: the hidden picture boxes of the still pipeline, the crop
// shape of the special capture, and the live-picture control with its compressor members.
#include "images/sizing/cropshape.h"
#include "platform/video/videosource.h"
#include "platform/video/videoview.h"

#include <QImage>
#include <QWidget>

class QMenu;

// A picture box that holds one picture; with autoSize it takes the picture's size.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget *parent = nullptr, bool autoSize = true);
    QImage picture() const { return m_picture; }
    void setPicture(const QImage &picture);
    void clearPicture() { m_picture = QImage(); update(); }
    bool hasPicture() const { return !m_picture.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_picture;
    bool m_autoSize;
};

// The live picture (Cam). Besides showing the frames it offers the compressor choice of
// the recordings, one set of members for both back-ends.
class CamControl : public VideoView {
    Q_OBJECT
public:
    explicit CamControl(QWidget *parent = nullptr);

    // Compressors (installed AVI encoders), counted from 0.
    int VCompCounts() const;
    int CurVComp() const;
    QString GetVCompName(int index) const;
    bool ChooseVideoCompressor(int index);

    // The right-click menu switches of the WDM control. While EnableDefaultMenu is on (the WDM
    // settings dialog turns it on), a right click on the live picture opens menu_default with
    // the control's own dialogs, as that dialog's "视频格式" hint tells the operator.
    bool EnableDefaultMenu = false;
    int DefaultMenuItems = 0;
    QMenu *menu_default = nullptr;

Q_SIGNALS:
    // An item of menu_default: 1 the video source dialog, 2 the video format dialog.
    void configureRequested(int which);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
};
