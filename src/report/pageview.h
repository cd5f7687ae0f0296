#pragma once
// The page of a report window and its placement: the page (pic_dsgn, 753 × 1097 pixels) in
// its viewport with the scroll bars, and the elements on it, laid out from the page
// description of a layout (model/pagebuild). It keeps the live page it shows (LivePage: the
// layout as the operator changes it), from which, with the examination document, the page
// printing draws and the layout a save writes are made; every change of the page that the
// document does not hold goes through it. It can also read back what its widgets show
// (shownPage, shownLayout), which must be what is printed and saved.
//
// The stills of the slots and the pictures of the lines are its examination document's
// (model/examdocument): the view shows them as the document tells each change, and reads the
// files they name from it.
//
// Elements are control arrays indexed from 0. Member 0 of each array always exists (hidden
// when the layout has no such element); a build makes the others and announces each one
// (memberMade), so the window gives it its behaviour. The view knows nothing of editing.
// Per-member values the layout carries live in dynamic properties (ctlTag in w_rpt.h).
#include "model/examdocument.h"
#include "model/pagebuild.h"
#include "model/reportlayout.h"
#include "model/reportpage.h"
#include "model/slotrow.h"

#include <QObject>
#include <QVector>

class QColor;
class QFrame;
class QLabel;
class QLineEdit;
class QScrollBar;
class QWidget;
class RichTextBox;

class ReportPageView : public QObject {
    Q_OBJECT
public:
    static constexpr int PageWidth = 753;
    static constexpr int PageHeight = 1097;

    // Makes the viewport, the page and member 0 of every array in window.
    explicit ReportPageView(QWidget *window);

    // The footer line of the page, made after the writing aids so that it lies above them,
    // and its text from set_info/cp.txt.
    void buildFooter();
    void loadFooter();

    // The document whose stills and line pictures the page shows (set once).
    void showDocument(const ExamDocument *doc);

    // Empties the page and lays out the layout of source on it (the opened report: with its
    // bodies, stills and annotation labels). Returns the stills and line pictures the layout
    // puts on the page, one per slot and line member, for the document the page shows.
    struct Pictures {
        QVector<ExamDocument::Picture> stills;
        QVector<ExamDocument::Picture> lines;
    };
    Pictures load(const PageSource &source);
    // The institution labels show the stored hospital name again.
    void showInstitutionName();
    // The page, its labels and record captions are filled with colour (members a later
    // build makes copy member 0's).
    void setPageColour(const QColor &colour);
    // The viewport and its scroll bars fill the window's contents rectangle.
    void fit(const QRect &contents);

    // The page scrolls the least that brings area (page pixels) into view; its top when it
    // is taller than the view.
    void showArea(const QRect &area);
    // The part of the page (page pixels) in view.
    QRect areaInView() const;

    // Placement of the slot row of a standard template: one slot more, or one fewer (the
    // document moves the later stills up; single: where the template puts a single slot).
    void addSlot();
    void removeLastSlot(const TemplateSlot &single);

    // ---- The operator's changes of the page (the document holds the others) -------------------
    // Caption i shows text (a check mark), as wide as its text.
    void setCaption(int i, const QString &text);
    // One-line box i keeps the phrase list tag.
    void setBoxTag(int i, const QString &tag);
    // Body i shows its text in font (the whole body took a size).
    void setBodyFont(int i, const QFont &font);
    // Every body grows by a pixel each way (the first click into a body).
    void growBodies();
    // An annotation label with text on the annotation picture at pos (in the picture), or one
    // taken off it.
    QLabel *addAnnotationLabel(const QString &text, const QPoint &pos);
    void removeAnnotationLabel(QLabel *label);

    // The page as it is shown: its layout as the operator changed it (model/pagebuild).
    const LivePage &live() const { return m_live; }
    // The first element of each kind as it stands: what a layout's absent keys keep.
    PageDesign design() const;
    // What the widgets show, read back from them: the page (the window adds what it knows of
    // its examination) and the layout of its visible members. Printing and saving use the
    // live page; these show that the screen is what they draw and write.
    ReportPage shownPage() const;
    ReportLayout shownLayout() const;

    QWidget *viewport() const { return m_viewport; }     // pic_box
    QWidget *pageWidget() const { return m_page; }       // pic_dsgn
    QScrollBar *verticalBar() const { return m_vs; }     // VS1
    QScrollBar *horizontalBar() const { return m_hs; }   // HS1

    const QVector<QLabel *> &labels() const { return m_labels; }            // c_label
    const QVector<QLineEdit *> &boxes() const { return m_boxes; }           // c_dan
    const QVector<RichTextBox *> &bodies() const { return m_bodies; }       // c_text
    const QVector<QLabel *> &stillSlots() const { return m_slots; }         // c_image
    const QVector<QLabel *> &lines() const { return m_lines; }              // c_line
    const QVector<QLabel *> &fieldCaptions() const { return m_captions; }   // c_field
    const QVector<QLineEdit *> &fieldBoxes() const { return m_values; }     // t_field
    QLabel *logo() const { return m_logo; }                                 // c_ico
    QLabel *annotationPicture() const { return m_hint; }                    // c_hint
    const QVector<QLabel *> &annotationLabels() const { return m_hintLabels; } // lb_hint
    QLabel *institutionHint() const { return m_institutionHint; }           // Label4

signals:
    // A member was made (member 0 of each array at the start, the others by a build).
    void memberMade(QWidget *member);

private:
    void buildViewport(QWidget *window);
    void buildTextMembers();
    void buildPictureMembers();
    void buildAnnotationPicture();

    // Members made by a build (copies of member 0, hidden).
    QLabel *newLabel(QVector<QLabel *> &array, QWidget *parent);
    QLineEdit *newLineEdit(QVector<QLineEdit *> &array);
    RichTextBox *newTextBox();
    QLabel *newPicture(QVector<QLabel *> &array);
    template <typename T> void dropMembers(QVector<T *> &array);
    void clear();
    void clearTextMembers();
    void clearPictureMembers();

    // One kind of element of a build.
    void loadLabels(const ReportLayout &l, const ReportPage &page, bool printOnly);
    void loadBoxes(const ReportLayout &l, const ReportPage &page);
    // The bodies laid out empty: the window shows its examination's in them.
    void loadBodies(const ReportLayout &l, const ReportPage &page);
    QVector<ExamDocument::Picture> loadStills(const ReportLayout &l, const ReportPage &page);
    QVector<ExamDocument::Picture> loadLines(const ReportLayout &l, const ReportPage &page);
    void loadFields(const ReportLayout &l, const ReportPage &page);
    void loadAnnotationPicture(const ReportLayout &l, const ReportPage &page);

    // An element shown as the page description places it; rawColor: the layout's colour
    // number, kept for the save.
    void showText(QLabel *label, const PageText &t, const QString &rawColor);
    void showBox(QLineEdit *box, const PageText &t, const QString &rawColor);
    void showPicture(QLabel *picture, const PagePicture &p);
    // The hint under an institution caption that still shows the placeholder name.
    void showInstitutionHint(QLabel *label);
    // The text of one-line box i or of record value box i as typed, into the live layout.
    void boxTyped(QLineEdit *box);

    // Slot or line i shows its picture in the document.
    void showStill(int i);
    void showLine(int i);
    QString slotFile(int i) const;
    QString lineTag(int i) const;

    // The slot row as the slot-row rules see it, and the result put back.
    SlotRowPage slotRowPage(QVector<QLabel *> *lines) const;
    void placeSlotRow(const SlotRowPage &page, const QVector<QLabel *> &lines);

    const ExamDocument *m_doc = nullptr;
    LivePage m_live;
    QWidget *m_viewport = nullptr;
    QWidget *m_page = nullptr;
    QScrollBar *m_vs = nullptr;
    QScrollBar *m_hs = nullptr;
    QVector<QLabel *> m_labels;
    QVector<QLineEdit *> m_boxes;
    QVector<RichTextBox *> m_bodies;
    QVector<QLabel *> m_slots;        // picture slots: the document's stills
    QVector<QLabel *> m_lines;        // rules and signatures: the document's line pictures
    QVector<QLabel *> m_captions;     // record captions "<column>："
    QVector<QLineEdit *> m_values;    // their value boxes
    QLabel *m_logo = nullptr;
    QLabel *m_hint = nullptr;         // annotation picture (tag: diagram under hint/)
    QVector<QLabel *> m_hintLabels;   // annotation labels, children of m_hint
    QLabel *m_institutionHint = nullptr;
    QLabel *m_footer = nullptr;       // lb_cpinfo
    RichTextBox *m_footerReader = nullptr;   // rtxt: reads the footer file
};
