/*
 * Reads, checks and writes the template class indexes, and builds the paths of each entry's two
 * parts. Every path hangs off root(), which comes from the application folder given to the
 * constructor, and every path built from a class name or tag first passes classNameProblem or
 * tagNamesFile. Writing runs tree → flatten (pre-order records whose parent is an earlier 1-based
 * record number) → formatRecords. Reading runs parseIndex → records, from which the caller
 * rebuilds the tree. fieldProblem keeps out every character and byte the reader splits on, so a
 * written index reads back the same. templateStamps() hands out one shared TemplateStamps, whose
 * last stamp and counter carry across calls.
 */
#include "model/templatestore.h"
#include "platform/savefile.h"

#include "platform/gbk.h"
#include "platform/util.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>
#include <functional>

namespace {

// Kept as UTF-8 byte literals and turned into QString with fromUtf8 where they are returned.
const char kReadError[] = "打开模板类库有错误！";
const char kPartsError[] = "模板文件存储遇到错误";

bool isBlank(char c)
{
    // Only space and tab count as blanks between fields; any other byte outside the quotes makes
    // the line bad.
    return c == ' ' || c == '\t';
}

// Splits one line into its quoted fields. False when the line is not a list of quoted fields.
bool splitFields(const QByteArray &line, QList<QByteArray> *fields)
{
    // A field ends at the next double quote, so a field can never hold one; an empty line fails at
    // once. For example, "K 0", "label" ,"x.rtf" gives three fields. A trailing comma fails,
    // because the loop then finds no opening quote.
    fields->clear();
    int pos = 0;
    const int n = int(line.size());
    for (;;) {
        while (pos < n && isBlank(line[pos]))
            ++pos;
        if (pos >= n || line[pos] != '"')
            return false;
        const int close = int(line.indexOf('"', pos + 1));
        if (close < 0)
            return false;
        fields->append(line.mid(pos + 1, close - pos - 1));
        pos = close + 1;
        while (pos < n && isBlank(line[pos]))
            ++pos;
        if (pos >= n)
            return true;
        if (line[pos] != ',')
            return false;
        ++pos;
    }
}

QByteArray quoted(const QString &text)
{
    // Fields are stored as GBK bytes inside double quotes, with no escaping; fieldProblem has
    // already refused anything that would break this.
    return '"' + toGbk(text) + '"';
}

bool writeAside(const QString &path, const QByteArray &bytes)
{
    return writeFileAside(path, bytes);
}

// A tag names a file inside the class folder, nothing else.
bool tagNamesFile(const QString &tag)
{
    // Refusing separators and the two dot names keeps classFolder(cls) + tag from leaving the
    // class folder.
    return !tag.isEmpty() && !tag.contains(QLatin1Char('/')) && !tag.contains(QLatin1Char('\\'))
        && tag != QLatin1String(".") && tag != QLatin1String("..");
}

} // namespace

bool operator==(const TemplateEntry &a, const TemplateEntry &b)
{
    // Children are compared in order and recursively, so the same entries in a different order are
    // unequal.
    if (a.text != b.text || a.tag != b.tag || a.children.size() != b.children.size())
        return false;
    for (qsizetype i = 0; i < a.children.size(); ++i) {
        if (!(a.children[i] == b.children[i]))
            return false;
    }
    return true;
}

// A '/' is added only to a non-empty folder that lacks one. An empty appDir stays empty, and
// root() becomes the relative "mo/".
TemplateStore::TemplateStore(const QString &appDir)
    : m_app(appDir.endsWith(QLatin1Char('/')) || appDir.isEmpty() ? appDir : appDir + QLatin1Char('/'))
{
}

QString TemplateStore::defaultClass()
{
    return QStringLiteral("系统模板");
}

QString TemplateStore::defaultEntryText()
{
    return QStringLiteral("模板");
}

QString TemplateStore::root() const
{
    return m_app + QStringLiteral("mo/");
}

QString TemplateStore::indexPath(const QString &cls) const
{
    return root() + QStringLiteral("class/") + cls + QStringLiteral(".boi");
}

QString TemplateStore::classFolder(const QString &cls) const
{
    return root() + QStringLiteral("file/") + cls + QLatin1Char('/');
}

QString TemplateStore::findingsPath(const QString &cls, const QString &tag) const
{
    // An empty return tells saveParts not to write anything.
    if (!tagNamesFile(tag) || !classNameProblem(cls).isEmpty())
        return {};
    return classFolder(cls) + tag;
}

QString TemplateStore::descriptionPath(const QString &cls, const QString &tag) const
{
    if (!tagNamesFile(tag) || !classNameProblem(cls).isEmpty())
        return {};
    // Drops the last four characters (the ".rtf") and appends "zd.rtf", so "<stamp>.rtf" gives
    // "<stamp>zd.rtf". A tag shorter than four characters leaves only "zd.rtf".
    return classFolder(cls) + tag.left(qMax(0, int(tag.size()) - 4)) + QStringLiteral("zd.rtf");
}

bool TemplateStore::ensure(const QDateTime &now) const
{
    QDir dir;
    bool ok = dir.mkpath(root()) && dir.mkpath(root() + QStringLiteral("class"))
        && dir.mkpath(root() + QStringLiteral("file"));
    if (!ok)
        return false;
    const QString cls = defaultClass();
    // An existing default index is never rewritten. The first record uses TemplateRecord's default
    // of a tag field, which holds the stamp of `now`.
    if (!QFileInfo::exists(indexPath(cls))) {
        TemplateRecord first;
        first.text = defaultEntryText();
        first.tag = TemplateStamps::plain(now) + QStringLiteral(".rtf");
        ok = writeAside(indexPath(cls), formatRecords({first}));
    }
    // The class folder is made even when the index write failed; the result is false if either
    // step failed.
    return dir.mkpath(classFolder(cls)) && ok;
}

QStringList TemplateStore::classes() const
{
    QDir dir(root() + QStringLiteral("class"));
    dir.setFilter(QDir::Files | QDir::CaseSensitive);
    dir.setNameFilters({QStringLiteral("*.boi")});
    dir.setSorting(QDir::Unsorted);
    QStringList names;
    for (const QString &file : dir.entryList()) {
        // Takes the ".boi" off the name. Files whose name would be refused as a class are silently
        // left out.
        const QString name = file.left(file.size() - 4);
        if (classNameProblem(name).isEmpty())
            names.append(name);
    }
    return names;
}

bool TemplateStore::classExists(const QString &cls) const
{
    return classNameProblem(cls).isEmpty() && QFileInfo(indexPath(cls)).isFile();
}

QString TemplateStore::readErrorText()
{
    return QString::fromUtf8(kReadError);
}

TemplateIndex TemplateStore::readIndex(const QString &cls) const
{
    TemplateIndex index;
    QFile f(indexPath(cls));
    if (classNameProblem(cls).isEmpty() && f.open(QIODevice::ReadOnly)) {
        const QByteArray bytes = f.readAll();
        index = parseIndex(bytes);
        // An empty file has no first line to tell the kind of class: it fails before the
        // tree is touched.
        index.opened = !bytes.isEmpty();
        // When the name is refused or the file cannot be opened, the default index comes back: not
        // ok, not opened, badLine 0.
        f.close();
    }
    return index;
}

StoreOutcome TemplateStore::writeClass(const QString &cls, const TemplateTree &tree) const
{
    const QString nameProblem = classNameProblem(cls);
    if (!nameProblem.isEmpty())
        return StoreOutcome::refused(nameProblem);
    // Records inherit hasTagField = true, so every record from a tree is written with three
    // fields.
    QList<TemplateRecord> records = flatten(tree);
    if (records.isEmpty()) {
        TemplateRecord only;
        only.text = defaultEntryText();
        records.append(only);
    }
    QList<int> depth;
    for (const TemplateRecord &r : records) {
        // flatten gives each record a parent that comes before it, so depth[r.parent - 1] is
        // always filled in. The checks run before anything is written, so a refused tree leaves
        // the file as it was.
        depth.append(r.parent == 0 ? 1 : depth[r.parent - 1] + 1);
        if (depth.last() > kMaxDepth)
            return StoreOutcome::refused(QStringLiteral("模板的层次太深（最多 %1 层），无法存入模板类库。").arg(kMaxDepth));
        for (const QString &field : {r.text, r.tag}) {
            const QString problem = fieldProblem(field);
            if (!problem.isEmpty())
                return StoreOutcome::refused(QStringLiteral("“%1”无法存入模板类库：%2").arg(field, problem));
        }
    }
    if (!writeAside(indexPath(cls), formatRecords(records)))
        return StoreOutcome::refused(QStringLiteral("模板类库“%1”无法写入。").arg(cls));
    return {};
}

StoreOutcome TemplateStore::createClass(const QString &name, const QString &stamp) const
{
    const QString problem = classNameProblem(name);
    if (!problem.isEmpty())
        return StoreOutcome::refused(problem);
    // Creating over an existing index would throw its whole tree away.
    if (QFileInfo::exists(indexPath(name)))
        return StoreOutcome::refused(QStringLiteral("模板类库“%1”已经存在。").arg(name));
    TemplateEntry first;
    first.text = defaultEntryText();
    first.tag = stamp + QStringLiteral(".rtf");
    // The class folder is made before writing, and writeClass checks the name again. A failed
    // mkpath shows up only as a failed write.
    QDir().mkpath(root() + QStringLiteral("class"));
    if (const StoreOutcome written = writeClass(name, {first}); !written)
        return written;
    QDir().mkpath(classFolder(name));
    return {};
}

StoreOutcome TemplateStore::saveParts(const QString &cls, const QString &tag,
                              const QByteArray &findingsRtf,
                              const QByteArray &descriptionRtf) const
{
    const QString f = findingsPath(cls, tag);
    const QString d = descriptionPath(cls, tag);
    // The findings part is written first. If it fails, the description is not tried. If only the
    // description fails, the new findings stay on disk.
    const bool ok = !f.isEmpty() && !d.isEmpty() && writeAside(f, findingsRtf)
        && writeAside(d, descriptionRtf);
    // warning = false: a failed write is told to the operator as a plain notice, not as a warning.
    if (!ok)
        return StoreOutcome::refused(QString::fromUtf8(kPartsError), false);
    return {};
}

TemplateIndex TemplateStore::parseIndex(const QByteArray &bytes)
{
    TemplateIndex index;
    QList<QByteArray> lines = bytes.split('\n');
    for (QByteArray &line : lines) {
        // Accepts both CRLF and LF line ends. Blank lines at the end are dropped, so the trailing
        // CRLF written by formatRecords adds no record.
        if (line.endsWith('\r'))
            line.chop(1);
    }
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();
    if (lines.isEmpty()) {
        index.badLine = 1;
        return index;
    }
    // A first guess from the raw first line, used only if that line turns out to be bad. Once the
    // first record parses, the check on its label and tag replaces it.
    index.phraseClass = !lines.first().contains("rtf");

    QList<QByteArray> fields;
    QList<int> depth;   // of every record read so far
    for (int i = 0; i < lines.size(); ++i) {
        const int number = i + 1;
        if (!splitFields(lines[i], &fields) || fields.size() < 2 || fields.size() > 3
            || fields[0].trimmed().isEmpty()) {
            index.badLine = number;
            return index;
        }
        // Skips the field's first character (the "K") and reads the rest as a number: "K 3" gives
        // 3.
        const double parent = vbVal(fromGbk(fields[0].mid(1)));
        if (parent < 0 || parent >= number || parent != std::floor(parent)) {
            index.badLine = number;
            return index;
        }
        const int level = parent == 0 ? 1 : depth[int(parent) - 1] + 1;
        if (level > kMaxDepth) {
            index.badLine = number;
            return index;
        }
        depth.append(level);
        TemplateRecord r;
        r.parent = int(parent);
        r.text = fromGbk(fields[1]);
        r.hasTagField = fields.size() == 3;
        if (r.hasTagField) {
            QByteArray tag = fields[2];
            // Only the bytes after the first 0xFF byte are kept as the tag. fieldProblem refuses
            // any text whose GBK holds 0xFF, so a written tag never contains the mark.
            const qsizetype mark = tag.indexOf(char(0xFF));
            if (mark >= 0)
                tag = tag.mid(mark + 1);
            r.tag = fromGbk(tag);
        }
        // The kind is told by "rtf" in what the first record keeps (its label and tag), not in
        // the rest of its line (the "K" field, bytes before the tag's mark), which no write
        // gives back: a class read, written and read again stays the same kind.
        if (index.records.isEmpty())
            index.phraseClass = !r.text.contains(QLatin1String("rtf")) && !r.tag.contains(QLatin1String("rtf"));
        index.records.append(r);
    }
    index.ok = true;
    return index;
}

QByteArray TemplateStore::formatRecords(const QList<TemplateRecord> &records)
{
    QByteArray out;
    for (const TemplateRecord &r : records) {
        // The parent number goes after a "K " prefix, which parseIndex skips by dropping the
        // field's first character.
        out += quoted(QStringLiteral("K %1").arg(r.parent));
        out += ',';
        out += quoted(r.text);
        if (r.hasTagField) {
            out += ',';
            out += quoted(r.tag);
        }
        out += "\r\n";
    }
    return out;
}

QList<TemplateRecord> TemplateStore::flatten(const TemplateTree &tree)
{
    QList<TemplateRecord> records;
    // Each record's children name it by its own 1-based position, which is the size of the list
    // right after it is appended.
    std::function<void(const TemplateEntry &, int)> put = [&](const TemplateEntry &e, int parent) {
        TemplateRecord r;
        r.parent = parent;
        r.text = e.text;
        r.tag = e.tag;
        records.append(r);
        const int line = int(records.size());
        for (const TemplateEntry &child : e.children)
            put(child, line);
    };
    for (const TemplateEntry &top : tree)
        put(top, 0);
    return records;
}

QString TemplateStore::fieldProblem(const QString &text)
{
    if (text.contains(QLatin1Char('"')))
        return QStringLiteral("不能含有双引号。");
    for (const QChar c : text) {
        // Control characters, CR and LF among them, would split the record across lines, and the
        // reader takes each line as one record.
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QStringLiteral("不能含有换行或控制字符。");
    }
    // The label must survive the trip through GBK, and no encoded byte may be 0xFF, which the
    // reader takes as the tag's mark.
    if (!gbkCanEncode(text) || toGbk(text).contains(char(0xFF)))
        return gbkLossWords();
    return {};
}

QString TemplateStore::classNameProblem(const QString &name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("类库名称不能为空。");
    if (name != name.trimmed())
        return QStringLiteral("类库名称的首尾不能是空格。");
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QStringLiteral("类库名称不能含有“/”或“\\”。");
    // Any ".." inside the name is refused, "a..b" too, not only the bare dot names.
    if (name.contains(QLatin1String("..")) || name == QLatin1String("."))
        return QStringLiteral("类库名称不能含有“..”。");
    // A hidden file is no class the store lists.
    if (name.startsWith(QLatin1Char('.')))
        return QStringLiteral("类库名称不能以“.”开头。");
    // The length check uses the index file name, which is the longest name the class takes.
    if (!fitsFileName(name + QStringLiteral(".boi")))
        return QStringLiteral("类库名称太长。");
    const QString field = fieldProblem(name);
    if (!field.isEmpty())
        return QStringLiteral("类库名称") + field;
    return {};
}

QString TemplateStamps::plain(const QDateTime &now)
{
    return now.toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString TemplateStamps::give(const QDateTime &now)
{
    const QString digits = plain(now);
    QString stamp = digits;
    // The counter rises only while calls fall in the same second, and it is never reset. At second
    // S the calls give S, S1, S2; at the next second T they give T, then T3.
    if (!last_stamp.isEmpty() && last_stamp.startsWith(digits)) {
        ++stamp_counter;
        stamp += QString::number(stamp_counter);
    }
    last_stamp = stamp;
    return stamp;
}

TemplateStamps &templateStamps()
{
    static TemplateStamps stamps;
    return stamps;
}
