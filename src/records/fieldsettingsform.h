#pragma once
// What the field settings dialog (w_fieldlist) and the field dictionary (w_fieldzd) share:
// the item's name line, the three tab buttons and their pages (项目内容, 自动递增, 默认显示).
#include "model/numbering.h"

#include <QVector>
#include <QWidget>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

class FieldSettingsForm : public QWidget {
    Q_OBJECT
public:
    QLabel *lb_name = nullptr;              // "项目名称："
    QVector<QPushButton *> op_1;            // tab buttons
    QVector<QFrame *> fmt;                  // their pages
    QPlainTextEdit *txtlist = nullptr;      // the phrase list, one entry a line
    QCheckBox *ck_date = nullptr;           // "按日期自动编号"
    QFrame *frmdzz = nullptr;               // plain numbering, shown while ck_date is off
    QLineEdit *txt_q = nullptr;             // prefix
    QLineEdit *txt_up = nullptr;            // start value
    QLineEdit *txt_moren = nullptr;         // default
    QPushButton *exbt_cancel = nullptr;

    void showTab(int k);
    // The boxes of the numbering and default pages.
    records::FieldSettings boxSettings() const;
    void setBoxSettings(const records::FieldSettings &s);
    void clearBoxes();
    QString listText() const;
    void setListText(const QString &text);

protected:
    // Writes a column's numbering and default; a key that could not be removed is told here
    // (a failed write the INI layer has told).
    void writeSettings(const QString &column, const records::FieldSettings &s, records::DayStart day,
                       const QDate &today);
    // withNote: the dictionary's note under the list.
    FieldSettingsForm(QWidget *owner, int widthPx, int heightPx, bool withNote);
};
