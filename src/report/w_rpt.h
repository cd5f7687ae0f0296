#pragma once
// The report window: one report page (pic_dsgn, 753 × 1097 pixels) built from a layout file,
// filled by the operator, saved with its rich-text bodies into the examination folder.
// The station has two of them, the current report ("rpt_cur") and the opened one
// ("rpt_open"); both behave alike except where the opened report is named.
//
// Elements of the page are control arrays indexed from 0. Member 0 of each array always
// exists (hidden when the layout has no such element); a build creates the others.
// Per-member values the layout carries live in dynamic properties (see ctlTag below).
#include "model/examdocument.h"
#include "model/pagebuild.h"
#include "model/reportlayout.h"
#include "model/reportpage.h"

#include <QPointF>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

class QCheckBox;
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
    static constexpr int PageWidth = 753;
    static constexpr int PageHeight = 1097;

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
    const QVector<QLabel *> &labels() const { return c_label; }              // c_label
    const QVector<QLineEdit *> &boxes() const { return c_dan; }              // c_dan, one-line boxes
    const QVector<RichTextBox *> &bodies() const { return c_text; }          // c_text
    RichTextBox *body(int i) const { return c_text.value(i); }               // null when out of range
    int bodyCount() const { return int(c_text.size()); }
    const QVector<QLabel *> &stillSlots() const { return c_image; }          // c_image
    // The still file slot i shows ("" when empty or out of range).
    QString slotFile(int i) const;
    const QVector<QLabel *> &lines() const { return c_line; }                // c_line
    const QVector<QLabel *> &fieldCaptions() const { return c_field; }       // c_field
    const QVector<QLineEdit *> &fieldBoxes() const { return t_field; }       // t_field
    QLabel *logo() const { return c_ico; }
    QLabel *annotationPicture() const { return c_hint; }                     // c_hint
    const QVector<QLabel *> &annotationLabels() const { return lb_hint; }    // lb_hint
    QLabel *institutionHint() const { return Label4; }
    QWidget *viewport() const { return pic_box; }
    QWidget *pageWidget() const { return pic_dsgn; }
    QScrollBar *verticalBar() const { return VS1; }
    QScrollBar *horizontalBar() const { return HS1; }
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

    QWidget *pic_box = nullptr;      // viewport
    QWidget *pic_dsgn = nullptr;     // the page
    QScrollBar *VS1 = nullptr;
    QScrollBar *HS1 = nullptr;
    QFrame *f_xx = nullptr;          // unsaved badge
    QLabel *lb_xx = nullptr;
    QTimer *Timer1 = nullptr;        // date-picker clock
    QTimer *Timer2 = nullptr;        // unsaved badge

    QVector<QLabel *> c_label;
    QVector<QLineEdit *> c_dan;
    QVector<RichTextBox *> c_text;
    QVector<QLabel *> c_image;       // picture slots (tag: file name of the still)
    QVector<QLabel *> c_line;        // rules and signatures (tag: picture under line/)
    QVector<QLabel *> c_field;       // record captions "<column>："
    QVector<QLineEdit *> t_field;    // their value boxes
    QLabel *c_ico = nullptr;         // logo
    QLabel *c_hint = nullptr;        // annotation picture (tag: diagram under hint/)
    QVector<QLabel *> lb_hint;       // annotation labels, children of c_hint
    QLabel *Label4 = nullptr;        // placeholder institution-name hint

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
    QLabel *lb_cpinfo = nullptr;     // footer
    RichTextBox *rtxt = nullptr;     // reads the footer file

    bool fields_filling = false;     // true while the [field] section is built
    QPointer<QLineEdit> aid_target;
    bool bodies_grown = false;
    QPointF hint_point;              // last left press on c_hint, the next annotation's place
    ReportEditor *m_editor = nullptr;
    PickAids *m_aids = nullptr;

    void buildDesign();
    void form_load();
    void clear_report_layout();
    template <typename T> void dropMembers(QVector<T *> &array);

    // Members made by a build (copies of member 0, hidden).
    QLabel *newLabel(QVector<QLabel *> &array, QWidget *parent);
    QLineEdit *newLineEdit(QVector<QLineEdit *> &array);
    RichTextBox *newTextBox();
    QLabel *newPicture(QVector<QLabel *> &array);

    // An element shown as the page description places it; rawColor: the layout's colour
    // number, kept for the save.
    void showText(QLabel *label, const PageText &t, const QString &rawColor);
    void showBox(QLineEdit *box, const PageText &t, const QString &rawColor);
    void showPicture(QLabel *picture, const PagePicture &p);
    void applyInstitutionName(QLabel *label);
    void fillFieldsFromPanel();

    // A drag the slots take: a still of the image list, from this report's image folder.
    bool acceptsStill(const QMimeData *mime) const;
    void layout_image_row(int n);
    void wireDan(QLineEdit *box);
    void wireText(RichTextBox *box);
    void wireField(QLineEdit *box);
    void wireSlot(QLabel *slot);
    void c_dan_Change(int index);
    void c_text_Change(int index);
    void t_field_Change(int index);
    void markModified();
    void pageViewResize();
    void Timer1_Timer();
    void Timer2_Timer();

    QString m_tag;
};
