#include "printing/reportprint.h"
#include "platform/savefile.h"

#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/code39.h"
#include "model/reportlayout.h"
#include "model/reportpage.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/rtf/textlines.h"
#include "platform/util.h"
#include "printing/pagerender.h"

#include <QDateTime>
#include <QDir>
#include <QImageReader>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPalette>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSet>
#include <QTextDocument>
#include <cmath>
#include <future>
#include <vector>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace reportprint {

std::optional<double> firstBodyLineHeight(double points)
{
    struct Row { double size, height; };
    static const Row rows[] = {{10.5, 18.4}, {12, 20}, {14, 25}, {14.25, 25}, {15.75, 27.7}, {16, 27.7}};
    for (const Row &r : rows)
        if (std::abs(points - r.size) < 1e-6)
            return r.height;
    return std::nullopt;
}

int firstBodyCapacity(double boxHeight, double lineHeight)
{
    return int(std::nearbyint(boxHeight / lineHeight));
}

QPair<QString, QString> split_first_page_text(const QString &text, int capacity)
{
    const QStringList paragraphs = text.split(QStringLiteral("\r\n"));
    QString first, second;
    for (int i = 0; i < paragraphs.size(); ++i)
        (i < capacity ? first : second) += paragraphs[i] + QStringLiteral("\r\n");
    return {first, second};
}

bool secondPageHasText(const QString &text)
{
    QString t = text;
    t.remove(QStringLiteral("\r\n"));
    t.remove(QLatin1Char(' '));
    return !t.isEmpty();
}

QString defaultPictureName(const QDate &today, const QString &examId)
{
    return today.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" id为") + examId;
}

QString savePictureName(const ExamDocument &exam, const QDate &today)
{
    const QString name = exam.recordValue(QStringLiteral("姓名"));
    if (!name.isEmpty())
        return name + today.toString(QStringLiteral("yyyy-MM-dd"));
    return defaultPictureName(today, exam.id());
}

bool pdfOutputWanted()
{
    return !qEnvironmentVariableIsEmpty("ES_PRINT_PDF") || QPrinterInfo::availablePrinters().isEmpty();
}

// Every printout gets a file of its own, so that a reprint never replaces an earlier one:
// <stem>-<date>-<time>.pdf, with "-2", "-3"... when that name is taken.
QString newPdfPath(const QString &stem)
{
    const QString env = qEnvironmentVariable("ES_PRINT_PDF");
    if (!env.isEmpty())
        return env;
    const QString base = appPath(QStringLiteral("print/")) + stem + QLatin1Char('-')
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString path = base + QStringLiteral(".pdf");
    for (int n = 2; QFileInfo::exists(path) || QFileInfo::exists(path + QStringLiteral(".part")); ++n)
        path = base + QLatin1Char('-') + QString::number(n) + QStringLiteral(".pdf");
    return path;
}

bool pdfComplete(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() < 32)
        return false;
    const qint64 size = f.size();
    if (f.read(5) != "%PDF-" || !f.seek(std::max<qint64>(0, size - 64)))
        return false;
    const QByteArray tail = f.readAll();
    const qsizetype at = tail.lastIndexOf("startxref");
    if (at < 0 || !tail.trimmed().endsWith("%%EOF"))
        return false;
    bool ok = false;
    const qint64 xref = tail.mid(at + 9, tail.indexOf("%%EOF", at) - at - 9).trimmed().toLongLong(&ok);
    return ok && xref > 0 && xref < size && f.seek(xref) && f.read(4) == "xref";
}

bool finishPdf(const QString &aside, const QString &target, QString *why)
{
    QString error;
    if (!pdfComplete(aside))
        error = QStringLiteral("文件没有写完整（磁盘已满？）");
    else if (std::rename(QFile::encodeName(aside).constData(), QFile::encodeName(target).constData()) != 0)
        error = QString::fromLocal8Bit(std::strerror(errno));
    if (error.isEmpty())
        return true;
    QFile::remove(aside);
    if (why)
        *why = error;
    return false;
}

} // namespace reportprint

using namespace reportprint;

// ---- Printer, options ---------------------------------------------------------------------------

namespace {

const QString kNoDriver = QStringLiteral("可能没有正确安装打印机驱动，请检查！");
const QString kPrintError = QStringLiteral("打印出现错误！");

// A printout into a PDF that failed: which file, and what went wrong with it.
QString pdfFailed(const QString &file, const QString &why)
{
    return QStringLiteral("报告没有能打印为PDF文件：\n%1\n%2").arg(QDir::toNativeSeparators(file), why);
}

// The paper of the printer as it came, or as the operator last chose it in the print dialog:
// a saved report prints on it, whatever paper the report window's printouts chose since.
QPageLayout &ownPaper()
{
    static QPageLayout layout;
    return layout;
}


// The marker of a two-page printout, at the foot of each page.
PageText pageMarker(const QString &text)
{
    QFont marker(QStringLiteral("宋体"));
    marker.setPointSizeF(9);
    return {QRect(352, 1077, 117, 12), text, marker, vbColor(0x404040), QColor(), true};
}

// A part of the first body printed on its own: plain text in 宋体 at the body's size, laid
// out at the width of the box it prints in.
PageBody bodyPart(const QString &text, double points, const QRect &rect)
{
    QFont song(QStringLiteral("宋体"));
    song.setPointSizeF(points);
    song = song.resolve(QGuiApplication::font());
    QTextDocument doc;
    textlines::prepareBoxDocument(&doc, song);
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    doc.setPlainText(plain);
    textlines::layOut(&doc, qMax(1, rect.width()));
    PageBody b;
    b.rect = rect;
    b.visible = true;
    b.text = textlines::controlText(&doc);
    b.points = points;
    b.fontName = song.family();
    b.fontSize = points;
    b.color = QGuiApplication::palette().color(QPalette::Text);
    b.lines = textlines::allLines(&doc);
    b.lineOfChar = textlines::lineOfEveryChar(&doc, int(b.text.size()));
    return b;
}

QString existingFile(const QString &dir, const QString &name)
{
    if (dir.isEmpty() || name.trimmed().isEmpty() || name.contains(QLatin1String("..")))
        return {};
    const QString f = dir + name;
    return QFileInfo(f).isFile() ? f : QString();
}

// The full-resolution file behind a picture element, when it names one.
QString stillFile(const QString &imageDir, const PagePicture &slot) { return existingFile(imageDir, slot.file); }
// Line tags are stored the way layouts name them ("qm\\签名.jpg"): folders with backslashes.
QString lineFile(const PagePicture &line)
{
    QString tag = line.file;
    tag.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return existingFile(appPath(QStringLiteral("line/")), tag);
}

void drawLines(PageSurface &s, const ReportPage &page)
{
    for (const PagePicture &m : page.lines)
        if (m.visible)
            draw_picture_control(s, m, lineFile(m));
}

// The page and the page picture draw these runs of elements in the same order; a saved report
// printed from its file draws its stills before its lines (a line over a still stays seen).
void drawLinesSlotsAndLabels(PageSurface &s, const ReportPage &page, bool slotsFirst = false)
{
    if (!slotsFirst)
        drawLines(s, page);
    // The stills are decoded side by side on workers, each at the size it is printed at.
    std::vector<std::pair<const PagePicture *, std::future<QImage>>> stills;
    for (const PagePicture &m : page.stills)
        if (m.visible) {
            const QString file = stillFile(page.imageDir, m);
            const QSize size = s.pictureSize(element_rect(s, m.rect));
            stills.emplace_back(&m, std::async(std::launch::async, [file, size] {
                return file.isEmpty() ? QImage() : read_picture_file(file, size);
            }));
        }
    for (auto &[m, still] : stills)
        draw_picture_control(s, *m, stillFile(page.imageDir, *m), still.get());
    if (slotsFirst)
        drawLines(s, page);
    for (const PageText &m : page.labels)
        if (m.visible)
            draw_caption_control(s, m);
}

void drawLogoAndAnnotation(PageSurface &s, const ReportPage &page)
{
    if (page.logo.visible)
        draw_picture_control(s, page.logo);
    if (page.hint.visible)
        draw_hint_picture(s, page.hint);
    for (const PageText &m : page.hintLabels)
        if (m.visible)
            draw_hint_label(s, m);
}

void drawBarcode(QPainter &painter, const ReportPage &how)
{
    QPaintDevice *d = painter.device();
    const double heightMm = d->height() * 25.4 / d->logicalDpiY();
    const int y = int(std::nearbyint(heightMm - (how.storedReport ? 10 : 20)));
    const int leftOut = print_code39(painter, reportBarcodeText(QDate::currentDate(), how.examId), 8, y, 10, true);
    for (int i = 0; i < leftOut; ++i)
        msgbox(code39InvalidCharMessage(), MB_OK);
}

// Paper from [zhi] value: "0" A4, "1" JIS B5, anything else the printer's own. False when the
// value is no number or the printer refuses the paper.
bool choosePaper(QPrinter *printer)
{
    const QString v = ini_read(QStringLiteral("zhi"), QStringLiteral("value"), setIniPath()).trimmed();
    if (v == QLatin1String("-1"))
        return true;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return false;
    const int n = int(std::nearbyint(d));
    if (n == 0)
        return printer->setPageSize(QPageSize(QPageSize::A4));
    if (n == 1)
        return printer->setPageSize(QPageSize(QPageSize::JisB5));
    return true;
}

// The file the operator chose in the print dialog for the printout about to be made.
QString &chosenPdf()
{
    static QString file;
    return file;
}

QString pdfTarget(const QString &examId)
{
    if (!chosenPdf().isEmpty())
        return chosenPdf();
    const QString id = safeFileName(examId);
    return newPdfPath(id.isEmpty() ? QStringLiteral("report") : id);
}

// ---- Pages --------------------------------------------------------------------------------------

// The text area of page 2 from the layout in use.
QRect second_page_area(const QString &layoutPath)
{
    ReportLayout layout;
    readReportLayout(layoutPath, &layout);
    const QRectF a = pageSplitRect(layout);
    return QRect(qRound(a.left()), qRound(a.top()), qRound(a.width()), qRound(a.height()));
}

void prints_newpage(const ReportPage &page, PageSurface &s, const QString &secondText, double points)
{
    const QRect area = second_page_area(page.layoutPath);
    const double T = area.top(), H = area.height();
    const auto outside = [&](const auto &e) { return e.rect.y() < T || e.rect.y() > T + H; };

    draw_caption_control(s, pageMarker(QStringLiteral("（第2页/共2页）")));

    for (const PagePicture &m : page.lines)
        if (m.visible && outside(m))
            draw_picture_control(s, m, lineFile(m));
    for (const PageText &m : page.labels)
        if (m.visible && outside(m))
            draw_caption_control(s, m);
    for (const PageText &m : page.dans)
        if (m.visible && outside(m))
            draw_text_control(s, m);
    for (const PageText &m : page.fieldCaptions)
        if (m.visible && outside(m))
            draw_caption_control(s, m);
    if (!page.storedReport)
        draw_caption_control(s, page.footer);
    if (barcodeOptionOn())
        drawBarcode(*s.painter(), page);
    for (const PageText &m : page.fieldValues)
        if (m.visible && outside(m))
            draw_text_control(s, m);
    if (page.logo.visible)
        draw_picture_control(s, page.logo);

    draw_rich_text(s, bodyPart(secondText, points, second_page_area(page.layoutPath)));
}

} // namespace

namespace {
QPrinter *&printerSlot()
{
    static QPrinter *printer = nullptr;
    return printer;
}

} // namespace

void renewReportPrinter()
{
    QPrinter *old = printerSlot();
    if (!old)
        return;
    auto *p = new QPrinter(QPrinter::HighResolution);
    p->setOutputFormat(old->outputFormat());
    if (old->outputFormat() == QPrinter::NativeFormat)
        p->setPrinterName(old->printerName());
    p->setResolution(old->resolution());
    p->setPageLayout(old->pageLayout());
    p->setCopyCount(old->copyCount());
    p->setColorMode(old->colorMode());
    p->setDuplex(old->duplex());
    printerSlot() = p;
    delete old;
}

QPrinter *reportPrinter()
{
    QPrinter *&printer = printerSlot();
    if (!printer) {
        printer = new QPrinter(QPrinter::HighResolution);
        if (pdfOutputWanted())
            printer->setOutputFormat(QPrinter::PdfFormat);
        ownPaper() = printer->pageLayout();
    }
    return printer;
}

std::function<bool()> &barcodeOptionSource()
{
    static std::function<bool()> source;
    return source;
}

bool barcodeOptionOn()
{
    if (barcodeOptionSource())
        return barcodeOptionSource()();
    return ini_read(QStringLiteral("tm"), QStringLiteral("value"), setIniPath()) != QLatin1String("-1");
}

namespace {

// Everything of the page but its bodies, in the order the page has always been drawn. On
// paper the footer follows the field captions, with the barcode; on a picture it follows the
// labels, always, and there is no barcode. Where elements overlap the order shows.
void drawPageElements(PageSurface &s, const ReportPage &page, bool onPaper)
{
    drawLinesSlotsAndLabels(s, page, onPaper && page.storedReport);
    if (!onPaper)
        draw_caption_control(s, page.footer);
    for (const PageText &m : page.dans)
        if (m.visible)
            draw_text_control(s, m);
    for (const PageText &m : page.fieldCaptions)
        if (m.visible)
            draw_caption_control(s, m);
    if (onPaper) {
        if (!page.storedReport)
            draw_caption_control(s, page.footer);
        if (barcodeOptionOn())
            drawBarcode(*s.painter(), page);
    }
    for (const PageText &m : page.fieldValues)
        if (m.visible)
            draw_text_control(s, m);
    drawLogoAndAnnotation(s, page);
}

// Every shown body within its own box.
void drawWholeBodies(PageSurface &s, const ReportPage &page)
{
    for (const PageBody &b : page.bodies)
        if (b.visible)
            draw_rich_text(s, b);
}

// The bodies. A first body longer than its box goes on over a second page; false when the
// printer refused that page.
bool drawBodies(PageSurface &s, QPrinter *printer, const ReportPage &page)
{
    const PageBody *first = page.bodies.isEmpty() ? nullptr : &page.bodies[0];
    bool split = false;
    int capacity = 0;
    if (first && first->visible) {
        if (const auto h = firstBodyLineHeight(first->points)) {
            capacity = firstBodyCapacity(first->rect.height(), *h);
            split = first->lines.size() > capacity;
        }
    }
    if (!split) {
        drawWholeBodies(s, page);
        return true;
    }
    const auto parts = split_first_page_text(first->text, capacity);
    draw_rich_text(s, bodyPart(parts.first, first->points, first->rect));
    for (int i = 1; i < page.bodies.size(); ++i)
        if (page.bodies[i].visible)
            draw_rich_text(s, page.bodies[i]);
    if (secondPageHasText(parts.second)) {
        draw_caption_control(s, pageMarker(QStringLiteral("（第1页/共2页）")));
        if (!printer->newPage())
            return false;
        prints_newpage(page, s, parts.second, first->points);
    }
    return true;
}

} // namespace

PrintOutcome printReportPage(const ReportPage &page)
{
    PrintOutcome out;
    QPrinter *printer = reportPrinter();

    // A saved report printed from its file keeps the printer's own paper.
    if (page.storedReport) {
        printer->setPageLayout(ownPaper());
    } else if (!choosePaper(printer)) {
        out.error = kPrintError;
        return out;
    }

    // A PDF is written aside and renamed into place when the document is complete.
    QString target, aside;
    if (printer->outputFormat() == QPrinter::PdfFormat) {
        target = QFileInfo(pdfTarget(page.examId)).absoluteFilePath();
        const QString folder = QFileInfo(target).absolutePath();
        if (!QDir().mkpath(folder)) {
            out.error = pdfFailed(target, QStringLiteral("文件夹 %1 无法创建。").arg(QDir::toNativeSeparators(folder)));
            return out;
        }
        aside = target + QStringLiteral(".part");
        printer->setOutputFileName(aside);
    }
    // Every failure from here on leaves no part of a PDF.
    const auto failed = [&](const QString &error) {
        if (!aside.isEmpty()) {
            printer->setOutputFileName(QString());
            QFile::remove(aside);
        }
        renewReportPrinter();
        out.error = error;
        return out;
    };
    const QString unwritable = QStringLiteral("文件无法写入（磁盘已满，或文件夹不允许写入？）");

    QPainter painter;
    if (!printer->isValid() || !painter.begin(printer))
        return failed(aside.isEmpty() ? kNoDriver : pdfFailed(target, unwritable));
    PageSurface s(&painter, true, pagerender::paperWidthTwips(printer->pageLayout()));

    drawPageElements(s, page, true);
    if (!drawBodies(s, printer, page)) {
        printer->abort();
        painter.end();
        return failed(aside.isEmpty() ? kPrintError : pdfFailed(target, unwritable));
    }

    if (!painter.end())
        return failed(aside.isEmpty() ? kPrintError : pdfFailed(target, unwritable));
    if (!aside.isEmpty()) {
        printer->setOutputFileName(QString());
        QString why;
        if (!reportprint::finishPdf(aside, target, &why))
            return failed(pdfFailed(target, why));
        out.pdfFile = target;
    }
    out.ok = true;
    return out;
}

QString pdfPrintedMessage(const QString &pdfFile)
{
    return QStringLiteral("报告已打印为PDF文件：\n") + QDir::toNativeSeparators(pdfFile);
}

PrintOutcome prints(const ReportPage &page)
{
    const PrintOutcome done = printReportPage(page);
    if (!done.ok) {
        msgbox(done.error, MB_OK);
        return done;
    }
    // Without paper coming out the operator must be told where the page went.
    if (!done.pdfFile.isEmpty())
        msgbox(pdfPrintedMessage(done.pdfFile), MB_OK, MB_INFORMATION);
    return done;
}

void prt_dlg(const ReportPage &page, QWidget *dialogParent)
{
    // Printing to a file, the dialog offers the file the printout is written to, and the
    // file the operator settles on there is the one written.
    QPrinter *printer = reportPrinter();
    if (printer->outputFormat() == QPrinter::PdfFormat) {
        const QString offered = QFileInfo(pdfTarget(page.examId)).absoluteFilePath();
        // The dialog refuses a file in a folder that is not there yet.
        QDir().mkpath(QFileInfo(offered).absolutePath());
        printer->setOutputFileName(offered);
    }
    if (!dlgPrint(printer, dialogParent)) {
        printer->setOutputFileName(QString());
        return;
    }
    // The paper chosen in the printer's own dialog is the printer's paper from now on.
    ownPaper() = printer->pageLayout();
    chosenPdf() = printer->outputFormat() == QPrinter::PdfFormat ? printer->outputFileName() : QString();
    prints(page);
    chosenPdf().clear();
}

// ---- Page pictures ------------------------------------------------------------------------------

QImage renderPagePicture(const ReportPage &page)
{
    QImage img(PictureWidth, PictureHeight, QImage::Format_RGB32);
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    img.fill(Qt::white);
    QPainter painter(&img);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    PageSurface s(&painter, false);

    drawPageElements(s, page, false);
    drawWholeBodies(s, page);
    painter.end();
    return img;
}

namespace {

bool saveImage(const QImage &img, const QString &path, const char *format, int quality)
{
    return writeImageAside(img, path, format, quality);
}

} // namespace

void report_net(const ReportPage &described, const ExamDocument &exam)
{
    QImage page = renderPagePicture(described);

    // A null number: the examination has no 检查号 field.
    const QString number = exam.recordValue(QStringLiteral("检查号"));
    QString name = number;
    if (name.isEmpty()) {
        // Said once per examination shown in a report window: every save writes the picture
        // again.
        static QSet<QString> told;
        const QString key = described.windowTag + QLatin1Char('\n') + exam.id();
        if (!number.isNull() && !told.contains(key)) {
            told.insert(key);
            msgbox(QStringLiteral("检查号内容为空，生成了默认命名的网络报告！"), MB_OK);
        }
        name = defaultPictureName(QDate::currentDate(), exam.id());
    }

    const QString folder = appPath(QStringLiteral("report/"));
    QDir().mkpath(folder);
    const QString path = folder + networkReportFileName(name) + QStringLiteral(".jpg");
    // The picture names the examination it belongs to, so that two numbers that come out as
    // one file name (../x and ..\x) are told apart before one replaces the other.
    setNetworkReportOwner(&page, name);
    if (QFileInfo::exists(path)) {
        QImageReader existing(path);
        const QString owner = networkReportOwner(existing.text(QLatin1String(kNetworkReportOwnerKey)));
        const QString question = owner.isEmpty() || owner == name
            ? QStringLiteral("是否更新已生成的网络报告？")
            : QStringLiteral("网络报告“%1”是检查号为“%2”的检查的，是否用本检查（检查号“%3”）的报告替换它？")
                  .arg(QDir::toNativeSeparators(path), owner, name);
        if (msgbox(question, MB_YESNO) == ID_NO)
            return;
    }
    if (!saveImage(page, path, "JPEG", 50))
        msgbox(QStringLiteral("网络报告没有能写入：%1").arg(QDir::toNativeSeparators(path)), MB_OK, MB_EXCLAMATION);
}

void prints_net(const ReportPage &described, const ExamDocument &exam, QWidget *dialogParent)
{
    const QImage page = renderPagePicture(described);

    const QString name = savePictureName(exam, QDate::currentDate());

    const QString file = dlgSaveFile(QString(), name, QStringLiteral(" *.bmp (*.bmp *.jpg);;*.jpg (*.jpg)"), dialogParent);
    if (file.isEmpty())
        return;
    if (QFileInfo::exists(file)
        && msgbox(QStringLiteral("当前同名文件已经存在，是否替换"), MB_YESNO) == ID_NO)
        return;
    const QString suffix = QFileInfo(file).suffix().toLower();
    const bool jpeg = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
    saveImage(page, file, jpeg ? "JPEG" : "BMP", jpeg ? 90 : -1);
}
