/*
 * Shows the specimen station's records as a browsing window, with at most one at a time through
 * s_instance. showWindow builds the window and runs Form_Load. Form_Load reads the stored station
 * folder, opens the station's database read only under the window's own connection name and builds
 * the query panel over that connection; if any step fails, it hands over to the folder dialog and
 * the window closes. Picking a grid row runs rowHandling, which derives the record's month, exam
 * and image folders and fills the thumbnail strip from the image folder. The import button copies
 * those stills into the active image folder.
 */
#include "specimen/w_bb.h"

#include "cases/fieldquerypanel.h"
#include "cases/gridstyle.h"
#include "cases/openexam.h"
#include "model/appstate.h"
#include "model/casequery.h"
#include "model/examdocument.h"
#include "model/imagestore.h"
#include "model/reportlayout.h"
#include "images/stillstrip.h"
#include "images/w_imglist.h"
#include "model/reportinfront.h"
#include "model/zhucolumns.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/pagedquery.h"
#include "platform/util.h"
#include "specimen/bbstation.h"
#include "specimen/w_netpath.h"
#include "widgets/controls.h"
#include "widgets/ownedwindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

// Null when no library is open: cleared by the destructor and by an accepted close, so showWindow
// then builds a fresh window.
QPointer<w_bb> w_bb::s_instance;

namespace {
const QString kQueryError = QStringLiteral("病例簿中查询数据库错误！");
} // namespace

// Returns the open window or builds one. A window whose load fails is closed at once and never
// stored, so the next call tries the load again.
w_bb *w_bb::showWindow(QWidget *owner)
{
    if (!s_instance) {
        auto *w = new w_bb(owner);
        if (!w->Form_Load()) {
            w->close();
            return nullptr;
        }
        s_instance = w;
    }
    s_instance->show();
    s_instance->raise();
    s_instance->activateWindow();
    return s_instance;
}

w_bb *w_bb::loaded()
{
    return s_instance;
}

w_bb::w_bb(QWidget *owner)
    : BrowserWindow(owner, owner ? ownedwindow::flags() : Qt::WindowFlags(Qt::Window),
                    QStringLiteral("标本管理窗口位置"))
{
    // Opened from the image list or the folder dialog it stays in front of the station; opened
    // on its own it is a window like any other.
    if (owner)
        ownedwindow::foldInsteadOfMinimising(this);
    setObjectName(QStringLiteral("w_bb"));
    setWindowTitle(QStringLiteral("大体标本库"));
    // Closing deletes the window, and the destructor then clears s_instance and closes the
    // station's connection.
    setAttribute(Qt::WA_DeleteOnClose);
    // The name under which s_dbconnect opens the station's database and the destructor closes it.
    // The grid's query and the query panel both look the connection up by this name.
    m_connection = QStringLiteral("es_bb");
    buildControls();
}

w_bb::~w_bb()
{
    if (s_instance == this)
        s_instance = nullptr;
    // The grid's model reads over the station's connection: it goes first.
    m_query->release();
    db_close_named(m_connection);
}

void w_bb::buildControls()
{
    // Designed 12585 × 8535 twips.
    resize(twipsToPx(12585), twipsToPx(8535));

    makeGrid(QRect(9, 36, 560, 320));

    gridStyle = new GridStylePanel(this, dgd_currday, GridStyle::specimenLibrary(), QPoint(9, 6), QSize(64, 22),
                                   QPoint(9, 30), QPoint(111, 51));

    lb_ren = named(new QLabel(this), "lb_ren");
    lb_ren->setGeometry(420, 6, 140, 22);
    lb_ren->setAlignment(Qt::AlignCenter);
    cases::setUpCountLabel(lb_ren, 12);

    // Lower pane: sort, view range and the thumbnail strip.
    fm_2 = named(new QFrame(this), "fm_2");
    // The lower pane's top is at 369, 200 pixels above y 569. resizeEvent moves the pane to the
    // bottom once the window is taller than 565.
    fm_2->setGeometry(9, 569 - 200, 580, 200);
    makeSortLists(fm_2, QPoint(4, 2), QPoint(220, 2));
    // A viewer only: enlarge or export a still of the station, nothing else.
    picFrame = named(new StillStrip(StillStrip::Zoom | StillStrip::Export, fm_2), "picFrame");
    picFrame->setGeometry(4, 30, 570, 166);

    // Right: the folder button and the query frame; below them the import and the exit.
    fm_1 = named(new QFrame(this), "fm_1");
    fm_1->setGeometry(twipsToPx(8550), twipsToPx(45), twipsToPx(3840), twipsToPx(5775));
    exbt_sj = named(new QPushButton(QStringLiteral("网络路径"), fm_1), "exbt_sj");
    exbt_sj->setGeometry(3, 3, 100, 26);
    fm_cx = named(new QFrame(fm_1), "fm_cx");
    // The query frame fills fm_1 below the folder button with 3-pixel margins: it starts at y 33,
    // just under the 26-pixel button placed at y 3.
    fm_cx->setGeometry(3, 33, fm_1->width() - 6, fm_1->height() - 36);
    fm_cx->setFrameShape(QFrame::StyledPanel);
    fm_cx->installEventFilter(this);
    exbt_showall = named(new QPushButton(QStringLiteral("显示全部"), fm_cx), "exbt_showall");
    // Show-all sits in the query frame's bottom-right corner. Form_Load hands it to the query
    // panel, which lays itself over the same frame.
    exbt_showall->setGeometry(fm_cx->width() - 90, fm_cx->height() - 34, 82, 28);

    fm_3 = named(new QFrame(this), "fm_3");
    // The import and exit frame lines up with fm_1 on the left and with the lower pane on top;
    // resizeEvent keeps both alignments as the window grows.
    fm_3->setGeometry(fm_1->x(), fm_2->y(), fm_1->width(), 120);
    exbt_cx = named(new QPushButton(QStringLiteral("导入标本图像"), fm_3), "exbt_cx");
    exbt_cx->setGeometry(10, 14, 140, 32);
    {
        QPalette p = exbt_cx->palette();
        p.setColor(QPalette::ButtonText, Qt::red);
        exbt_cx->setPalette(p);
    }
    exbt_exit = named(new QPushButton(QStringLiteral("退出"), fm_3), "exbt_exit");
    exbt_exit->setGeometry(10, 60, 140, 32);

    // Sibling widgets made later are drawn above earlier ones, so the style panel's controls are
    // raised to stay visible over the frames built after the panel.
    gridStyle->exbt_bgset->raise();
    gridStyle->pic_bgys->raise();
    gridStyle->Pic_color->raise();

    // The lambda looks the connection up by name at each call with open set to false, so it gets
    // the connection in whatever state s_dbconnect left it.
    startQuery(&bb_sql, &bb_where, [this] { return QSqlDatabase::database(m_connection, false); },
               kQueryError);
    connect(exbt_sj, &QPushButton::clicked, this, &w_bb::exbt_sj_Click);
    connect(exbt_cx, &QPushButton::clicked, this, &w_bb::exbt_cx_Click);
    connect(exbt_exit, &QPushButton::clicked, this, &w_bb::exbt_exit_Click);
}

// ---- Loading -----------------------------------------------------------------------------------

bool w_bb::Form_Load()
{
    m_loading = true;
    s_loadwinpos();
    // The ini holds "-1" when no station folder has been stored. w_netpath writes the folder here
    // exactly as it was typed.
    const QString setting = ini_read(QStringLiteral("bb_netpath"), QStringLiteral("value"), setIniPath());
    if (setting == QLatin1String("-1")) {
        // No station yet: the folder is asked for, and the library loads once it is given.
        w_netpath::showDialog(parentWidget());
        // Returning false makes showWindow close this window without keeping it. The dialog
        // reopens the library once a folder passes its check.
        return false;
    }
    bb_path = specimen::stationFolder(setting);
    if (!s_dbconnect()) {
        // An unreachable or unreadable station: the folder can be corrected at once.
        w_netpath::showDialog(parentWidget());
        return false;
    }
    picFrame->readThumbSize();
    gridStyle->style().s_loadgridstyle(dgd_currday);
    bb_sql = cases::manageSql();
    // The query panel searches the station's zhu over the library's own connection.
    FieldQueryPanel::Config query;
    query.table = QStringLiteral("zhu");
    query.connection = QSqlDatabase::database(m_connection, false);
    // kSaveDate and kExamId stay out of the search rows and out of the sort list.
    query.excluded = {zhu::kSaveDate, zhu::kExamId};
    query.sortCombo = cb_px;
    query.sortNever = {zhu::kSaveDate, zhu::kExamId};
    query.firstYear = 2007;
    query.message = kQueryError;
    queryPanel = new FieldQueryPanel(query, fm_cx);
    queryPanel->setGeometry(3, 3, fm_cx->width() - 6, fm_cx->height() - 6);
    queryPanel->addButton(exbt_showall);
    queryPanel->show();
    connect(queryPanel, &FieldQueryPanel::searchRequested, this, &w_bb::querySearched);
    s_showfields();
    showStoredView();
    return true;
}

bool w_bb::s_dbconnect()
{
    const QString path = specimen::stationDatabase(bb_path);
    // Each failing check shows its own message and leaves the connection unopened, so Form_Load
    // then sends the user to the folder dialog.
    switch (specimen::checkDatabase(path)) {
    case specimen::DbCheck::NotSqlite:
        msgbox(specimen::notSqliteMessage(path), MB_OK, MB_CRITICAL, QString(), this);
        return false;
    case specimen::DbCheck::Missing:
        msgbox(kQueryError, MB_OK, MB_INFORMATION, QString(), this);
        return false;
    case specimen::DbCheck::Ok:
        break;
    }
    // The station's own database: read, never written.
    QString error;
    const QSqlDatabase db = db_open_named(m_connection, path, &error, true);
    // A handle that is invalid or not open counts as a failure, just like a failed check above.
    if (!db.isValid() || !db.isOpen()) {
        msgbox(kQueryError, MB_OK, MB_INFORMATION, QString(), this);
        return false;
    }
    return true;
}

void w_bb::s_showfields()
{
    // The rows of the query panel and the sort entries, in column order.
    const QSignalBlocker block(cb_px);
    queryPanel->s_showfields();
    // The sort list's signals are blocked while it is refilled and emptied, so no sort runs from
    // this. The list starts with no entry chosen.
    cb_px->setCurrentIndex(-1);
}

// ---- The current record ------------------------------------------------------------------------

void w_bb::s_casepath()
{
    const QModelIndex cur = dgd_currday->currentIndex();
    const PagedQueryModel *model = query();
    // Without a model or a current row, the stored paths are left as they were.
    if (!model || !cur.isValid())
        return;
    const cases::ExamRowFacts f = cases::examRowFacts(cases::storedRowAt(model, cur.row()));
    // The month folder and the exam id are updated only from valid or non-empty values; otherwise
    // the earlier values stay.
    if (f.date.isValid())
        bb_month_dir = monthFolder(f.date, bb_path);
    if (!f.id.isEmpty())
        bb_exam_id = f.id;
    if (!f.date.isValid() || bb_exam_id.isEmpty())
        return;
    bb_image_dir = specimen::recordImageDir(bb_path, f.date, bb_exam_id);
    // bb_exam_dir is the image folder minus its last six characters, the length of "image/". For a
    // folder ending in "image/", that leaves its parent path with the trailing slash.
    bb_exam_dir = bb_image_dir.left(bb_image_dir.size() - int(qstrlen("image/")));
}

void w_bb::rowHandling()
{
    // No current row: the strip is emptied and bb_image_dir is cleared.
    if (!dgd_currday->currentIndex().isValid()) {
        bb_image_dir.clear();
        picFrame->clear_image();
        return;
    }
    s_casepath();
    // The strip is cleared before it is rebuilt, so a record without stills never shows the
    // previous record's thumbnails.
    picFrame->clear_image();
    picFrame->CreateThumbs(bb_image_dir);
}

// ---- Import ------------------------------------------------------------------------------------

void w_bb::exbt_cx_Click()
{
    const QStringList sources = specimen::importSources(bb_image_dir);
    // An empty strip or an empty source list stops the import before anything is copied.
    if (picFrame->isEmpty() || sources.isEmpty()) {
        msgbox(QStringLiteral("该条标本记录中没有图像！"), MB_OK, MB_NOICON, QString(), this);
        return;
    }
    // Read before the copy. When the report in front is opened, the current document is not marked
    // modified.
    const bool intoOpened = reportInFront().opened();
    const QString target = ImageStore::activeImageDir();
    const specimen::ImportResult r = specimen::importStills(bb_image_dir, target);
    // The image list is rebuilt from the target folder so the copied stills appear there at once.
    w_imglist::instance()->CreateThumbs(target);
    if (!intoOpened && !r.copied.isEmpty())
        currentDocument().setModified(true);
    // Refused files take precedence: when any were refused, the failed count is not reported.
    if (!r.refused.isEmpty())
        msgbox(r.refused, MB_OK, MB_EXCLAMATION, QString(), this);
    else if (r.failed > 0)
        msgbox(specimen::failedImportMessage(r.failed), MB_OK, MB_EXCLAMATION, QString(), this);
}

// ---- Window events -----------------------------------------------------------------------------

void w_bb::exbt_sj_Click()
{
    // The dialog is shown before this window closes. Saving a valid folder there opens a new
    // library window.
    w_netpath::showDialog(parentWidget());
    close();
}

void w_bb::exbt_exit_Click()
{
    // The position is saved before closing; Form_Load reads it back through s_loadwinpos when the
    // library next opens.
    s_savewinpos();
    close();
}

void w_bb::closeEvent(QCloseEvent *event)
{
    BrowserWindow::closeEvent(event);
    // Cleared at once on an accepted close, before the deferred deletion, so a showWindow call in
    // the meantime builds a new window instead of returning this one.
    if (event->isAccepted() && s_instance == this)
        s_instance = nullptr;
}

void w_bb::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int h = height(), w = width();
    // Below 566 pixels of height or 826 of width, the designed layout stays. Example: at height
    // 700 the lower pane moves to y 500, and the grid is sized to end 30 pixels above it.
    if (h > 565) {
        fm_2->move(fm_2->x(), h - fm_2->height());
        dgd_currday->resize(dgd_currday->width(), h - fm_2->height() - 30 - dgd_currday->y());
        fm_3->move(fm_3->x(), fm_2->y());
    }
    // The right-hand frame sticks to the right edge. The grid takes the width left over minus 30,
    // the lower pane is 20 wider than the grid, and the strip is 10 narrower than the pane.
    if (w > 825) {
        fm_1->move(w - fm_1->width(), fm_1->y());
        dgd_currday->resize(w - fm_1->width() - 30, dgd_currday->height());
        fm_2->resize(dgd_currday->width() + 20, fm_2->height());
        picFrame->resize(fm_2->width() - 10, picFrame->height());
        fm_3->move(fm_1->x(), fm_3->y());
    }
}

