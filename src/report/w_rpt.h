#pragma once
// The report window: one report page built from a layout file, filled by the operator, saved
// with its rich-text bodies into the examination folder. The station has two of them, the
// current report ("rpt_cur") and the opened one ("rpt_open"); both behave alike except where
// the opened report is named.
//
// The window puts three parts together: the page and its placement (report/pageview,
// ReportPageView), the editing of its elements (report/editor ReportEditor, report/pickaids
// PickAids, report/annotations ReportAnnotations) and the examination's commands
// (report/examlifecycle). It hands every member the page makes to the part that gives it its
// behaviour, answers the slots' and lines' events and tells what happened (signals).
// Per-member values the layout carries live in dynamic properties (see ctlTag below).
#include "model/examdocument.h"
#include "model/pagebuild.h"
#include "model/reportlayout.h"
#include "model/reportpage.h"
#include "report/pageview.h"

#include <QImage>
#include <QString>
#include <QVector>
#include <QWidget>
#include <optional>

class QColor;
class QDropEvent;
class QFrame;
class QLabel;
class QLineEdit;
class QMimeData;
class QScrollBar;
class QTimer;
class RichTextBox;
class ReportAnnotations;
class ReportEditor;
class PickAids;

class w_rpt;
// The report window in front: the window of the examination in front (model/reportinfront.h),
// null while it is not made. Nothing else records which report is in front.
w_rpt *activeReport();
// The report window of an examination (rpt_open for the opened one, else rpt_cur), null
// while it is not made.
w_rpt *reportOf(const ExamDocument &exam);

// Tag text and help-context number (Enter order) of a control, as the layout stores them.
QString ctlTag(const QObject *control);
void setCtlTag(QObject *control, const QString &tag);
int ctlHelpContext(const QObject *control);
void setCtlHelpContext(QObject *control, int number);

class w_rpt : public QWidget {
    Q_OBJECT
public:
    static constexpr int PageWidth = ReportPageView::PageWidth;
    static constexpr int PageHeight = ReportPageView::PageHeight;

    // The report window of a tag, or null when none was made.
    static w_rpt *byTag(const QString &tag);
    // The report window of a tag, made when missing (its load runs once).
    static w_rpt *create(const QString &tag, QWidget *parent = nullptr);

    explicit w_rpt(const QString &tag, QWidget *parent = nullptr);
    ~w_rpt() override;
    QString tag() const { return m_tag; }

    // ---- Operations ---------------------------------------------------------------------------
    // Rebuilds the page from g_layout_path (current report: from its template; opened report:
    // with its bodies, stills and annotation labels).
    void s_loadrpt();
    // The same build from a layout named by the caller.
    using PageSource = ::PageSource;
    void loadPage(const PageSource &source);
    // Starts a new examination; false (the operator told, nothing emptied) when no number
    // can be chosen safely.
    bool s_new();
    // What a save of this window's examination writes: every file with its content (the
    // bodies, then the layout merged into the saved one), made from its document and the live
    // page (model/pagebuild). False when the saved layout cannot be read.
    using SavedFiles = ::SavedFiles;
    bool saveFiles(SavedFiles *files, QString *error = nullptr) const;
    // Hides the pick list, the annotation list and the two date frames.
    void hidelist();
    // The layout the save writes, from the document and the live page.
    ReportLayout currentLayout() const;
    // The institution labels show the stored hospital name again; nothing else on the page
    // changes (a new name from the settings must not cost what is typed).
    void showInstitutionName();
    // The window comes to the front: the page surround takes the interface colour.
    void Form_Activate();
    // The page as printing draws it: every element with its place, font, text or picture,
    // made from the examination's document and the live page; the boxes add only the fonts
    // of the bodies' selections.
    ReportPage page() const;
    // The fonts of the bodies' selections, which the bodies print in.
    QVector<BodySelectionFont> bodySelectionFonts() const;
    // The first element of each kind as it stands: what a layout's absent keys keep.
    PageDesign design() const;
    // The examination this window shows: the opened one in rpt_open, else the current one.
    ExamDocument &examination() const;
    // A picture, signature or annotation of the page changed: the modified flag of this
    // window's examination is set (the opened report's own, or the current one's).
    void pictureEdited();

    // ---- Picture slots and lines ------------------------------------------------------------------
    // The stills of the slots and the pictures of the lines are this window's examination's
    // (examination()); every change goes through these operations and the page follows.
    // One per slot member of the page (a layout without slots keeps one, unshown).
    int slotCount() const { return examination().slotCount(); }
    // The still file slot i shows ("" when empty or out of range).
    QString slotFile(int i) const { return examination().slotFile(i); }
    bool slotEmpty(int i) const { return examination().slotEmpty(i); }
    // The page shows slot i (it is on the layout and not hidden).
    bool slotShown(int i) const;
    // Slot i shows picture and names file; a null picture empties it.
    void setSlot(int i, const QString &file, const QImage &picture);
    // Empties every slot that shows the still file (it was deleted).
    void clearSlotsShowing(const QString &file) { examination().clearSlotsShowing(file); }
    // Appends one empty slot to the row of a standard template and lays the row out.
    void add_imgbz();
    // Right button on slot i: a standard template loses the slot, any other empties it.
    void c_image_RightClick(int index);
    // The picture or signature reference line i names.
    QString lineTag(int i) const { return examination().lineTag(i); }
    // Line i shows picture and names tag (a signature chosen).
    void setLine(int i, const QString &tag, const QImage &picture);
    // The index of a line member of the page, or -1.
    int lineIndex(const QObject *line) const;

    // ---- What the station's other windows ask of the page ------------------------------------
    // The page, its labels and record captions take a background colour (the opened report
    // is grey); members a later layout adds keep it.
    void setPageColour(const QColor &colour);
    // The column record field i shows; null when the page has no record field i.
    QString fieldColumn(int i) const;
    // The writing aids' edits of the page's boxes and bodies; each is false (nothing done)
    // when the page has no such element. A body's text is read from examination().
    bool focusBox(int i);
    bool focusField(int i);
    bool focusBody(int i);
    // text replaces the selection of body i (inserted at the caret).
    bool writeIntoBody(int i, const QString &text);
    // text goes before everything body i holds, which keeps its formatting.
    bool writeAtBodyStart(int i, const QString &text);
    // Body i holds text alone, as plain text.
    bool setBodyText(int i, const QString &text);
    // The selected text of body i.
    QString bodySelection(int i) const;
    // The font size of body i, and the whole body taking a size.
    std::optional<double> bodyFontSize(int i) const;
    bool setBodyFontSize(int i, double points);
    // The font dialog for the selection of body i; the selection takes the font picked.
    bool pickSelectionFont(int i);

    // ---- The page's elements ---------------------------------------------------------------------
    // Arrays indexed from 0; member 0 always exists (hidden when the layout has none).
    const QVector<QLabel *> &labels() const { return m_view->labels(); }              // c_label
    const QVector<QLineEdit *> &boxes() const { return m_view->boxes(); }             // c_dan
    const QVector<RichTextBox *> &bodies() const { return m_view->bodies(); }         // c_text
    RichTextBox *body(int i) const { return bodies().value(i); }                      // null when out of range
    int bodyCount() const { return int(bodies().size()); }
    const QVector<QLabel *> &stillSlots() const { return m_view->stillSlots(); }      // c_image
    const QVector<QLabel *> &lines() const { return m_view->lines(); }                // c_line
    const QVector<QLabel *> &fieldCaptions() const { return m_view->fieldCaptions(); } // c_field
    const QVector<QLineEdit *> &fieldBoxes() const { return m_view->fieldBoxes(); }   // t_field
    QLabel *logo() const { return m_view->logo(); }
    QLabel *annotationPicture() const { return m_view->annotationPicture(); }         // c_hint
    const QVector<QLabel *> &annotationLabels() const { return m_view->annotationLabels(); } // lb_hint
    QLabel *institutionHint() const { return m_view->institutionHint(); }
    // The page itself: its widgets, and the live page they show.
    ReportPageView *pageView() const { return m_view; }
    QWidget *viewport() const { return m_view->viewport(); }
    QWidget *pageWidget() const { return m_view->pageWidget(); }
    QScrollBar *verticalBar() const { return m_view->verticalBar(); }
    QScrollBar *horizontalBar() const { return m_view->horizontalBar(); }
    QFrame *unsavedBadge() const { return f_xx; }

    // How the page's boxes, bodies and captions take the operator's input.
    ReportEditor *editor() const { return m_editor; }
    // The pick list, the date aids and the check-mark labels.
    PickAids *aids() const { return m_aids; }
    // The annotation picture's labels, pick list and library editor.
    ReportAnnotations *annotations() const { return m_annotations; }

signals:
    // A slot was double-clicked (the zoom viewer opens on its picture).
    void slotDoubleClicked(int index);
    // A signature line was clicked.
    void lineClicked(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    // Tab walks the page's boxes and bodies in the page's own order (report/editor).
    bool focusNextPrevChild(bool next) override;

private:
    void buildBadge();
    void form_load();
    // Gives a member of the page its behaviour: the editor's, the annotations', the window's.
    void wireMember(QWidget *member);

    // A drag the slots take: a still of the image list, from this report's image folder.
    bool acceptsStill(const QMimeData *mime) const;
    bool slotEvent(int index, QEvent *event);
    bool dropOnSlot(int index, QDropEvent *drop);
    void pageViewResize();
    void Timer2_Timer();

    QString m_tag;
    ReportPageView *m_view = nullptr;
    ReportEditor *m_editor = nullptr;
    PickAids *m_aids = nullptr;
    ReportAnnotations *m_annotations = nullptr;
    QFrame *f_xx = nullptr;          // unsaved badge
    QLabel *lb_xx = nullptr;
    QTimer *Timer2 = nullptr;        // shows or hides the badge
};
