/*
 * Keeps one process-wide record of which examination's report is in front, emitting changed only
 * on an actual switch, and resolves its document.
 */
#include "model/reportinfront.h"

#include "model/examdocument.h"

void ReportInFront::setOpened(bool opened)
{
    if (m_opened == opened)
        return;
    m_opened = opened;
    Q_EMIT changed(opened);
}

ExamDocument &ReportInFront::document() const
{
    return m_opened ? openedDocument() : currentDocument();
}

void ReportInFront::reset()
{
    setOpened(false);
    m_openedExamOpen = false;
}

ReportInFront &reportInFront()
{
    static ReportInFront front;
    return front;
}
