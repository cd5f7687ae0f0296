/*
 * Gives the printed list's column places by index, counts its pages with their label, and loads
 * and saves list styles as INI keys id0…id11 and headtext in section cb. A key whose read yields
 * "-1" leaves that entry of the style unset, so a caller can tell a missing key from an empty one.
 */
#include "cases/caselist.h"

#include "model/appstate.h"
#include "platform/ini.h"

namespace cases {

namespace {
const ListPlace kPlaces[kListPlaces] = {
    {39, 88, 39, 84},    {133, 70, 138, 63},  {209, 73, 213, 66},  {291, 79, 294, 72},
    {375, 88, 379, 84},  {474, 88, 479, 84},  {573, 88, 579, 84},  {674, 88, 677, 84},
    {775, 88, 780, 84},  {876, 88, 879, 84},  {974, 88, 978, 84},  {1075, 193, 1077, 189},
};
const QString kSection = QStringLiteral("cb");
} // namespace

QString emptyListPlace()
{
    return QStringLiteral("空项目");
}

ListPlace listPlace(int index)
{
    // An index outside 0…11 is clamped to the nearest end: listPlace(-3) gives place 0 and
    // listPlace(20) gives place 11.
    return kPlaces[qBound(0, index, kListPlaces - 1)];
}

int caseListPages(int rows)
{
    // Rounds up: 35 rows make 1 page, 36 make 2, and zero or negative rows still make 1.
    return rows <= 0 ? 1 : (rows + kListRowsPerPage - 1) / kListRowsPerPage;
}

QString caseListPageLabel(int page, int total)
{
    return QStringLiteral("第") + QString::number(page) + QStringLiteral("页   共") + QString::number(total)
           + QStringLiteral("页");
}

QString listStyleFolder()
{
    return appPath(QStringLiteral("set_info/prt/"));
}

QString listStyleFileName(const QString &name)
{
    if (name.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive))
        return name;
    return name + QStringLiteral(".ini");
}

ListStyle readListStyle(const QString &path)
{
    ListStyle style;
    for (int i = 0; i < kListPlaces; ++i) {
        const QString v = ini_read(kSection, QStringLiteral("id") + QString::number(i), path);
        if (v != QLatin1String("-1"))
            style.columns[i] = v;
    }
    const QString title = ini_read(kSection, QStringLiteral("headtext"), path);
    if (title != QLatin1String("-1"))
        style.title = title;
    return style;
}

bool writeListStyle(const QString &path, const QStringList &columns, const QString &title)
{
    bool ok = true;
    for (int i = 0; i < kListPlaces; ++i)
        ok = ini_write(kSection, QStringLiteral("id") + QString::number(i), columns.value(i), path) && ok;
    return ini_write(kSection, QStringLiteral("headtext"), title, path) && ok;
}

} // namespace cases
