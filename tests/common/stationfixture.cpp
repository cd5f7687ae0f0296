/*
 * Builds a throw-away station for tests: the installation tree is copied into a temporary folder,
 * a fresh database is made there from the schema, the shared application state and windows are
 * reset and pointed at that folder, and the hooks are wired with an idle foot-switch line. The
 * remaining helpers work on that station: starting and unloading it, loading the standard report,
 * reading a stored examination row, and moving a document's number or folders. startStation makes
 * the fixture before the start-up form loads, and unloadStation lets deferred deletions run so the
 * next start finds no old window.
 */
#include "common/stationfixture.h"
#include "testpaths.h"

#include "frame/input/stationinput.h"
#include "frame/wiring.h"
#include "frame/mainwindow/w_mdi.h"
#include "frame/startup/w_qidong.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/reportinfront.h"
#include "widgets/stationwindows.h"
#include "platform/serial/linesource.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/password.h"
#include "report/w_rpt.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

bool copyTree(const QString &from, const QString &to)
{
    QDir src(from);
    if (!src.exists() || !QDir().mkpath(to))
        return false;
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        const QString rel = src.relativeFilePath(p);
        const QString target = to + QLatin1Char('/') + rel;
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target))
                return false;
        } else {
            // The parent folder is made first in case the file is listed before its folder's own
            // entry; QFile::copy refuses an existing target, so copying onto a filled tree fails
            // at the first clash.
            QDir().mkpath(QFileInfo(target).absolutePath());
            if (!QFile::copy(p, target))
                return false;
        }
    }
    return true;
}

bool createDatabaseFromSchema(const QString &schemaFile, const QString &path, QString *error)
{
    QFile f(schemaFile);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = QStringLiteral("cannot read ") + schemaFile;
        return false;
    }
    const QString sql = QString::fromUtf8(f.readAll());
    // A unique connection name keeps this from colliding with the application's connection or
    // another call; the inner block ends every QSqlDatabase handle before removeDatabase below.
    const QString name = QStringLiteral("schema_") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ok = db.open();
        if (ok) {
            QStringList statements;
            QString cur;
            // A statement ends only at a line whose trimmed text ends in ';', so "create table
            // b(\n y);" stays one statement, and a ';' inside a line does not split it; whole
            // lines starting with "--" are dropped.
            for (const QString &line : sql.split(QLatin1Char('\n'))) {
                if (line.trimmed().startsWith(QLatin1String("--")))
                    continue;
                cur += line + QLatin1Char('\n');
                if (line.trimmed().endsWith(QLatin1Char(';'))) {
                    statements << cur;
                    cur.clear();
                }
            }
            // Text after the last ';' still runs as a final statement.
            if (!cur.trimmed().isEmpty())
                statements << cur;
            for (const QString &s : statements) {
                QSqlQuery q(db);
                if (!q.exec(s)) {
                    if (error) *error = q.lastError().text() + QStringLiteral(" in ") + s;
                    ok = false;
                    break;
                }
            }
        } else if (error) {
            *error = db.lastError().text();
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

namespace {
// The foot-switch line of a test station: no serial port is touched, nothing ever happens.
class IdleLine : public LineSource {
public:
    bool open(QString *) override { m_open = true; return true; }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }

private:
    bool m_open = false;
};
} // namespace

StationFixture::StationFixture(bool withDatabase)
    : m_tmp(std::make_unique<QTemporaryDir>())
{
    // Hashes made in tests use the least cost; a hash carries its cost, so checks are unchanged.
    setPasswordCostForTests(PasswordCost::TestMinimum);
    if (!m_tmp->isValid())
        return;
    const QString station = QStringLiteral(ES_STATION_DIR);
    if (!copyTree(station, m_tmp->path()))
        return;
    // The copy may carry a kv.mdb from the installation; removing it means the schema builds on an
    // empty file, and no database exists when withDatabase is false.
    QFile::remove(dbPath());
    if (withDatabase && !createDatabaseFromSchema(station + QStringLiteral("/kv.sql"), dbPath()))
        return;
    // Tests start without the login; those about the login switch it on.
    if (!ini_write(QStringLiteral("b_login"), QStringLiteral("value"), QStringLiteral("t"), setIni()))
        return;
    // Any return before this point leaves m_ok false, so isValid tells the test the station was
    // not built.
    resetAppState();
    resetStationWindows();
    appState().g_app_dir = dir();
    appState().g_data_root = dir();
    DialogSeam::setScripted(true);
    showPlatformNotices();
    DialogSeam::reset();
    // Wired as a run is; a test sets its own stubs after this.
    frame::connectStationWindows();
    // Set after the wiring, so the idle line replaces any opener connected there.
    inputHooks().openLine = [](const QString &) { return std::make_unique<IdleLine>(); };
    m_ok = true;
}

StationFixture::~StationFixture()
{
    DialogSeam::reset();
    // Back to default hooks, so the next fixture does not inherit this test's stubs.
    inputHooks() = InputHooks();
}

QString StationFixture::dir() const { return m_tmp->path() + QLatin1Char('/'); }
QString StationFixture::path(const QString &relative) const { return dir() + relative; }
QString StationFixture::setIni() const { return path(QStringLiteral("set_info/set.ini")); }
QString StationFixture::dbPath() const { return path(QStringLiteral("kv.mdb")); }

w_rpt *loadStandardReport(const StationFixture &station)
{
    w_rpt *report = w_rpt::create(QStringLiteral("rpt_cur"));
    // The template name and layout path must be set before s_loadrpt, which loads the page from
    // them.
    reportInFront().setOpened(false);
    currentDocument().setTemplate(QStringLiteral("标准图文报告"));
    appState().g_layout_path = station.path(QStringLiteral("rpt_template/标准图文报告.ini"));
    report->s_loadrpt();
    appState().g_focus_text_index = 0;
    return report;
}

QVector<QPair<QString, QVariant>> storedExamRow(const QString &id)
{
    Recordset rs;
    QVector<QPair<QString, QVariant>> row;
    // Zero rows or several rows both give an empty result.
    if (!rs.open(QStringLiteral("select * from zhu where 标识号=%1").arg(id), g_db_connection()) || rs.recordCount() != 1)
        return row;
    for (const FieldInfo &f : rs.fields())
        row.append({f.name, rs.value(f.name)});
    return row;
}

void unloadStation()
{
    W_MDI::unload();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void placeStills(ExamDocument &doc, const QString &imageDir)
{
    // Example: "/t/exam/image" becomes "/t/exam/image/", and chopping the six characters "image/"
    // leaves "/t/exam/" as the examination folder.
    QString dir = imageDir.endsWith(QLatin1Char('/')) ? imageDir : imageDir + QLatin1Char('/');
    Q_ASSERT(dir.endsWith(QLatin1String("image/")));
    dir.chop(6);
    doc.place(doc.id(), doc.monthDir(), dir);
}

void placeNumber(ExamDocument &doc, const QString &id)
{
    doc.place(id, doc.monthDir(), doc.dir());
}

W_MDI *startStation(std::unique_ptr<StationFixture> &st)
{
    st = std::make_unique<StationFixture>();
    // The fixture must be valid before the start-up form loads; the main window is then the one
    // that start-up left, or null.
    if (!st->isValid() || !(new w_qidong)->Form_Load())
        return nullptr;
    return W_MDI::existing();
}
