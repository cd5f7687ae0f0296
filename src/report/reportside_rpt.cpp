/*
 * Exposes a report window's record fields through the ReportSide interface, so record code reads
 * captions and texts and writes texts without touching the window; reportWindowSide builds it.
 */
#include "report/reportside_rpt.h"

#include "records/reportside.h"

#include "platform/rtf/richtextbox.h"
#include "report/w_rpt.h"

#include <QLabel>
#include <QLineEdit>

namespace records {

namespace {

// The record fields of one report window.
class ReportWindowSide : public ReportSide {
public:
    explicit ReportWindowSide(w_rpt *r) : m_r(r) {}
    // The smaller list bounds the count, e.g. 5 captions and 4 boxes give 4, so any index below it
    // is valid in both.
    int fieldCount() const override { return int(qMin(m_r->fieldCaptions().size(), m_r->fieldBoxes().size())); }
    QString fieldCaption(int j) const override { return m_r->fieldCaptions()[j]->text(); }
    QString fieldText(int j) const override { return m_r->fieldBoxes()[j]->text(); }
    void setFieldText(int j, const QString &text) override
    {
        // An unchanged field is left alone rather than set again.
        if (m_r->fieldBoxes()[j]->text() != text)
            m_r->fieldBoxes()[j]->setText(text);
    }

private:
    w_rpt *m_r;
};

} // namespace

std::unique_ptr<ReportSide> reportWindowSide(w_rpt *report)
{
    // A null window gets no side.
    if (!report)
        return nullptr;
    return std::make_unique<ReportWindowSide>(report);
}

} // namespace records
