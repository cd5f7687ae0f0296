#include "cases/openexam.h"

#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/casequery.h"
#include "model/reportinfront.h"
#include "model/reportlayout.h"
#include "model/zhucolumns.h"
#include "platform/db.h"
#include "platform/pagedquery.h"
#include "platform/dialogs.h"
#include "records/w_fieldopen.h"
#include "report/w_rpt.h"
#include "widgets/clicklabel.h"
#include "widgets/shell.h"

#include <QPushButton>
#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QTextEdit>

namespace cases {

namespace {

// Edits of the opened examination since it was opened: the time of the last one. A save
// writes the saved layout, so an edit older than that file is saved.
class EditWatch : public QObject {
public:

    void watch(QWidget *root)
    {
        if (!root)
            return;
        // Every widget inside, for the boxes made later: a report's boxes lie on its page.
        root->installEventFilter(this);
        for (QWidget *w : root->findChildren<QWidget *>()) {
            w->installEventFilter(this);
            hookBox(w);
        }
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Boxes made later (a switch to a template with more boxes) are watched too. A child
        // is added from inside its base constructor, when it is no box yet: it is watched for
        // children of its own then, and hooked once polished, which it is before it is shown.
        const QEvent::Type type = event->type();
        if (type == QEvent::ChildAdded || type == QEvent::ChildPolished) {
            if (auto *w = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child())) {
                if (type == QEvent::ChildAdded)
                    w->installEventFilter(this);
                else
                    hookBox(w);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void hookBox(QWidget *w)
    {
        if (auto *e = qobject_cast<QLineEdit *>(w))
            connect(e, &QLineEdit::textChanged, this, &EditWatch::edited, Qt::UniqueConnection);
        else if (auto *t = qobject_cast<QTextEdit *>(w))
            connect(t, &QTextEdit::textChanged, this, &EditWatch::edited, Qt::UniqueConnection);
        else if (auto *c = qobject_cast<QComboBox *>(w))
            connect(c, &QComboBox::editTextChanged, this, &EditWatch::edited, Qt::UniqueConnection);
    }
    void edited() { openedDocument().setModified(true); }
};

QPointer<EditWatch> s_watch;

bool openedShown()
{
    if (!w_rpt::byTag(QStringLiteral("rpt_open")) || openedDocument().dir().isEmpty())
        return false;
    return reportInFront().openedExamOpen();
}

void startWatch()
{
    delete s_watch;
    s_watch = new EditWatch;
    openedDocument().setModified(false);
    if (w_rpt *open = w_rpt::byTag(QStringLiteral("rpt_open"))) {
        s_watch->setParent(open);
        s_watch->watch(open);
    }
    if (w_fieldopen *panel = w_fieldopen::loaded())
        s_watch->watch(panel);
}

// A still captured, dropped or taken off a slot changes no box: compare the slots with the
// saved layout, so such a change is not dropped without a question either.
bool slotsDifferFromSaved()
{
    w_rpt *open = w_rpt::byTag(QStringLiteral("rpt_open"));
    if (!open)
        return false;
    ReportLayout saved;
    if (!readReportLayout(savedLayoutPath(openedDocument().dir(), openedDocument().templ()), &saved))
        return false;
    const QVector<LayoutElement> now = open->currentLayout().image;
    if (now.size() != saved.image.size())
        return true;
    for (int i = 0; i < now.size(); ++i) {
        if (now[i].tag != saved.image[i].tag || now[i].picture != saved.image[i].picture)
            return true;
    }
    return false;
}

} // namespace

bool openedHasUnsavedEdits()
{
    if (!openedShown())
        return false;
    if (slotsDifferFromSaved())
        return true;
    return openedDocument().modified();
}

bool settleOpenedEdits()
{
    if (!openedHasUnsavedEdits())
        return true;
    // Asked over the opened examination's page, which the save works on; when nothing goes
    // on, the page the operator was at comes back.
    const reportdocs::ShownPage shown;
    const int a = reportdocs::askAbout(openedDocument(), QStringLiteral("报告已做过修改,是否保存?"), MB_YESNOCANCEL);
    if (a == ID_NO || (a == ID_YES && reportdocs::saveBg()))
        return true;
    shown.restore();
    return false;
}

reportdocs::StoredRow storedRowAt(const PagedQueryModel *model, int row)
{
    reportdocs::StoredRow out;
    if (!model || row < 0 || row >= model->rowCount())
        return out;
    const QVector<QVariant> values = model->rowValues(row);
    const QVector<FieldInfo> fields = model->fields();
    for (int i = 0; i < fields.size() && i < values.size(); ++i) {
        QVariant v = values[i];
        // A date column arrives as the database's text: as a date it shows the way the
        // station writes dates on its panels and reports ("2026/12/13").
        if (fields[i].kind == FieldKind::Date && v.metaType().id() == QMetaType::QString) {
            const QDateTime dt = jetParseDate(v.toString());
            if (dt.isValid())
                v = dt;
        }
        out.append({fields[i].name, v});
    }
    return out;
}

ExamRowFacts examRowFacts(const reportdocs::StoredRow &row)
{
    ExamRowFacts f;
    f.date = reportdocs::storedRowDate(row, zhu::kSaveDate);
    f.id = canonicalExamId(reportdocs::storedRowText(row, zhu::kExamId));
    f.patient = reportdocs::storedRowText(row, zhu::kName);
    return f;
}

bool openExamination(const reportdocs::StoredRow &row, const QString &templ, const QString &examDir)
{
    AppState &s = appState();
    ExamDocument &opened = openedDocument();
    if (!reportdocs::openStoredExam(row, templ))
        return false;

    // The report operations name the folder from 报告日期 and the number; an examination whose
    // files lie elsewhere is loaded again from there.
    const ExamRowFacts facts = examRowFacts(row);
    const QString named = ExamFolder(facts.date, facts.id, s.g_data_root);
    if (!examDir.isEmpty() && QDir::cleanPath(examDir) != QDir::cleanPath(named)) {
        opened.place(opened.id(), QFileInfo(QDir::cleanPath(examDir)).path() + QLatin1Char('/'), examDir);
        if (templ.isEmpty()) {
            const QStringList saved = savedReportNames(examDir);
            if (!saved.isEmpty())
                opened.setTemplate(saved.first());
        }
        const QString layout = savedLayoutPath(opened.dir(), opened.templ());
        w_rpt *report = w_rpt::byTag(QStringLiteral("rpt_open"));
        if (report && QFileInfo::exists(layout)) {
            s.g_layout_path = layout;
            report->s_loadrpt();
            report->hidelist();
        }
        if (reportdocs::docHooks().createThumbs)
            reportdocs::docHooks().createThumbs(opened.imageDir());
        if (reportdocs::docHooks().videoRefresh)
            reportdocs::docHooks().videoRefresh();
    }
    if (MainShell *mdi = MainShell::existing(); mdi && mdi->xp_qiehuan)
        mdi->xp_qiehuan->setText(QStringLiteral("显示影像"));
    startWatch();
    return true;
}

} // namespace cases
