/*
 * Reads and writes report layout files, which are GBK profile text with numbered keys in each
 * section, as ReportLayout values. IniText holds a file as sections of lines, so lookups follow
 * the profile-function rules and a write changes only the lines it touches. parseReportLayout
 * reads every section through it and clears places that lie beyond the page. mergeReportLayout
 * writes a layout over an existing file's text, which reportLayoutBytes reads from disk and
 * encodes back. The value-form helpers turn raw strings (null when a key is absent) into numbers,
 * booleans and colours and back, and the last group builds the paths of an examination's files.
 */
#include "model/reportlayout.h"

#include "platform/bounded.h"
#include "platform/gbk.h"
#include "platform/ini.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QPalette>
#include <cmath>

namespace {

// A layout file held as its lines, with the lookup rules of the profile functions: section
// and key names without case, blanks around names and values dropped, the first of
// duplicates wins. Setting a key rewrites its line in place or appends it to its section, so
// the text on disk changes exactly as key-by-key writes would have changed it.
class IniText {
public:
    // Splits content into sections: a header starts a new Section and non-blank lines join the
    // last one. Blank lines wait in blanks until a later line of the same section arrives, so
    // blanks just before a header stay at the end of the section above it.
    explicit IniText(const QString &content)
    {
        m_sections.append(Section{});   // lines before the first header
        // Keep the file's own line ends; a new file gets CR LF.
        const int lf = int(content.indexOf(QLatin1Char('\n')));
        // An LF with a CR before it, or no LF at all (empty or one-line text), gives CR LF; any
        // other LF, including one at index 0, gives a bare LF, so 'a\nb' keeps \n.
        m_eol = (lf > 0 && content.at(lf - 1) == QLatin1Char('\r')) || lf < 0
            ? QStringLiteral("\r\n") : QStringLiteral("\n");
        // A lone CR ends a line too, as it does for the profile functions: a value never holds one.
        QString text = content;
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        QStringList lines = text.split(QLatin1Char('\n'));
        // A final line end leaves an empty last piece after split; dropping it keeps toString from
        // adding an extra blank line.
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        for (QString line : lines) {
            const QString t = line.trimmed();
            if (t.isEmpty()) {
                m_sections.last().blanks.append(line);
                continue;
            }
            if (t.startsWith(QLatin1Char('['))) {
                int end = t.indexOf(QLatin1Char(']'));
                // '[ Label ]' gives 'label'; a header without its ']' takes the rest of the line
                // as its name.
                const QString name = (end < 0 ? t.mid(1) : t.mid(1, end - 1)).trimmed();
                Section s;
                s.name = name.toLower();
                s.lines.append(line);
                m_sections.append(s);
                // Only the first section of a name is indexed, so a later duplicate stays in the
                // text but is never read or written.
                if (!m_index.contains(s.name))
                    m_index.insert(s.name, int(m_sections.size()) - 1);
                continue;
            }
            Section &s = m_sections.last();
            // Blank lines inside a section stay where they were.
            s.lines.append(s.blanks);
            s.blanks.clear();
            s.lines.append(line);
            const int eq = line.indexOf(QLatin1Char('='));
            // A line with '=' at index 0, or one before the first header, is kept as text but
            // never becomes a key.
            if (eq > 0 && !s.name.isNull()) {
                const QString key = line.left(eq).trimmed().toLower();
                // For duplicate keys the first line is the one read and rewritten; later ones stay
                // as text.
                if (!key.isEmpty() && !s.keys.contains(key))
                    s.keys.insert(key, int(s.lines.size()) - 1);
            }
        }
    }

    // Null when the key (or its section) is absent.
    QString value(const QString &section, const QString &key) const
    {
        const int si = m_index.value(section.toLower(), -1);
        if (si < 0)
            return QString();
        const Section &s = m_sections[si];
        const int li = s.keys.value(key.toLower(), -1);
        if (li < 0)
            return QString();
        const QString &line = s.lines[li];
        // The line 'Name1 = "Hi "' gives 'Hi ': blanks are trimmed first, then one pair of
        // matching quotes is removed.
        QString v = line.mid(line.indexOf(QLatin1Char('=')) + 1).trimmed();
        if (v.size() >= 2 && ((v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
                              || (v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\'')))))
            v = v.mid(1, v.size() - 2);
        // A present key with an empty value returns a non-null empty string, so callers can tell
        // it from an absent key, which is null.
        return v.isNull() ? QString(QLatin1String("")) : v;
    }

    void set(const QString &section, const QString &key, const QString &value)
    {
        // A value is one line of the file: a line break in it (a pasted or stored multi-line
        // text) would end the key there and turn the rest into keys or sections of its own.
        QString oneLine = value;
        oneLine.replace(QLatin1String("\r\n"), QLatin1String(" "));
        oneLine.replace(QLatin1Char('\r'), QLatin1Char(' '));
        oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
        // A reader drops blanks around a value and then one pair of quotes: a value with
        // blanks at an edge, or in quotes of its own, is put in quotes so that it comes back whole.
        const bool quoted = oneLine.size() >= 2 && (oneLine.front() == QLatin1Char('"') || oneLine.front() == QLatin1Char('\''))
                            && oneLine.back() == oneLine.front();
        const bool edgeBlank = !oneLine.isEmpty() && (oneLine.front().isSpace() || oneLine.back().isSpace());
        // ' a' is written as '" a"' and reads back as ' a'; '"x"' is written as '""x""' and reads
        // back as '"x"'.
        if (quoted || edgeBlank)
            oneLine = QLatin1Char('"') + oneLine + QLatin1Char('"');
        // The key keeps the caller's spelling; rewriting an existing line writes its key in that
        // spelling too.
        const QString line = key + QLatin1Char('=') + oneLine;
        int si = m_index.value(section.toLower(), -1);
        // A missing section is appended at the end of the file, with the caller's spelling of its
        // name in the header.
        if (si < 0) {
            Section s;
            s.name = section.toLower();
            s.lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
            m_sections.append(s);
            si = int(m_sections.size()) - 1;
            m_index.insert(s.name, si);
        }
        Section &s = m_sections[si];
        const int li = s.keys.value(key.toLower(), -1);
        if (li >= 0) {
            // Rewriting in place keeps the line's position and its index entry unchanged.
            s.lines[li] = line;
            return;
        }
        // After the section's last non-blank line (its trailing blanks are kept apart), as the
        // profile functions append. Appending keeps every earlier line where it was, so a
        // save stays linear in the number of elements.
        s.lines.append(line);
        s.keys.insert(key.toLower(), int(s.lines.size()) - 1);
    }

    QString toString() const
    {
        // Every line, the last one included, ends with the file's line end; each section's
        // trailing blanks come after any keys appended to it.
        QString out;
        for (const Section &s : m_sections) {
            for (const QString &l : s.lines)
                out += l + m_eol;
            for (const QString &l : s.blanks)
                out += l + m_eol;
        }
        return out;
    }

private:
    struct Section {
        QString name;            // lower case; null for the lines before the first header
        QStringList lines;       // the header line first, up to the last non-blank line
        QStringList blanks;      // the blank lines after it
        QHash<QString, int> keys;// lower-case key → line index (first occurrence)
    };
    // m_sections[0] is always the part before the first header; m_index maps a lower-case section
    // name to the first Section with that name.
    QVector<Section> m_sections;
    QHash<QString, int> m_index;
    QString m_eol;
};

// Section names used for lookups; lookups ignore case, so a file that capitalises them differently
// still matches.
const QString kLabel = QStringLiteral("label"), kDan = QStringLiteral("dan"),
              kText = QStringLiteral("text"), kImage = QStringLiteral("image"),
              kLine = QStringLiteral("line"), kField = QStringLiteral("field"),
              kLbTemp = QStringLiteral("lb_temp"), kIco = QStringLiteral("ico"),
              kHint = QStringLiteral("hint"), kLbHint = QStringLiteral("lb_hint"),
              kSplit = QStringLiteral("打印分页");

// num("LEFT", 3) gives "LEFT3"; the single elements use index 0, which gives "LEFT0".
QString num(const char *word, int n) { return QLatin1String(word) + QString::number(n); }

// Reads the font keys numbered n; absent keys stay null, so each reader applies its own default.
LayoutFont readFont(const IniText &ini, const QString &sec, int n)
{
    LayoutFont f;
    f.name = ini.value(sec, num("FONTNAME", n));
    f.italic = ini.value(sec, num("FONTITALIC", n));
    f.size = ini.value(sec, num("FONTSIZE", n));
    f.strike = ini.value(sec, num("FONTSTRIKETHRU", n));
    f.bold = ini.value(sec, num("FONTBOLD", n));
    f.underline = ini.value(sec, num("FONTUNDERLINE", n));
    f.color = ini.value(sec, num("FORECOLOR", n));
    return f;
}

// With withColor false, any FORECOLORn line already in the file is left untouched.
void writeFont(IniText &ini, const QString &sec, int n, const LayoutFont &f, bool withColor)
{
    ini.set(sec, num("FONTNAME", n), f.name);
    ini.set(sec, num("FONTITALIC", n), f.italic);
    ini.set(sec, num("FONTSIZE", n), f.size);
    ini.set(sec, num("FONTSTRIKETHRU", n), f.strike);
    ini.set(sec, num("FONTBOLD", n), f.bold);
    ini.set(sec, num("FONTUNDERLINE", n), f.underline);
    if (withColor)
        ini.set(sec, num("FORECOLOR", n), f.color);
}

// Elements are numbered from 1 up to the section's Count. A Count that is absent, not a number,
// below 1 after rounding or refused by layoutCount gives no elements, and keys numbered past Count
// are never read. A [field] element also takes its value font from [lb_temp] under the same
// number.
QVector<LayoutElement> readSection(const IniText &ini, const QString &sec, const QString &file)
{
    QVector<LayoutElement> out;
    const int count = layoutCount(ini.value(sec, QStringLiteral("Count")), file);
    for (int n = 1; n <= count; ++n) {
        LayoutElement e;
        e.name = ini.value(sec, num("NAME", n));
        e.left = ini.value(sec, num("LEFT", n));
        e.top = ini.value(sec, num("TOP", n));
        e.width = ini.value(sec, num("WIDTH", n));
        e.height = ini.value(sec, num("HEIGHT", n));
        e.font = readFont(ini, sec, n);
        e.tabIndex = ini.value(sec, num("TabIndex", n));
        e.tag = ini.value(sec, num("tag", n));
        e.picture = ini.value(sec, num("picture", n));
        e.fieldValue = ini.value(sec, num("fieldvalue", n));
        if (sec == kField)
            e.valueFont = readFont(ini, kLbTemp, n);
        out.append(e);
    }
    return out;
}

// ico and hint hold one element each: their place keys end in 0, and visible and picture carry no
// number.
LayoutSingle readSingle(const IniText &ini, const QString &sec)
{
    LayoutSingle s;
    s.visible = ini.value(sec, QStringLiteral("visible"));
    s.left = ini.value(sec, QStringLiteral("LEFT0"));
    s.top = ini.value(sec, QStringLiteral("TOP0"));
    s.width = ini.value(sec, QStringLiteral("WIDTH0"));
    s.height = ini.value(sec, QStringLiteral("HEIGHT0"));
    s.picture = ini.value(sec, QStringLiteral("picture"));
    return s;
}

void writeGeometry(IniText &ini, const QString &sec, int n, const QString &l, const QString &t,
                   const QString &w, const QString &h)
{
    ini.set(sec, num("LEFT", n), l);
    ini.set(sec, num("TOP", n), t);
    ini.set(sec, num("WIDTH", n), w);
    ini.set(sec, num("HEIGHT", n), h);
}

// NAME, TOP, LEFT, font and colour: labels, record captions, annotation labels.
void writeLabelKeys(IniText &ini, const QString &sec, int n, const LayoutElement &e)
{
    ini.set(sec, num("NAME", n), e.name);
    ini.set(sec, num("TOP", n), e.top);
    ini.set(sec, num("LEFT", n), e.left);
    writeFont(ini, sec, n, e.font, true);
}

// One-line and rich-text boxes: [NAME], TOP, LEFT, font, FORECOLOR, WIDTH, HEIGHT.
void writeBoxKeys(IniText &ini, const QString &sec, int n, const LayoutElement &e, bool withName)
{
    if (withName)
        ini.set(sec, num("NAME", n), e.name);
    ini.set(sec, num("TOP", n), e.top);
    ini.set(sec, num("LEFT", n), e.left);
    writeFont(ini, sec, n, e.font, true);
    ini.set(sec, num("WIDTH", n), e.width);
    ini.set(sec, num("HEIGHT", n), e.height);
}

void writeCount(IniText &ini, const QString &sec, int n)
{
    ini.set(sec, QStringLiteral("Count"), QString::number(n));
}

} // namespace

// ---- Value forms -------------------------------------------------------------------------------

std::optional<double> layoutNumber(const QString &raw)
{
    // An absent (null) value gives nothing. Blanks are trimmed, and text that is not a number, or
    // a non-finite result, also gives nothing: ' 12.5 ' gives 12.5 and '12px' gives nothing.
    if (raw.isNull())
        return std::nullopt;
    bool ok = false;
    const double v = raw.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<bool> layoutBool(const QString &raw)
{
    // 'TRUE' and 'false' match in any case. Otherwise any number counts, nonzero as true, so '-1'
    // gives true and '0' gives false; other text gives nothing.
    if (raw.isNull())
        return std::nullopt;
    const QString t = raw.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    if (const auto v = layoutNumber(t))
        return *v != 0.0;
    return std::nullopt;
}

QColor colorFromNumber(qint64 number)
{
    // A negative number is read as its unsigned 32-bit form, so both -2147483633 and 2147483663
    // (0x8000000F) take index 15 from the low byte and give the palette's Button colour. An index
    // without a case gives WindowText.
    if (number < 0 || number >= 0x80000000LL) {
        // A system colour: &H80000000 + index.
        const int index = int((number < 0 ? number + 0x100000000LL : number) & 0xFF);
        // Without a QGuiApplication instance, a default-constructed palette is used instead of the
        // application's.
        QPalette pal = qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? QGuiApplication::palette() : QPalette();
        switch (index) {
        case 5: return pal.color(QPalette::Base);
        case 8: return pal.color(QPalette::Text);
        case 15: return pal.color(QPalette::Button);
        case 18: return pal.color(QPalette::ButtonText);
        case 13: return pal.color(QPalette::Highlight);
        case 14: return pal.color(QPalette::HighlightedText);
        case 17: return pal.color(QPalette::PlaceholderText);
        case 24: return pal.color(QPalette::ToolTipBase);
        case 23: return pal.color(QPalette::ToolTipText);
        default: return pal.color(QPalette::WindowText);
        }
    }
    // Other numbers hold red in the low byte, then green, then blue: 255 gives pure red and
    // 16711680 gives pure blue.
    return QColor(int(number & 0xFF), int((number >> 8) & 0xFF), int((number >> 16) & 0xFF));
}

qint64 numberFromColor(const QColor &c)
{
    // The inverse for plain colours only: alpha is dropped, and a system colour comes back as its
    // current RGB value, not as its system number.
    return qint64(c.red()) | (qint64(c.green()) << 8) | (qint64(c.blue()) << 16);
}

std::optional<QColor> layoutColor(const QString &raw)
{
    const auto v = layoutNumber(raw);
    // -1 and numbers outside the signed or unsigned 32-bit range give no colour; other numbers are
    // rounded, so 255.4 reads as 255.
    if (!v || *v == -1.0 || *v < -2147483648.0 || *v > 4294967295.0)
        return std::nullopt;
    return colorFromNumber(qint64(std::llround(*v)));
}

int layoutCount(const QString &raw, const QString &file)
{
    // A value boundedNumber refuses gives 0. Otherwise counts are rounded half away from zero:
    // '2.5' gives 3, while '0.4' and any negative value give 0.
    const auto v = boundedNumber(layoutNumber(raw), kMaxLayoutCount, file);
    if (!v)
        return 0;
    const double r = std::round(*v);
    if (r < 1)
        return 0;
    return int(r);
}

QString formatNumber(double value)
{
    // The value goes through float and 7 significant digits, so 12.1 prints as '12.1' rather than
    // a long double expansion, and 1234567.8 prints as '1234568'.
    return QString::number(double(float(value)), 'g', 7);
}

// Written capitalised; layoutBool reads either case back.
QString formatBool(bool value) { return value ? QStringLiteral("True") : QStringLiteral("False"); }

// Writes the decimal BGR number, so pure red is '255'.
QString formatColor(const QColor &color) { return QString::number(numberFromColor(color)); }

// ---- Files -------------------------------------------------------------------------------------

namespace {

// A place, size or font size beyond what the page can show (platform/bounded) is a damaged
// entry: it is read as absent, so every reader applies the rule it has for an absent key.
void dropBeyond(QString *raw, double limit, const QString &file)
{
    // Only a value that parses as a number and that boundedNumber refuses is cleared; text that is
    // not a number is left for the readers to handle.
    if (const auto v = layoutNumber(*raw); v && !boundedNumber(v, limit, file))
        *raw = QString();
}

void dropBeyondPage(LayoutElement *e, const QString &file)
{
    for (QString *place : {&e->left, &e->top, &e->width, &e->height})
        dropBeyond(place, bounds::kPagePixels, file);
    dropBeyond(&e->font.size, bounds::kFontPoints, file);
    dropBeyond(&e->valueFont.size, bounds::kFontPoints, file);
}

// Covers every numbered section, both single elements and the page split; names, tags and colours
// are kept as read.
void dropBeyondPage(ReportLayout *l, const QString &file)
{
    for (QVector<LayoutElement> *section : {&l->label, &l->dan, &l->text, &l->image, &l->line, &l->field, &l->lbHint})
        for (LayoutElement &e : *section)
            dropBeyondPage(&e, file);
    for (LayoutSingle *single : {&l->ico, &l->hint})
        for (QString *place : {&single->left, &single->top, &single->width, &single->height})
            dropBeyond(place, bounds::kPagePixels, file);
    for (QString *place : {&l->splitLeft, &l->splitTop, &l->splitWidth, &l->splitHeight})
        dropBeyond(place, bounds::kPagePixels, file);
}

} // namespace

ReportLayout parseReportLayout(const QByteArray &gbkContent, const QString &file)
{
    // The bytes are decoded from GBK first; empty bytes give a layout with no elements and every
    // single-element key null.
    const IniText ini(fromGbk(gbkContent));
    ReportLayout l;
    l.label = readSection(ini, kLabel, file);
    l.dan = readSection(ini, kDan, file);
    l.text = readSection(ini, kText, file);
    l.image = readSection(ini, kImage, file);
    l.line = readSection(ini, kLine, file);
    l.field = readSection(ini, kField, file);
    l.lbHint = readSection(ini, kLbHint, file);
    l.ico = readSingle(ini, kIco);
    l.hint = readSingle(ini, kHint);
    // The page split has its own section, whose keys end in p; pageSplitRect supplies a value for
    // any that are absent.
    l.splitLeft = ini.value(kSplit, QStringLiteral("LEFTp"));
    l.splitTop = ini.value(kSplit, QStringLiteral("TOPp"));
    l.splitWidth = ini.value(kSplit, QStringLiteral("WIDTHp"));
    l.splitHeight = ini.value(kSplit, QStringLiteral("HEIGHTp"));
    dropBeyondPage(&l, file);
    return l;
}

bool readReportLayout(const QString &path, ReportLayout *out)
{
    QFile f(path);
    // An unopenable file still sets *out to the empty layout before returning false, so *out never
    // keeps what it held before.
    if (!f.open(QIODevice::ReadOnly)) {
        *out = parseReportLayout(QByteArray(), path);
        return false;
    }
    *out = parseReportLayout(f.readAll(), path);
    return true;
}

QString mergeReportLayout(const QString &existingText, const ReportLayout &l)
{
    // Starting from the existing text keeps every key this layout does not write, such as image
    // names or unknown keys; empty text yields a new file with CR LF line ends.
    IniText ini(existingText);

    int n = 0;
    for (const LayoutElement &e : l.label) {
        writeLabelKeys(ini, kLabel, ++n, e);
        ini.set(kLabel, num("tag", n), e.tag);
        // Count is rewritten after each element, as key-by-key writes would leave it. In a section
        // without Count, its line follows the first element's keys, and later writes replace it in
        // place. Keys of elements past the new Count stay in the file but are not read.
        writeCount(ini, kLabel, n);
    }
    // An empty list still writes Count=0 and adds the section if the file lacks it, so elements
    // left in the file are not read.
    if (n == 0) writeCount(ini, kLabel, 0);

    n = 0;
    for (const LayoutElement &e : l.dan) {
        writeBoxKeys(ini, kDan, ++n, e, true);
        ini.set(kDan, num("TabIndex", n), e.tabIndex);
        ini.set(kDan, num("tag", n), e.tag);
        writeCount(ini, kDan, n);
    }
    if (n == 0) writeCount(ini, kDan, 0);

    n = 0;
    for (const LayoutElement &e : l.text) {
        writeBoxKeys(ini, kText, ++n, e, false);
        ini.set(kText, num("tag", n), e.tag);
        writeCount(ini, kText, n);
    }
    if (n == 0) writeCount(ini, kText, 0);

    // Pictures and lines write only their place and picture file; their other keys stay as the
    // file had them.
    for (const QString &sec : {kImage, kLine}) {
        n = 0;
        for (const LayoutElement &e : (sec == kImage ? l.image : l.line)) {
            writeGeometry(ini, sec, ++n, e.left, e.top, e.width, e.height);
            ini.set(sec, num("picture", n), e.picture);
            writeCount(ini, sec, n);
        }
        if (n == 0) writeCount(ini, sec, 0);
    }

    n = 0;
    for (const LayoutElement &e : l.field) {
        writeLabelKeys(ini, kField, ++n, e);
        // Each field's value font goes to [lb_temp] under the same number, and [lb_temp]'s Count
        // is kept equal to [field]'s.
        writeFont(ini, kLbTemp, n, e.valueFont, true);
        ini.set(kField, num("fieldvalue", n), e.fieldValue);
        ini.set(kField, num("TabIndex", n), e.tabIndex);
        ini.set(kField, num("tag", n), e.tag);
        // Fields write WIDTH but not HEIGHT, so a HEIGHTn already in the file for a field is left
        // unchanged.
        ini.set(kField, num("WIDTH", n), e.width);
        writeCount(ini, kField, n);
        writeCount(ini, kLbTemp, n);
    }
    if (n == 0) {
        writeCount(ini, kField, 0);
        writeCount(ini, kLbTemp, 0);
    }

    ini.set(kIco, QStringLiteral("visible"), l.ico.visible);
    // Index 0 gives LEFT0 to HEIGHT0, the keys readSingle reads.
    writeGeometry(ini, kIco, 0, l.ico.left, l.ico.top, l.ico.width, l.ico.height);

    ini.set(kHint, QStringLiteral("visible"), l.hint.visible);
    writeGeometry(ini, kHint, 0, l.hint.left, l.hint.top, l.hint.width, l.hint.height);
    // The hint picture is written only when visible reads as true; otherwise the file's picture
    // key is left as it was.
    if (layoutBool(l.hint.visible).value_or(false))
        ini.set(kHint, QStringLiteral("picture"), l.hint.picture);

    n = 0;
    for (const LayoutElement &e : l.lbHint) {
        writeLabelKeys(ini, kLbHint, ++n, e);
        writeCount(ini, kLbHint, n);
    }
    if (n == 0) writeCount(ini, kLbHint, 0);

    return ini.toString();
}

bool reportLayoutBytes(const QString &path, const ReportLayout &layout, QByteArray *out, QString *error)
{
    QString existing;
    // A missing file is merged into empty text. A file that exists but cannot be opened returns
    // false with its error string and leaves *out untouched.
    if (QFileInfo::exists(path)) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            if (error) *error = f.errorString();
            return false;
        }
        existing = fromGbk(f.readAll());
    }
    *out = toGbk(mergeReportLayout(existing, layout));
    return true;
}

QRectF pageSplitRect(const ReportLayout &l)
{
    // Each absent or non-numeric key takes its own default, so a partial entry mixes stored and
    // default values.
    auto val = [](const QString &raw, double dflt) {
        if (raw.isNull())
            return dflt;
        return layoutNumber(raw).value_or(dflt);
    };
    return QRectF(val(l.splitLeft, 54), val(l.splitTop, 315), val(l.splitWidth, 640),
                  val(l.splitHeight, 664));
}

QString phraseListPath(const QString &appDir, const QString &tag)
{
    // Built by plain concatenation, so appDir needs a trailing separator: tag 'abc' gives appDir +
    // 'set_info/bg_info/dan_list/abc.flt'.
    return appDir + QStringLiteral("set_info/bg_info/dan_list/") + tag + QStringLiteral(".flt");
}

QVector<int> resetMissingPhraseTags(ReportLayout *layout, const QString &path, const QString &appDir)
{
    QVector<int> changed;
    // Walks the one-line boxes and skips any tag isMinusOne accepts. Any other tag with no list
    // file at phraseListPath is set to -1 in the layout and, as one key, in the file at path.
    for (int i = 0; i < layout->dan.size(); ++i) {
        LayoutElement &e = layout->dan[i];
        if (isMinusOne(e.tag))
            continue;
        if (QFileInfo::exists(phraseListPath(appDir, e.tag)))
            continue;
        ini_write(kDan, num("tag", i + 1), QStringLiteral("-1"), path);
        e.tag = QStringLiteral("-1");
        // The returned numbers are 1-based, matching the boxes' tag keys.
        changed.append(i + 1);
    }
    return changed;
}

// ---- Names of an examination's files -------------------------------------------------------------

QString monthFolder(const QDate &date, const QString &appDir)
{
    // Year and month are written without padding, so month 3 gives '-3/' rather than '-03/';
    // appDir needs a trailing separator.
    return appDir + QString::number(date.year()) + QLatin1Char('-') + QString::number(date.month())
        + QLatin1Char('/');
}

QString ExamFolder(const QDate &date, const QString &number, const QString &appDir)
{
    return monthFolder(date, appDir) + number + QLatin1Char('/');
}

QString savedLayoutPath(const QString &examFolder, const QString &templ)
{
    // templ 'x' gives examFolder + 'x_report.ini'.
    return examFolder + templ + QStringLiteral("_report.ini");
}

QString bodyFilePath(const QString &examFolder, const QString &templ, int index)
{
    // The template-named form is templ + 'diagnose' + index + '.rtf'; legacyBodyFilePath is the
    // same form without templ.
    return examFolder + templ + QStringLiteral("diagnose") + QString::number(index) + QStringLiteral(".rtf");
}

QString legacyBodyFilePath(const QString &examFolder, int index)
{
    return examFolder + QStringLiteral("diagnose") + QString::number(index) + QStringLiteral(".rtf");
}

QString existingBodyFile(const QString &examFolder, const QString &templ, int index)
{
    // Prefers the template-named file, falls back to the legacy one, and gives a null string when
    // neither exists.
    const QString named = bodyFilePath(examFolder, templ, index);
    if (QFileInfo::exists(named))
        return named;
    const QString old = legacyBodyFilePath(examFolder, index);
    if (QFileInfo::exists(old))
        return old;
    return QString();
}

QStringList savedReportNames(const QString &examFolder)
{
    QStringList names;
    // Every .ini file in the folder is listed in name order, and each name loses its last 11
    // characters, the length of '_report.ini'. So 'abc_report.ini' gives 'abc', and names of 11
    // characters or fewer are skipped.
    const QStringList files = QDir(examFolder).entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name);
    for (const QString &f : files)
        if (f.size() > 11)
            names << f.left(f.size() - 11);
    return names;
}
