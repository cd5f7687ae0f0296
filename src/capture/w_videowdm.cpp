/*
 * Shows a V4L2 camera's live picture through the shared capture-window base, whose video object
 * supplies frames and recording. The control's configure request opens a small modal list dialog.
 * Choosing a device is stored in set.ini, while a frame size is kept only in m_format for this
 * run. Either choice reopens the video through cam_ini.
 */
#include "capture/w_videowdm.h"
#include "platform/savefile.h"

#include "capture/capturecontrols.h"
#include "capture/dlgconfigwdm.h"
#include "model/appstate.h"
#include "platform/ini.h"
#include "platform/video/videosource.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QVBoxLayout>

w_videowdm::w_videowdm(QWidget *parent)
    : CaptureWindow(QStringLiteral("wdm"), parent)
{
    setObjectName(QStringLiteral("w_videowdm"));
    lb_tishi->setText(QStringLiteral("图像采集卡或其驱动未安装成功"));
    lb_tishi->setStyleSheet(QStringLiteral("color: red;"));
    lb_tishi->adjustSize();
    connect(Cam, &CamControl::configureRequested, this, &w_videowdm::ShowConfigureDialog);
}

void w_videowdm::cam_ini()
{
    // m_format stays an invalid QSize until the format dialog sets it.
    openVideo(m_format);
}

void w_videowdm::cap_get()
{
    if (!isActiveBackend())
        return;
    pic_temp1->setPicture(m_video->latestFrame());
}

void w_videowdm::luzhi(const QString &luzhiname)
{
    if (isActiveBackend())
        m_video->startRecording(luzhiname);
}

bool w_videowdm::stopcap()
{
    return !isActiveBackend() || !m_video->isRecording() || m_video->stopRecording();
}

void w_videowdm::showMissingNotice()
{
    // The notice appears only when the live control has shrunk below 3 pixels in both directions.
    if (Cam->width() < 3 && Cam->height() < 3) {
        lb_tishi->move(lb_tishi->x(), Cam->y());
        lb_tishi->show();
        lb_tishi->raise();
    }
}

void w_videowdm::openSettingsDialog()
{
    dlgconfigwdm::showFor(this);
}

void w_videowdm::ShowConfigureDialog(int which)
{
    QDialog dlg(this);
    dlg.setObjectName(which == 1 ? QStringLiteral("dlgVideoSource") : QStringLiteral("dlgVideoFormat"));
    dlg.setWindowTitle(which == 1 ? QStringLiteral("视频源") : QStringLiteral("视频格式"));
    auto *layout = new QVBoxLayout(&dlg);
    auto *list = new QComboBox(&dlg);
    list->setObjectName(QStringLiteral("list"));
    layout->addWidget(list);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dlg);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    if (which == 1) {
        // QDir::System is needed because device nodes are not regular files and would otherwise
        // not be listed.
        for (const QString &d : QDir(QStringLiteral("/dev")).entryList({QStringLiteral("video*")}, QDir::System))
            list->addItem(childPath(QStringLiteral("/dev"), d));
        list->addItem(QStringLiteral("test"));
        // When the current device is not in the list, the first entry stays selected.
        list->setCurrentText(m_video->device());
    } else {
        const QSize sizes[] = {{320, 240}, {640, 480}, {720, 576}, {768, 576}, {800, 600}, {1024, 768}, {1280, 720}, {1920, 1080}};
        for (const QSize &s : sizes)
            list->addItem(QStringLiteral("%1 × %2").arg(s.width()).arg(s.height()), s);
        const QSize now = m_video->nativeSize();
        // A native size missing from the list leaves 320 × 240 selected, and accepting would then
        // choose it.
        list->setCurrentText(QStringLiteral("%1 × %2").arg(now.width()).arg(now.height()));
    }
    if (dlg.exec() != QDialog::Accepted)
        return;
    if (which == 1)
        ini_write(QStringLiteral("视频设备"), QStringLiteral("value"), list->currentText(), setIniPath());
    else
        m_format = list->currentData().toSize();
    // Runs only after OK, reopening the video with the new device or size.
    cam_ini();
}
