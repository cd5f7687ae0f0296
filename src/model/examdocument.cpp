#include "model/examdocument.h"

#include "model/appstate.h"
#include "model/numbering.h"

ExamDocument::ExamDocument(bool opened, QObject *parent)
    : QObject(parent)
    , m_opened(opened)
{
}

void ExamDocument::setModified(bool modified)
{
    if (m_modified == modified)
        return;
    m_modified = modified;
    Q_EMIT modifiedChanged(modified);
}

void ExamDocument::reset()
{
    id.clear();
    monthDir.clear();
    dir.clear();
    imageDir.clear();
    templ.clear();
    templateIndex = 0;
    printed = captured = QStringLiteral("否");
    precaptureImported = false;
    lastSavedLayout.clear();
    savedOnce = false;
    recordWritten = false;
    clearRecordValues();
    setModified(false);
}

void ExamDocument::setRecordColumns(const QStringList &columns)
{
    m_record.clear();
    for (const QString &c : columns)
        m_record.append({c, QString()});
}

QStringList ExamDocument::recordColumns() const
{
    QStringList out;
    for (const records::NamedText &f : m_record)
        out << f.name;
    return out;
}

QString ExamDocument::recordValue(const QString &column) const
{
    for (const records::NamedText &f : m_record) {
        if (f.name == column)
            return f.text.isNull() ? QStringLiteral("") : f.text;
    }
    return QString();
}

bool ExamDocument::setRecordValue(const QString &column, const QString &value)
{
    for (records::NamedText &f : m_record) {
        if (f.name != column)
            continue;
        if (f.text != value) {
            f.text = value;
            Q_EMIT recordValueChanged(column);
        }
        return true;
    }
    return false;
}

void ExamDocument::clearRecordValues()
{
    for (int i = 0; i < m_record.size(); ++i)
        setRecordValue(m_record[i].name, QString());
}

void ExamDocument::loadRecordRow(const QVector<QPair<QString, QVariant>> &row)
{
    for (const auto &[column, value] : row)
        setRecordValue(column, recordValueText(value));
}

QVector<records::NamedText> ExamDocument::recordFields() const
{
    return m_record;
}

records::RecordInput ExamDocument::recordInput(const QVector<records::NamedText> &bodies, const QDateTime &now) const
{
    records::RecordInput in;
    in.examId = id;
    in.fields = m_record;
    in.bodies = bodies;
    in.printed = printed;
    in.captured = captured;
    in.reportTimeIsPrintTime = appState().g_report_time_is_print_time;
    in.now = now;
    in.firstSave = !saved();
    in.opened = isOpened();
    return in;
}

QString recordValueText(const QVariant &value)
{
    if (value.isNull())
        return QString();
    if (value.metaType().id() == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        return dt.time() == QTime(0, 0) ? records::dayText(dt.date()) : records::dayTimeText(dt);
    }
    return value.toString();
}

ExamDocument &currentDocument()
{
    static ExamDocument doc(false);
    return doc;
}

ExamDocument &openedDocument()
{
    static ExamDocument doc(true);
    return doc;
}

ExamDocument &shownDocument()
{
    return appState().g_opened_report ? openedDocument() : currentDocument();
}
