#pragma once
// How the elements of a report page take the operator's input: which box counts as focused
// (the state every writing aid writes through), the hint above a focused box, Enter walking
// from box to box by tab number, Tab walking the page's boxes and bodies and the page showing
// the element that takes the focus, the settings double-clicks, the text menu of a body and the
// copy of a field value into the quick search, and what an edit of a box, body, label or
// record field changes (the modified rule, the patient panel). One editor per report window.
#include <QPoint>
#include <QRect>
#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QVector>
#include <functional>
#include <optional>

#include <QObject>

struct PageSource;
class QFrame;
class QLabel;
class QLineEdit;
class QWidget;
class RichTextBox;
class w_rpt;

// Windows of other parts of the station that the editor opens. Each is optional.
struct EditorHooks {
    // The settings dialog of a record field (selctr 1) or a one-line box (selctr 2): caption
    // or list id, phrase-list file, the layout file that keeps a one-line box's default. For
    // a one-line box the dialog hides its caption label and is titled "文本框内容设置".
    std::function<void(const QString &caption, const QString &listPath, int selctr, const QString &layoutPath)>
        fieldList;
    // The doctor-list dialog for a doctor column and the department column found on the page
    // (empty when the page has none).
    std::function<void(const QString &doctorColumn, const QString &departmentColumn)> doctorList;
    // The text menu of the bodies, for the body right-pressed, at a screen position, "复制"
    // and "粘贴" enabled or not.
    std::function<void(w_rpt *, int body, const QPoint &globalPos, bool canCopy, bool canPaste)>
        textMenu;
    // The quick-search pane takes value when it is shown and its field is column.
    std::function<void(const QString &column, const QString &value)> quickSearchValue;
};
EditorHooks &editorHooks();

// Boxes that receive the focus, in order, when Enter is pressed in box `from` of a chain
// whose tab numbers are given (the last one keeps it). minimum is the lowest tab number that
// moves on: 0 for one-line boxes, 1 for record fields.
QVector<int> enterChain(const QVector<int> &tabNumbers, int from, int minimum);

// One element of the page the Tab key walks to: a one-line box or record value box with its
// tab number, or a body (which has none); its place on the page.
struct TabStop {
    int tabNumber = 0;
    QRect place;
    bool body = false;
};
// The order Tab walks the stops (indexes into stops): the boxes numbered 1 and up by number,
// then the boxes without a number, then the bodies; within each, top to bottom, then left to
// right.
QVector<int> tabOrder(const QVector<TabStop> &stops);

// A random phrase-list id that names no file in folder (up to 9999998).
QString newPhraseListId(const QString &folder);

// The keyboard given back to the page in front, as after a dialog of the station closed: into
// box when that is where the operator was on that page (ReportEditor::takeKeyboardBack), else
// into the box last used there. Nothing while the live video is in front: no report page is
// in use then.
void keyboardToPageInFront(QWidget *box = nullptr);

class ReportEditor : public QObject {
    Q_OBJECT
public:
    // Makes the focus hint on the window's page.
    explicit ReportEditor(w_rpt *report);

    // Watches an element of the page (box, body, caption) for the events and changes below.
    void watch(QWidget *element);

    void init_text();

    // The box the writing aids write into (the one last focused), or null.
    QLineEdit *target() const { return m_target.data(); }
    // The hint frame above a focused box, and its text.
    QFrame *hintFrame() const { return cmd_listset; }
    QLabel *hintLabel() const { return Label3; }

    // A build fills the record fields: their changes are not the operator's.
    void setFillingFields(bool filling) { m_fillingFields = filling; }
    bool fillingFields() const { return m_fillingFields; }
    // The record fields take the values of their columns that this report's examination holds
    // (which its patient panel shows).
    void fillFieldsFromPanel();
    // The examination's bodies for the page just laid out, shown in its boxes.
    void showBodies(const PageSource &source);

    // Change handlers: the report-modified rule of the page's boxes (also for a label changed
    // by code); a record field's value goes to the patient panel.
    void c_label_Change(int i);
    void c_dan_Change(int i);
    void c_text_Change(int i);
    void t_field_Change(int i);

    // The column record field i shows (its caption without the colon); "" when there is none.
    QString columnOf(int field) const;

    // What the writing aids outside the page do with its boxes and bodies. Each is false
    // (nothing done) when the page has no such element.
    bool focusBox(int i);
    bool focusField(int i);
    bool focusBody(int i);
    // text replaces the selection of body i (inserted at the caret).
    bool writeIntoBody(int i, const QString &text);
    // text goes before everything body i holds, so the body's own text keeps its formatting.
    bool writeAtBodyStart(int i, const QString &text);
    // Body i holds text alone, as plain text.
    bool setBodyText(int i, const QString &text);
    // The selected text of body i, paragraphs joined by CR LF.
    QString bodySelection(int i) const;
    // The font size of body i (its box's font), and the whole body taking a size.
    std::optional<double> bodyFontSize(int i) const;
    bool setBodyFontSize(int i, double points);
    // The font dialog for the selection of body i, opened on what the selection shows; the
    // selection takes the font picked. False when there is no body or the dialog was left.
    bool pickSelectionFont(int i);
    // The page's boxes and bodies in the order Tab walks them: those shown on the page.
    QVector<QWidget *> tabStops() const;
    // Tab (next) or Shift+Tab from the focused widget: the next element of the order takes
    // the focus, and the page shows it. False when from is no box of the page or the page
    // itself (an aid's own widgets keep their order).
    bool tabFrom(QWidget *from, bool next);
    // The page scrolls so that the element with the focus is in view (a body's caret too).
    void showFocused(QWidget *element);
    // The keyboard goes into the page as the station moves it there (a new examination, the
    // report brought forward, a pane or a tab gone), not by the operator: into the first
    // element of the Tab order (first), else into the element last focused when the page shows
    // it, else into the first element in view, else into the first one, the page scrolled to
    // it. No writing aid opens for it.
    void takeKeyboard(bool first);
    // The keyboard back into box, where the operator was before the station moved it (a
    // question given up), when it is an element of this page the page shows; else as
    // takeKeyboard(false).
    void takeKeyboardBack(QWidget *box);
    // While one lives, the keyboard arriving in a box of any report page is moved there by the
    // station (a report window placed in front, the live video or another window hidden and
    // Qt passing the keyboard on), not by the operator: no writing aid opens for it.
    class StationMove {
    public:
        StationMove() { ++s_moving; }
        ~StationMove() { --s_moving; }
        StationMove(const StationMove &) = delete;
        StationMove &operator=(const StationMove &) = delete;
    };

    // The first record field of the page that shows a department column, or -1.
    int departmentField() const;

    // Handlers, by element index.
    void c_text_Click(int i);
    void c_text_MouseDown(int i, const QPoint &globalPos);
    void c_dan_Click(int i);
    void c_dan_GotFocus(int i);
    void c_dan_LostFocus(int i);
    void c_dan_KeyPress(int i);           // Enter
    void c_dan_DblClick(int i);
    void c_field_DblClick(int i);
    void c_field_MouseDown(int i);
    void c_field_MouseUp(int i);
    void t_field_Click(int i);
    void t_field_GotFocus(int i);
    void t_field_LostFocus(int i);
    void t_field_KeyPress(int i);         // Enter
    void t_field_DblClick(int i);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void watchChanges(QWidget *element);
    bool boxEvent(int i, bool field, QEvent *event);
    bool labelEvent(QLabel *label, QEvent *event);
    bool bodyEvent(QObject *watched, QEvent *event);
    // The page scrolls so that the caret of a body is in view.
    void showCaret(RichTextBox *body);
    // Body index of the examination takes what its box holds.
    void bodyEdited(int index);
    void showHint(const QString &text);
    void placeHint(QWidget *box);
    void closeAids(bool clearList);
    // The keyboard into element to, no aid opened, the page scrolled only when it does not show it.
    void putKeyboard(QWidget *to);
    // The page's view shows element w (a body: its caret).
    bool elementInView(QWidget *w) const;

    w_rpt *m_r;
    QFrame *cmd_listset = nullptr;   // hint frame above a focused box
    QLabel *Label3 = nullptr;
    QPointer<QLineEdit> m_target;
    QPointer<QWidget> m_lastFocus;   // the element last focused while the page was shown
    bool m_bodiesGrown = false;      // the first click into a body grows every body once
    bool m_fillingFields = false;
    bool m_quietFocus = false;       // the focus arriving now is no operator's move: no aid opens
    static inline int s_moving = 0;  // StationMoves alive
};
