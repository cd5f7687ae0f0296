// The station log: what fails is written to today's file in the station folder, and the files
// of days past the kept number go.
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/log.h"
#include "platform/savefile.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

class TestLog : public QObject {
    Q_OBJECT

    static QString read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private Q_SLOTS:
    void failuresReachTodaysFileAndOldDaysGo()
    {
        QTemporaryDir station;
        QVERIFY(QDir().mkpath(station.filePath(QStringLiteral("log"))));
        const QString old = station.filePath(QStringLiteral("log/station-%1.log"))
                                .arg(QDate::currentDate().addDays(-40).toString(Qt::ISODate));
        const QString recent = station.filePath(QStringLiteral("log/station-%1.log"))
                                   .arg(QDate::currentDate().addDays(-3).toString(Qt::ISODate));
        for (const QString &f : {old, recent}) {
            QFile file(f);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        QVERIFY(stationlog::start(station.path(), 30));
        QVERIFY(!QFile::exists(old));
        QVERIFY(QFile::exists(recent));

        // A write that fails, and a warning the operator is shown.
        setWriteFaultForTesting([](const QString &) { return true; });
        QString why;
        QVERIFY(!writeFileAside(station.filePath(QStringLiteral("a.ini")), "x", &why));
        setWriteFaultForTesting({});
        DialogSeam::setScripted(true);
        msgbox(QStringLiteral("报告没有保存"), MB_OK, MB_EXCLAMATION, QStringLiteral("注意:"));
        DialogSeam::reset();

        const QString file = stationlog::currentFile();
        QVERIFY(file.endsWith(QDate::currentDate().toString(Qt::ISODate) + QStringLiteral(".log")));
        stationlog::stop();
        const QString text = read(file);
        QVERIFY2(text.contains(QStringLiteral("station.files")) && text.contains(QStringLiteral("a.ini")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("station.dialogs")) && text.contains(QStringLiteral("报告没有保存")), qPrintable(text));
        QVERIFY(stationlog::currentFile().isEmpty());
    }

    // The sweep takes the names this log writes, whole, of days past the kept number: a file
    // named like one but for more in its name is not the log's and stays.
    void sweepTakesOnlyItsOwnOldDays_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("stays");
        QTest::newRow("an old day") << "station-2020-01-01.log" << false;
        QTest::newRow("a kept day") << "station-2027-02-20.log" << true;
        // Thirty days kept before 2027-03-01: back to 2027-01-30, whole.
        QTest::newRow("the last kept day") << "station-2027-01-30.log" << true;
        QTest::newRow("the day before the last kept") << "station-2027-01-29.log" << false;
        QTest::newRow("more after the day") << "station-2020-01-01-mine.log" << true;
        QTest::newRow("a copy of an old day") << "station-2020-01-01 (copy).log" << true;
        QTest::newRow("a letter after the day") << "station-2020-01-01x.log" << true;
        QTest::newRow("another name before the ending") << "station-2020-01-01.old.log" << true;
    }
    void sweepTakesOnlyItsOwnOldDays()
    {
        QFETCH(QString, name);
        QFETCH(bool, stays);
        QTemporaryDir station;
        const QString file = station.filePath(QStringLiteral("log/") + name);
        QVERIFY(QDir().mkpath(station.filePath(QStringLiteral("log"))));
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("kept") == 4);
        }
        setClockForTesting([] { return QDateTime(QDate(2027, 3, 1), QTime(9, 0)); });
        const bool started = stationlog::start(station.path(), 30);
        stationlog::stop();
        setClockForTesting({});
        QVERIFY(started);
        QStringList left{QStringLiteral("station-2027-03-01.log")};
        if (stays)
            left << name;
        left.sort();
        QStringList there = QDir(station.filePath(QStringLiteral("log"))).entryList(QDir::Files);
        there.sort();
        QCOMPARE(there, left);
        if (stays)
            QCOMPARE(read(file), QStringLiteral("kept"));
    }

    // A line's day is the station clock's: after midnight the next line opens the new day's file.
    void aNewDayStartsANewFile()
    {
        QTemporaryDir station;
        const auto now = std::make_shared<QDateTime>(QDate(2027, 2, 28), QTime(23, 59));
        setClockForTesting([now] { return *now; });
        QVERIFY(stationlog::start(station.path(), 30));
        qCWarning(lcDb) << "before midnight";
        *now = QDateTime(QDate(2027, 3, 1), QTime(0, 1));
        qCWarning(lcDb) << "after midnight";
        const QString file = stationlog::currentFile();
        stationlog::stop();
        setClockForTesting({});
        QVERIFY2(file.endsWith(QStringLiteral("station-2027-03-01.log")), qPrintable(file));
        const QString before = read(station.filePath(QStringLiteral("log/station-2027-02-28.log")));
        QVERIFY2(before.contains(QStringLiteral("before midnight")) && !before.contains(QStringLiteral("after midnight")),
                 qPrintable(before));
        QVERIFY(read(file).contains(QStringLiteral("after midnight")));
    }

    // A folder that cannot be written leaves the station running without a file.
    void unwritableFolder()
    {
        QTemporaryDir station;
        QFile blocker(station.filePath(QStringLiteral("log")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));   // a file where the folder should be
        blocker.close();
        QVERIFY(!stationlog::start(station.path()));
        qCWarning(lcDb) << "still works";
        stationlog::stop();
    }
};

QTEST_MAIN(TestLog)
#include "tst_log.moc"
