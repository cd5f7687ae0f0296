#pragma once
// A chosen row into the patient panel of the examination shown: the opened examination's
// panel while the opened report is the active report, else the current one.
#include "patients/registration.h"

class PatientPanel;

namespace patients {

// The panel a row goes into now (loaded on first use).
PatientPanel *targetPanel();
// Writes the row into the panel by the rule; each value goes through the panel's own change
// handling (the report field of the same caption, the modified flag). Returns the count of
// fields written.
int importRow(const Row &row, const QVector<FieldKind> &kinds, ImportRule rule, PatientPanel *panel = nullptr);

} // namespace patients
