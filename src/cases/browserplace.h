#pragma once
// The place and size of a browsing window (the case browser, the specimen library) kept in
// set.ini under a section of its own: left, top, height and width in twips. A missing key
// keeps that value, a stored negative value is applied as it is, a value that is no number
// ends the reading there. Stored only while the window is in its normal state.
#include <QString>

class QWidget;

namespace cases {

void loadBrowserPlace(QWidget *window, const QString &section);
void saveBrowserPlace(QWidget *window, const QString &section);

} // namespace cases
