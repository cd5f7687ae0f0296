/*
 * Builds the plain text a template click writes into a report body or a selector box, and the text
 * the selector sends, joining the pieces with CR LF. Existing text comes first only when appending
 * to text that is not empty, or, for the selector's send, whenever the body is not empty.
 */
#include "templates/composition.h"

namespace {
const QString kCrLf = QStringLiteral("\r\n");
}

QString composeBody(const QString &current, const QString &findings, const QString &description,
                    bool append)
{
    const QString entry = findings + kCrLf + description;
    if (append && !current.isEmpty())
        return current + kCrLf + entry;
    return entry;
}

QString composeSelectorBox(const QString &current, const QString &part, bool append)
{
    if (append && !current.isEmpty())
        return current + kCrLf + part;
    return part;
}

QString composeSelectorSend(const QString &body, const std::optional<QString> &findingsHeading,
                            const QString &findings,
                            const std::optional<QString> &descriptionHeading,
                            const QString &description)
{
    QString sent;
    if (findingsHeading)
        sent += *findingsHeading + kCrLf;
    sent += findings + kCrLf;
    if (descriptionHeading)
        sent += *descriptionHeading + kCrLf;
    sent += description;
    // With an empty body, the sent text begins at the first heading or the findings, with no
    // leading CR LF.
    return body.isEmpty() ? sent : body + kCrLf + sent;
}
