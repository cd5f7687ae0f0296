/*
 * Fills the patient panel's and the report editor's hooks with lambdas that open the field
 * settings dialog and the doctor list under the main window. It also connects the 项目字典 and 报告设计
 * menu actions to the field dictionary and the designer. Every lambda captures the main window
 * pointer, so that window must outlive the hooks.
 */
#include "frame/mainwindow/aidwiring.h"

#include "cases/w_manage.h"
#include "frame/mainwindow/w_mdi.h"
#include "records/patientpanel.h"
#include "records/w_fieldlist.h"
#include "records/w_fieldzd.h"
#include "records/w_flistsong.h"
#include "report/editor.h"
#include "templates/designer.h"

#include <QAction>
#include <QLabel>

void connectWritingAids(W_MDI *mdi)
{
    panelHooks().openFieldSettings = [mdi](const QString &column, const QString &listPath) {
        // The panel's double-click always passes selctr 1; the editor's hook passes its own.
        w_fieldlist::open(mdi)->init(column, listPath, 1);
    };
    EditorHooks &e = editorHooks();
    e.fieldList = [mdi](const QString &caption, const QString &listPath, int selctr, const QString &layoutPath) {
        w_fieldlist::open(mdi)->init(caption, listPath, selctr, layoutPath);
    };
    e.doctorList = [mdi](const QString &doctor, const QString &department) {
        w_flistsong *d = w_flistsong::open(mdi);
        d->lb_szys->setText(doctor);
        // An empty department leaves the label's existing text in place.
        if (!department.isEmpty())
            d->lb_szks->setText(department);
        d->init();
    };
    QObject::connect(mdi->menu_zd, &QAction::triggered, mdi, [mdi] { w_fieldzd::toggle(mdi); });

    ReportDesigner *designer = ReportDesigner::instance();
    designer->useTimer(mdi->timer_bg);
    designer->closeCaseBrowser = &w_manage::unloadIfLoaded;
    QObject::connect(mdi->menu_rtpdsgn, &QAction::triggered, mdi,
                     [mdi] { ReportDesigner::instance()->menu_rtpdsgn_Click(mdi); });
}
