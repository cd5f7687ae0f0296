/*
 * Small modeless WDM settings window kept as one instance in s_dialog. 视频源 opens the capture's
 * configure dialog 1. 视频格式 is handled only through an event filter: a right press opens dialog 2,
 * and any other press tells the operator to right-click the video area. Construction turns on the
 * capture control's default menu with items 768, and close sets 768 again.
 */
#include "capture/dlgconfigwdm.h"

#include "capture/capturecontrols.h"
#include "capture/w_videowdm.h"
#include "platform/dialogs.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>

namespace {
QPointer<dlgconfigwdm> s_dialog;
}

// An open dialog is shown again as it is; a different capture passed now is ignored.
dlgconfigwdm *dlgconfigwdm::showFor(w_videowdm *capture)
{
    if (!s_dialog)
        s_dialog = new dlgconfigwdm(capture, capture ? capture->window() : nullptr);
    s_dialog->show();
    s_dialog->raise();
    return s_dialog;
}

dlgconfigwdm::dlgconfigwdm(w_videowdm *capture, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_capture(capture)
{
    setObjectName(QStringLiteral("dlgconfigwdm"));
    setWindowTitle(QStringLiteral("视频设置"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    auto *layout = new QHBoxLayout(this);
    vs = new QPushButton(QStringLiteral("视频源"), this);
    vs->setObjectName(QStringLiteral("vs"));
    vf = new QPushButton(QStringLiteral("视频格式"), this);
    vf->setObjectName(QStringLiteral("vf"));
    layout->addWidget(vs);
    layout->addWidget(vf);
    connect(vs, &QPushButton::clicked, this, &dlgconfigwdm::vs_Click);
    // The filter takes every press on vf before the button, so its clicked signal never fires.
    vf->installEventFilter(this);
    if (m_capture) {
        m_capture->Cam->EnableDefaultMenu = true;
        m_capture->Cam->DefaultMenuItems = 768;
    }
}

void dlgconfigwdm::closeEvent(QCloseEvent *event)
{
    if (m_capture)
        m_capture->Cam->DefaultMenuItems = 768;
    QDialog::closeEvent(event);
}

void dlgconfigwdm::vs_Click()
{
    if (m_capture)
        m_capture->ShowConfigureDialog(1);
}

void dlgconfigwdm::vf_MouseDown(Qt::MouseButton button)
{
    if (button == Qt::RightButton) {
        if (m_capture)
            m_capture->ShowConfigureDialog(2);
        return;
    }
    msgbox(QStringLiteral("请[右击]视频显示区域进行设置！"), MB_OK, MB_NOICON, QString(), this);
}

bool dlgconfigwdm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == vf && event->type() == QEvent::MouseButtonPress) {
        vf_MouseDown(static_cast<QMouseEvent *>(event)->button());
        // True swallows the press, so the button never goes down.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
