#pragma once
// From a layout file to a page description (model/reportpage.h), without a widget: the one
// mapping of a layout's keys to the places, fonts, colours, texts and pictures of a report
// page. The stored-report printer describes a saved report with it; the report window lays
// its page out from the same description.
#include "model/reportlayout.h"
#include "model/reportpage.h"

#include <QByteArray>
#include <QString>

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

// The size a one-line caption takes for its text in its font.
QSize captionSize(const QFont &font, const QString &text);
