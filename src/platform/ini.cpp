#include "platform/ini.h"
#include "platform/savefile.h"

#include "platform/dialogs.h"
#include "platform/notice.h"
#include "platform/gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QVector>

#include <atomic>
#include <limits>
#include <sys/stat.h>

namespace {

const QString kMissing = QStringLiteral("-1");

// The blanks the profile functions drop around names and values. Only ASCII ones: a
// full-width space (GBK A1A1) belongs to the text.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1a';
}
bool isBlank(QChar c)
{
    return c.unicode() < 0x80 && isBlank(char(c.unicode()));
}
QString trimBlanks(const QString &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s.at(b)))
        ++b;
    while (e > b && isBlank(s.at(e - 1)))
        --e;
    return s.mid(b, e - b);
}
bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// One line of the file, located by byte offsets so that a write can change a single value
// and leave every other byte as it was.
struct Line {
    enum Kind { Blank, Comment, Other, Section, Key } kind = Other;
    qsizetype begin = 0;     // first byte
    qsizetype textEnd = 0;   // before the line end
    qsizetype end = 0;       // after the line end
    QString name;            // section or key name, blanks dropped
    qsizetype valueBegin = 0, valueEnd = 0;   // value bytes, blanks dropped (Key)
    qsizetype afterEquals = 0;                // the value as the line holds it, from here to textEnd
};

QVector<Line> parse(const QByteArray &data)
{
    QVector<Line> lines;
    const qsizetype n = data.size();
    qsizetype pos = 0;
    while (pos < n) {
        Line l;
        l.begin = pos;
        qsizetype e = pos;
        while (e < n && data.at(e) != '\n' && data.at(e) != '\r')
            ++e;
        l.textEnd = e;
        if (e < n && data.at(e) == '\r')
            ++e;
        if (e < n && data.at(e) == '\n')
            ++e;
        l.end = e;
        pos = e;

        qsizetype b = l.begin, t = l.textEnd;
        while (b < t && isBlank(data.at(b)))
            ++b;
        if (b == t || data.at(b) == ';') {
            l.kind = b == t ? Line::Blank : Line::Comment;
            lines.push_back(l);
            continue;
        }
        if (data.at(b) == '[') {
            const QString text = fromGbk(data.mid(b + 1, t - b - 1));
            const qsizetype close = text.indexOf(QLatin1Char(']'));
            if (close >= 0) {
                l.kind = Line::Section;
                l.name = trimBlanks(text.left(close));
            }
            lines.push_back(l);
            continue;
        }
        // '=' (0x3D) never appears inside a GBK double-byte character, so a byte search is safe.
        const qsizetype eq = data.indexOf('=', b);
        if (eq >= 0 && eq < t) {
            l.name = trimBlanks(fromGbk(data.mid(b, eq - b)));
            if (!l.name.isEmpty()) {
                l.kind = Line::Key;
                l.afterEquals = eq + 1;
                qsizetype vb = eq + 1, ve = t;
                while (vb < ve && isBlank(data.at(vb)))
                    ++vb;
                while (ve > vb && isBlank(data.at(ve - 1)))
                    --ve;
                l.valueBegin = vb;
                l.valueEnd = ve;
            }
        }
        lines.push_back(l);
    }
    return lines;
}

// Index range [first, last) of the lines of the first section with this name; first is the
// header. Returns false when there is no such section.
bool findSection(const QVector<Line> &lines, const QString &section, qsizetype *first, qsizetype *last)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != Line::Section || !sameName(lines[i].name, section))
            continue;
        qsizetype j = i + 1;
        while (j < lines.size() && lines[j].kind != Line::Section)
            ++j;
        *first = i;
        *last = j;
        return true;
    }
    return false;
}

qsizetype findKey(const QVector<Line> &lines, qsizetype first, qsizetype last, const QString &key)
{
    for (qsizetype i = first + 1; i < last; ++i)
        if (lines[i].kind == Line::Key && sameName(lines[i].name, key))
            return i;
    return -1;
}

// Reads the whole file; false when it is missing or cannot be read.
bool readBytes(const QString &file, QByteArray *data)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    *data = f.readAll();
    return true;
}

std::atomic<quint64> s_writes{0};

bool writeBytes(const QString &file, const QByteArray &data)
{
    // Counted whether or not it succeeds: a failed write may still have replaced the file.
    ++s_writes;
    return writeFileAside(file, data);
}

// The line end the file already uses; CR LF for a new file.
QByteArray lineEndOf(const QByteArray &data)
{
    const qsizetype lf = data.indexOf('\n');
    if (lf > 0 && data.at(lf - 1) == '\r')
        return QByteArrayLiteral("\r\n");
    if (lf >= 0)
        return QByteArrayLiteral("\n");
    return QByteArrayLiteral("\r\n");
}

// As the profile functions do, one pair of matching quotes around a value is not part of it.
QString unquote(const QString &v)
{
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\''))
        && v.back() == v.front())
        return v.mid(1, v.size() - 2);
    return v;
}

// The value of a key line as a reader gets it. Blanks are dropped after decoding: a byte
// that does not decode (a damaged file) must not hide or keep a blank beside it, or the value
// would change by that blank when it is written back.
QString valueText(const QByteArray &data, const Line &l)
{
    return unquote(trimBlanks(fromGbk(data.mid(l.afterEquals, l.textEnd - l.afterEquals))));
}

// A value is one line: a line break in it would cut the value and add lines to the file.
QByteArray valueBytes(const QString &value)
{
    QString v = value;
    v.replace(QLatin1String("\r\n"), QLatin1String(" "));
    v.replace(QLatin1Char('\r'), QLatin1Char(' '));
    v.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return toGbk(v);
}

QByteArray nameBytes(const QString &name)
{
    return valueBytes(trimBlanks(name));
}

} // namespace

QString ini_read(const QString &section, const QString &key, const QString &file)
{
    QByteArray data;
    if (!readBytes(file, &data))
        return kMissing;
    const QVector<Line> lines = parse(data);
    qsizetype first = 0, last = 0;
    if (!findSection(lines, trimBlanks(section), &first, &last))
        return kMissing;
    const qsizetype k = findKey(lines, first, last, trimBlanks(key));
    if (k < 0)
        return kMissing;
    return valueText(data, lines[k]);
}

namespace {

int &failureScopes()
{
    static int n = 0;
    return n;
}

QStringList &failedFiles()
{
    static QStringList files;
    return files;
}

// Said now, or kept for the end of the IniWriteFailures that is open.
void writeFailed(const QString &file)
{
    if (failureScopes() == 0) {
        platformNotice(QStringLiteral("写出错！"), MB_NOICON);
        return;
    }
    const QString name = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(file).absoluteFilePath()));
    if (!failedFiles().contains(name))
        failedFiles().append(name);
}

} // namespace

bool ini_write(const QString &section, const QString &key, const QString &value, const QString &file)
{
    const QString sec = trimBlanks(section);
    const QString name = trimBlanks(key);
    QByteArray data;
    const bool exists = QFileInfo::exists(file);
    bool ok = !sec.isEmpty() && !name.isEmpty() && (!exists || readBytes(file, &data));
    if (ok) {
        const QByteArray newValue = valueBytes(value);
        const QByteArray eol = lineEndOf(data);
        const QVector<Line> lines = parse(data);
        qsizetype first = 0, last = 0;
        QByteArray out;
        bool unchanged = false;
        if (findSection(lines, sec, &first, &last)) {
            const qsizetype k = findKey(lines, first, last, name);
            if (k >= 0) {
                const Line &l = lines[k];
                if (data.mid(l.valueBegin, l.valueEnd - l.valueBegin) == newValue) {
                    unchanged = true;
                } else {
                    out = data;
                    out.replace(l.valueBegin, l.valueEnd - l.valueBegin, newValue);
                }
            } else {
                // After the last line with content of the section, before trailing blank lines.
                qsizetype after = first;
                for (qsizetype i = first + 1; i < last; ++i) {
                    if (lines[i].kind == Line::Key || lines[i].kind == Line::Other)
                        after = i;
                }
                const Line &a = lines[after];
                out = data.left(a.end);
                if (a.end == a.textEnd)
                    out += eol;   // last line of the file had no line end
                out += nameBytes(name) + '=' + newValue + eol;
                out += data.mid(a.end);
            }
        } else {
            out = data;
            if (!out.isEmpty() && !out.endsWith('\n') && !out.endsWith('\r'))
                out += eol;
            out += '[' + nameBytes(sec) + ']' + eol + nameBytes(name) + '=' + newValue + eol;
        }
        if (unchanged)
            ok = QFileInfo(file).isWritable() && !writeFaultInjected(file);
        else
            ok = writeBytes(file, out);
    }
    if (!ok)
        writeFailed(file);
    return ok;
}

IniWriteFailures::IniWriteFailures()
{
    ++failureScopes();
}

IniWriteFailures::~IniWriteFailures()
{
    if (--failureScopes() > 0 || failedFiles().isEmpty())
        return;
    const QStringList files = failedFiles();
    failedFiles().clear();
    platformNotice(QStringLiteral("写出错！\n以下文件无法写入：\n") + files.join(QLatin1Char('\n')), MB_NOICON);
}

bool ini_writable(const QString &file)
{
    const QFileInfo info(file);
    const QFileInfo folder(info.absolutePath());
    // A write goes aside and is renamed into place: the folder must take new files too.
    if (!folder.isDir() || !folder.isWritable() || writeFaultInjected(file))
        return false;
    return !info.exists() || (info.isFile() && info.isWritable());
}

QString ini_read_int(const QString &section, const QString &key, const QString &file)
{
    const QString text = ini_read(section, key, file);
    if (text == kMissing || text.isEmpty())
        return kMissing;
    // The leading whole number, as the integer profile function reads it ("12abc" is 12).
    qsizetype i = 0;
    while (i < text.size() && isBlank(text.at(i)))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        negative = text.at(i++) == QLatin1Char('-');
    qint64 n = 0;
    for (; i < text.size() && text.at(i).unicode() >= '0' && text.at(i).unicode() <= '9'; ++i) {
        n = n * 10 + (text.at(i).unicode() - '0');
        if (n > qint64(1) << 32)
            break;
    }
    if (negative)
        n = -n;
    n = qBound(qint64(std::numeric_limits<qint32>::min()), n, qint64(std::numeric_limits<qint32>::max()));
    return QString::number(n);
}

namespace {
// The key lines of the first section of that name, the first of duplicate keys only, in file
// order; false when the file or the section is missing.
bool sectionKeys(const QString &file, const QString &section, QByteArray *data, QVector<Line> *keys)
{
    if (!readBytes(file, data))
        return false;
    const QVector<Line> lines = parse(*data);
    qsizetype first = 0, last = 0;
    if (!findSection(lines, trimBlanks(section), &first, &last))
        return false;
    QSet<QString> seen;
    for (qsizetype i = first + 1; i < last; ++i)
        if (lines[i].kind == Line::Key && !seen.contains(lines[i].name.toCaseFolded())) {
            seen.insert(lines[i].name.toCaseFolded());
            keys->append(lines[i]);
        }
    return true;
}
} // namespace

QStringList ini_keys(const QString &section, const QString &file)
{
    QByteArray data;
    QVector<Line> keys;
    QStringList out;
    if (sectionKeys(file, section, &data, &keys))
        for (const Line &l : keys)
            out << l.name;
    return out;
}

QHash<QString, QString> ini_section_values(const QString &section, const QString &file)
{
    QByteArray data;
    QVector<Line> keys;
    QHash<QString, QString> out;
    if (sectionKeys(file, section, &data, &keys))
        for (const Line &l : keys)
            out.insert(l.name.toCaseFolded(), valueText(data, l));
    return out;
}

IniStamp ini_stamp(const QString &file)
{
    IniStamp stamp;
    stamp.writes = s_writes;
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = quint64(st.st_dev);
    stamp.inode = quint64(st.st_ino);
    stamp.size = qint64(st.st_size);
    stamp.modifiedNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    stamp.changedNs = qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return stamp;
}

bool ini_same_name(const QString &a, const QString &b)
{
    return sameName(trimBlanks(a), trimBlanks(b));
}

bool ini_delete(const QString &section, const QString &key, const QString &file)
{
    QByteArray data;
    if (!QFileInfo::exists(file))
        return true;
    if (!readBytes(file, &data))
        return false;
    const QVector<Line> lines = parse(data);
    qsizetype first = 0, last = 0;
    if (!findSection(lines, trimBlanks(section), &first, &last))
        return true;
    qsizetype from = 0, to = 0;
    if (trimBlanks(key).isEmpty()) {
        from = lines[first].begin;
        to = lines[last - 1].end;
    } else {
        const qsizetype k = findKey(lines, first, last, trimBlanks(key));
        if (k < 0)
            return true;
        from = lines[k].begin;
        to = lines[k].end;
    }
    QByteArray out = data;
    out.remove(from, to - from);
    return writeBytes(file, out);
}
