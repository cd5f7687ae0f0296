#pragma once
// Printing a report page, and turning it into picture files. Every operation takes the page
// as a description (model/reportpage.h: the report window's w_rpt::page(), or a stored
// report read from its files), never a window:
//   prints(p)      the page on the printer (A4, JIS B5 or the printer's own paper, from
//                  set.ini [zhi] value), a second page when the first body runs over, the
//                  footer and, with the barcode option, the report barcode on every page;
//   prt_dlg(p)     the print dialog, then prints(p) unless it was cancelled;
//   report_net(p, e)  the network report of examination e, <app>/report/<its 检查号>.jpg
//                     (750 × 1061, JPEG);
//   prints_net(p, e)  the page of examination e saved as a picture where the operator chooses.
// The pictures are named from the examination handed in, never from the report shown.
// Without an installed printer, or when ES_PRINT_PDF names a file, printing writes a PDF:
// to that file, else to a new <app>/print/<examination number>-<date>-<time>.pdf at every
// printout (earlier ones are kept), and tells the operator the file's path.
#include "model/printoutcome.h"

#include <QDate>
#include <QImage>
#include <QPair>
#include <QString>
#include <functional>
#include <optional>

class ExamDocument;
class QPrinter;
class QWidget;
struct ReportPage;

// Prints and tells the operator what became of it (the error, or where a PDF went); the
// caller records the printout only when it was made.
PrintOutcome prints(const ReportPage &page);

// Prints one page on the station's printer (reportPrinter) without telling the operator
// anything; the caller says what happened. The page is drawn as described: a date of
// printing goes into it beforehand (stampPrintDate).
PrintOutcome printReportPage(const ReportPage &page);
// "报告已打印为PDF文件：" and the file, said after a printout that went into a PDF.
QString pdfPrintedMessage(const QString &pdfFile);
// dialogParent: the widget the print or file dialog opens over (the report shown).
void prt_dlg(const ReportPage &page, QWidget *dialogParent = nullptr);
void report_net(const ReportPage &page, const ExamDocument &exam);
void prints_net(const ReportPage &page, const ExamDocument &exam, QWidget *dialogParent = nullptr);

// The station's printer: one for the run, so a paper chosen by a printout stays chosen.
QPrinter *reportPrinter();
// After a write that failed the printer's document writer writes nothing any more (its stream
// keeps the error): a printout that failed is followed by a fresh printer with the same
// settings, so later printouts of any window are made again. Earlier pointers are gone.
void renewReportPrinter();
// The barcode option: the visibility of the quick-search pane's barcode button. Until the pane
// sets its own test, set.ini [tm] holding anything but "-1" switches it on.
std::function<bool()> &barcodeOptionSource();
bool barcodeOptionOn();

// The page as the picture files hold it: 750 × 1061 pixels, white, no barcode.
QImage renderPagePicture(const ReportPage &page);

namespace reportprint {
constexpr int PictureWidth = 750;
constexpr int PictureHeight = 1061;

// Line height (page pixels) of the first body at a font size; none for a size that is never
// split.
std::optional<double> firstBodyLineHeight(double points);
// Lines the first body's box holds: its height over the line height, halves to even.
int firstBodyCapacity(double boxHeight, double lineHeight);
// Paragraphs (cut at CR LF) below the capacity go to the first page, the rest to the second;
// each is followed by CR LF in its part.
QPair<QString, QString> split_first_page_text(const QString &text, int capacity);
// True when the second-page text holds more than line breaks and blanks.
bool secondPageHasText(const QString &text);
// Without an installed printer, or when ES_PRINT_PDF names a file, printouts go to a PDF.
bool pdfOutputWanted();
// The PDF of a new printout: ES_PRINT_PDF when set, else a new <app>/print/<stem>-<date>-
// <time>.pdf (never an earlier printout's name).
QString newPdfPath(const QString &stem);
// A PDF written aside is complete: the PDF writer does not report a failed write (a full
// disk), so its cross-reference table, named at its end, must be where the end says it is.
bool pdfComplete(const QString &path);
// A printout written aside as a PDF goes into place: true when it was complete and renamed
// onto target; else the aside file is removed and why says what went wrong.
bool finishPdf(const QString &aside, const QString &target, QString *why = nullptr);
// A file name that stays in its folder: path separators, ".." and control characters are
// replaced by "_".
QString safeFileName(const QString &name);
// The file name (less ".jpg") of the network report of a 检查号: its safe name, cut short with
// a mark of the whole text when the file system could not hold it.
QString networkReportFileName(const QString &name);
// The text key of a network report picture that holds the 检查号 it was made for.
constexpr char kNetworkReportOwnerKey[] = "ExamNumber";
// The 检查号 under that key, percent-encoded: the picture's comment would drop its edge
// blanks and line breaks. The reader takes an older picture's plain text as it is.
void setNetworkReportOwner(QImage *page, const QString &number);
QString networkReportOwner(const QString &storedText);
// Name of the network report and the default name of the save-as picture when no field gives
// one: "YYYY-MM-DD id为<number>".
QString defaultPictureName(const QDate &today, const QString &examId);
// The default name of the save-as picture: the examination's 姓名, when it has one, directly
// followed by the date "YYYY-MM-DD", else the default picture name.
QString savePictureName(const ExamDocument &exam, const QDate &today);
} // namespace reportprint
