#pragma once
#include "model/examrecord.h"
// The patient panel of the opened, stored examination ("病人信息---已存的"): it shows the
// opened document's record fields, which opening a stored examination fills from its row;
// its save updates the stored row in place.
#include "records/patientpanel.h"

#include <QPointer>

class w_fieldopen : public PatientPanel {
    Q_OBJECT
public:
    static w_fieldopen *instance();
    static w_fieldopen *loaded();

    // Empties every record field of the opened document before a stored examination is
    // filled in.
    void s_new();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    w_fieldopen();
    static QPointer<w_fieldopen> s_instance;
};
