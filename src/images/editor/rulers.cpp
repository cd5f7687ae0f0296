/*
 * Reads and writes the named rulers of rular.ini. entryText and parseEntry build and split single
 * entries, and readLength checks each length. loadList and saveList move the whole list to and
 * from the [rular] section. saveList also calls writeCurrent for the last valid entry, so a saved
 * list and rular_x/rular_s stay in step without a separate call.
 */
#include "images/editor/rulers.h"

#include "model/appstate.h"
#include "platform/ini.h"

#include <algorithm>
#include <cmath>

namespace rulers {

namespace {
const QString kSection = QStringLiteral("rular");
const QString kArrow = QStringLiteral("←→");
}

QString rularIniPath()
{
    return appPath(QStringLiteral("set_info/rular.ini"));
}

bool readLength(const QString &text, double *value)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // Text that is not a number, an infinite or NaN value, and 0 or less are all refused, and
    // value is left untouched. For example, "0", "abc" and "-3" all fail.
    if (!ok || !std::isfinite(v) || v <= 0)
        return false;
    *value = v;
    return true;
}

bool usableName(const QString &name)
{
    if (name.contains(kArrow))
        return false;
    // A control character would split the entry's single line in the file.
    return std::none_of(name.begin(), name.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

QString entryText(const QString &name, const QString &displayText, const QString &realText)
{
    return name + kArrow + displayText + QLatin1Char('/') + realText;
}

bool parseEntry(const QString &entry, Ruler *ruler)
{
    // The first "←→" ends the name, which holds only because usableName keeps the arrow out of
    // names.
    const int p = int(entry.indexOf(kArrow));
    if (p < 0)
        return false;
    const QString rest = entry.mid(p + kArrow.size());
    // For "A←→120/5", the name is "A", the display text is "120" and the real text is "5". A
    // second "/" stays in the real text, so readLength refuses it.
    const int slash = int(rest.indexOf(QLatin1Char('/')));
    if (slash < 0)
        return false;
    Ruler r;
    r.name = entry.left(p);
    r.displayText = rest.left(slash).trimmed();
    r.realText = rest.mid(slash + 1).trimmed();
    if (!readLength(r.displayText, &r.display) || !readLength(r.realText, &r.real))
        return false;
    *ruler = r;
    return true;
}

QStringList loadList(const QString &file)
{
    QStringList list;
    const QHash<QString, QString> keys = ini_section_values(kSection, file);
    bool ok = false;
    const int count = keys.value(QStringLiteral("count")).trimmed().toInt(&ok);
    // A Count no one reaches by adding rulers is a damaged line, read as no list.
    if (!ok || count > kMaxEntries)
        return list;
    // Count is the last index, not a size: Count 2 reads keys 0, 1 and 2, and the value -1 that
    // saveList writes for an empty list reads nothing.
    for (int i = 0; i <= count; ++i) {
        const auto e = keys.constFind(QString::number(i));
        // A missing key or a "-1" value is skipped, so a gap does not stop the reading of later
        // keys.
        if (e != keys.constEnd() && *e != QLatin1String("-1"))
            list << *e;
    }
    return list;
}

bool saveList(const QStringList &entries, const QString &file)
{
    bool ok = true;
    const Ruler *current = nullptr;
    Ruler last;
    for (int i = 0; i < entries.size(); ++i) {
        // The write comes before "&& ok", so every entry is still written after an earlier
        // failure.
        ok = ini_write(kSection, QString::number(i), entries[i], file) && ok;
        // last is overwritten on each valid entry, so current ends up on the last valid one. It
        // points to the local copy, which is used before the function returns.
        if (parseEntry(entries[i], &last))
            current = &last;
    }
    // Entries a longer list left behind would come back if Count ever grew over them again.
    for (const QString &key : ini_keys(kSection, file)) {
        bool isNumber = false;
        const int n = key.toInt(&isNumber);
        // Only numeric keys from the list size up are removed; keys such as Count, rular_x and
        // rular_s do not read as numbers and stay.
        if (isNumber && n >= entries.size())
            ini_delete(kSection, key, file);
    }
    ok = ini_write(kSection, QStringLiteral("Count"), QString::number(entries.size() - 1), file) && ok;
    if (current)
        ok = writeCurrent(*current, file) && ok;
    return ok;
}

bool readCurrent(const QString &file, double *displayPixels, double *realLength)
{
    // Both values must be valid; if either fails, neither output is changed.
    double x = 0, s = 0;
    if (!readLength(ini_read(kSection, QStringLiteral("rular_x"), file), &x)
        || !readLength(ini_read(kSection, QStringLiteral("rular_s"), file), &s))
        return false;
    *displayPixels = x;
    *realLength = s;
    return true;
}

bool writeCurrent(const Ruler &ruler, const QString &file)
{
    // Both writes are attempted before their results are combined.
    const bool a = ini_write(kSection, QStringLiteral("rular_x"), ruler.displayText, file);
    const bool b = ini_write(kSection, QStringLiteral("rular_s"), ruler.realText, file);
    return a && b;
}

} // namespace rulers
