#pragma once
// Where an examination's files may be written. The station folder holds every examination
// (<station>/<year>-<month>/<number>/ with image/ and avi/); a folder there, or one above it,
// moved away and replaced by a link while the station runs would take stills, clips and saves
// out of the station folder, to wherever the link points. So each write into an examination's
// folder asks, right before it writes, whether the folder still really lies where its name
// says, links resolved; a refusal is said to the operator by the window that wrote.
#include <QString>

namespace examfolder {

// True when folder is named inside the station folder (the application folder or the data
// root) and really lies there: no link on its way (month folder, examination folder, image/ or
// avi/) leads elsewhere or nowhere. With no station folder known (a program of the model alone)
// any folder is taken.
bool inStation(const QString &folder);
// True when folder is <station>/<year>-<month>/<name>/ and inStation; its name the examination
// number (as the number or written with leading zeros), any number when number is null.
bool isExamFolder(const QString &folder, const QString &number);
// The image/ or avi/ of an examination folder that does not lie in the station folder (a link
// out, or one leading nowhere, at its name): a save of that examination would record stills or
// clips kept outside. Empty when both lie in it (or are not there yet).
QString subfolderOutside(const QString &examFolder);
// Where folder really is when links take it elsewhere (native separators); empty otherwise.
QString leadsOutTo(const QString &folder);
// What the operator is told of an examination folder that is no examination folder of the
// station (isExamFolder false): where it leads, and that the examination is not saved there.
QString outsideStationNotice(const QString &folder);
// The same for a folder inStation refuses, with what is not kept there ("图片不能存放在那里").
QString outsideStationNotice(const QString &folder, const QString &notKept);
// Empty when folder may be written (inStation), else outsideStationNotice(folder, notKept).
QString refusal(const QString &folder, const QString &notKept);
// Makes what is missing of an examination folder: its month folder, the folder itself, its
// image/ and avi/, one level at a time (never the station folder above them). A link at any of
// them is left as it is: whatever writes there asks inStation first. Empty when none is missing
// now; else what the operator is told: the folder that could not be made (a file in its place,
// a folder refusing it, no room left). Asked again at every still, so that the examination's
// stills are taken once the folder can be made.
QString makeExamFolders(const QString &examFolder);

} // namespace examfolder
