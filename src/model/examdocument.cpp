#include "model/examdocument.h"

#include "model/appstate.h"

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
    setModified(false);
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
