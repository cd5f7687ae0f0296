#pragma once
// Opening a stored examination into the opened report, as the case browser and the
// quick-search pane do it: the report operations' own opening, given the examination folder
// that was found for the row (leading zeros, earlier month), and a watch on the opened
// report so that unsaved edits are not lost by opening another examination over it.
#include "report/reportdocs.h"

#include <QString>

class PagedQueryModel;

namespace cases {

// Row row of a grid's query as (column, value) pairs; empty outside the result.
reportdocs::StoredRow storedRowAt(const PagedQueryModel *model, int row);

// The examination a row of zhu names: its 报告日期, its number (canonicalExamId) and its
// patient (姓名); each empty when the row lacks it.
struct ExamRowFacts {
    QDate date;
    QString id, patient;
};
ExamRowFacts examRowFacts(const reportdocs::StoredRow &row);

// Opens templ (a saved report of the examination; empty: the first saved one) of a row of zhu
// whose files lie in examDir (a folder found by findExamFolder; empty: the folder the row
// names). Returns false when the row names no examination.
bool openExamination(const reportdocs::StoredRow &row, const QString &templ, const QString &examDir = QString());

// True while a stored examination is open (its tab shown) and it was edited after it was
// opened or last saved.
bool openedHasUnsavedEdits();
// Asks "报告已做过修改,是否保存?" when the opened examination holds unsaved edits, with its page
// in front and its patient named, and saves it on Yes. False when the operator cancelled or
// the save failed: the caller opens nothing, and the page shown before is shown again.
bool settleOpenedEdits();

} // namespace cases
