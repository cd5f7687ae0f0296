#pragma once
// Stored examinations made and opened the way the operator does: a name typed and 保存报告,
// then 新建; a row picked in 病历管理 and 打开 clicked, or a patient's name searched in 病历速查
// and 查询 clicked.
#include "cases/w_kuaisu.h"
#include "cases/w_manage.h"
#include "common/stationfixture.h"
#include "frame/mainwindow/dockhost.h"
#include "frame/mainwindow/w_mdi.h"
#include "frame/tabbar/w_pkvkey.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "records/w_fieldwrite.h"
#include "report/reportdocs.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

// The station started for report tests: its main window shown and active, reports editable,
// printing and the network report stood in for. False when a window is missing.
inline bool startReportStation(std::unique_ptr<StationFixture> &st, W_MDI *&mdi, w_pkvkey *&bar)
{
    mdi = startStation(st);
    bar = w_pkvkey::existing();
    if (!mdi || !bar)
        return false;
    appState().g_right_modify_report = true;
    reportdocs::docHooks().printReport = [](const ReportPage &) { return PrintOutcome{true, {}, {}}; };
    reportdocs::docHooks().networkReport = [](const ReportPage &, const ExamDocument &) {};
    mdi->show();
    return QTest::qWaitForWindowActive(mdi);
}

// One examination saved for each name, each followed by 新建; their numbers, or fewer when a
// save failed.
inline QStringList storeExaminations(W_MDI *mdi, const QStringList &names)
{
    QStringList ids;
    for (const QString &name : names) {
        w_fieldwrite::instance()->setFieldText(QStringLiteral("姓名"), name);
        const QString id = currentDocument().id();
        if (!reportdocs::saveBg())
            break;
        ids << id;
        mdi->new_bg();
    }
    return ids;
}

// False when the browser does not list the examination.
inline bool openFromCaseBrowser(const QString &id)
{
    w_manage::wblgl();
    w_manage *m = w_manage::loaded();
    if (!m || !m->isVisible())
        w_manage::wblgl();
    m = w_manage::loaded();
    if (!m)
        return false;
    QAbstractItemModel *model = m->dgd_currday->model();
    for (int c = 0; c < model->columnCount(); ++c) {
        if (model->headerData(c, Qt::Horizontal).toString() != QStringLiteral("标识号"))
            continue;
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->data(model->index(r, c)).toString() == id) {
                m->dgd_currday->setCurrentIndex(model->index(r, c));
                m->exbt_editbg->click();
                return true;
            }
        }
    }
    return false;
}

inline void openFromQuickSearch(W_MDI *mdi, const QString &name)
{
    mdi->dock->showPanel(QStringLiteral("w_kuaisu"));
    w_kuaisu *pane = w_kuaisu::instance();
    pane->cb_name->setCurrentText(QStringLiteral("姓名"));
    pane->txt_value->setText(name);
    pane->ExBtn1->click();
}
