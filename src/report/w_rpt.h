#pragma once
// The report window: one report page built from a layout file, filled by the operator, saved
// with its rich-text bodies into the examination folder. The station has two of them, the
// current report ("rpt_cur") and the opened one ("rpt_open"); both behave alike except where
// the opened report is named.
//
// The window puts three parts together: the page and its placement (report/pageview,
// ReportPageView), the editing of its elements (report/editor, report/pickaids) and the
// document's commands. It gives every element of the page its behaviour, answers its events
// and tells what happened (signals).
// Per-member values the layout carries live in dynamic properties (see ctlTag below).
#include "model/examdocument.h"
#include "model/pagebuild.h"
#include "model/reportlayout.h"
#include "model/reportpage.h"
#include "report/pageview.h"

#include <QPointF>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

class QCheckBox;
class QDropEvent;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QListWidget;
class QPushButton;
class QScrollBar;
class QTimer;
class RichTextBox;
class ReportEditor;
class PickAids;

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
    // Starts the current report of a new examination: number, folder, clean page.
    // Starts a new examination; false (the operator told, nothing emptied) when no number
    // can be chosen safely.
    bool s_new();
    // What a save of the report shown writes: every file with its content (the bodies, then
    // the layout merged into the saved one). False when the saved layout cannot be read.
    using SavedFiles = QVector<std::pair<QString, QByteArray>>;
    bool saveFiles(SavedFiles *files, QString *error = nullptr) const;
    // Appends one empty slot to the row of a standard template and lays the row out.
    void add_imgbz();
    // Hides the pick list, the annotation list and the two date frames.
    void hidelist();
    // The first click into a body makes every body one pixel larger each way, once.
    void init_text();
    // The page as the save writes it: the visible members of each array, renumbered.
    ReportLayout currentLayout() const;
    // The report-modified rule of the page's boxes (also for a label changed by code).
    void c_label_Change(int index);
    // Right button on slot i: a standard template loses the slot, any other empties it.
    void c_image_RightClick(int index);
    // The institution labels show the stored hospital name again; nothing else on the page
    // changes (a new name from the settings must not cost what is typed).
    void showInstitutionName();
    // The window comes to the front: the page surround takes the interface colour.
    void Form_Activate();
    // The page as printing draws it: every element with its place, font, text or picture.
    ReportPage page() const;
    // The first element of each kind as it stands: what a layout's absent keys keep.
    PageDesign design() const;
    // The examination this window shows: the opened one in rpt_open, else the current one.
    ExamDocument &examination() const;
    // A picture, signature or annotation of the page changed: the modified flag of this
    // window's examination is set (the opened report's own, or the current one's).
    void pictureEdited();

    // Annotations: a left press on the annotation picture opens the library's pick list at
    // that point (with Ctrl alone: the library editor); a double click in the list places a
    // label there; the editor's 关闭 saves the library and fills the list again.
    static QString hintLibraryPath();     // set_info/hint.hlt
    void load_hint_library();
    void c_hint_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPointF &pos);
    void ls_hint_DblClick();
    void cmd_hint_Click();

    // ---- The page's elements ---------------------------------------------------------------------
    // Arrays indexed from 0; member 0 always exists (hidden when the layout has none).
    const QVector<QLabel *> &labels() const { return m_view->labels(); }              // c_label
    const QVector<QLineEdit *> &boxes() const { return m_view->boxes(); }             // c_dan
    const QVector<RichTextBox *> &bodies() const { return m_view->bodies(); }         // c_text
    RichTextBox *body(int i) const { return bodies().value(i); }                      // null when out of range
    int bodyCount() const { return int(bodies().size()); }
    const QVector<QLabel *> &stillSlots() const { return m_view->stillSlots(); }      // c_image
    // The still file slot i shows ("" when empty or out of range).
    QString slotFile(int i) const;
    const QVector<QLabel *> &lines() const { return m_view->lines(); }                // c_line
    const QVector<QLabel *> &fieldCaptions() const { return m_view->fieldCaptions(); } // c_field
    const QVector<QLineEdit *> &fieldBoxes() const { return m_view->fieldBoxes(); }   // t_field
    QLabel *logo() const { return m_view->logo(); }
    QLabel *annotationPicture() const { return m_view->annotationPicture(); }         // c_hint
    const QVector<QLabel *> &annotationLabels() const { return m_view->annotationLabels(); } // lb_hint
    QLabel *institutionHint() const { return m_view->institutionHint(); }
    QWidget *viewport() const { return m_view->viewport(); }
    QWidget *pageWidget() const { return m_view->pageWidget(); }
    QScrollBar *verticalBar() const { return m_view->verticalBar(); }
    QScrollBar *horizontalBar() const { return m_view->horizontalBar(); }
    QFrame *unsavedBadge() const { return f_xx; }
    // True while the record fields of a build are filled (their edits are not the operator's).
    bool fillingFields() const { return fields_filling; }

    // The annotation library's pick list and editor (their behaviour is above).
    QListWidget *annotationList() const { return ls_hint; }
    QFrame *annotationEditor() const { return pic_hintbox; }
    RichTextBox *annotationEditorText() const { return rch_hint; }
    QPushButton *annotationEditorClose() const { return cmd_hint; }
    QPointF annotationPoint() const { return hint_point; }

    // How the page's boxes, bodies and captions take the operator's input.
    ReportEditor *editor() const { return m_editor; }
    // The pick list, the date aids and the check-mark labels.
    PickAids *aids() const { return m_aids; }

signals:
    // A slot was double-clicked (the zoom viewer opens on its picture).
    void slotDoubleClicked(int index);
    // A signature line was clicked.
    void lineClicked(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    // The editor and the aids work on the page's widgets directly.
    friend class ReportEditor;
    friend class PickAids;

    ReportPageView *m_view = nullptr;
    QFrame *f_xx = nullptr;          // unsaved badge
    QLabel *lb_xx = nullptr;
    QTimer *Timer1 = nullptr;        // date-picker clock
    QTimer *Timer2 = nullptr;        // unsaved badge

    // Writing aids (their behaviour belongs to the report editor).
    QListWidget *ls_list = nullptr;
    QListWidget *ls_hint = nullptr;
    QGroupBox *fmyj = nullptr;       // "末次月经:"
    QComboBox *Combo1 = nullptr, *Combo2 = nullptr, *Combo3 = nullptr;
    QLabel *Label2 = nullptr;
    QPushButton *Command1 = nullptr;
    QGroupBox *fmrq = nullptr;       // "选择日期"
    QComboBox *Combo4 = nullptr, *Combo5 = nullptr, *Combo6 = nullptr;
    QCheckBox *ck_dateonly = nullptr;
    QLabel *lb_time = nullptr;
    QPushButton *Command2 = nullptr;
    QFrame *cmd_listset = nullptr;   // hint frame above a focused box
    QLabel *Label3 = nullptr;
    QFrame *pic_hintbox = nullptr;   // annotation library editor
    RichTextBox *rch_hint = nullptr;
    QPushButton *cmd_hint = nullptr;

    bool fields_filling = false;     // true while the [field] section is built
    QPointer<QLineEdit> aid_target;
    bool bodies_grown = false;
    QPointF hint_point;              // last left press on c_hint, the next annotation's place
    ReportEditor *m_editor = nullptr;
    PickAids *m_aids = nullptr;

    void buildWindow();
    void buildAids();
    void buildDueDateAid();
    void buildDatePicker();
    void buildAnnotationEditor();
    void form_load();
    // Gives a member of the page its behaviour: the change handlers, the editor, the events.
    void wireMember(QWidget *member);

    // A drag the slots take: a still of the image list, from this report's image folder.
    bool acceptsStill(const QMimeData *mime) const;
    bool slotEvent(QLabel *slot, int index, QEvent *event);
    bool dropOnSlot(QLabel *slot, QDropEvent *drop);
    void c_dan_Change(int index);
    void c_text_Change(int index);
    // Body index of the examination takes what its box holds.
    void bodyEdited(int index);
    // The examination's bodies for the page just laid out, shown in its boxes.
    void showBodies(const PageSource &src);
    void t_field_Change(int index);
    void markModified();
    void fillFieldsFromPanel();
    void pageViewResize();
    void Timer1_Timer();
    void Timer2_Timer();

    QString m_tag;
};
