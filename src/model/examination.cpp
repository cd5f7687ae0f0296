/*
 * Binds one examination's application-state members into an Examination of references, so edits
 * through it change that state directly; shownExamination picks the opened one while
 * g_opened_report is set, else the current one.
 */
#include "model/examination.h"

#include "model/appstate.h"

Examination currentExamination(AppState &s)
{
    return {false, s.g_cur_exam_id, s.g_month_dir, s.g_cur_exam_dir, s.g_cur_image_dir, s.g_cur_template,
            s.g_cur_printed, s.g_cur_captured, s.g_report_modified, s.g_yc_imported_cur, s.g_cur_report_saved};
}

Examination openedExamination(AppState &s)
{
    // currentSaved is bound to the current examination's flag here too, but saved() ignores it
    // because opened is true.
    return {true, s.g_open_exam_id, s.g_open_month_dir, s.g_open_exam_dir, s.g_open_image_dir, s.g_open_template,
            s.g_open_printed, s.g_open_captured, s.g_open_report_modified, s.g_yc_imported_open,
            s.g_cur_report_saved};
}

Examination shownExamination(AppState &s)
{
    return s.g_opened_report ? openedExamination(s) : currentExamination(s);
}

Examination shownExamination()
{
    return shownExamination(appState());
}
