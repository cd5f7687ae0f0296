#pragma once
// What a click on a template entry writes: its findings F and description D as plain text,
// replacing the target or, with "追加选入", after the target's own text.
#include <QString>
#include <optional>

// New content of a report body: F CR LF D, after the body's text and CR LF when appending
// to a body that is not empty.
QString composeBody(const QString &current, const QString &findings, const QString &description,
                    bool append);
// New content of one selector box: the part, after the box's text and CR LF when appending
// to a box that is not empty.
QString composeSelectorBox(const QString &current, const QString &part, bool append);
// What the template selector sends: the body's text and CR LF when the body is not empty, then
// each heading (with CR LF) when it is included, the findings, CR LF and the description.
// A heading left out is given as std::nullopt.
QString composeSelectorSend(const QString &body, const std::optional<QString> &findingsHeading,
                            const QString &findings,
                            const std::optional<QString> &descriptionHeading,
                            const QString &description);
