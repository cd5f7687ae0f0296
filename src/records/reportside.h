#pragma once
// The record fields and bodies of a report window as the patient panels see them: record
// field j is a caption "<column>：" with a one-line value box, body k a rich text box whose
// tool tip names the column it fills.
#include "model/examrecord.h"

#include <QString>
#include <QVector>
#include <functional>
#include <memory>

namespace records {

class ReportSide {
public:
    virtual ~ReportSide() = default;
    virtual int fieldCount() const = 0;
    virtual QString fieldCaption(int j) const = 0;
    virtual QString fieldText(int j) const = 0;
    virtual void setFieldText(int j, const QString &text) = 0;
    virtual int bodyCount() const = 0;
    virtual QString bodyName(int k) const = 0;
    virtual QString bodyPlainText(int k) const = 0;

    // The bodies as (column, plain text) in body order.
    QVector<NamedText> bodies() const;
    // Index of the first record field captioned column + "：", or -1.
    int fieldOf(const QString &column) const;
    // Index of the first body naming column, or -1.
    int bodyOf(const QString &column) const;
};

// The report window shown now (g_active_report), or nothing.
std::unique_ptr<ReportSide> activeReportSide();

// How to see the active report window (a higher layer); connected at start (frame/wiring).
void setReportWindowSide(std::function<std::unique_ptr<ReportSide>()> source);

// Stands in for the active report window (tests); nullptr returns to the real one.
void setReportSideOverride(ReportSide *side);

} // namespace records
