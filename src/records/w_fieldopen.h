#pragma once
#include "model/examrecord.h"
// The patient panel of the opened, stored examination ("病人信息---已存的"): empty boxes that
// case management fills by caption; its save updates the stored row in place.
#include "records/patientpanel.h"

#include <QPointer>

class w_fieldopen : public PatientPanel {
    Q_OBJECT
public:
    static w_fieldopen *instance();
    static w_fieldopen *loaded();

    // Empties every box before a stored examination is filled in.
    void s_new();
    // The row a save of the opened examination writes (an update of the opened document's row).
    records::RecordInput recordInput() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    w_fieldopen();
    static QPointer<w_fieldopen> s_instance;
};
