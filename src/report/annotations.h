#pragma once
// The annotation picture of a report page (c_hint) and its labels: a left press on the
// picture opens the library's pick list at that point (with Ctrl alone: the library editor);
// a double click in the list places a label there; a right press on a label takes it off;
// the editor's 关闭 saves the library and fills the list again. One per report window.
#include <QObject>
#include <QPointF>
#include <QString>

class QFrame;
class QLabel;
class QListWidget;
class QPushButton;
class ReportPageView;
class RichTextBox;
class w_rpt;

class ReportAnnotations : public QObject {
    Q_OBJECT
public:
    // Makes the pick list on the page and the library editor in the window.
    ReportAnnotations(w_rpt *report, ReportPageView *view);

    static QString libraryPath();     // set_info/hint.hlt
    // An annotation label of the page is watched for the right press that takes it off.
    void watchLabel(QLabel *label);
    void hideList();

    void load_hint_library();
    void c_hint_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPointF &pos);
    void ls_hint_DblClick();
    void cmd_hint_Click();

    QListWidget *list() const { return m_list; }              // ls_hint
    QFrame *editor() const { return m_editor; }               // pic_hintbox
    RichTextBox *editorText() const { return m_text; }        // rch_hint
    QPushButton *closeButton() const { return m_close; }      // cmd_hint
    // The last left press on the picture: the next label's place.
    QPointF point() const { return m_point; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildList();
    void buildEditor();

    w_rpt *m_r;
    ReportPageView *m_view;
    QListWidget *m_list = nullptr;
    QFrame *m_editor = nullptr;
    RichTextBox *m_text = nullptr;
    QPushButton *m_close = nullptr;
    QPointF m_point;
};
