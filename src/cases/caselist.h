#pragma once
// The printed case list as plain functions: its twelve column places on the sheet, pages of
// 35 rows with their labels, and the list styles kept as INI files under set_info/prt/.
#include <QString>
#include <QStringList>
#include <optional>

namespace cases {

constexpr int kListPlaces = 12;
constexpr int kListRowsPerPage = 35;
constexpr int kListPreviewRows = 28;
constexpr int kListSheetWidth = 1292;    // sheet pixels
constexpr int kListSheetHeight = 771;
// A place with no column.
QString emptyListPlace();                // "空项目"

struct ListPlace {
    int boxLeft, boxWidth;               // the column box
    int labelLeft, labelWidth;           // the header label printed in its place
};
ListPlace listPlace(int index);          // 0 … 11

// Pages a list of rows takes: 35 rows a page, one page for an empty list.
int caseListPages(int rows);
// "第<page>页   共<total>页".
QString caseListPageLabel(int page, int total);

// The folder of the list styles (with "/").
QString listStyleFolder();
// The file a style saved under name goes to: ".ini" is appended unless the name ends with
// it already (in any case).
QString listStyleFileName(const QString &name);

struct ListStyle {
    std::optional<QString> columns[kListPlaces];   // nothing: the key is missing
    std::optional<QString> title;
};
ListStyle readListStyle(const QString &path);
// Writes [cb] id0 … id11 and headtext; false when a key could not be written.
bool writeListStyle(const QString &path, const QStringList &columns, const QString &title);

} // namespace cases
