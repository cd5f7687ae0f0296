#pragma once
// "项目字典": the settings of any column of zhu, chosen from a list (report date, number and
// date columns left out). Saves whenever the default changes or one of its boxes loses the
// focus; a doctor column opens the doctor lists by department after its settings are shown.
#include "records/fieldsettingsform.h"

#include <QPointer>

class QComboBox;

class w_fieldzd : public FieldSettingsForm {
    Q_OBJECT
public:
    // Shows the dictionary (made on first use), owned by owner; a second call on a shown
    // dictionary hides it.
    static w_fieldzd *toggle(QWidget *owner);
    static w_fieldzd *loaded();

    QComboBox *cb_ks = nullptr;

    void load_field_names();
    // Reloads the settings of the chosen column (the doctor lists closed).
    void refys();
    void save_field_settings();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    explicit w_fieldzd(QWidget *owner);
    void chooseColumn(bool withDoctors);
    QVector<QWidget *> savingBoxes() const;
    bool m_loading = true;
    static QPointer<w_fieldzd> s_instance;
};
