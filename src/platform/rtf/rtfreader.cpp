#include "platform/rtf/rtfreader.h"

#include "platform/rtf/rtfcharset.h"

#include <QColor>
#include <QHash>
#include <QTextBlock>
#include <QTextCodec>
#include <QTextCursor>
#include <QTextDocument>
#include <QVector>

#include <optional>

namespace {

// Limits that keep a hostile or broken file from costing more than its own size.
constexpr int kMaxDepth = 256;      // deeper groups share the state of the deepest one
constexpr int kMaxFonts = 2048;
constexpr int kMaxColors = 2048;
constexpr int kMaxWordLength = 32;
constexpr int kMaxParamDigits = 10;
constexpr int kMaxFontNameBytes = 256;
constexpr int kMaxUnicodeSkip = 16;

// Where the current group's bytes and words go: body text, nowhere, the font table or the colour
// table. It is part of the group state, so it ends with the group that set it.
enum class Dest { Text, Skip, FontTable, ColorTable };

// Character format of the current group in RTF units: a font number (-1 means the \deff font), a
// size in half-points (24 is 12 pt) and a colour-table index (0 is the automatic colour).
struct CharState
{
    int font = -1;
    int halfPoints = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    int color = 0;
};

struct ParaState
{
    int align = 0;   // 0 left, 1 centre, 2 right, 3 justified
    // blockFormat turns these into document units by dividing by 15.
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0;   // twips
};

struct State
{
    Dest dest = Dest::Text;
    CharState ch;
    ParaState para;
    int uc = 1;
};

struct Font
{
    QString name;
    int charset = 1;   // default charset: the document's code page
};

// Destinations whose content is not part of the text.
bool isSkippedDestination(const QByteArray &w)
{
    // A name matches only when it is the first word of its group. The whole group, nested groups
    // included, is then dropped, because Dest::Skip is inherited.
    static const char *const names[] = {
        "stylesheet", "info", "pict", "object", "header", "headerl", "headerr", "headerf",
        "footer", "footerl", "footerr", "footerf", "footnote", "annotation", "atnid",
        "atnauthor", "xe", "tc", "fldinst", "bkmkstart", "bkmkend", "themedata",
        "colorschememapping", "latentstyles", "datastore", "listtable", "listoverridetable",
        "rsidtbl", "generator", "nonshppict", "private", "revtbl", "pgdsctbl", "filetbl",
        "listtext", "pntext", "pntxta", "pntxtb", "objdata", "result", "template",
        "userprops", "xmlnstbl", "mmathPr", "fontemb", "fontfile", "do", "shp", "shpinst",
        "sp", "sn", "sv", "shptxt", "txe", "background", "wgrffmtfilter", "panose", "falt"};
    for (const char *n : names) {
        if (w == n)
            return true;
    }
    return false;
}

class Reader
{
public:
    Reader(const QByteArray &data, QTextDocument *doc)
        : m_p(data.constData()), m_end(data.constData() + data.size()), m_cur(doc)
    {
    }

    void run()
    {
        // The document is cleared and its first block and cursor formats are reset, so no format
        // of the old content leaks into the loaded one.
        m_cur.beginEditBlock();
        m_cur.select(QTextCursor::Document);
        m_cur.removeSelectedText();
        m_cur.setBlockFormat(QTextBlockFormat());
        m_cur.setBlockCharFormat(QTextCharFormat());
        m_cur.setCharFormat(QTextCharFormat());

        // Bare CR, LF and NUL carry no content. A literal tab is text only in the body, and every
        // other byte is content for the current destination.
        while (m_p < m_end) {
            const char c = *m_p++;
            switch (c) {
            case '{':
                openGroup();
                break;
            case '}':
                closeGroup();
                break;
            case '\\':
                controlWord();
                break;
            case '\r':
            case '\n':
            case '\0':
                break;
            case '\t':
                if (m_st.dest == Dest::Text)
                    textChar(QLatin1Char('\t'));
                break;
            default:
                byte(static_cast<unsigned char>(c));
                break;
            }
        }
        // Text after the last paragraph mark is inserted here. If the file ended with a mark,
        // m_parPending is still set and the last block already has its format. Otherwise the last
        // block takes the paragraph state at the end of the file.
        flushRun();
        if (!m_parPending)
            m_cur.setBlockFormat(blockFormat(m_st.para));
        m_cur.endEditBlock();
    }

private:
    void openGroup()
    {
        flushRun();
        m_skip = 0;
        // Past kMaxDepth nothing is pushed. m_overflow counts the extra levels so that the
        // matching '}' pops nothing, and format changes inside those groups persist after they
        // close.
        if (m_stack.size() >= kMaxDepth) {
            ++m_overflow;
            m_groupFirst = false;   // no destinations in groups that share their parent's state
            return;
        }
        m_stack.push_back(m_st);
        m_groupFirst = true;
    }

    void closeGroup()
    {
        flushRun();
        m_skip = 0;
        // A font entry ended by its closing brace without a ';' is still recorded.
        if (m_st.dest == Dest::FontTable)
            finishFontName();
        if (m_overflow > 0) {
            --m_overflow;
            return;
        }
        if (m_stack.isEmpty())
            return;   // a stray brace: keep what follows
        m_st = m_stack.takeLast();
    }

    // Reads a control word or symbol after its backslash.
    void controlWord()
    {
        // A backslash as the last byte of the data is dropped.
        if (m_p >= m_end)
            return;
        const char c = *m_p;
        if (!isAlpha(c)) {
            ++m_p;
            controlSymbol(c);
            return;
        }
        QByteArray word;
        // The whole run of letters is consumed even when only the first kMaxWordLength are kept,
        // so an overlong word leaves no letters behind as text.
        while (m_p < m_end && isAlpha(*m_p)) {
            if (word.size() < kMaxWordLength)
                word.append(*m_p);
            ++m_p;
        }
        bool hasParam = false;
        bool negative = false;
        long long param = 0;
        // A '-' is a sign only when a digit follows; otherwise it stays to be read as text.
        if (m_p < m_end && *m_p == '-' && m_p + 1 < m_end && isDigit(m_p[1])) {
            negative = true;
            ++m_p;
        }
        int digits = 0;
        // Digits past the tenth are consumed but ignored, so the value fits a long long before it
        // is clamped to int. For example, \fs99999999999 reads as 9999999999 and becomes
        // 2147483647.
        while (m_p < m_end && isDigit(*m_p)) {
            if (digits++ < kMaxParamDigits)
                param = param * 10 + (*m_p - '0');
            hasParam = true;
            ++m_p;
        }
        if (m_p < m_end && *m_p == ' ')
            ++m_p;   // the delimiter belongs to the word
        if (negative)
            param = -param;
        const int n = static_cast<int>(qBound<long long>(-2147483647LL, param, 2147483647LL));
        // A destination counts only as the first word of its group, so that a stray one
        // cannot hide the rest of the document.
        const bool first = m_groupFirst;
        m_groupFirst = false;

        // \bin is handled before the fallback count and destination checks, so its payload is
        // never parsed as RTF. A negative length skips nothing, and a length past the end stops at
        // the end.
        if (word == "bin") {
            // Binary data: skip exactly its bytes, whatever the destination.
            const qint64 len = qMax<qint64>(0, n);
            m_p += qMin<qint64>(len, m_end - m_p);
            return;
        }
        if (m_skip > 0 && word != "u") {
            --m_skip;   // a control word stands for one fallback character
            return;
        }
        if (m_st.dest == Dest::Skip)
            return;
        if (!first) {
            // not a destination here
        } else if (word == "fonttbl") {
            m_st.dest = Dest::FontTable;
            return;
        } else if (word == "colortbl") {
            m_st.dest = Dest::ColorTable;
            m_color.reset();
            return;
        } else if (isSkippedDestination(word)) {
            flushRun();
            m_st.dest = Dest::Skip;
            return;
        }
        // Everything else is dispatched by the current destination; in the body it is a format
        // word or a special-character word.
        switch (m_st.dest) {
        case Dest::FontTable:
            fontTableWord(word, hasParam, n);
            return;
        case Dest::ColorTable:
            colorTableWord(word, n);
            return;
        case Dest::Skip:
            return;
        case Dest::Text:
            break;
        }
        textWord(word, hasParam, n);
    }

    void controlSymbol(char c)
    {
        // Like a control word, a symbol clears m_groupFirst, so only a \* that opens its group
        // marks an optional destination.
        const bool first = m_groupFirst;
        m_groupFirst = false;
        switch (c) {
        case '\'': {
            int v = 0;
            int got = 0;
            // Reads up to two hex digits: \'4 with one digit gives byte 4, and \' with none gives
            // nothing. The byte goes through byte(), so it can be counted as a fallback character
            // or join multi-byte text in m_pending.
            while (got < 2 && m_p < m_end && isHex(*m_p)) {
                v = v * 16 + hexValue(*m_p++);
                ++got;
            }
            if (got > 0)
                byte(static_cast<unsigned char>(v));
            return;
        }
        case '*':
            if (first) {
                flushRun();
                m_st.dest = Dest::Skip;   // none of the optional destinations is ours
            }
            return;
        // Escaped braces and backslashes are ordinary content bytes for whichever destination is
        // current.
        case '\\':
        case '{':
        case '}':
            byte(static_cast<unsigned char>(c));
            return;
        case '\r':
        case '\n':
            if (m_skip > 0) {
                --m_skip;
                return;
            }
            if (m_st.dest == Dest::Text)
                paragraph();
            return;
        default:
            break;
        }
        if (m_skip > 0) {
            --m_skip;
            return;
        }
        if (m_st.dest != Dest::Text)
            return;
        switch (c) {
        // \~ is a no-break space and \_ is a non-breaking hyphen.
        case '~':
            textChar(QChar(0x00A0));
            break;
        case '_':
            textChar(QChar(0x2011));
            break;
        default:
            break;   // \- optional hyphen, \| and the like: nothing to show
        }
    }

    void fontTableWord(const QByteArray &w, bool hasParam, int n)
    {
        if (w == "f" && hasParam) {
            finishFontName();
            m_fontNum = n;
            m_fontCharset = 1;
        } else if (w == "fcharset") {
            m_fontCharset = n;
        } else if (w == "u") {
            m_skip = qBound(0, m_st.uc, kMaxUnicodeSkip);
        }
    }

    void finishFontName()
    {
        // m_fontNum is -1 when no entry is open, so a ';' followed by the entry's '}' records the
        // font once.
        if (m_fontNum < 0)
            return;
        // Once kMaxFonts numbers are known, new numbers are dropped, but an existing number can
        // still be redefined.
        if (m_fonts.size() < kMaxFonts || m_fonts.contains(m_fontNum)) {
            Font f;
            f.charset = m_fontCharset;
            // The name bytes are decoded in the entry's own charset; for example, with
            // \fcharset134 they are decoded as GBK.
            f.name = codecForCharset(m_fontCharset, m_ansiCpg)->toUnicode(m_fontName).trimmed();
            m_fonts.insert(m_fontNum, f);
        }
        m_fontNum = -1;
        m_fontName.clear();
    }

    void colorTableWord(const QByteArray &w, int n)
    {
        // Any word in the colour table starts a colour at black and sets at most one component,
        // clamped to 0..255. The entry is stored at the next ';'.
        const int v = qBound(0, n, 255);
        if (!m_color)
            m_color = QColor(0, 0, 0);
        if (w == "red")
            m_color->setRed(v);
        else if (w == "green")
            m_color->setGreen(v);
        else if (w == "blue")
            m_color->setBlue(v);
    }

    void textWord(const QByteArray &w, bool hasParam, int n)
    {
        CharState &ch = m_st.ch;
        ParaState &pa = m_st.para;
        // A toggle word with no parameter or a non-zero one turns its property on, so \b and \b1
        // set bold and \b0 clears it.
        const bool on = !hasParam || n != 0;
        if (w == "u") {
            m_skip = qBound(0, m_st.uc, kMaxUnicodeSkip);
            if (n < -32768 || n > 65535)
                return;
            const char16_t u = static_cast<char16_t>(n < 0 ? n + 65536 : n);
            // Line and paragraph separators become paragraph marks, and the fallback count set
            // above still holds after the mark.
            if (u == 0x2028 || u == 0x2029) {
                const int skip = m_skip;
                paragraph();
                m_skip = skip;
            } else if (u == '\t' || (u >= 0x20 && u != 0xFFFC)) {
                textChar(QChar(u));
            }
            return;
        }
        if (w == "uc") {
            m_st.uc = qBound(0, n, kMaxUnicodeSkip);
            return;
        }
        if (w == "ansicpg") {
            // This code page is used by every later decode of font names and of text in fonts that
            // have charset 1.
            m_ansiCpg = n;
            return;
        }
        // \line, \sect and \page end the paragraph just as \par does.
        if (w == "par" || w == "line" || w == "sect" || w == "page") {
            paragraph();
            return;
        }
        if (w == "tab") {
            textChar(QLatin1Char('\t'));
            return;
        }
        if (w == "emdash") return textChar(QChar(0x2014));
        if (w == "endash") return textChar(QChar(0x2013));
        if (w == "bullet") return textChar(QChar(0x2022));
        if (w == "lquote") return textChar(QChar(0x2018));
        if (w == "rquote") return textChar(QChar(0x2019));
        if (w == "ldblquote") return textChar(QChar(0x201C));
        if (w == "rdblquote") return textChar(QChar(0x201D));
        if (w == "emspace") return textChar(QChar(0x2003));
        if (w == "enspace") return textChar(QChar(0x2002));

        // Everything below changes the format of the text that follows.
        CharState c = ch;
        ParaState p = pa;
        if (w == "deff") {
            // \deff sets the font used whenever the current font is -1, and it also becomes the
            // current font if none was chosen yet.
            m_deff = n;
            if (ch.font < 0)
                c.font = n;
        } else if (w == "plain") {
            // \plain resets the character format to the defaults (12 pt, no styles, automatic
            // colour) and keeps the default font.
            c = CharState();
            c.font = m_deff;
        } else if (w == "b") {
            c.bold = on;
        } else if (w == "i") {
            c.italic = on;
        } else if (w == "ulnone") {
            c.underline = false;
        } else if (w == "ul" || w == "uld" || w == "uldb" || w == "ulw" || w == "ulth"
                   || w == "uldash" || w == "ulwave" || w == "uldashd" || w == "uldashdd") {
            c.underline = on;
        } else if (w == "strike" || w == "striked") {
            c.strike = on;
        } else if (w == "fs") {
            // Sizes outside 1..3276 half-points are ignored; the writer clamps sizes to the same
            // range.
            if (n > 0 && n <= 3276)
                c.halfPoints = n;
        } else if (w == "f") {
            if (hasParam)
                c.font = n;
        } else if (w == "cf") {
            c.color = qMax(0, n);
        } else if (w == "pard") {
            // The paragraph state current at each paragraph mark is what paragraph() applies to
            // that paragraph, so \pard and the words below affect the paragraph they end in.
            p = ParaState();
        } else if (w == "ql") {
            p.align = 0;
        } else if (w == "qc") {
            p.align = 1;
        } else if (w == "qr") {
            p.align = 2;
        } else if (w == "qj") {
            p.align = 3;
        } else if (w == "li") {
            p.li = n;
        } else if (w == "ri") {
            p.ri = n;
        } else if (w == "fi") {
            p.fi = n;
        } else if (w == "sb") {
            p.sb = n;
        } else if (w == "sa") {
            p.sa = n;
        } else {
            return;   // unknown words are ignored, their group's text is kept
        }
        flushRun();
        ch = c;
        pa = p;
    }

    void byte(unsigned char b)
    {
        // Content before a word keeps that word from counting as a destination.
        m_groupFirst = false;
        if (m_skip > 0) {
            --m_skip;
            return;
        }
        // In the body, bytes are gathered in m_pending rather than decoded one by one, so a
        // double-byte character given as two \'hh escapes decodes as one character.
        switch (m_st.dest) {
        case Dest::Text:
            // Bytes below 0x20 are never part of a double-byte character: a tab or nothing.
            if (b == '\t')
                textChar(QLatin1Char('\t'));
            else if (b >= 0x20)
                m_pending.append(static_cast<char>(b));
            break;
        case Dest::FontTable:
            // A ';' ends the font name, and name bytes beyond kMaxFontNameBytes are dropped.
            if (b == ';')
                finishFontName();
            else if (m_fontName.size() < kMaxFontNameBytes)
                m_fontName.append(static_cast<char>(b));
            break;
        case Dest::ColorTable:
            // Each ';' stores the colour built since the previous one. An entry with no words
            // stores std::nullopt, as the leading empty entry does, which gives index 0 the
            // automatic colour.
            if (b == ';') {
                if (m_colors.size() < kMaxColors)
                    m_colors.append(m_color);
                m_color.reset();
            }
            break;
        case Dest::Skip:
            break;
        }
    }

    void textChar(QChar c)
    {
        // Pending bytes are decoded first, so the character lands after them in text order.
        decodePending();
        m_run.append(c);
    }

    void decodePending()
    {
        if (m_pending.isEmpty())
            return;
        // Decodes in the charset of the current font, or of \deff when the font is -1. A number
        // missing from the table gets charset 1 and so the \ansicpg code page. For example, \f1
        // declared with \fcharset134 decodes through codecForCodePage(936).
        const Font f = m_fonts.value(m_st.ch.font < 0 ? m_deff : m_st.ch.font);
        const QString text = codecForCharset(f.charset, m_ansiCpg)->toUnicode(m_pending);
        m_pending.clear();
        // A code page may map a byte to a control character; only the tab is text.
        for (QChar c : text) {
            const char16_t u = c.unicode();
            // Separators that a code page produces become spaces rather than paragraph breaks.
            if (u == 0x2028 || u == 0x2029)
                m_run.append(QLatin1Char(' '));
            else if (u == '\t' || (u >= 0x20 && u != 0xFFFC))
                m_run.append(c);
        }
    }

    void flushRun()
    {
        decodePending();
        if (m_run.isEmpty())
            return;
        // The block ended by the last paragraph mark is opened only now that it gets text.
        // insertBlock gives it the cursor's current block format until its own mark sets one.
        if (m_parPending) {
            m_cur.insertBlock();
            m_parPending = false;
        }
        // The whole run takes the format of the state current at the flush, which is why every
        // format change flushes first.
        m_cur.insertText(m_run, charFormat(m_st.ch));
        m_run.clear();
    }

    // A paragraph mark. The last one of the file is the document's own end and adds no
    // empty paragraph, so a body written and read back keeps its paragraph count.
    void paragraph()
    {
        flushRun();
        // A second mark in a row opens the empty paragraph now, because no text will open it.
        // "A\par\par B" gives three blocks: A, an empty block, and B. The block's character format
        // is taken from the state at the mark, so an empty paragraph keeps its size and font.
        if (m_parPending)
            m_cur.insertBlock();
        m_cur.setBlockFormat(blockFormat(m_st.para));
        m_cur.setBlockCharFormat(charFormat(m_st.ch));
        m_parPending = true;
    }

    QTextCharFormat charFormat(const CharState &c) const
    {
        // The family is set only from an entry with a non-empty name. The point size is half the
        // half-points, so \fs21 gives 10.5 pt. A foreground is set only for an existing,
        // non-automatic colour entry, so \cf0 keeps the default colour.
        QTextCharFormat f;
        const auto font = m_fonts.constFind(c.font < 0 ? m_deff : c.font);
        if (font != m_fonts.constEnd() && !font->name.isEmpty())
            f.setFontFamilies(QStringList{font->name});
        f.setFontPointSize(c.halfPoints / 2.0);
        f.setFontWeight(c.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(c.italic);
        f.setFontUnderline(c.underline);
        f.setFontStrikeOut(c.strike);
        if (c.color > 0 && c.color < m_colors.size() && m_colors.at(c.color))
            f.setForeground(*m_colors.at(c.color));
        return f;
    }

    static QTextBlockFormat blockFormat(const ParaState &p)
    {
        // Zero values and left alignment leave the property unset. For example, \li720 gives a
        // left margin of 48. align only holds 0..3, because only \ql, \qc, \qr and \qj set it.
        QTextBlockFormat f;
        static const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight,
                                               Qt::AlignJustify};
        if (p.align != 0)
            f.setAlignment(aligns[p.align]);
        if (p.li)
            f.setLeftMargin(p.li / 15.0);
        if (p.ri)
            f.setRightMargin(p.ri / 15.0);
        if (p.fi)
            f.setTextIndent(p.fi / 15.0);
        if (p.sb)
            f.setTopMargin(p.sb / 15.0);
        if (p.sa)
            f.setBottomMargin(p.sa / 15.0);
        return f;
    }

    static bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static bool isHex(char c)
    {
        return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }
    static int hexValue(char c)
    {
        if (isDigit(c))
            return c - '0';
        // OR with 0x20 lowercases a letter, so 'A' and 'a' both give 10.
        return (c | 0x20) - 'a' + 10;
    }

    const char *m_p;
    const char *m_end;
    QTextCursor m_cur;
    State m_st;
    QVector<State> m_stack;
    // Count of '{' past kMaxDepth that have no pushed state.
    int m_overflow = 0;
    int m_skip = 0;
    // True right after a pushed '{' until the first word, symbol or byte; only then can a
    // destination word take effect.
    bool m_groupFirst = false;
    // Code page for charset 1 until \ansicpg sets it.
    int m_ansiCpg = 936;
    int m_deff = 0;
    QHash<int, Font> m_fonts;
    // The font-table entry being read: its number (-1 when none), its charset and its raw name
    // bytes.
    int m_fontNum = -1;
    int m_fontCharset = 1;
    QByteArray m_fontName;
    // The colour table as read, with the leading empty entry, so a \cf value indexes it directly.
    QVector<std::optional<QColor>> m_colors;
    std::optional<QColor> m_color;
    QByteArray m_pending;   // text bytes in the current font's charset
    QString m_run;          // decoded text in the current format
    // Set by a paragraph mark; the next inserted text first opens a new block.
    bool m_parPending = false;
};

} // namespace

bool readRtf(const QByteArray &rtf, QTextDocument *doc)
{
    int i = 0;
    while (i < rtf.size() && (rtf.at(i) == ' ' || rtf.at(i) == '\r' || rtf.at(i) == '\n'
                              || rtf.at(i) == '\t'))
        ++i;
    // Leading whitespace is skipped before the signature check.
    if (rtf.mid(i, 5) != "{\\rtf")
        return false;
    // The Reader gets the data after the opening '{', so the document group is the bottom level
    // with nothing to pop, and its closing '}' is ignored as a stray brace. \rtf1 is not read as a
    // destination, because m_groupFirst starts false.
    Reader(rtf.mid(i + 1), doc).run();
    return true;
}
