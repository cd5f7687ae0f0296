#pragma once
// The active report window as the patient panels see it (records::ReportSide).

namespace records {

// Hands the report windows to the patient panels; the first report window calls it.
void installReportWindowSide();

} // namespace records
