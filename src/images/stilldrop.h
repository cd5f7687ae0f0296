#pragma once
// Dragging a still from the image list onto a report picture slot. The drag carries the
// still's folder and file name under a private MIME type; the slot is the report's
// examination's (model/examdocument), which keeps the still's file name beside its picture.
#include <QString>

class ExamDocument;
class QMimeData;
class QObject;

inline constexpr char kStillMimeType[] = "application/x-examstation-still";

// The file name a thumbnail carries in its "tag" property ("" for none).
QString stillTag(const QObject *control);
void setStillTag(QObject *control, const QString &fileName);

QMimeData *makeStillMime(const QString &imageDir, const QString &fileName);
// True when mime names a still; imageDir ends with "/".
bool stillFromMime(const QMimeData *mime, QString *imageDir, QString *fileName);

// The drop on slot index of a report's examination: when the still can be loaded the slot
// takes its picture and file name, and the report-modified flag is set while the current
// report is shown. Returns false (slot unchanged) when there is nothing to show.
bool dropStillOnSlot(ExamDocument &exam, int index, const QString &imageDir, const QString &fileName);
