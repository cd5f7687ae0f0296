#pragma once
// Dragging a still from the image list onto a report picture slot. The drag carries the
// still's folder and file name under a private MIME type; a slot (a QLabel named "c_image")
// keeps the still's file name in its "tag" property beside the picture.
#include <QString>

class QLabel;
class QMimeData;
class QObject;
class QWidget;

inline constexpr char kStillMimeType[] = "application/x-examstation-still";

// The file name a thumbnail or a report slot carries ("" for none).
QString stillTag(const QObject *control);
void setStillTag(QObject *control, const QString &fileName);

QMimeData *makeStillMime(const QString &imageDir, const QString &fileName);
// True when mime names a still; imageDir ends with "/".
bool stillFromMime(const QMimeData *mime, QString *imageDir, QString *fileName);

// The drop on a report slot: when the still can be loaded the slot takes its picture and file
// name, and the report-modified flag is set while the current report is shown. Returns false
// (slot unchanged) when there is nothing to show.
bool dropStillOnSlot(QLabel *slot, const QString &imageDir, const QString &fileName);

// Empties every picture slot ("c_image") of report that shows fileName; returns how many.
// The report-modified flag is left as it is.
int clearSlotsShowing(QWidget *report, const QString &fileName);
