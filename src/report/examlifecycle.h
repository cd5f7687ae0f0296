#pragma once
// The commands of an examination's life that a report window carries out: a new examination
// on the current report, what the report in front is laid out from, and the rule of which edit
// sets which examination's modified flag. The window forwards to them. (The files a save writes are made
// from the examination's document and its live page: model/pagebuild liveSavedFiles.)
#include "report/w_rpt.h"

class ExamDocument;

namespace examlifecycle {

// Starts a new examination on the current report: the next free number, its folder emptied
// or made, the page built from the template chosen in the main window, the bodies empty and
// not modified. False (the operator told, nothing emptied) when no number can be chosen.
bool startNew(w_rpt &report);

// What a report is laid out from: the layout of g_layout_path, as the current report's
// template (opened false) or as the opened examination's saved report (its bodies, stills
// and annotation labels). A template switch lays out the current report while the opened
// one may be in front.
PageSource pageSourceOf(bool opened);

// A box, body or label of a report page changed: the current examination is modified, unless
// a build is filling the page or the opened report is shown.
void pageTyped();
// A slot was emptied or taken out: the current examination is modified unless the opened
// report is shown.
void slotChanged();
// A picture, signature or annotation of a page changed: the examination of that window is
// modified (an edit of the opened report is asked about when it closes, never counted
// against the current one).
void pictureEdited(ExamDocument &examination);

} // namespace examlifecycle
