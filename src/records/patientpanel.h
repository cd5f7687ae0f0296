#pragma once
// What the two patient-information panels share: one field per column of zhu, built at run
// time (a caption with the column name and an editable combo box) that shows and edits the
// value its examination document holds (the current panel the current document's, the opened
// panel the opened one's), pick lists from the column's phrase list, Enter walking from field
// to field. Closing only hides the window.
#include "model/examdocument.h"
#include "model/examrecord.h"
#include "platform/db.h"

#include <QComboBox>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <functional>

class QFrame;
class QLabel;
class QScrollBar;

// The value box of a field. Remembers that its drop-down list has just closed, so that a
// text chosen from the list can be told from a typed one.
class FieldBox : public QComboBox {
    Q_OBJECT
public:
    explicit FieldBox(QWidget *parent = nullptr);
    bool choosingFromList() const { return m_fromList; }
    void hidePopup() override;

private:
    bool m_fromList = false;
};

// Calls into windows of other parts of the station (connected in frame/wiring); each is
// optional: an unset entry does nothing.
struct PanelHooks {
    // The check for pre-captured stills on Enter (column, value); false stops the Enter.
    std::function<bool(const QString &column, const QString &value)> enterPrecaptureCheck;
    // The offer to import pre-captured stills when a numbered field got its new number.
    std::function<void(const QString &column, const QString &value)> newExamPrecaptureImport;
    // The field settings dialog for a record field (column, phrase list path).
    std::function<void(const QString &column, const QString &listPath)> openFieldSettings;
    std::function<void()> showCurrentReport;   // the current-report tab
    std::function<void()> saveShown;           // save the examination shown
    std::function<void()> newExam;             // start the next current examination
};
PanelHooks &panelHooks();

class PatientPanel : public QWidget {
    Q_OBJECT
public:
    ~PatientPanel() override;

    QFrame *pic_box = nullptr;
    QWidget *pic_dsgn = nullptr;
    QScrollBar *VS1 = nullptr;
    QScrollBar *HS1 = nullptr;
    QVector<QLabel *> c_field;       // captions: the column names
    QVector<QComboBox *> t_field;    // value boxes (editable combo boxes)

    // The examination whose record fields this panel shows.
    ExamDocument &document() const;

    // Rebuilds the fields from the column list of the last "select * from zhu"; they become
    // the document's record columns, every value empty before the first values are given.
    void s_showfields();

    // Fields by caption (= column name); the first field of that caption counts.
    int fieldCount() const { return t_field.size(); }
    int fieldIndex(const QString &caption) const;
    QString fieldCaption(int i) const;
    QString fieldText(int i) const;
    // The document's value of field i's column (field texts go into the document; the box
    // shows what it holds). A text equal to the one it holds is no change.
    void setFieldText(int i, const QString &text);
    QString fieldText(const QString &caption) const;
    bool setFieldText(const QString &caption, const QString &text);
    // The columns the fields were built from (name and type), in field order.
    QVector<FieldInfo> fieldColumns() const { return m_fieldColumns; }

    void load_panel_position();
    void load_field_phrases(const QString &column);
    // The value box that last had the focus, or -1.
    int lastFocusedField() const { return m_lastBox; }

protected:
    PatientPanel(bool current, QWidget *parent);
    // Builds the designed controls; the subclass then adds its own and runs the load.
    void setupDesign();
    void layoutPanel(bool withButtons, int buttonsHeight);
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    // Gives field i the value a new examination starts with (current panel only).
    virtual void initialValue(int i, const FieldInfo &column) { Q_UNUSED(i) Q_UNUSED(column) }
    virtual void enterOnLast() {}
    virtual void captionDoubleClicked(int i) { Q_UNUSED(i) }

    bool m_current;

private:
    QStringList skippedColumns() const;
    void addField();
    // The operator's (or a list's) text in box i goes into the document.
    void onBoxEdited(int i);
    // The document's value of a column changed: the box shows it; a typed change marks the
    // current examination modified, and a column a report body fills shows where to write.
    void onDocumentValue(const QString &column);
    void onEnter(int i);
    // The scroll bar brings field i into sight when it lies above or below the frame.
    void scrollToField(int i);
    void wireField(int i);

    QVector<FieldInfo> m_fieldColumns;
    int m_lastBox = -1;
};


