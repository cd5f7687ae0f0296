#pragma once
// A report window as the patient panels see it (records::ReportSide).
#include <memory>

class w_rpt;

namespace records {

class ReportSide;

// The record fields and bodies of report; nothing for no report.
std::unique_ptr<ReportSide> reportWindowSide(w_rpt *report);

} // namespace records
