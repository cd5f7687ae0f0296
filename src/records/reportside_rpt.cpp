/*
 * Reports no active report window side: this always returns nullptr.
 */
#include "records/reportside.h"

namespace records {

std::unique_ptr<ReportSide> activeReportWindowSide()
{
    return nullptr;
}

} // namespace records
