#include "frame/mainwindow/registrationwiring.h"

#include "cases/casehooks.h"
#include "frame/mainwindow/w_mdi.h"
#include "images/w_imglist.h"
#include "patients/w_yuyue.h"
#include "specimen/w_bb.h"
#include "statistics/w_tongji.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>

namespace frame {

namespace {
QAction *appointmentsAction(W_MDI *mdi)
{
    return mdi->menu_tools ? mdi->menu_tools->findChild<QAction *>(QStringLiteral("menu_yuyue")) : nullptr;
}
} // namespace

void connectRegistrationWindows(W_MDI *mdi)
{
    // Owned by the image list, so it stays above it.
    imageListHooks().specimenLibrary = [](QWidget *owner) { w_bb::showWindow(owner); };
    // The case browser's "统计": a window of its own, without owner.
    cases::caseHooks().showStatistics = [] { w_tongji::showWindow(); };

    // The registration stations' appointments: nothing else opens them.
    if (mdi->menu_tools && !appointmentsAction(mdi)) {
        QAction *a = new QAction(QStringLiteral("预约病人"), mdi->menu_tools);
        a->setObjectName(QStringLiteral("menu_yuyue"));
        mdi->menu_tools->insertAction(mdi->menu_zd ? mdi->menu_zd : nullptr, a);
        a->setVisible(!mdi->cmd_netlu->isHidden());
        QObject::connect(a, &QAction::triggered, mdi, [mdi] { w_yuyue::showWindow(mdi); });
    }
}

void setNetRegistration(W_MDI *mdi, bool on)
{
    mdi->cmd_netlu->setVisible(on);
    if (QAction *a = appointmentsAction(mdi))
        a->setVisible(on);
}

} // namespace frame
