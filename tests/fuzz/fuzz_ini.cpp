// Settings files (GBK INI): every section and key of any file reads without a fault, and a
// written key reads back while every other key keeps its value.
#include "fuzzsupport.h"

#include "platform/gbk.h"
#include "platform/ini.h"

#include <QHash>
#include <QRegularExpression>

namespace {

// The blanks a line of the file may have around its parts.
bool blank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\v') || c == QLatin1Char('\f')
        || c == QChar(0x1a);
}

QString withoutBlanks(QString s)
{
    while (!s.isEmpty() && blank(s.front()))
        s.remove(0, 1);
    while (!s.isEmpty() && blank(s.back()))
        s.chop(1);
    return s;
}

// The names between brackets at the start of a line (a line ends at CR, LF or both), each
// once whatever its case: the sections the file holds.
QStringList sectionsOf(const QByteArray &bytes)
{
    QStringList out;
    const QStringList lines = fromGbk(bytes).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    for (const QString &line : lines) {
        const QString t = withoutBlanks(line);
        const qsizetype end = t.indexOf(QLatin1Char(']'));
        if (!t.startsWith(QLatin1Char('[')) || end < 0)
            continue;
        const QString name = withoutBlanks(t.mid(1, end - 1));
        if (!out.contains(name, Qt::CaseInsensitive))
            out << name;
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::clear();
    const QByteArray bytes = fuzz::bytes(data, size);
    const QString file = fuzz::put(QStringLiteral("set.ini"), bytes);
    QHash<QString, QHash<QString, QString>> before;
    const QStringList sections = sectionsOf(bytes);
    for (const QString &s : sections) {
        const QHash<QString, QString> values = ini_section_values(s, file);
        for (const QString &k : ini_keys(s, file))
            fuzz::check(values.value(k.toCaseFolded()) == ini_read(s, k, file), "section values differ from ini_read", s + "/" + k);
        before.insert(s, values);
    }
    ini_read_int(QStringLiteral("a"), QStringLiteral("b"), file);

    const QString section = sections.isEmpty() ? QStringLiteral("fuzz") : sections.first();
    const QString value = QStringLiteral("值 1");
    if (section.trimmed().isEmpty() || !ini_write(section, QStringLiteral("fuzz_key"), value, file))
        return 0;
    fuzz::check(ini_read(section, QStringLiteral("fuzz_key"), file) == value, "written key does not read back", section);
    for (auto s = before.cbegin(); s != before.cend(); ++s)
        for (auto k = s->cbegin(); k != s->cend(); ++k)
            if (k.key() != QStringLiteral("fuzz_key"))
                fuzz::check(ini_read(s.key(), k.key(), file) == k.value(), "a write changed another key",
                            s.key() + "/" + k.key());
    return 0;
}
