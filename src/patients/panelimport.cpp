/*
 * Puts one chosen registration row into a patient panel. targetPanel decides which panel that is,
 * from whether the opened report is in front. importRow takes the panel's captions and current
 * texts, has importAssignments work out which fields change, and writes each one through the
 * panel's setter.
 */
#include "patients/panelimport.h"

#include "model/appstate.h"
#include "model/reportinfront.h"
#include "records/w_fieldopen.h"
#include "records/w_fieldwrite.h"

namespace patients {

PatientPanel *targetPanel()
{
    if (reportInFront().opened())
        return w_fieldopen::instance();
    return w_fieldwrite::instance();
}

int importRow(const Row &row, const QVector<FieldKind> &kinds, ImportRule rule, PatientPanel *panel)
{
    if (!panel)
        panel = targetPanel();
    // An empty row writes nothing and returns 0.
    if (!panel || row.isEmpty())
        return 0;
    QStringList captions, texts;
    for (int i = 0; i < panel->fieldCount(); ++i) {
        captions << panel->fieldCaption(i);
        texts << panel->fieldText(i);
    }
    // The Registered rule's keep-what-was-typed exception only applies to a panel other than the
    // loaded opened-examination panel.
    const bool opened = panel == w_fieldopen::loaded();
    const QVector<Assignment> writes = importAssignments(row, kinds, captions, texts, opened, rule);
    for (const Assignment &a : writes)
        panel->setFieldText(a.field, a.text);
    return int(writes.size());
}

} // namespace patients
