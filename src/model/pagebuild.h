#pragma once
// From a layout file to a page description (model/reportpage.h), without a widget: the one
// mapping of a layout's keys to the places, fonts, colours, texts and pictures of a report
// page. The stored-report printer describes a saved report with it; the report window lays
// its page out from the same description, and the page of a live examination (what printing
// draws, and the layout a save writes) is made from its document and the layout it is shown
// with (LivePage), so neither needs a window.
#include "model/reportlayout.h"
#include "model/reportpage.h"

#include <QByteArray>
#include <QString>
#include <QVector>
#include <utility>

class ExamDocument;
class QTextDocument;

// Where a page comes from.
struct PageSource {
    QString layoutPath;
    bool opened = false;      // a saved report: bodies, stills and annotation labels too
    QString examDir;          // examination folder of a saved report
    QString imageDir;         // its image folder
    QString templ;            // its template name (names the bodies)
    // A saved report printed off screen: its file is only read (no phrase tag is reset in
    // it), and its record fields keep the values it holds (no panel fills them).
    bool printOnly = false;
};

// The first element of each kind before a layout is applied: what an element keeps of a key
// the layout does not give. Further elements start from the first one as the layout left it.
struct PageDesign {
    PageText label, dan, fieldCaption, fieldValue, hintLabel, footer;
    QRect body, still, line;
    QFont bodyFont;
    QColor bodyColor;
    PagePicture logo, hint;
    // The colour numbers member 0 of a kind was last given (empty: none): an element whose
    // layout gives none keeps its first element's, else this one, in the layout a save writes.
    QString labelColor, danColor, fieldCaptionColor, fieldValueColor, hintLabelColor;
    int danTabIndex = 0;    // the Enter order member 0 of the one-line boxes last had
};

// A saved report of an examination, read as it is (printOnly).
PageSource storedPageSource(const QString &layoutPath, const QString &examDir, const QString &templ);

// The font size of the first body, the template panel's setting (12 when it has none).
double firstBodyPoints();

// The design of a new report page: the elements as the report window makes them.
PageDesign freshPageDesign();

// The page of a layout. Pictures are read from src (stills) and appDir (line/, hint/);
// bodies from the examination folder of an opened report.
ReportPage buildReportPage(const ReportLayout &layout, const PageSource &src, const PageDesign &design,
                           const QString &appDir);

// A saved report of an examination described from its files: layout
// <examDir><templ>_report.ini, bodies, stills under image/, lines, annotation labels. False
// (page untouched) when the layout file is missing.
bool loadStoredPage(const QString &layoutPath, const QString &examDir, const QString &templ, ReportPage *page);

// A stored body's bytes: the bytes of the file of body index of the saved report of templ in
// examDir; a null array when it has none (or it cannot be read).
QByteArray storedBodyBytes(const QString &examDir, const QString &templ, int index);
// Body bytes read into doc as the report's rich text box reads a body file: RTF, else GBK
// plain text.
void readBodyBytes(const QByteArray &data, QTextDocument *doc);

// The font keys a layout keeps of font, with its colour number.
LayoutFont layoutFontKeys(const QFont &font, const QString &color);
// The colour number a layout keeps of an element shown in colour: the number it was given
// (number) while that still is the colour shown (system colours stay system colours), else
// the colour as &HBBGGRR.
QString colorNumberKey(const QColor &shown, const QString &number);

// The size a one-line caption takes for its text in its font.
QSize captionSize(const QFont &font, const QString &text);

// ---- The page of a live examination ------------------------------------------------------------

// A live examination's page as its report window lays it out: the layout it was built from,
// with every change the operator makes to the page that its document does not hold (a box's
// text or phrase tag, a check mark in a caption, the slot row of a standard template, the
// annotation labels, the hospital's name, a body's size), and what a build fixed that the
// layout does not say. The document holds the rest: record values, bodies, stills, lines.
struct LivePage {
    PageSource source;
    // Every element the page shows, in its order, each with its place written out; the
    // annotation labels in their picture.
    ReportLayout layout;
    PageDesign design;          // what the layout's absent keys kept when it was laid out
    QVector<QFont> bodyFonts;   // the font each body box shows its text in
    QVector<int> bodyWraps;     // the width each body wraps at, fixed when it was laid out
};

// The layout a live page is built from: the file of src, a one-line box's phrase tag whose
// list is missing reset (in the file too), the hospital's name in the institution captions,
// annotation labels only on a saved report brought back.
ReportLayout readLiveLayout(const PageSource &src, const QString &appDir);

// The live page of the layout of src laid out in design; laidOut (when given) takes the page
// the layout describes (a saved report's bodies and stills read from its files).
LivePage layOutLivePage(const PageSource &src, const PageDesign &design, const QString &appDir,
                        ReportPage *laidOut = nullptr);

// The font a body prints in: its selection's in the box the operator works in (only the box
// knows it); a body described off screen takes its caret's at the start.
struct BodySelectionFont {
    QString name;
    double size = 12;
    QColor color;
};

// The page of a live examination as printing draws it: the elements of its layout with the
// document's record values, bodies (laid out at their box's wrap width), stills and lines.
// selections, where given, are the fonts of the bodies' selections.
ReportPage liveReportPage(const ExamDocument &doc, const LivePage &live, const QString &appDir,
                          const QVector<BodySelectionFont> &selections = {});

// The layout a save of a live examination writes (before it is merged into the saved file).
ReportLayout liveSavedLayout(const ExamDocument &doc, const LivePage &live, const QString &appDir,
                             const QVector<BodySelectionFont> &selections = {});

// Every file a save of a live examination writes, with its content: the bodies, then the
// layout merged into the saved one, in the document's folder. False when the saved layout
// cannot be read.
using SavedFiles = QVector<std::pair<QString, QByteArray>>;
bool liveSavedFiles(const ExamDocument &doc, const LivePage &live, const QString &appDir, SavedFiles *files,
                    QString *error = nullptr, const QVector<BodySelectionFont> &selections = {});
