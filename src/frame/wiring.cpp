#include "frame/wiring.h"

#include "capture/capturecontrols.h"
#include "capture/capturepipeline.h"
#include "capture/capturewindow.h"
#include "capture/dlgconfig.h"
#include "capture/w_capvideo.h"
#include "capture/w_usbimg.h"
#include "capture/w_videosdk.h"
#include "capture/w_videoset.h"
#include "cases/casehooks.h"
#include "cases/w_kuaisu.h"
#include "cases/w_manage.h"
#include "frame/backup/quit.h"
#include "frame/input/stationinput.h"
#include "frame/mainwindow/w_mdi.h"
#include "frame/tabbar/w_pkvkey.h"
#include "images/stilldrop.h"
#include "images/thumbgrid/thumbnailgrid.h"
#include "images/viewer/w_zoom.h"
#include "images/w_currday.h"
#include "images/w_film.h"
#include "images/w_imglist.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/imagestore.h"
#include "platform/db.h"
#include "platform/ini.h"
#include "printing/reportprint.h"
#include "records/patientpanel.h"
#include "records/reportside.h"
#include "records/w_fieldlist.h"
#include "records/w_flistsong.h"
#include "report/editor.h"
#include "report/reportdocs.h"
#include "report/reportside_rpt.h"
#include "report/w_rpt.h"
#include "specimen/w_bb.h"
#include "statistics/w_tongji.h"
#include "templates/designer.h"
#include "templates/frmbook_sel.h"
#include "templates/mnutxt.h"
#include "templates/w_dzqm.h"
#include "widgets/clicklabel.h"
#include "widgets/shell.h"
#include "widgets/stationwindows.h"

#include <QFileInfo>
#include <QLabel>

namespace frame {

namespace {

// The report operations: the image list's thumbnails, the zoom viewer, the recorder's list,
// the panes that re-run their queries after a save, printing and the signature picker.
void connectReportOperations()
{
    reportdocs::DocHooks &h = reportdocs::docHooks();
    h.thumbCount = [] { return int(w_imglist::instance()->img_image.size()); };
    h.thumbPicture = [](int i) {
        const QVector<QLabel *> &thumbs = w_imglist::instance()->img_image;
        // The still itself: a thumbnail keeps only a small picture.
        return i >= 0 && i < thumbs.size() ? ThumbnailGrid::stillPicture(thumbs[i]) : QPixmap();
    };
    h.thumbTag = [](int i) {
        const QVector<QLabel *> &thumbs = w_imglist::instance()->img_image;
        return i >= 0 && i < thumbs.size() ? stillTag(thumbs[i]) : QString();
    };
    h.clearImages = [] { w_imglist::instance()->clear_image(); };
    h.createThumbs = [](const QString &folder) { w_imglist::instance()->CreateThumbs(folder); };
    h.zoomPicture = [](const QPixmap &picture, const QString &stillPath) {
        const QImage still = stillPath.isEmpty() ? QImage() : loadStill(stillPath);
        w_zoom::open(still.isNull() ? picture.toImage() : still, nullptr);
    };
    // The recorder's list follows the examination shown; a discarded examination's clips go.
    h.videoRefresh = [] { w_capvideo::instance()->video_refresh(); };
    h.clearVideo = [] { w_capvideo::instance()->clear_video(); };
    h.refreshQuickSearch = [] {
        if (w_kuaisu *k = w_kuaisu::loaded())
            k->refkuai();
    };
    h.refreshCaseBrowser = &w_manage::refreshIfOpen;
    h.printReport = [](const ReportPage &page) { return prints(page); };
    h.networkReport = &report_net;
    // The signature picker is owned by the main window of the moment.
    h.signaturePicker = [] { w_dzqm::showFor(W_MDI::existing()); };

    // The barcode switch of every report printer is the visibility of the pane's barcode button.
    barcodeOptionSource() = [] {
        if (const w_kuaisu *k = w_kuaisu::loaded())
            return k->barcodeShown();
        return ini_read(QStringLiteral("tm"), QStringLiteral("value"), setIniPath()) != QLatin1String("-1");
    };
}

// The patient panels: the report window they read and write, the report commands, the field
// settings and the pre-capture imports.
void connectPatientPanels()
{
    records::setReportWindowSide([](const ExamDocument &doc) {
        return records::reportWindowSide(reportOf(doc));
    });
    PanelHooks &h = panelHooks();
    h.saveShown = [] { reportdocs::saveBg(); };
    h.newExam = [] { reportdocs::newBg(); };
    h.showCurrentReport = [] {
        if (TabShell *bar = TabShell::existing())
            bar->dangqianbg();
    };
    h.openFieldSettings = [](const QString &column, const QString &listPath) {
        w_fieldlist::open(W_MDI::existing())->init(column, listPath, 1);
    };
    h.enterPrecaptureCheck = [](const QString &column, const QString &value) {
        return w_currday::enterImport(column, value);
    };
    h.newExamPrecaptureImport = [](const QString &column, const QString &value) {
        w_currday::newExamImport(column, value);
    };
}

// The report editor's double-clicks open the field settings and the doctor lists; the bodies'
// right-click menu is the template pane's; values typed reach the quick-search pane.
void connectReportEditor()
{
    EditorHooks &e = editorHooks();
    e.fieldList = [](const QString &caption, const QString &listPath, int selctr, const QString &layoutPath) {
        w_fieldlist::open(W_MDI::existing())->init(caption, listPath, selctr, layoutPath);
    };
    e.doctorList = [](const QString &doctor, const QString &department) {
        w_flistsong *d = w_flistsong::open(W_MDI::existing());
        d->lb_szys->setText(doctor);
        if (!department.isEmpty())
            d->lb_szks->setText(department);
        d->init();
    };
    e.textMenu = [](w_rpt *report, int body, const QPoint &pos, bool canCopy, bool canPaste) {
        if (ReportTextMenu *menu = ReportTextMenu::latest())
            menu->popupFor(report, body, pos, canCopy, canPaste);
    };
    e.quickSearchValue = [](const QString &column, const QString &value) {
        if (w_kuaisu *k = w_kuaisu::loaded())
            k->takeFieldValue(column, value);
    };
    // The designer hand-off closes the case browser before the designer starts.
    ReportDesigner::instance()->closeCaseBrowser = &w_manage::unloadIfLoaded;
}

// The image list's buttons: the report shown, the capture window's import and still, the
// special-capture editor, the device-folder import and the specimen library.
void connectImageList()
{
    ImageListHooks &list = imageListHooks();
    list.stillDeleted = [](const QString &fileName) {
        if (w_rpt *report = activeReport())
            report->clearSlotsShowing(fileName);
    };
    list.importFiles = [] {
        if (CaptureWindow *capture = stationWindows().g_capture_window)
            capture->scan_im();
    };
    list.captureStill = [](const QImage &picture) -> std::optional<bool> {
        CaptureWindow *capture = stationWindows().g_capture_window;
        if (!capture)
            return std::nullopt;
        capture->pic_cap->setPicture(picture);
        return capture->scan_image();
    };
    list.specialCapture = [](QWidget *from) { w_videoset::toggle(from); };
    // Owned by the image list, so they stay above it.
    list.deviceImages = [](QWidget *owner) { w_usbimg::showFor(owner); };
    list.specimenLibrary = [](QWidget *owner) { w_bb::showWindow(owner); };
}

// The tab bar's pre-capture indicator lb_yc.
void showPrecaptureIndicator(bool shown, const QString &caption, const QColor &colour)
{
    w_pkvkey *tabs = w_pkvkey::existing();
    if (!tabs || !tabs->lb_yc)
        return;
    ClickLabel *lb = tabs->lb_yc;
    if (shown) {
        lb->setText(caption);
        lb->adjustSize();
    }
    QPalette p = lb->palette();
    p.setColor(QPalette::WindowText, colour);
    lb->setPalette(p);
    lb->setVisible(shown);
    if (shown)
        lb->raise();
}

// The capture side: the capture-card settings dialog, the clip player's crop region and
// frame grab, the pre-capture area's still and indicator, and its stop at the quit.
void connectCapture()
{
    w_videosdk::setConfigDialogOpener([](CaptureWindow *cw) {
        if (auto *sdk = qobject_cast<w_videosdk *>(cw))
            dlgConfig::showFor(sdk->card(), sdk->window());
    });
    FilmHooks &film = filmHooks();
    film.cropRegion = [] {
        const CaptureWindow *cw = stationWindows().g_capture_window;
        // The capture window's edit canvas where it stands at first, when there is none.
        const QRect canvas = cw ? cw->pic_videosize->geometry() : QRect(945 / 15, 405 / 15, 320, 240);
        return readFilmCutRegion(canvas, QRect());
    };
    film.storeGrab = [](const QImage &frame, const QRect &crop) { return CaptureWindow::storeClipFrame(frame, crop); };

    // The pre-capture area's 采图: the capture window's still (nothing without one).
    precaptureHooks().capture = [] {
        CaptureWindow *cw = stationWindows().g_capture_window;
        return cw && cw->cap_image();
    };
    precaptureHooks().indicator = &showPrecaptureIndicator;
    backup::quitHooks().stopPrecapture = [] {
        if (w_currday *area = w_currday::existing(); area && area->isOpen())
            area->stop_yc();
    };
}

// The hot keys and the case browser's buttons.
void connectKeysAndBrowser()
{
    // F5: a recording stops; otherwise the recorder opens as by 录像 and records.
    inputHooks().recorderToggle = [] {
        if (appState().g_recording_flag) {
            if (w_capvideo *rec = w_capvideo::existing())
                rec->stoplu();
            return;
        }
        W_MDI *mdi = W_MDI::existing();
        if (mdi)
            mdi->cmd_luzhi_Click();
        w_capvideo::instance(mdi)->cmd_luzhi();
    };
    inputHooks().selectorEscape = [] { frmbook_sel::escapeHotKey(); };

    // The case browser's 播放: a stored examination's clip plays, but nothing is grabbed from it.
    cases::caseHooks().playClip = [](const QString &clipFile, QWidget *owner) {
        const QFileInfo clip(clipFile);
        QWidget *mdi = W_MDI::existing();
        w_film::play(clip.absolutePath(), clip.fileName(), false, mdi ? mdi : owner);
    };
    // The case browser's "统计": a window of its own, without owner.
    cases::caseHooks().showStatistics = [] { w_tongji::showWindow(); };
}

} // namespace

void connectStationWindows()
{
    // kv.mdb lies in the application folder; the database layer asks for it on each open.
    db_set_folder([] { return appState().g_app_dir; });
    connectReportOperations();
    connectPatientPanels();
    connectReportEditor();
    connectImageList();
    connectCapture();
    connectKeysAndBrowser();
}

} // namespace frame
