#pragma once
// Reading printed PDFs back in tests: page sizes (pdfinfo), words with their boxes (pdftotext),
// pages as pictures (pdftoppm), and a Code 39 decoder (zxing-cpp) when it is installed; a
// report page printed into a PDF of its own.
#include "platform/util.h"
#include "printing/reportprint.h"

#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

#ifdef ES_HAVE_ZXING
#define ZX_USE_UTF8
#include <ZXing/ReadBarcode.h>
#endif

namespace pdftools {

inline bool available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty()
        && !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

inline QByteArray run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {};
    return p.readAllStandardOutput();
}

// Size in points of every page.
inline QVector<QSizeF> pageSizes(const QString &pdf)
{
    const QString out = QString::fromUtf8(run(QStringLiteral("pdfinfo"),
        {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("99"), pdf}));
    QVector<QSizeF> sizes;
    static const QRegularExpression re(QStringLiteral("Page\\s+\\d+\\s+size:\\s+([\\d.]+) x ([\\d.]+) pts"));
    auto it = re.globalMatch(out);
    while (it.hasNext()) {
        const auto m = it.next();
        sizes.append(QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()));
    }
    return sizes;
}

struct Word {
    int page = 0;       // from 1
    QRectF box;         // points, origin top left of the page
    QString text;
};

inline QVector<Word> words(const QString &pdf)
{
    QTemporaryDir tmp;
    const QString html = tmp.filePath(QStringLiteral("w.html"));
    run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, html});
    QFile f(html);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString s = QString::fromUtf8(f.readAll());
    QVector<Word> out;
    int page = 0;
    static const QRegularExpression re(QStringLiteral(
        "<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    auto it = re.globalMatch(s);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        Word w;
        w.page = page;
        w.box = QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                       QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()));
        w.text = m.captured(5);
        out.append(w);
    }
    return out;
}

inline const Word *findWord(const QVector<Word> &all, const QString &text, int page = 0)
{
    for (const Word &w : all)
        if ((page == 0 || w.page == page) && w.text.contains(text))
            return &w;
    return nullptr;
}

inline QString pageText(const QVector<Word> &all, int page)
{
    QString t;
    for (const Word &w : all)
        if (w.page == page)
            t += w.text + QLatin1Char(' ');
    return t;
}

// A page printed into the PDF pdf (the printer prints to PDF); the file, empty when the
// printout was not made.
inline QString printedPage(const ReportPage &page, const QString &pdf)
{
    qputenv("ES_PRINT_PDF", QFile::encodeName(pdf));
    const PrintOutcome done = printReportPage(page);
    return done.ok ? done.pdfFile : QString();
}

// The report printer printing to PDF files in a temporary folder, at dpi dots per inch: a
// printout that names no file goes to the folder's first.pdf, a page printed through
// printed() into a file of its own.
class PdfFolder {
public:
    bool start(int dpi)
    {
        if (!m_dir.isValid())
            return false;
        qputenv("ES_PRINT_PDF", QFile::encodeName(m_dir.filePath(QStringLiteral("first.pdf"))));
        if (reportPrinter()->outputFormat() != QPrinter::PdfFormat)
            return false;
        registerFontSubstitutions();
        reportPrinter()->setResolution(dpi);
        return true;
    }
    QString printed(const ReportPage &page, const QString &name) { return printedPage(page, m_dir.filePath(name)); }

private:
    QTemporaryDir m_dir;
};

// Every word as "<page> <text> <left> <top>": two printouts that place the same words alike.
inline QStringList placedWords(const QString &pdf)
{
    QStringList out;
    for (const auto &w : words(pdf))
        out << QStringLiteral("%1 %2 %3 %4").arg(w.page).arg(w.text).arg(w.box.left(), 0, 'f', 1).arg(w.box.top(), 0, 'f', 1);
    return out;
}

// One page rendered at dpi, in grey unless colour is asked for; bottomMm > 0 keeps only that
// much of the bottom of the page.
inline QImage raster(const QString &pdf, int page, int dpi, int bottomMm = 0, bool colour = false)
{
    QTemporaryDir tmp;
    const QString stem = tmp.filePath(QStringLiteral("p"));
    QStringList args{QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-png"), QStringLiteral("-singlefile"),
                     QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"), QString::number(page)};
    if (!colour)
        args << QStringLiteral("-gray");
    if (bottomMm > 0) {
        const QVector<QSizeF> sizes = pageSizes(pdf);
        if (page <= sizes.size()) {
            const QSizeF px = sizes[page - 1] * dpi / 72.0;
            const int h = qRound(bottomMm / 25.4 * dpi);
            args << QStringLiteral("-x") << QStringLiteral("0") << QStringLiteral("-y") << QString::number(qRound(px.height()) - h)
                 << QStringLiteral("-W") << QString::number(qRound(px.width())) << QStringLiteral("-H") << QString::number(h);
        }
    }
    run(QStringLiteral("pdftoppm"), args << pdf << stem);
    return QImage(stem + QStringLiteral(".png"));
}

inline bool haveDecoder()
{
#ifdef ES_HAVE_ZXING
    return true;
#else
    return false;
#endif
}

// The text of the Code 39 symbol in a picture; empty when none is read.
inline QString decodeCode39(const QImage &image)
{
#ifdef ES_HAVE_ZXING
    const QImage g = image.convertToFormat(QImage::Format_Grayscale8);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::Code39);
    hints.setTryHarder(true);
    const ZXing::ImageView view(g.constBits(), g.width(), g.height(), ZXing::ImageFormat::Lum, int(g.bytesPerLine()));
    const ZXing::Result r = ZXing::ReadBarcode(view, hints);
    return r.isValid() ? QString::fromStdString(r.text()) : QString();
#else
    Q_UNUSED(image);
    return {};
#endif
}

} // namespace pdftools
