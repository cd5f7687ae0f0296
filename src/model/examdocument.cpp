/*
 * Holds the editable state of one examination and tells listeners about changes through Qt
 * signals. Record fields are (column, text) pairs looked up by name, bodies and picture entries
 * are addressed by index, and each setter emits its signal only when the stored value actually
 * differs. The slot and line setters share setPicture, which decides both whether to store a value
 * and whether a signal follows. The run's two documents are function-local statics. shownDocument
 * returns whichever document the report in front uses.
 */
#include "model/examdocument.h"

#include "model/appstate.h"
#include "model/numbering.h"
#include "model/pagebuild.h"
#include "model/reportinfront.h"
#include "platform/rtf/textlines.h"

#include <QTextDocument>

ExamDocument::ExamDocument(bool opened, QObject *parent)
    : QObject(parent)
    , m_opened(opened)
{
}

void ExamDocument::setModified(bool modified)
{
    // Returning early keeps repeated calls from re-emitting modifiedChanged.
    if (m_modified == modified)
        return;
    m_modified = modified;
    Q_EMIT modifiedChanged(modified);
}

void ExamDocument::place(const QString &id, const QString &monthDir, const QString &dir)
{
    m_id = id;
    m_monthDir = monthDir;
    m_dir = dir;
}

void ExamDocument::setFlags(const QString &printed, const QString &captured)
{
    m_printed = printed;
    m_captured = captured;
}

void ExamDocument::reset()
{
    place(QString(), QString(), QString());
    m_templ.clear();
    m_templateIndex = 0;
    // Pictures and lines are not touched here. setModified comes last, so a modifiedChanged
    // listener already sees the cleared values.
    setFlags(QStringLiteral("否"), QStringLiteral("否"));
    m_precaptureImported = false;
    m_lastSavedLayout.clear();
    m_savedOnce = false;
    m_recordWritten = false;
    // Emits recordValueChanged for each column whose value was not already empty.
    clearRecordValues();
    m_bodies.clear();
    setModified(false);
}

void ExamDocument::setRecordColumns(const QStringList &columns)
{
    m_record.clear();
    // Replaces every field with a null value and emits nothing.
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
        // QString treats null and empty as equal, so clearing an already empty field emits
        // nothing.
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
    // Columns that are not record fields are refused by setRecordValue and dropped silently.
    for (const auto &[column, value] : row)
        setRecordValue(column, recordValueText(value));
}

QVector<records::NamedText> ExamDocument::recordFields() const
{
    return m_record;
}

records::RecordInput ExamDocument::recordInput(const QDateTime &now) const
{
    records::RecordInput in;
    in.examId = m_id;
    in.fields = m_record;
    in.bodies = bodyTexts();
    in.printed = m_printed;
    in.captured = m_captured;
    in.reportTimeIsPrintTime = appState().g_report_time_is_print_time;
    in.now = now;
    // firstSave and rowStored both come from saved(), so they are always opposite.
    in.firstSave = !saved();
    in.opened = isOpened();
    in.rowStored = saved();
    return in;
}

void ExamDocument::setBodies(const QStringList &names)
{
    m_bodies.clear();
    // A null rtf marks a body nothing was put into, as opposed to an empty one.
    for (const QString &n : names)
        m_bodies.append({n, QByteArray(), QString()});
}

QByteArray ExamDocument::bodyRtf(int i) const
{
    return i >= 0 && i < m_bodies.size() ? m_bodies[i].rtf : QByteArray();
}

QString ExamDocument::bodyText(int i) const
{
    return i >= 0 && i < m_bodies.size() ? m_bodies[i].text : QString();
}

int ExamDocument::bodyOf(const QString &name) const
{
    for (int i = 0; i < m_bodies.size(); ++i) {
        if (m_bodies[i].name == name)
            return i;
    }
    return -1;
}

void ExamDocument::setBody(int i, const QByteArray &rtf, const QString &text)
{
    if (i < 0 || i >= m_bodies.size())
        return;
    Body &b = m_bodies[i];
    // QByteArray equality treats null and empty as equal. The second test therefore also counts a
    // move between them as a change. The text is stored either way but emits nothing by itself.
    const bool changed = b.rtf != rtf || b.rtf.isNull() != rtf.isNull();
    b.rtf = rtf;
    b.text = text;
    if (changed)
        Q_EMIT bodyChanged(i);
}

void ExamDocument::loadStoredBodies(const QString &examDir, const QString &templ)
{
    for (int i = 0; i < m_bodies.size(); ++i) {
        const QByteArray data = storedBodyBytes(examDir, templ, i);
        // Null bytes mean the saved report has no file for this body, and the body keeps what it
        // had.
        if (data.isNull())
            continue;
        // The bytes are parsed into a throw-away document only to derive the plain text that goes
        // with them.
        QTextDocument doc;
        readBodyBytes(data, &doc);
        setBody(i, data, textlines::controlText(&doc));
    }
}

QVector<records::NamedText> ExamDocument::bodyTexts() const
{
    QVector<records::NamedText> out;
    for (const Body &b : m_bodies)
        out.append({b.name, b.text});
    return out;
}

// ---- Picture slots and lines ---------------------------------------------------------------------

namespace {
// Entry i takes file and picture; false when there is no entry i or nothing differs.
bool setPicture(QVector<ExamDocument::Picture> &pictures, int i, const QString &file, const QImage &picture)
{
    if (i < 0 || i >= pictures.size())
        return false;
    ExamDocument::Picture &p = pictures[i];
    // Pictures are compared by cacheKey. The same QImage passed again is no change, but an equal
    // image loaded separately counts as different.
    if (p.file == file && p.picture.cacheKey() == picture.cacheKey())
        return false;
    p = {file, picture};
    return true;
}
} // namespace

void ExamDocument::setStills(const QVector<Picture> &stills)
{
    m_stills = stills;
    Q_EMIT slotsChanged();
}

QString ExamDocument::slotFile(int i) const
{
    // QVector::value gives a default Picture for an index out of range: an empty file and a null
    // image.
    return m_stills.value(i).file;
}

QImage ExamDocument::slotPicture(int i) const
{
    return m_stills.value(i).picture;
}

void ExamDocument::setSlot(int i, const QString &file, const QImage &picture)
{
    if (setPicture(m_stills, i, file, picture))
        Q_EMIT slotChanged(i);
}

void ExamDocument::appendSlot()
{
    m_stills.append(Picture());
    Q_EMIT slotsChanged();
}

void ExamDocument::removeSlot(int i)
{
    if (i < 0 || i >= m_stills.size())
        return;
    m_stills.removeAt(i);
    Q_EMIT slotsChanged();
}

int ExamDocument::clearSlotsShowing(const QString &file)
{
    // An empty name would match every empty slot, so it clears nothing.
    if (file.isEmpty())
        return 0;
    int cleared = 0;
    for (int i = 0; i < m_stills.size(); ++i) {
        if (m_stills[i].file != file)
            continue;
        // Goes through setSlot so each cleared slot emits slotChanged.
        setSlot(i, QString(), QImage());
        ++cleared;
    }
    return cleared;
}

void ExamDocument::setLines(const QVector<Picture> &lines)
{
    m_lines = lines;
    Q_EMIT linesChanged();
}

QString ExamDocument::lineTag(int i) const
{
    return m_lines.value(i).file;
}

QImage ExamDocument::linePicture(int i) const
{
    return m_lines.value(i).picture;
}

void ExamDocument::setLine(int i, const QString &tag, const QImage &picture)
{
    if (setPicture(m_lines, i, tag, picture))
        Q_EMIT lineChanged(i);
}

QString recordValueText(const QVariant &value)
{
    if (value.isNull())
        return QString();
    if (value.metaType().id() == QMetaType::QDateTime) {
        const QDateTime dt = value.toDateTime();
        // A QDateTime whose time is exactly midnight shows the day alone. Any other time shows day
        // and time.
        return dt.time() == QTime(0, 0) ? records::dayText(dt.date()) : records::dayTimeText(dt);
    }
    return value.toString();
}

ExamDocument &currentDocument()
{
    // Built on first call and living for the whole run. This one is the current document (not
    // opened); openedDocument's is the opened one.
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
    return reportInFront().document();
}
