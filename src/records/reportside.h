#pragma once
// The record fields of a report window as the patient panels see them: record field j is a
// caption "<column>：" with a one-line value box.
#include "model/examrecord.h"

class ExamDocument;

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

    // Index of the first record field captioned column + "：", or -1.
    int fieldOf(const QString &column) const;
};

// The report window of an examination document (rpt_cur or rpt_open), or nothing.
std::unique_ptr<ReportSide> reportSideOf(const ExamDocument &doc);

// How to see a document's report window (a higher layer); connected at start (frame/wiring).
void setReportWindowSide(std::function<std::unique_ptr<ReportSide>(const ExamDocument &)> source);

// Stands in for the report windows of both documents (tests); nullptr returns to the real ones.
void setReportSideOverride(ReportSide *side);

// The column of a record caption "<column>："; a null text for any other caption.
QString columnOfCaption(const QString &caption);

// The first record box of column on doc's report shows the document's value.
void showRecordValue(const ExamDocument &doc, const QString &column);
// From now on every record value either document takes reaches its report's record box.
// Once: later calls do nothing.
void mirrorRecordValues();

} // namespace records
