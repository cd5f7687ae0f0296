#pragma once
// The stored-report printer: a saved report of a stored examination printed from its files
// (layout <folder><template>_report.ini, bodies <template>diagnose<i>.rtf or diagnose<i>.rtf,
// stills under image/, lines and signatures under line/) without opening it in the report
// window. Each print describes the page afresh from the design (model/pagebuild), so nothing
// of an earlier report (a signature, a caption) carries over, and no window is made. The page
// is printed by the report printer's drawers on the station's printer, one print job per
// report; a first body longer than its box goes on on a second page.
#include "model/printoutcome.h"

#include <QString>

namespace w_prints {
// The saved report <examDir><templ>_report.ini of examination examId (in the barcode).
// Tells nothing to the operator: the caller says what failed. A missing layout file prints
// nothing and fails.
PrintOutcome printSavedReport(const QString &examDir, const QString &templ, const QString &examId);
} // namespace w_prints
