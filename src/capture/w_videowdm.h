#pragma once
// The WDM capture window: the live picture of a V4L2 camera (or the test source).
#include "capture/capturewindow.h"

class w_videowdm : public CaptureWindow {
    Q_OBJECT
public:
    explicit w_videowdm(QWidget *parent = nullptr);

    void cam_ini() override;
    void cap_get() override;
    void luzhi(const QString &luzhiname) override;
    bool stopcap() override;

    // The control's own configuration dialogs: 1 video source, 2 video format.
    void ShowConfigureDialog(int which);

protected:
    void showMissingNotice() override;
    void openSettingsDialog() override;

private:
    QSize m_format;    // the frame size chosen in the format dialog during this run
};
