#pragma once
// Reading printed PDFs back in tests: page sizes (pdfinfo), words with their boxes (pdftotext),
// the size every text is printed at (read from the pages' drawing), pages as pictures
// (pdftoppm), and a Code 39 decoder (zxing-cpp) when it is installed; a report page printed
// into a PDF of its own.
#include "platform/util.h"
#include "printing/reportprint.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QLineF>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QSizeF>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTransform>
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

// One text as the page draws it: where its first glyph stands (its baseline, points from the
// top left of the page) and the size in points it is drawn at, whatever font size and
// scaling make it up.
struct TextRun {
    int page = 0;       // from 1
    QPointF origin;
    double size = 0;
};

// The texts of every page of a PDF as Qt writes it: each page's one compressed drawing,
// its text objects set with Tf, Tm and Td under the matrices of q, Q and cm.
inline QVector<TextRun> textRuns(const QString &pdf)
{
    QFile f(pdf);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = f.readAll();
    QHash<int, QByteArray> objects;
    QVector<int> pages;
    static const QRegularExpression objStart(QStringLiteral("(?:^|\\n)(\\d+) 0 obj\\n"));
    const QString latin = QString::fromLatin1(data);
    for (auto it = objStart.globalMatch(latin); it.hasNext();) {
        const auto m = it.next();
        const qsizetype from = m.capturedEnd();
        const qsizetype to = data.indexOf("endobj", from);
        const QByteArray body = data.mid(from, to < 0 ? -1 : to - from);
        const int n = m.captured(1).toInt();
        objects.insert(n, body);
        if (body.contains("/Type /Page\n"))
            pages.append(n);
    }
    const auto inflated = [&](int n) {
        const QByteArray body = objects.value(n);
        qsizetype at = body.indexOf("stream");
        if (at < 0 || !body.contains("/FlateDecode"))
            return QByteArray();
        at += 6;
        if (body.mid(at, 2) == "\r\n")
            at += 2;
        else if (body.at(at) == '\n')
            at += 1;
        const QByteArray raw = body.mid(at, body.lastIndexOf("endstream") - at);
        QByteArray sized(4, '\0');
        const quint32 guess = quint32(qMin<qsizetype>(raw.size() * 16, 1 << 26));
        for (int i = 0; i < 4; ++i)
            sized[i] = char((guess >> (24 - 8 * i)) & 0xff);
        return qUncompress(sized + raw);
    };
    static const QRegularExpression contents(QStringLiteral("/Contents (\\d+) 0 R"));
    static const QRegularExpression mediaBox(QStringLiteral("/MediaBox \\[([-\\d.]+) ([-\\d.]+) ([-\\d.]+) ([-\\d.]+)\\]"));
    QVector<TextRun> out;
    for (int p = 0; p < pages.size(); ++p) {
        const QString page = QString::fromLatin1(objects.value(pages[p]));
        const double height = mediaBox.match(page).captured(4).toDouble();
        const QByteArray drawing = inflated(contents.match(page).captured(1).toInt());
        QVector<QTransform> saved;
        QTransform ctm, tm;
        QVector<double> operands;
        double fontSize = 0;
        bool runOpen = false;
        for (const QByteArray &token : drawing.simplified().split(' ')) {
            bool number = false;
            const double v = token.toDouble(&number);
            if (number) {
                operands.append(v);
                continue;
            }
            const auto arg = [&](int i) { return operands.value(operands.size() - 6 + i); };
            if (token == "q") {
                saved.append(ctm);
            } else if (token == "Q") {
                ctm = saved.isEmpty() ? QTransform() : saved.takeLast();
            } else if (token == "cm" && operands.size() >= 6) {
                ctm = QTransform(arg(0), arg(1), arg(2), arg(3), arg(4), arg(5)) * ctm;
            } else if (token == "BT") {
                tm = QTransform();
                runOpen = true;
            } else if (token == "Tf" && !operands.isEmpty()) {
                fontSize = operands.last();
            } else if (token == "Tm" && operands.size() >= 6) {
                tm = QTransform(arg(0), arg(1), arg(2), arg(3), arg(4), arg(5));
            } else if (token == "Td" && operands.size() >= 2) {
                tm = QTransform::fromTranslate(operands[operands.size() - 2], operands.last()) * tm;
            } else if ((token == "Tj" || token == "TJ") && runOpen) {
                const QTransform r = tm * ctm;
                const QPointF o = r.map(QPointF(0, 0));
                const QLineF up(o, r.map(QPointF(0, 1)));
                out.append({p + 1, QPointF(o.x(), height - o.y()), fontSize * up.length()});
                runOpen = false;
            }
            if (!token.startsWith('<') && !token.startsWith('/'))
                operands.clear();
        }
    }
    return out;
}

// The size a word is printed at: that of the text whose first glyph stands at the word's
// left edge within its height; 0 when none does.
inline double printedSize(const QVector<TextRun> &runs, const Word &word)
{
    for (const TextRun &r : runs)
        if (r.page == word.page && qAbs(r.origin.x() - word.box.left()) < 0.5 && r.origin.y() > word.box.top()
            && r.origin.y() < word.box.bottom())
            return r.size;
    return 0;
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
