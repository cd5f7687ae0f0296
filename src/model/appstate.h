#pragma once
// The application state: one per run, shared by every subsystem. It holds what belongs to the
// station and to the session, and nothing of one examination:
// - station-wide: folders, options, identity, the capture scheme, the measuring ruler;
// - the session: the user and rights, the lock screen, the focus and editing state of the
//   windows, recording and pre-capture (which examination's report is in front:
//   model/reportinfront.h).
// An examination's values (number, folders, template, flags, modified state) are owned by its
// document (model/examdocument.h); a stored examination picked in the case browser is the
// browser's own selection. Members keep the names the station's code has always used for them.
// Folders end with "/". No widget: the windows the run reaches are in widgets/stationwindows.h.
#include <QString>

struct AppState {
    // Folders.
    QString g_app_dir;            // application folder
    QString g_data_root;          // base of stored examinations (= g_app_dir)

    // The session's reports and windows.
    // The layout file the page in front was built from: slot rules, captures, printing and
    // signature defaults read it. One value that a new examination, a template switch, the
    // opening of a stored report and the tab switch move to the report shown.
    QString g_layout_path;
    QString g_list_query;         // the case browser's list, for the case-list printer
    // The windows are being filled by the program: what changes then is no operator's edit.
    bool g_fields_loading = false;
    bool g_manage_open = false;
    bool g_template_combo_lock = false;
    bool g_symbols_open = false;
    bool g_recording_flag = false;
    bool g_yc_active = false;
    QString g_yc_item, g_yc_path;
    bool g_auto_add_images = false;

    // Active objects.
    QString g_video_interface;
    int g_focus_text_index = 0;
    int g_focus_box_index = 0;
    QString g_focus_kind;         // "dan", "field" or "text"
    QString g_fieldlist_mode;
    int g_fieldlist_index = 0;
    int g_signature_line_index = 0;
    int g_sel_thumb = -1;         // image list: thumbnail last clicked (-1: none)
    int g_edit_thumb = -1;        // image list: thumbnail handed to the editor

    // Options and identity.
    bool g_field_hints_on = false;
    bool g_network_report_on = false;
    bool g_report_time_is_print_time = false;
    bool g_box_font_option = false;
    QString g_interface_color;
    QString g_edition_code;
    QString g_version_label, g_station_title;

    // CurrentUser.
    QString g_user_name;
    QString g_user_password;      // the stored hash of the user's password, never the password
    bool g_login_off = true;
    bool g_right_user_admin = true;
    bool g_right_delete = true;
    bool g_right_report_design = true;
    bool g_right_settings = true;
    bool g_right_video_settings = true;
    bool g_right_image_settings = true;
    bool g_right_modify_report = true;
    bool g_right_templates = true;
    // While the lock screen is up no hot key, foot switch, timer-driven window or case browser
    // may act or show.
    bool g_screen_locked = false;

    // Special capture (the scheme the next capture crops by) and the video-settings lock.
    bool g_special_capture = false;
    QString g_cap_shape = QStringLiteral("rect");   // "round" or "rect"
    bool g_cap_negative = false;
    int g_cap_left = 0, g_cap_top = 0, g_cap_height = 0, g_cap_width = 0;
    bool g_video_settings_unlocked = false;

    // The current ruler of the measuring tools: display length in pixels and real length.
    double g_ruler_pixels = 1, g_ruler_length = 1;
};

AppState &appState();
// Test seam: every test case starts from the state of a fresh run.
void resetAppState();

// Paths under the application folder.
QString appPath(const QString &relative);      // g_app_dir + relative
QString setIniPath();                          // <app>/set_info/set.ini
// A value of set.ini ("-1" when the key is missing).
QString setIni(const QString &section, const QString &key);
