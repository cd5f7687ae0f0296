/*
 * Finds the report window side of an examination document and keeps that window's record boxes in
 * step with the document's values. reportSideOf prefers a test override, wrapped so the returned
 * unique_ptr does not delete it; otherwise it asks the function registered through
 * setReportWindowSide. mirrorRecordValues connects both documents' recordValueChanged signals to
 * showRecordValue, which writes the document's value into the first matching box.
 */
#include "records/reportside.h"

#include "model/examdocument.h"

namespace records {

namespace {

// Not owned here. It is set by setReportSideOverride and applies to both documents.
ReportSide *g_override = nullptr;

// Borrows a side owned elsewhere.
class BorrowedSide : public ReportSide {
public:
    // Forwards each call to m_s. Destroying the wrapper leaves m_s alive.
    explicit BorrowedSide(ReportSide *s) : m_s(s) {}
    int fieldCount() const override { return m_s->fieldCount(); }
    QString fieldCaption(int j) const override { return m_s->fieldCaption(j); }
    QString fieldText(int j) const override { return m_s->fieldText(j); }
    void setFieldText(int j, const QString &text) override { m_s->setFieldText(j, text); }

private:
    ReportSide *m_s;
};

} // namespace

// A document's report window side (beside the report window's own header).
std::function<std::unique_ptr<ReportSide>(const ExamDocument &)> &windowSide()
{
    // A function-local static, so the slot exists before any caller registers a source.
    static std::function<std::unique_ptr<ReportSide>(const ExamDocument &)> source;
    return source;
}

int ReportSide::fieldOf(const QString &column) const
{
    const int n = fieldCount();
    // Matching goes through columnOfCaption, so caption "科别：" is field 科别. The first match wins.
    for (int j = 0; j < n; ++j) {
        if (columnOfCaption(fieldCaption(j)) == column)
            return j;
    }
    return -1;
}


std::unique_ptr<ReportSide> reportSideOf(const ExamDocument &doc)
{
    if (g_override)
        return std::make_unique<BorrowedSide>(g_override);
    return windowSide() ? windowSide()(doc) : nullptr;
}

void setReportWindowSide(std::function<std::unique_ptr<ReportSide>(const ExamDocument &)> source)
{
    windowSide() = std::move(source);
}

void showRecordValue(const ExamDocument &doc, const QString &column)
{
    const auto side = reportSideOf(doc);
    if (!side)
        return;
    const QString value = doc.recordValue(column);
    const int j = side->fieldOf(column);
    // A null value leaves the box untouched, and a text equal to the box's current text is not
    // written again.
    if (j >= 0 && !value.isNull() && side->fieldText(j) != value)
        side->setFieldText(j, value);
}

QString columnOfCaption(const QString &caption)
{
    const QString colon = QStringLiteral("：");
    // For example, "姓名：" gives "姓名", while "姓名:" with an ASCII colon gives a null text.
    return caption.endsWith(colon) ? caption.chopped(colon.size()) : QString();
}

void mirrorRecordValues()
{
    static bool connected = false;
    // The static flag turns a second call into a no-op, so each change is not delivered twice.
    if (connected)
        return;
    connected = true;
    for (ExamDocument *doc : {&currentDocument(), &openedDocument()}) {
        // doc is also the context object, so the connection ends when the document does.
        QObject::connect(doc, &ExamDocument::recordValueChanged, doc,
                         [doc](const QString &column) { showRecordValue(*doc, column); });
    }
}

void setReportSideOverride(ReportSide *side)
{
    g_override = side;
}

} // namespace records
