#pragma once
// The capture-card window: the live picture of a capture card's V4L2 device (or the test
// source), set up from set.ini [视频设置], [logo-date] and [logo-time].
#include "capture/capturewindow.h"

#include <functional>

class CaptureCard;

class w_videosdk : public CaptureWindow {
    Q_OBJECT
public:
    explicit w_videosdk(QWidget *parent = nullptr);
    ~w_videosdk() override;

    void cam_ini() override;
    void cap_get() override;
    void luzhi(const QString &luzhiname) override;
    bool stopcap() override;

    // The card control (Cam's card members): what the settings dialog is given.
    CaptureCard *card() const { return m_card.get(); }
    // The card's connect call: starts the device; negative when it cannot be opened.
    int Connect(bool flag);
    // Set-format: width, height and pixel format; false when the card refuses them.
    bool SetVideoFormat(int width, int height, int subtype);

    // How the capture-card settings dialog opens (connected in frame/wiring).
    using ConfigDialogOpener = std::function<void(CaptureWindow *)>;
    static void setConfigDialogOpener(ConfigDialogOpener opener);

protected:
    void showMissingNotice() override;
    void openSettingsDialog() override;

private:
    std::unique_ptr<CaptureCard> m_card;
};
