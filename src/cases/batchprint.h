#pragma once
// The batch print of the case browser and the quick-search pane: the first saved report of
// every row of a query, printed by the stored-report printer; only the rows whose report
// printed are marked printed (and, with the print-time option, dated today); a summary says
// what printed, what did not and why.
#include <QString>

class QWidget;

namespace cases {

// Prints the rows of jetSql in its order and tells the operator the outcome. Returns the
// number of reports printed; -1 when the query was refused (said). When parent is closed
// and deleted meanwhile, the batch ends at that row and nothing more is said.
int printBatch(const QString &jetSql, QWidget *parent);

} // namespace cases
