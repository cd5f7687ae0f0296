#pragma once
// The report layout file: a template made by the report designer or a saved report written
// by the report window. Plain data and file access, no widgets, so that the report window,
// the stored-report printer and the case browser read one model the same way.
//
// Every key value is kept as the raw text of the file. A null QString means "key absent";
// the classic readers saw that as the text "-1", which layoutText() gives back. Writers fill every
// field they write with present text.
#include <QColor>
#include <QDate>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

// FONTNAME … FORECOLOR of one element, in the order the keys are written.
struct LayoutFont {
    QString name, italic, size, strike, bold, underline, color;
};

// One numbered element of a section (element n = index + 1).
struct LayoutElement {
    QString name;        // NAME<n>: text / caption / column name of a field
    QString left, top, width, height;
    LayoutFont font;     // the element's font ([field]: the caption's)
    QString tabIndex;    // TabIndex<n>
    QString tag;         // tag<n>
    QString picture;     // picture<n> ([image], [line])
    QString fieldValue;  // [field] fieldvalue<n>
    LayoutFont valueFont;// [lb_temp] … of the value box of a field
};

// The logo [ico] and the annotation picture [hint]: one element numbered 0, no Count.
struct LayoutSingle {
    QString visible;
    QString left, top, width, height;
    QString picture;     // [hint] picture (no number)
};

struct ReportLayout {
    QVector<LayoutElement> label, dan, text, image, line, field, lbHint;
    LayoutSingle ico, hint;
    // [打印分页]: LEFTp, TOPp, WIDTHp, HEIGHTp (templates only).
    QString splitLeft, splitTop, splitWidth, splitHeight;
};

// ---- Value forms -----------------------------------------------------------------------

// The text a classic reader saw: "-1" for an absent key.
inline QString layoutText(const QString &raw) { return raw.isNull() ? QStringLiteral("-1") : raw; }
// Absent, or present as "-1": what the "unless -1" rules skip.
inline bool isMinusOne(const QString &raw) { return raw.isNull() || raw.trimmed() == QLatin1String("-1"); }

std::optional<double> layoutNumber(const QString &raw);   // null for absent or not a number
// "True"/"False" (any case) or a number (0 false, other true); null when not a Boolean.
std::optional<bool> layoutBool(const QString &raw);
// A colour number (&HBBGGRR as signed decimal); negative numbers are system colours.
// Null for absent, not a number, or -1 (which an element refuses).
std::optional<QColor> layoutColor(const QString &raw);
QColor colorFromNumber(qint64 number);
qint64 numberFromColor(const QColor &color);
// A section's Count: 0 when absent, "0", "-1", negative, not a number or above
// kMaxLayoutCount. No report has that many elements of one kind; a damaged or planted file
// with tens of thousands would make every save and every page slow: a Count above it is a
// damaged entry of file, said once (platform/bounded).
constexpr int kMaxLayoutCount = 1000;
int layoutCount(const QString &raw, const QString &file = QString());

QString formatNumber(double value);      // "120", "10.5"
QString formatBool(bool value);          // "True" / "False"
QString formatColor(const QColor &color);// signed decimal colour number

// ---- Files ---------------------------------------------------------------------------------

// Reads a template or saved report. A missing file gives a layout with every key absent
// (returns false). Elements stop at Count; keys behind it are ignored. A place, size or font
// size beyond what the page can show is a damaged entry, read as absent; the file is said to
// be damaged once (platform/bounded).
bool readReportLayout(const QString &path, ReportLayout *out);
ReportLayout parseReportLayout(const QByteArray &gbkContent, const QString &file = QString());

// The bytes a save writes at path: the keys of every element in the classic order, merged into
// the file already there (keys of elements beyond the new Count stay, as they always did).
// [打印分页] is never written.
bool reportLayoutBytes(const QString &path, const ReportLayout &layout, QByteArray *out, QString *error = nullptr);
// The text a save puts on disk, given the file's current text (may be empty).
QString mergeReportLayout(const QString &existingText, const ReportLayout &layout);

// The second printed page's text area from [打印分页], with its defaults for absent keys.
QRectF pageSplitRect(const ReportLayout &layout);

// Phrase lists of one-line boxes: a [dan] tag whose <app>set_info/bg_info/dan_list/<tag>.flt
// is missing is cleared in the model and written back as "-1" into the file at path.
// Returns the element numbers changed.
QVector<int> resetMissingPhraseTags(ReportLayout *layout, const QString &path, const QString &appDir);
QString phraseListPath(const QString &appDir, const QString &tag);

// ---- Names of an examination's files ---------------------------------------------------------

// <app>/<year>-<month>/<number>/ (month without a leading zero).
QString ExamFolder(const QDate &date, const QString &number, const QString &appDir);
QString monthFolder(const QDate &date, const QString &appDir);          // <app>/<year>-<month>/
QString savedLayoutPath(const QString &examFolder, const QString &templ); // <t>_report.ini
QString bodyFilePath(const QString &examFolder, const QString &templ, int index);
QString legacyBodyFilePath(const QString &examFolder, int index);        // diagnose<i>.rtf
// The body a reader loads for box index: the template's name first, then the older name;
// empty when neither exists.
QString existingBodyFile(const QString &examFolder, const QString &templ, int index);
// Names of the saved reports of an examination folder (every *.ini less "_report.ini").
QStringList savedReportNames(const QString &examFolder);
