#pragma once
// The quick-search pane in the main window: docked at the left under "w_kuaisu", its barcode
// switch from set.ini [tm].
class DockHost;

// Loads the pane (its first query runs) and docks it; widthTwips is its panel width.
void dockQuickSearch(DockHost *dock, int widthTwips);
