#pragma once
// What every window with thumbnails offers on its selected still (image list, case browser,
// specimen library): export through the save dialog and the hand-over to the external image
// and cell-analysis tools. Each reports its own failure to the operator.
#include <QImage>
#include <QString>

class QWidget;

namespace ImageActions {

// Asks for a file name and writes picture there in the format its extension names; a cancel
// writes nothing and says nothing. Returns true when a file was written.
bool exportWithDialog(const QImage &picture, QWidget *parent = nullptr);

// Writes [graphics] over/path/path_sel and starts the image tool. False (and the operator is
// told) when the tool is missing or does not start; the caller's poll then has nothing to wait for.
bool handOverToImageTool(const QString &imageDir, const QString &fileName, QWidget *parent = nullptr);

// Writes [xbfx] path/path_sel and starts the cell-analysis tool; false (and told) when it cannot start.
bool handOverToCellTool(const QString &imageDir, const QString &fileName, QWidget *parent = nullptr);

// Tells the operator that a still was not stored: refused (ImageStore's outsideStation(), its
// folder no longer lies in the station folder) when that was why, else the general message.
void sayStillNotStored(const QString &refused, QWidget *parent = nullptr);

} // namespace ImageActions
