// Clean-ups that remove what a listing of a folder shows (staged leftovers of a save, the
// folder a new examination reuses, a pre-capture item, parked bodies, database copies) remove
// it in that folder: a file whose name begins with ':' is removed there, and the file of that
// name in the program's current folder stays.
#include "common/stationfixture.h"
#include "frame/backup/backups.h"
#include "images/precapture.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/reportlayout.h"
#include "platform/clock.h"
#include "platform/db.h"
#include "platform/ini.h"
#include "report/examlifecycle.h"
#include "report/examsave.h"
#include "report/reportdocs.h"
#include "report/w_rpt.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Makes the file's parent folders, then writes one byte. It is true only when both steps succeed,
// so no row goes on with a file that was never created.
bool touch(const QString &path)
{
    QFile f(path);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && f.open(QIODevice::WriteOnly) && f.write("x") == 1;
}

} // namespace

class TestFolderNames : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> m_station;
    // Every test file also gets a namesake here under its bare name. A clean-up that resolved a
    // ':' name against the current folder would remove this namesake rather than the file in the
    // station folder.
    QTemporaryDir m_current;   // the program's current folder
    // The current folder as it was at init; cleanup restores it before the station is unloaded.
    QString m_before;

private Q_SLOTS:
    void init()
    {
        m_station = std::make_unique<StationFixture>(true);
        QVERIFY(m_station->isValid());
        QString error;
        QVERIFY2(db_open(&error), qPrintable(error));
        m_before = QDir::currentPath();
        // From here until cleanup, relative paths resolve against m_current.
        QVERIFY(QDir::setCurrent(m_current.path()));
    }
    void cleanup()
    {
        QDir::setCurrent(m_before);
        unloadStation();
        m_station.reset();
        // Emptying and recreating m_current gives each data row a fresh current folder, while the
        // QTemporaryDir object lasts for the whole run.
        QDir(m_current.path()).removeRecursively();
        QDir().mkpath(m_current.path());
    }

    void colonNamesAreRemovedInTheirFolder_data()
    {
        QTest::addColumn<QString>("cleanup");
        QTest::addColumn<QStringList>("files");   // relative to the station folder
        QTest::newRow("staged leftovers") << "staged" << QStringList{"2026-12/1/:x.ini.saving"};
        // A path starting with "<month>" is resolved against the month folder of the station's
        // date rather than through the station path.
        QTest::newRow("folder a new examination reuses")
            << "new" << QStringList{"<month>7/:x.ini", "<month>7/image/:x.bmp", "<month>7/avi/:x.avi"};
        QTest::newRow("pre-capture item") << "item" << QStringList{"yucai/姓名=张三F/:x.bmp"};
        QTest::newRow("parked bodies") << "parked" << QStringList{"txttemp/:x.rtf"};
        QTest::newRow("database copies") << "copies" << QStringList{"save/:x.mdb"};
    }
    void colonNamesAreRemovedInTheirFolder()
    {
        QFETCH(QString, cleanup);
        QFETCH(QStringList, files);
        const QString month = monthFolder(stationToday(), appState().g_app_dir);
        for (QString &f : files) {
            // "<month>" has seven characters, so mid(7) keeps the rest: "<month>7/:x.ini" becomes
            // the month folder followed by "7/:x.ini".
            f = f.startsWith(QLatin1String("<month>")) ? month + f.mid(7) : m_station->path(f);
            QVERIFY(touch(f));
            QVERIFY(touch(m_current.path() + QLatin1Char('/') + QFileInfo(f).fileName()));
        }
        if (cleanup == QLatin1String("staged")) {
            // The staged, parked and copies clean-ups are given the folder of the row's first
            // file, which is the folder that holds the ':' name.
            examsave::removeStagedFiles(QFileInfo(files.first()).path());
        } else if (cleanup == QLatin1String("new")) {
            // Setting the current id to 7 makes startNew take examination 7, whose folder under
            // the month folder holds the ':' files; the QCOMPARE confirms the id was taken.
            ini_write(QStringLiteral("标识号"), QStringLiteral("当前"), QStringLiteral("7"), setIniPath());
            w_rpt *report = loadStandardReport(*m_station);
            QVERIFY(report);
            QVERIFY(examlifecycle::startNew(*report));
            QCOMPARE(currentDocument().id(), QStringLiteral("7"));
        } else if (cleanup == QLatin1String("item")) {
            const QString item = QStringLiteral("姓名=张三");
            QVERIFY(precapture::addItem(item));
            precapture::removeItem(item);
        } else if (cleanup == QLatin1String("parked")) {
            reportdocs::clearParkedBodies(QFileInfo(files.first()).path());
        } else {
            backup::clearBackups(QFileInfo(files.first()).path());
        }
        // Each ':' file must be gone from its folder, while its namesake in the current folder
        // must still exist.
        for (const QString &f : std::as_const(files)) {
            QVERIFY2(!QFileInfo::exists(f), qPrintable(f));
            const QString elsewhere = m_current.path() + QLatin1Char('/') + QFileInfo(f).fileName();
            QVERIFY2(QFileInfo::exists(elsewhere), qPrintable(elsewhere));
        }
    }
};

QTEST_MAIN(TestFolderNames)
#include "tst_foldernames.moc"
