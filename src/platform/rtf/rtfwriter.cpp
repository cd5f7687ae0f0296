#include "platform/rtf/rtfwriter.h"

#include "platform/rtf/rtfcharset.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QTextBlock>
#include <QTextCodec>
#include <QTextDocument>
#include <QVector>

#include <optional>

namespace {

constexpr int kGbCharset = 134;
constexpr int kWesternCharset = 0;

// Font families that hold Chinese text and are declared with the GB charset, as the
// rich-edit control does, so that their \'hh bytes are read as GBK.
bool isChineseFamily(const QString &family)
{
    // A family matches if it has any non-ASCII character in its name, if it is a listed name
    // (ignoring case), or if it has one of the substrings checked at the end.
    for (QChar c : family) {
        if (c.unicode() >= 0x80)
            return true;
    }
    static const char *const names[] = {"SimSun", "NSimSun", "SimHei", "KaiTi", "KaiTi_GB2312",
                                        "FangSong", "FangSong_GB2312", "Microsoft YaHei",
                                        "DengXian", "STSong", "STKaiti", "STHeiti", "STFangsong"};
    for (const char *n : names) {
        if (family.compare(QLatin1String(n), Qt::CaseInsensitive) == 0)
            return true;
    }
    return family.contains(QLatin1String("CJK"), Qt::CaseInsensitive)
           || family.contains(QLatin1String("WenQuanYi"), Qt::CaseInsensitive)
           || family.startsWith(QLatin1String("AR PL"), Qt::CaseInsensitive);
}

// The format of one run as it is written. color is set only when the run has its own foreground.
struct RunFormat
{
    QString family;
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    std::optional<QColor> color;
};

class Writer
{
public:
    // m_base is the document's default font, which runFormat resolves each run against. The two
    // codecs are fetched once for the whole write.
    explicit Writer(const QTextDocument *doc)
        : m_doc(doc), m_base(doc->defaultFont()), m_gbk(codecForCodePage(936)),
          m_western(codecForCodePage(1252))
    {
    }

    QByteArray run()
    {
        // The body is written first because it fills the font and colour tables that must come
        // before it in the output.
        for (QTextBlock b = m_doc->begin(); b.isValid(); b = b.next())
            writeBlock(b);

        QByteArray out = "{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052{\\fonttbl";
        for (int i = 0; i < m_fonts.size(); ++i) {
            // Entries are written in index order with their recorded charset, so (SimSun, 134)
            // becomes {\f0\fnil\fcharset134 SimSun;} when it is the first font.
            out += "{\\f" + QByteArray::number(i) + "\\fnil\\fcharset"
                   + QByteArray::number(m_fonts[i].second) + ' ';
            out += encodeName(m_fonts[i].first, m_fonts[i].second);
            out += ";}";
        }
        out += "}\r\n";
        if (!m_colors.isEmpty()) {
            // The leading ';' is the empty automatic entry, so colorIndex numbers start at 1.
            out += "{\\colortbl ;";
            for (const QColor &c : std::as_const(m_colors)) {
                out += "\\red" + QByteArray::number(c.red()) + "\\green"
                       + QByteArray::number(c.green()) + "\\blue"
                       + QByteArray::number(c.blue()) + ';';
            }
            out += "}\r\n";
        }
        out += "\\viewkind4\\uc1";
        out += m_body;
        out += "}\r\n";
        return out;
    }

private:
    void writeBlock(const QTextBlock &block)
    {
        const QTextBlockFormat bf = block.blockFormat();
        // Every paragraph starts with \pard so no paragraph property carries over. Left alignment
        // writes nothing, because \pard restores it.
        word("pard");
        const Qt::Alignment h = bf.alignment() & Qt::AlignHorizontal_Mask;
        if (h & Qt::AlignHCenter)
            word("qc");
        else if (h & Qt::AlignJustify)
            word("qj");
        else if (h & Qt::AlignRight)
            word("qr");
        // Margins are written at 15 twips per unit, so a left margin of 48 becomes \li720. A value
        // that rounds to zero is not written.
        twips("li", bf.leftMargin());
        twips("ri", bf.rightMargin());
        twips("fi", bf.textIndent());
        twips("sb", bf.topMargin());
        twips("sa", bf.bottomMargin());

        bool any = false;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment frag = it.fragment();
            if (!frag.isValid())
                continue;
            writeText(frag.text(), runFormat(frag.charFormat()));
            any = true;
        }
        if (!any)   // an empty paragraph keeps its size and font
            setFormat(runFormat(block.charFormat()), charsetOf(runFormat(block.charFormat()).family));
        // Every paragraph ends with \par, the last one included. A reader that takes the final
        // mark as the document's end therefore gets back the same paragraph count.
        word("par");
        m_body += "\r\n";
        m_space = false;
    }

    RunFormat runFormat(const QTextCharFormat &fmt) const
    {
        // Properties the run leaves unset come from the document's default font.
        const QFont f = fmt.font().resolve(m_base);
        RunFormat r;
        r.family = f.family();
        qreal pt = f.pointSizeF();
        // A pixel size is converted at 0.75 pt per pixel (16 px gives 12 pt), and with no usable
        // size 12 pt is assumed. The clamp keeps the value in 1..3276, so 10.5 pt becomes \fs21.
        if (pt <= 0 && f.pixelSize() > 0)
            pt = f.pixelSize() * 0.75;
        if (pt <= 0)
            pt = 12;
        r.halfPoints = qBound(1, qRound(pt * 2), 3276);
        r.bold = f.bold();
        r.italic = f.italic();
        r.underline = f.underline();
        r.strike = f.strikeOut();
        // Only an explicit foreground brush is written; without one the run keeps the automatic
        // colour at index 0.
        if (fmt.hasProperty(QTextFormat::ForegroundBrush) && fmt.foreground().style() != Qt::NoBrush)
            r.color = fmt.foreground().color();
        return r;
    }

    static int charsetOf(const QString &family)
    {
        return isChineseFamily(family) ? kGbCharset : kWesternCharset;
    }

    void writeText(const QString &text, const RunFormat &fmt)
    {
        // A character that the family's own charset cannot carry can switch the run to the GB
        // entry of the same family. One family can therefore have two font-table entries.
        const int baseCharset = charsetOf(fmt.family);
        for (int i = 0; i < text.size(); ++i) {
            const QChar c = text.at(i);
            const char16_t u = c.unicode();
            if (u == '\t') {
                setFormat(fmt, baseCharset);
                word("tab");
                continue;
            }
            if (u == 0x2028 || u == 0x2029) {
                setFormat(fmt, baseCharset);
                word("line");
                continue;
            }
            if (u < 0x20 || u == 0xFFFC)
                continue;   // control characters and embedded objects are not text
            if (u < 0x80) {
                setFormat(fmt, baseCharset);
                literal(static_cast<char>(u));
                continue;
            }
            if (c.isSurrogate()) {   // outside the code pages: \u for each half
                setFormat(fmt, baseCharset);
                m_body += "\\u" + QByteArray::number(static_cast<qint16>(u)) + '?';
                m_space = false;
                continue;
            }
            // A Western family tries code page 1252 first, so é in Arial stays in the (Arial, 0)
            // entry. A Chinese family skips this step and goes to GBK.
            if (baseCharset == kWesternCharset && m_western->canEncode(c)) {
                setFormat(fmt, kWesternCharset);
                hexBytes(m_western->fromUnicode(QString(c)));
                continue;
            }
            // A Chinese character in Arial selects the (Arial, 134) entry and is written as its
            // GBK bytes.
            if (m_gbk->canEncode(c)) {
                setFormat(fmt, kGbCharset);
                hexBytes(m_gbk->fromUnicode(QString(c)));
                continue;
            }
            setFormat(fmt, baseCharset);
            m_body += "\\u" + QByteArray::number(static_cast<qint16>(u)) + '?';
            m_space = false;
        }
    }

    void setFormat(const RunFormat &f, int charset)
    {
        // The font index depends on the charset chosen per character, so one run can switch
        // entries several times.
        const int font = fontIndex(f.family, charset);
        if (font != m_cur.font)
            word("f", font);
        if (f.halfPoints != m_cur.halfPoints)
            word("fs", f.halfPoints);
        if (f.bold != m_cur.bold)
            word(f.bold ? "b" : "b0");
        if (f.italic != m_cur.italic)
            word(f.italic ? "i" : "i0");
        if (f.underline != m_cur.underline)
            word(f.underline ? "ul" : "ulnone");
        if (f.strike != m_cur.strike)
            word(f.strike ? "strike" : "strike0");
        // Index 0 writes \cf0, which restores the automatic colour.
        const int color = colorIndex(f.color);
        if (color != m_cur.color)
            word("cf", color);
        m_cur = {font, f.halfPoints, f.bold, f.italic, f.underline, f.strike, color};
    }

    int fontIndex(const QString &family, int charset)
    {
        // Entries are keyed by family and charset and numbered in order of first use, and that
        // number is their \f in the table.
        const QPair<QString, int> key(family, charset);
        auto it = m_fontIndex.constFind(key);
        if (it == m_fontIndex.constEnd()) {
            it = m_fontIndex.insert(key, m_fonts.size());
            m_fonts.append(key);
        }
        return *it;
    }

    int colorIndex(const std::optional<QColor> &c)
    {
        if (!c)
            return 0;
        // Alpha is forced to opaque, so colours that differ only in alpha share one entry. The
        // index is taken after the append, which makes the first colour 1.
        const QRgb rgb = c->rgb() | 0xff000000u;
        auto it = m_colorIndex.constFind(rgb);
        if (it == m_colorIndex.constEnd()) {
            m_colors.append(QColor::fromRgb(rgb));
            it = m_colorIndex.insert(rgb, m_colors.size());
        }
        return *it;
    }

    QByteArray encodeName(const QString &name, int charset) const
    {
        QTextCodec *codec = charset == kGbCharset ? m_gbk : m_western;
        QByteArray out;
        for (QChar c : name) {
            // ';' would end the font-table entry, so it is dropped along with control characters.
            // A non-ASCII character is written in the entry's own code page, or as '?' when that
            // code page lacks it.
            if (c == QLatin1Char(';') || c.unicode() < 0x20)
                continue;
            if (c.unicode() < 0x80) {
                if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}'))
                    out += '\\';
                out += char(c.unicode());
            } else if (codec->canEncode(c)) {
                for (char b : codec->fromUnicode(QString(c)))
                    out += "\\'" + QByteArray::number(static_cast<unsigned char>(b), 16).rightJustified(2, '0');
            } else {
                out += '?';
            }
        }
        return out;
    }

    void word(const char *w, std::optional<int> param = std::nullopt)
    {
        m_body += '\\';
        m_body += w;
        if (param)
            m_body += QByteArray::number(*param);
        // The next literal then gets a delimiter space; without it, \fs24 followed by the text 5
        // would read back as \fs245.
        m_space = true;
    }

    void twips(const char *w, qreal px)
    {
        const int t = qRound(px * 15);
        if (t != 0)
            word(w, t);
    }

    void literal(char c)
    {
        // The delimiter space is written only after a word, so plain text gains no spaces.
        if (m_space)
            m_body += ' ';
        m_space = false;
        if (c == '\\' || c == '{' || c == '}')
            m_body += '\\';
        m_body += c;
    }

    void hexBytes(const QByteArray &bytes)
    {
        for (char b : bytes) {
            m_body += "\\'";
            m_body += QByteArray::number(static_cast<unsigned char>(b), 16).rightJustified(2, '0');
        }
        // An escape ends with its second hex digit, so no delimiter is needed after it.
        m_space = false;
    }

    // What the output has set so far; the size is always written once, since a reader's
    // default size need not be the standard 12 points.
    struct Emitted
    {
        int font = -1;
        int halfPoints = -1;
        // Bold, italic, underline, strike and colour start at \plain's defaults, so nothing is
        // written for them until a run differs.
        bool bold = false;
        bool italic = false;
        bool underline = false;
        bool strike = false;
        int color = 0;
    };

    const QTextDocument *m_doc;
    QFont m_base;
    QTextCodec *m_gbk;
    QTextCodec *m_western;
    QVector<QPair<QString, int>> m_fonts;
    QHash<QPair<QString, int>, int> m_fontIndex;
    // The colour table without its automatic entry, so m_colors[i] has index i + 1.
    QVector<QColor> m_colors;
    QHash<QRgb, int> m_colorIndex;
    QByteArray m_body;
    Emitted m_cur;
    bool m_space = false;
};

} // namespace

QByteArray writeRtf(const QTextDocument *doc)
{
    // Each call uses a new Writer, so tables and the emitted format never carry over between
    // documents.
    return Writer(doc).run();
}
