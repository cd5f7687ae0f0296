#pragma once
// What became of one printout, handed from the printing layer up to the command that asked
// for it: only a printout that was made may be recorded (打印=是, the date of printing) or
// announced.
#include <QString>

struct PrintOutcome {
    bool ok = false;
    QString error;               // the message for the operator when not ok: what failed and where
    QString pdfFile;             // the PDF written, when the printer is a PDF file
};
