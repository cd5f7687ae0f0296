#pragma once
// Phrase lists: the entries a box offers, one a line, in GBK files under set_info/bg_info/
// (field_list/<column>.flt, dan_list/<id>.flt, field_list/yslist/<department>.flt), with
// set_info/<name>.flt as the older place that is only read.
#include <QString>
#include <QStringList>

namespace records {

QString fieldListPath(const QString &column);
QString danListPath(const QString &id);
QString doctorListPath(const QString &department);
QString oldListPath(const QString &name);

// The doctor columns (送诊医师, 送诊医生, 送检医师, 送检医生), whose lists are kept by department,
// and the department columns (病区, 送诊科室, 科别) that name those departments.
bool isDoctorColumn(const QString &column);
bool isDepartmentColumn(const QString &column);

// Makes set_info/bg_info/ with dan_list/ and field_list/ (and field_list/yslist/ for the
// doctor lists) when missing.
void makeListFolders(bool doctors = false);

// A column, tag or department name can name a list file: no path separator, no "..", no
// control character, only characters GBK can hold. A name that cannot is refused, so that a
// typed department never writes outside the list folder.
bool listNameUsable(const QString &name);
QString listNameRefusal(const QString &name);

// The list as the settings windows show it: its lines joined with CR LF, empty lines before
// the first entry dropped. "" when the file is missing.
QString readPhraseText(const QString &path);
// Every line of the list, empty ones included, in file order (a pick list's items).
QStringList readPhraseLines(const QString &path);
// Writes the text whole as the list file (aside, then renamed). On failure the operator is
// told which list was not saved, and false is returned.
bool writePhraseList(const QString &path, const QString &text);

} // namespace records
