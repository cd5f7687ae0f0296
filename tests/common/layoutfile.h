#pragma once
// A report layout file written for a test's fixture: the bytes a save writes there (merged with
// the file already there), written aside and renamed, without a save's journal.
#include "model/reportlayout.h"
#include "platform/savefile.h"

inline bool writeReportLayout(const QString &path, const ReportLayout &layout, QString *error = nullptr)
{
    QByteArray data;
    return reportLayoutBytes(path, layout, &data, error) && writeFileAside(path, data, error);
}
