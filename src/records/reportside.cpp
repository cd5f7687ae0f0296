#include "records/reportside.h"

namespace records {

namespace {

ReportSide *g_override = nullptr;

// Borrows a side owned elsewhere.
class BorrowedSide : public ReportSide {
public:
    explicit BorrowedSide(ReportSide *s) : m_s(s) {}
    int fieldCount() const override { return m_s->fieldCount(); }
    QString fieldCaption(int j) const override { return m_s->fieldCaption(j); }
    QString fieldText(int j) const override { return m_s->fieldText(j); }
    void setFieldText(int j, const QString &text) override { m_s->setFieldText(j, text); }
    int bodyCount() const override { return m_s->bodyCount(); }
    QString bodyName(int k) const override { return m_s->bodyName(k); }
    QString bodyPlainText(int k) const override { return m_s->bodyPlainText(k); }

private:
    ReportSide *m_s;
};

} // namespace

// The active report window's side (beside the report window's own header).
std::function<std::unique_ptr<ReportSide>()> &windowSide()
{
    static std::function<std::unique_ptr<ReportSide>()> source;
    return source;
}

QVector<NamedText> ReportSide::bodies() const
{
    QVector<NamedText> out;
    const int n = bodyCount();
    for (int k = 0; k < n; ++k)
        out.append({bodyName(k), bodyPlainText(k)});
    return out;
}

int ReportSide::fieldOf(const QString &column) const
{
    const QString caption = column + QStringLiteral("：");
    const int n = fieldCount();
    for (int j = 0; j < n; ++j) {
        if (fieldCaption(j) == caption)
            return j;
    }
    return -1;
}

int ReportSide::bodyOf(const QString &column) const
{
    const int n = bodyCount();
    for (int k = 0; k < n; ++k) {
        if (bodyName(k) == column)
            return k;
    }
    return -1;
}

std::unique_ptr<ReportSide> activeReportSide()
{
    if (g_override)
        return std::make_unique<BorrowedSide>(g_override);
    return windowSide() ? windowSide()() : nullptr;
}

void setReportWindowSide(std::function<std::unique_ptr<ReportSide>()> source)
{
    windowSide() = std::move(source);
}

void setReportSideOverride(ReportSide *side)
{
    g_override = side;
}

} // namespace records
