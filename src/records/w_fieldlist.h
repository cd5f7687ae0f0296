#pragma once
// "项目内容设置": the settings of one item, opened by a double-click on a patient-panel caption,
// a report record field's caption or a one-line box of the report. A record field gets its
// phrase list, numbering and default; a one-line box its phrase list and the default kept in
// the layout file. Writes once, on "确定"; each opening starts with empty boxes.
#include "records/fieldsettingsform.h"

#include <QPointer>

class w_fieldlist : public FieldSettingsForm {
    Q_OBJECT
public:
    // A new dialog owned by owner, shown; one left open from an earlier item is closed first.
    static w_fieldlist *open(QWidget *owner);
    static w_fieldlist *current();

    QLabel *frame1 = nullptr;          // the item's name
    QPushButton *exbt_ok = nullptr;

    // selctr 1: a record field named selcaption; any other value: a one-line box whose list
    // id is selcaption and whose default lives in [dan] of layoutPath (the layout in use).
    void init(const QString &selcaption, const QString &selfilepath, int selctr,
              const QString &layoutPath = QString());
    // "确定": writes and closes; false (the dialog stays) when the list could not be written.
    bool exbt_ok_Click();

private:
    explicit w_fieldlist(QWidget *owner);
    QString m_caption, m_listPath, m_layoutPath;
    bool m_field = true;
    static QPointer<w_fieldlist> s_current;
};
