// Text stays the text typed: the text columns of a new station's kv.mdb, and of one made by an
// earlier version (MEMO, a designer's STRING) once it has been opened, keep "007" as "007";
// the change of an older database keeps a copy, shows its progress, leaves every row, column,
// index and trigger where it was, and is taken back whole when it is cut short.
#include "testpaths.h"
#include "common/smalldisk.h"
#include "common/stationfixture.h"
#include "db_seed.h"
#include "frame/startup/w_qidong.h"
#include "model/examdocument.h"
#include "model/appstate.h"
#include "model/examrecord.h"
#include "platform/clock.h"
#include "platform/db.h"
#include "platform/dbbackup.h"
#include "platform/dialogs.h"
#include "platform/savefile.h"
#include "records/w_fieldwrite.h"
#include "report/reportdocs.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sched.h>
#include <linux/fs.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString schemaText()
{
    QFile f(QStringLiteral(ES_STATION_DIR "/kv.sql"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Runs statements on the file through a connection of its own (another program, or the
// program of an earlier version).
bool runOn(const QString &path, const QStringList &statements, QString *error = nullptr)
{
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        db.setDatabaseName(path);
        ok = db.open();
        for (const QString &s : statements) {
            QSqlQuery q(db);
            if (ok && !q.exec(s)) {
                ok = false;
                if (error)
                    *error = q.lastError().text() + QStringLiteral(" in ") + s;
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    return ok;
}

// Every row of a query on the file, read by another connection.
QString rowsOn(const QString &path, const QString &sql)
{
    QString out;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
        db.setDatabaseName(path);
        out = db.open() ? queryRows(db, sql) : QStringLiteral("error: cannot open");
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("reader"));
    return out;
}

// Every stored value of every row of zhu, generated columns included, in the order of 标识号.
QString allRows(const QString &path)
{
    const QStringList names = rowsOn(path, QStringLiteral("SELECT name FROM pragma_table_xinfo('zhu')")).split(QLatin1Char('|'));
    QStringList quoted;
    for (const QString &n : names)
        quoted << QStringLiteral("quote(\"%1\")").arg(n);
    return rowsOn(path, QStringLiteral("SELECT %1 FROM zhu ORDER BY 标识号").arg(quoted.join(QLatin1Char(','))));
}

QString types(const QString &path)
{
    return rowsOn(path, QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info('zhu')"));
}

// A file the station may not write, also when the tests run as root (whom permissions do
// not stop): immutable where the file system lets us, else read-only for a user.
struct ReadOnlyFile {
    QString path;
    bool made = false;
    explicit ReadOnlyFile(const QString &p) : path(p)
    {
        if (::geteuid() != 0) {
            made = QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
            return;
        }
        made = setImmutable(true);
    }
    ~ReadOnlyFile()
    {
        if (::geteuid() == 0)
            setImmutable(false);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
    bool setImmutable(bool on) const
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        if (fd < 0)
            return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return ok;
    }
};

} // namespace

// What an opening said, but for the notice of a zhu whose rows no row number reaches, said
// at every start of such a shape whatever became of the change.
static QStringList saidOfChange()
{
    QStringList said = DialogSeam::messages();
    said.removeIf([](const QString &m) { return m.contains(db_no_row_id_text(QStringLiteral("zhu"))); });
    return said;
}

class TestDbText : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> m_dir;
    QString dir() const { return m_dir->path() + QLatin1Char('/'); }
    QString dbPath() const { return dir() + QStringLiteral("kv.mdb"); }
    QStringList copies() const
    {
        return QDir(dir() + QStringLiteral("save")).entryList(QDir::Files, QDir::Name);
    }

    // kv.mdb as this version's schema makes it, or as the earlier one did (MEMO).
    bool makeDatabase(bool earlier, QString *error, QString path = QString())
    {
        QString schema = schemaText();
        if (earlier)
            schema.replace(QStringLiteral("LONGTEXT"), QStringLiteral("MEMO"));
        QStringList statements;
        for (const QString &line : schema.split(QLatin1Char('\n')))
            if (!line.trimmed().startsWith(QLatin1String("--")))
                statements << line;
        QStringList out;
        for (const QString &s : statements.join(QLatin1Char('\n')).split(QLatin1Char(';')))
            if (!s.trimmed().isEmpty())
                out << s;
        return runOn(path.isEmpty() ? dbPath() : path, out, error);
    }

    // An opening in a child process killed once the step whose progress text holds step is
    // done to percent (half done unless said); true when it was.
    static bool openKilledAt(const QString &step, int percent = 50)
    {
        const pid_t child = fork();
        if (child == 0) {
            db_set_progress_shower([step, percent](const QString &what, int done, int total) {
                if (what.contains(step) && done * 100 >= total * percent)
                    ::kill(::getpid(), SIGKILL);
            });
            db_open();
            ::_exit(0);   // not cut short: the parent sees it
        }
        int status = 0;
        return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    // The regular files in save/ (a link there is no copy).
    QStringList copyFiles() const
    {
        return QDir(dir() + QStringLiteral("save")).entryList(QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Name);
    }

    static QString numbersAndTexts(const QString &path)
    {
        return rowsOn(path, QStringLiteral("SELECT count(*), sum(typeof(检查所见) = 'integer'), sum(typeof(检查所见) = 'text') FROM zhu"));
    }

private Q_SLOTS:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        useStationFolder(dir());
    }
    void cleanup()
    {
        db_set_progress_shower({});
        g_db_recordset = std::make_shared<Recordset>();
        db_close();
        m_dir.reset();
    }

    // A text typed into 检查所见 and 诊断意见 reads back as typed, written as a new examination
    // and as an opened one, on a new station and on one an earlier version made.
    void typedTextReadsBack_data()
    {
        QTest::addColumn<bool>("earlier");
        QTest::addColumn<QString>("typed");
        for (const bool earlier : {false, true})
            for (const char *typed : {"007", "1.50", " 1.50 ", "12345678901234567890", "1e5", "-0", "0x1F"})
                QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(earlier ? "earlier" : "new", typed)))
                    << earlier << QString::fromUtf8(typed);
    }
    void typedTextReadsBack()
    {
        QFETCH(bool, earlier);
        QFETCH(QString, typed);
        QString error;
        QVERIFY2(makeDatabase(earlier, &error), qPrintable(error));
        QVERIFY2(db_open(&error), qPrintable(error));
        // A new station's schema needs no change, and so no copy of it is kept.
        QCOMPARE(copies().size(), earlier ? 1 : 0);
        records::RecordInput input;
        input.examId = QStringLiteral("1");
        input.fields = {{QStringLiteral("姓名"), QStringLiteral("张三")}, {QStringLiteral("检查所见"), typed}};
        input.bodies = {{QStringLiteral("诊断意见"), typed}};
        input.printed = input.captured = QStringLiteral("否");
        input.now = QDateTime(QDate(2026, 12, 14), QTime(9, 0));
        input.firstSave = true;
        QVERIFY(records::insertCurrentRecord(input).ok);
        const QString expected = QStringLiteral("text,%1,text,%1").arg(typed);
        const QString stored = QStringLiteral("SELECT typeof(检查所见), 检查所见, typeof(诊断意见), 诊断意见 FROM zhu WHERE 标识号 = 1");
        QCOMPARE(queryRows(g_db_connection(), stored), expected);
        input.opened = true;
        input.firstSave = false;
        input.fields[1].text = typed + QStringLiteral("0");
        input.bodies[0].text = typed + QStringLiteral("0");
        QVERIFY(records::updateOpenedRecord(input).ok);
        QCOMPARE(queryRows(g_db_connection(), stored), QStringLiteral("text,%1,text,%1").arg(typed + QStringLiteral("0")));
        QVERIFY(DialogSeam::messages().isEmpty());
    }

    // An earlier version's kv.mdb is changed once, at its first opening: a copy of it is kept in
    // save/, the progress is shown, the text columns (a designer's STRING column too) read as
    // text, the numbers they held become the texts the station showed for them, and every other
    // column, value, row number, index and trigger stays as it was.
    void earlierDatabaseChangedOnce()
    {
        QString error;
        QVERIFY2(makeDatabase(true, &error), qPrintable(error));
        QVERIFY2(runOn(dbPath(),
                       {QStringLiteral("ALTER TABLE zhu ADD COLUMN 备注 STRING(20)"),
                        QStringLiteral("INSERT INTO zhu (rowid, 标识号, 姓名, 检查所见, 诊断意见, 费用, 备注) VALUES (10, 1, '007', 7, 1.5, 10.5, 42)"),
                        QStringLiteral("INSERT INTO zhu (rowid, 标识号, 检查所见, 诊断意见) VALUES (20, 2, 1.2345678901234567e19, 'abc')"),
                        QStringLiteral("INSERT INTO zhu (rowid, 标识号, 检查所见, 诊断意见) VALUES (30, 3, NULL, x'00ff')"),
                        QStringLiteral("CREATE INDEX interface_findings ON zhu (检查所见)"),
                        QStringLiteral("CREATE TABLE interface_log (n)"),
                        QStringLiteral("CREATE TRIGGER interface_seen AFTER INSERT ON zhu BEGIN INSERT INTO interface_log VALUES (NEW.标识号); END")},
                       &error),
                 qPrintable(error));
        const QString before = types(dbPath());
        const QString bytes = rowsOn(dbPath(), QStringLiteral("SELECT rowid, quote(检查所见), quote(诊断意见), quote(费用), quote(备注), quote(姓名) FROM zhu"));
        QVector<int> done;
        db_set_progress_shower([&](const QString &what, int n, int total) {
            if (what.contains(QStringLiteral("改存为文字"))) {
                QVERIFY(what.contains(QStringLiteral("检查所见、诊断意见、备注")));
                QCOMPARE(total, 100);
                done << n;
            }
        });
        QVERIFY2(db_open(&error), qPrintable(error));
        QVERIFY(DialogSeam::messages().isEmpty());
        QVERIFY(!done.isEmpty());
        QCOMPARE(done.last(), 100);
        QVERIFY(std::is_sorted(done.cbegin(), done.cend()));

        QString expectedTypes = before;
        expectedTypes.replace(QStringLiteral("检查所见,MEMO"), QStringLiteral("检查所见,LONGTEXT"))
            .replace(QStringLiteral("诊断意见,MEMO"), QStringLiteral("诊断意见,LONGTEXT"))
            .replace(QStringLiteral("备注,STRING(20)"), QStringLiteral("备注,VARCHAR(20)"));
        QVERIFY(expectedTypes != before);
        QCOMPARE(types(dbPath()), expectedTypes);
        QCOMPARE(rowsOn(dbPath(), QStringLiteral("SELECT rowid, quote(检查所见), quote(诊断意见), quote(费用), quote(备注), quote(姓名) FROM zhu")),
                 QStringLiteral("10,'7','1.5',10.5,'42','007'|20,'%1','abc',NULL,NULL,NULL|30,NULL,X'00FF',NULL,NULL,NULL")
                     .arg(QVariant(1.2345678901234567e19).toString()));
        QCOMPARE(rowsOn(dbPath(), QStringLiteral("SELECT name FROM sqlite_master WHERE name LIKE 'interface%' ORDER BY name")),
                 QStringLiteral("interface_findings|interface_log|interface_seen"));
        QCOMPARE(rowsOn(dbPath(), QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        // The index on the changed column finds the texts.
        QCOMPARE(rowsOn(dbPath(), QStringLiteral("SELECT 标识号 FROM zhu INDEXED BY interface_findings WHERE 检查所见 = '7'")),
                 QStringLiteral("1"));

        // The copy is the database as it was.
        const QString copy = QStringLiteral("%1升级前.mdb").arg(stationToday().toString(QStringLiteral("yyyy-MM-dd")));
        QCOMPARE(copies(), QStringList{copy});
        const QString copyPath = dir() + QStringLiteral("save/") + copy;
        QCOMPARE(types(copyPath), before);
        QCOMPARE(rowsOn(copyPath, QStringLiteral("SELECT rowid, quote(检查所见), quote(诊断意见), quote(费用), quote(备注), quote(姓名) FROM zhu")),
                 bytes);

        // Typed text now stays text; the next opening changes nothing and keeps no second copy.
        QVERIFY(runOn(dbPath(), {QStringLiteral("INSERT INTO zhu (标识号, 检查所见, 备注) VALUES (4, '007', '1.50')")}));
        QCOMPARE(rowsOn(dbPath(), QStringLiteral("SELECT quote(检查所见), quote(备注) FROM zhu WHERE 标识号 = 4")), QStringLiteral("'007','1.50'"));
        done.clear();
        db_close();
        QVERIFY(db_open(&error));
        QVERIFY(done.isEmpty());
        QCOMPARE(copies(), QStringList{copy});
    }

    // CREATE TABLE statements written every way SQLite takes them: only the types of the text
    // columns change; names, order, constraints, defaults and collations stay.
    void everyWayATableIsWritten_data()
    {
        QTest::addColumn<QString>("create");
        QTest::addColumn<QString>("changed");   // name,type of each changed column
        QTest::newRow("quoted names, constraints, comments")
            << "CREATE TABLE \"zhu\" (\"标识号\" INTEGER PRIMARY KEY, [检查所见] MEMO NOT NULL DEFAULT '无 MEMO', "
               "`诊断意见` memo COLLATE NOCASE, -- MEMO, a comment\n 备注 /* MEMO */ STRING ( 30 ) CHECK (length(备注) < 31), "
               "报告日期 DATETIME, UNIQUE (标识号, 检查所见))"
            << "检查所见,LONGTEXT|诊断意见,LONGTEXT|备注,VARCHAR( 30 )";
        QTest::newRow("name with a comma, default expression, no type")
            << "CREATE TABLE zhu (标识号 INTEGER, \"所见,附\" Memo DEFAULT (1 + 2), 其它, 检查所见 VARCHAR(10), 费用 REAL)"
            << "所见,附,LONGTEXT";
        QTest::newRow("nothing to change") << "CREATE TABLE zhu (标识号 INTEGER, 检查所见 LONGTEXT, 诊断意见 TEXT)" << "";
    }
    void everyWayATableIsWritten()
    {
        QFETCH(QString, create);
        QFETCH(QString, changed);
        QVERIFY(runOn(dbPath(), {create}));
        const QString before = types(dbPath());
        QString error;
        QVERIFY2(db_open(&error), qPrintable(error));
        QVERIFY2(DialogSeam::messages().isEmpty(), qPrintable(DialogSeam::messages().join(QLatin1Char('\n'))));
        QString expected = before;
        for (const QString &c : changed.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
            const QString name = c.left(c.lastIndexOf(QLatin1Char(',')));
            const QString was = rowsOn(dbPath(), QStringLiteral("SELECT type FROM pragma_table_info('zhu') WHERE name = '%1'").arg(name));
            QVERIFY(was.startsWith(QLatin1String("VARCHAR")) || was.startsWith(QLatin1String("LONGTEXT")));
            for (const QString &row : before.split(QLatin1Char('|')))
                if (row.startsWith(name + QLatin1Char(',')))
                    expected.replace(row, c + row.mid(row.indexOf(QLatin1Char(','), name.size() + 1)));
        }
        QCOMPARE(types(dbPath()), expected);
        QCOMPARE(copies().size(), changed.isEmpty() ? 0 : 1);
        // A NOCASE column still compares without case.
        if (create.contains(QLatin1String("NOCASE"))) {
            QVERIFY(runOn(dbPath(), {QStringLiteral("INSERT INTO zhu (标识号, 检查所见, 诊断意见) VALUES (1, '007', 'Abc')")}));
            QCOMPARE(rowsOn(dbPath(), QStringLiteral("SELECT quote(检查所见) FROM zhu WHERE 诊断意见 = 'aBC'")), QStringLiteral("'007'"));
        }
    }

    // A change cut short by a kill leaves the database as it was (SQLite's journal takes it
    // back); one that cannot keep its copy is said and changes nothing, and the station still
    // opens; the next opening makes it whole.
    void changeCutShortOrRefused()
    {
        QString error;
        QVERIFY2(makeDatabase(true, &error), qPrintable(error));
        QVERIFY(runOn(dbPath(), {QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                                                "INSERT INTO zhu (标识号, 检查所见) SELECT i, i FROM n")}));
        const QString before = rowsOn(dbPath(), QStringLiteral("SELECT count(*), sum(typeof(检查所见) = 'integer') FROM zhu"));
        QCOMPARE(before, QStringLiteral("3000,3000"));
        QVERIFY(openKilledAt(QStringLiteral("改存为文字")));
        QVERIFY(QFile::exists(dbPath() + QStringLiteral("-journal")));
        QCOMPARE(rowsOn(dbPath(), QStringLiteral("SELECT count(*), sum(typeof(检查所见) = 'integer') FROM zhu")), before);
        QCOMPARE(rowsOn(dbPath(), QStringLiteral("SELECT type FROM pragma_table_info('zhu') WHERE name = '检查所见'")), QStringLiteral("MEMO"));

        // No copy can be kept (a file stands where the folder of copies goes): refused and
        // said, nothing changed, and the station opens all the same.
        QVERIFY(QDir(dir() + QStringLiteral("save")).removeRecursively());
        {
            QFile blocker(dir() + QStringLiteral("save"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        QVERIFY2(db_open(&error), qPrintable(error));
        QCOMPARE(DialogSeam::messages().size(), 1);
        QVERIFY2(DialogSeam::messages().first().contains(QStringLiteral("检查所见、诊断意见未能改存为文字")),
                 qPrintable(DialogSeam::messages().first()));
        QCOMPARE(rowsOn(dbPath(), QStringLiteral("SELECT count(*), sum(typeof(检查所见) = 'integer') FROM zhu")), before);
        db_close();
        QVERIFY(QFile::remove(dir() + QStringLiteral("save")));
        DialogSeam::reset();

        QVERIFY2(db_open(&error), qPrintable(error));
        QVERIFY(DialogSeam::messages().isEmpty());
        QCOMPARE(rowsOn(dbPath(), QStringLiteral("SELECT count(*), sum(typeof(检查所见) = 'text'), sum(检查所见 = CAST(标识号 AS TEXT)) FROM zhu")),
                 QStringLiteral("3000,3000,3000"));
    }

    // Tables of shapes the installation never makes, as another program may leave them: the
    // change turns stored numbers into their texts and nothing else. One that would make a row
    // meet another on a unique key, or break a check, changes nothing, keeps no copy and is said
    // once, naming the table and columns; the next opening neither tries it again nor says it
    // again, until the table changes: then it goes through, with one copy.
    void everyShapeKeepsItsRows_data()
    {
        QTest::addColumn<QStringList>("make");
        QTest::addColumn<QString>("after");   // empty: refused, the rows as they were
        QTest::addColumn<QString>("fix");     // what makes a refused change go through
        QTest::addColumn<QString>("fixed");
        QTest::addColumn<QString>("names");   // what a refusal names, beyond the conflict
        QTest::newRow("normal")
            << QStringList{QStringLiteral("CREATE TABLE zhu (标识号 INTEGER, 姓名 VARCHAR(10), 检查所见 MEMO, 费用 REAL)"),
                           QStringLiteral("INSERT INTO zhu VALUES (1, '甲', 7, 1.5), (2, '乙', 'abc', 2), (3, NULL, -0.25, NULL)")}
            << "1,'甲','7',1.5|2,'乙','abc',2.0|3,NULL,'-0.25',NULL" << "" << "" << "";
        QTest::newRow("unique on conflict replace, 'inf' and +Inf")
            << QStringList{QStringLiteral("CREATE TABLE zhu (标识号 INTEGER, 检查所见 MEMO UNIQUE ON CONFLICT REPLACE)"),
                           QStringLiteral("INSERT INTO zhu VALUES (1, 'inf'), (2, 9e999), (3, 7)")}
            << "" << "DELETE FROM zhu WHERE 标识号 = 1" << "2,'inf'|3,'7'" << "";
        QTest::newRow("unique, on conflict abort")
            << QStringList{QStringLiteral("CREATE TABLE zhu (标识号 INTEGER, 检查所见 MEMO, UNIQUE (检查所见) ON CONFLICT ABORT)"),
                           QStringLiteral("INSERT INTO zhu VALUES (1, 'inf'), (2, 9e999), (3, 7)")}
            << "" << "UPDATE zhu SET 检查所见 = 'unendlich' WHERE 标识号 = 1" << "1,'unendlich'|2,'inf'|3,'7'" << "";
        QTest::newRow("unique index on an expression")
            << QStringList{QStringLiteral("CREATE TABLE zhu (标识号 INTEGER, 检查所见 MEMO)"),
                           QStringLiteral("CREATE UNIQUE INDEX other_findings ON zhu (检查所见 || '')"),
                           QStringLiteral("INSERT INTO zhu VALUES (1, 'inf'), (2, 9e999)")}
            << "" << "DROP INDEX other_findings" << "1,'inf'|2,'inf'" << "";
        QTest::newRow("index on an expression")
            << QStringList{QStringLiteral("CREATE TABLE zhu (标识号 INTEGER, 检查所见 MEMO)"),
                           QStringLiteral("CREATE INDEX other_seven ON zhu (检查所见 = '7', 标识号)"),
                           QStringLiteral("CREATE INDEX other_partial ON zhu (标识号) WHERE 检查所见 = '7'"),
                           QStringLiteral("INSERT INTO zhu VALUES (1, 7), (2, 'abc'), (3, 7.5)")}
            << "1,'7'|2,'abc'|3,'7.5'" << "" << "" << "";
        QTest::newRow("a check the text breaks")
            << QStringList{QStringLiteral("CREATE TABLE zhu (标识号 INTEGER, 检查所见 MEMO CHECK (typeof(检查所见) <> 'text' OR 检查所见 <> '7'))"),
                           QStringLiteral("INSERT INTO zhu VALUES (1, 7)")}
            << "" << "" << "" << "";
        // Rows that hold no number, so the change touches none of them, and yet the new type
        // makes SQLite read a check, a partial index or an index on an expression anew: '+' is
        // more than 5 as a text beside a number, less than '5' among texts.
        QTest::newRow("a check the new type breaks")
            << QStringList{QStringLiteral("CREATE TABLE zhu (标识号 INTEGER, 检查所见 MEMO CHECK (检查所见 > 5))"),
                           QStringLiteral("INSERT INTO zhu VALUES (1, '+'), (2, 'abc')")}
            << "" << "UPDATE zhu SET 检查所见 = 'plus' WHERE 标识号 = 1" << "1,'plus'|2,'abc'" << "表 zhu 的 CHECK 约束";
        QTest::newRow("a partial index the new type breaks")
            << QStringList{QStringLiteral("CREATE TABLE zhu (标识号 INTEGER, 检查所见 MEMO)"),
                           QStringLiteral("CREATE INDEX other_p ON zhu (标识号) WHERE 检查所见 > 5"),
                           QStringLiteral("INSERT INTO zhu VALUES (1, '+'), (2, 7)")}
            << "" << "DROP INDEX other_p" << "1,'+'|2,'7'" << "索引 other_p";
        QTest::newRow("an index on an expression the new type breaks")
            << QStringList{QStringLiteral("CREATE TABLE zhu (标识号 INTEGER, 检查所见 MEMO)"),
                           QStringLiteral("CREATE INDEX other_e ON zhu (检查所见 > 5)"),
                           QStringLiteral("INSERT INTO zhu VALUES (1, '+')")}
            << "" << "DROP INDEX other_e" << "1,'+'" << "索引 other_e";
        // A row rewritten for a number in one column meets, under the new type, the entry of an
        // index on another that it no longer computes ('3a' < '5' among texts): said as the index
        // that refuses the change, not as a damaged database.
        QTest::newRow("an index on an expression over a rewritten row")
            << QStringList{QStringLiteral("CREATE TABLE zhu (标识号 INTEGER, 检查所见 MEMO, 诊断意见 MEMO)"),
                           QStringLiteral("CREATE INDEX other_e ON zhu (诊断意见 > 5)"),
                           QStringLiteral("INSERT INTO zhu VALUES (1, 7, '3a'), (2, 'abc', '4b')")}
            << "" << "DROP INDEX other_e" << "1,'7','3a'|2,'abc','4b'" << "索引 other_e";
        // A generated column reading a changed column would compute otherwise under the new type
        // ('10' < '5' among texts): refused, also where the rows it stores are not rewritten.
        QTest::newRow("a generated column the new type changes")
            << QStringList{QStringLiteral("CREATE TABLE zhu (标识号 INTEGER, 检查所见 MEMO, g AS (检查所见 > 5))"),
                           QStringLiteral("INSERT INTO zhu (标识号, 检查所见) VALUES (1, 10), (2, '3a')")}
            << "" << "" << "" << "生成列 g";
        QTest::newRow("a stored generated column the new type changes")
            << QStringList{QStringLiteral("CREATE TABLE zhu (标识号 INTEGER, 检查所见 MEMO, g AS (检查所见 > 5) STORED)"),
                           QStringLiteral("INSERT INTO zhu (标识号, 检查所见) VALUES (1, 10), (2, '3a')")}
            << "" << "" << "" << "生成列 g";
        QTest::newRow("a generated text the new type changes")
            << QStringList{QStringLiteral("CREATE TABLE zhu (标识号 INTEGER, 检查所见 MEMO, g AS (typeof(检查所见)))"),
                           QStringLiteral("INSERT INTO zhu (标识号, 检查所见) VALUES (1, 10), (2, 'abc')")}
            << "" << "" << "" << "生成列 g";
        QTest::newRow("a stored generated column, no row rewritten")
            << QStringList{QStringLiteral("CREATE TABLE zhu (标识号 INTEGER, 检查所见 MEMO, g AS (检查所见 > 5) STORED)"),
                           QStringLiteral("INSERT INTO zhu (标识号, 检查所见) VALUES (1, '3a'), (2, 'abc')")}
            << "" << "" << "" << "生成列 g";
        // Other programs' triggers do not act on the change, and stay as they were.
        QTest::newRow("an update trigger that ignores the update")
            << QStringList{QStringLiteral("CREATE TABLE zhu (标识号 INTEGER, 检查所见 MEMO)"),
                           QStringLiteral("CREATE INDEX other_findings ON zhu (检查所见)"),
                           QStringLiteral("CREATE TRIGGER other_keep BEFORE UPDATE ON zhu WHEN OLD.标识号 <> 3 BEGIN SELECT RAISE(IGNORE); END"),
                           QStringLiteral("INSERT INTO zhu VALUES (1, 7), (2, 'abc'), (3, 1.5)")}
            << "1,'7'|2,'abc'|3,'1.5'" << "" << "" << "";
        QTest::newRow("update triggers that write")
            << QStringList{QStringLiteral("CREATE TABLE zhu (标识号 INTEGER, 检查所见 MEMO, 修改次数 INTEGER DEFAULT 0)"),
                           QStringLiteral("CREATE TRIGGER other_count AFTER UPDATE ON zhu BEGIN "
                                          "UPDATE zhu SET 修改次数 = 修改次数 + 1 WHERE 标识号 = NEW.标识号; END"),
                           QStringLiteral("CREATE TRIGGER other_audit AFTER UPDATE OF 检查所见 ON zhu BEGIN "
                                          "INSERT INTO zhu (标识号) VALUES (NEW.标识号 + 100); END"),
                           QStringLiteral("CREATE TRIGGER other_prune AFTER UPDATE ON zhu BEGIN DELETE FROM zhu WHERE 标识号 = 3; END"),
                           QStringLiteral("INSERT INTO zhu (标识号, 检查所见) VALUES (1, 7), (2, 'abc'), (3, 8)")}
            << "1,'7',0|2,'abc',0|3,'8',0" << "" << "" << "";
        QTest::newRow("generated columns")
            << QStringList{QStringLiteral("CREATE TABLE zhu (标识号 INTEGER, 检查所见 MEMO, 长度 MEMO AS (length(检查所见)) STORED, "
                                          "副本 MEMO AS (检查所见))"),
                           QStringLiteral("INSERT INTO zhu (标识号, 检查所见) VALUES (1, 7.5), (2, 'abc')")}
            << "1,'7.5',3,7.5|2,'abc',3,'abc'" << "" << "" << "";
        QTest::newRow("without rowid")
            << QStringList{QStringLiteral("CREATE TABLE zhu (标识号 INTEGER PRIMARY KEY, 检查所见 MEMO) WITHOUT ROWID"),
                           QStringLiteral("INSERT INTO zhu VALUES (1, 7), (2, 'abc'), (3, 1e300)")}
            << "1,'7'|2,'abc'|3,'1e+300'" << "" << "" << "";
        QTest::newRow("a column named rowid")
            << QStringList{QStringLiteral("CREATE TABLE zhu (标识号 INTEGER, rowid INTEGER, 检查所见 MEMO)"),
                           QStringLiteral("INSERT INTO zhu VALUES (1, 500, 7), (2, NULL, 8), (3, 1, 'abc'), (4, -9, 9)")}
            << "1,500,'7'|2,NULL,'8'|3,1,'abc'|4,-9,'9'" << "" << "" << "";
        QTest::newRow("columns named rowid, _rowid_ and oid")
            << QStringList{QStringLiteral("CREATE TABLE zhu (标识号 INTEGER, RowId INTEGER, _ROWID_ INTEGER, oid INTEGER, 检查所见 MEMO)"),
                           QStringLiteral("INSERT INTO zhu VALUES (1, 5, 5, 5, 7), (2, NULL, NULL, NULL, 8)")}
            << "1,5,5,5,'7'|2,NULL,NULL,NULL,'8'" << "" << "" << "";
    }
    void everyShapeKeepsItsRows()
    {
        QFETCH(QStringList, make);
        QFETCH(QString, after);
        QFETCH(QString, fix);
        QFETCH(QString, fixed);
        QFETCH(QString, names);
        QString error;
        QVERIFY2(runOn(dbPath(), make, &error), qPrintable(error));
        const QString before = allRows(dbPath());
        // Other programs' indexes and triggers, as they made them.
        const QString others = QStringLiteral("SELECT type, name, sql FROM sqlite_master WHERE name LIKE 'other%' ORDER BY name");
        const QString theirs = rowsOn(dbPath(), others);
        QStringList progress;
        db_set_progress_shower([&](const QString &what, int, int) {
            if (what.contains(QStringLiteral("文字")) && !progress.contains(what))
                progress << what;
        });
        QVERIFY2(db_open(&error), qPrintable(error));
        const QString said = saidOfChange().join(QLatin1Char('\n'));
        if (after.isEmpty()) {
            QCOMPARE(allRows(dbPath()), before);
            QCOMPARE(saidOfChange().size(), 1);
            QVERIFY2(said.contains(QStringLiteral("表 zhu 的检查所见")) && said.contains(QStringLiteral("未能改存为文字（与表中已有的内容或表的约束冲突"))
                         && said.contains(QStringLiteral("数据库没有改动")) && said.contains(names) && !said.contains(QStringLiteral("损坏")),
                     qPrintable(said));
            QCOMPARE(rowsOn(dbPath(), QStringLiteral("SELECT type FROM pragma_table_info('zhu') WHERE name = '检查所见'")),
                     QStringLiteral("MEMO"));
            QCOMPARE(copies(), QStringList());
            // The station's own connection reads the table as it still is.
            QCOMPARE(queryRows(g_db_connection(), QStringLiteral("SELECT type FROM pragma_table_info('zhu') WHERE name = '检查所见'")),
                     QStringLiteral("MEMO"));
            QCOMPARE(queryRows(g_db_connection(), QStringLiteral("SELECT count(*) FROM zhu")),
                     QString::number(before.count(QLatin1Char('|')) + 1));
        } else {
            QVERIFY2(said.isEmpty(), qPrintable(said));
            QCOMPARE(allRows(dbPath()), after);
            QCOMPARE(copies().size(), 1);
            QCOMPARE(allRows(dir() + QStringLiteral("save/") + copies().first()), before);
        }
        QCOMPARE(rowsOn(dbPath(), QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        QCOMPARE(rowsOn(dbPath(), others), theirs);

        // The next opening: nothing tried, nothing kept, nothing said.
        const QStringList keptCopies = copies();
        const QString now = allRows(dbPath());
        db_close();
        DialogSeam::reset();
        progress.clear();
        QVERIFY2(db_open(&error), qPrintable(error));
        QVERIFY2(saidOfChange().isEmpty(), qPrintable(saidOfChange().join(QLatin1Char('\n'))));
        QVERIFY2(progress.isEmpty(), qPrintable(progress.join(QLatin1Char('\n'))));
        QCOMPARE(copies(), keptCopies);
        QCOMPARE(allRows(dbPath()), now);
        if (fix.isEmpty())
            return;

        // The table changed: tried again, and through, with one copy of it as it was then.
        db_close();
        QVERIFY2(runOn(dbPath(), {fix}, &error), qPrintable(error));
        const QString mended = allRows(dbPath());
        QVERIFY2(db_open(&error), qPrintable(error));
        QVERIFY2(saidOfChange().isEmpty(), qPrintable(saidOfChange().join(QLatin1Char('\n'))));
        QCOMPARE(allRows(dbPath()), fixed);
        QCOMPARE(copies().size(), 1);
        QCOMPARE(allRows(dir() + QStringLiteral("save/") + copies().first()), mended);
        QCOMPARE(rowsOn(dbPath(), QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        // The refusal is forgotten with the change made.
        QCOMPARE(rowsOn(dbPath(), QStringLiteral("SELECT count(*) FROM es_textcolumns")), QStringLiteral("0"));
    }

    // A second change on one day (the database of before the first one restored, say) keeps
    // the first day's copy and adds its own; copies that kills cut short are swept, and names
    // like them that are not such copies stay.
    void secondChangeKeepsTheFirstCopy()
    {
        QString error;
        QVERIFY2(makeDatabase(true, &error), qPrintable(error));
        QVERIFY(runOn(dbPath(), {QStringLiteral("INSERT INTO zhu (标识号, 检查所见) VALUES (1, 7)")}));
        QVERIFY2(db_open(&error), qPrintable(error));
        const QString day = stationToday().toString(QStringLiteral("yyyy-MM-dd"));
        const QString first = day + QStringLiteral("升级前.mdb");
        QCOMPARE(copies(), QStringList{first});
        db_close();

        // The earlier version's database again, with another row.
        QVERIFY(QFile::remove(dbPath()));
        QVERIFY2(makeDatabase(true, &error), qPrintable(error));
        QVERIFY(runOn(dbPath(), {QStringLiteral("INSERT INTO zhu (标识号, 检查所见) VALUES (2, 8)")}));
        // What a kill during a copy into save/ leaves, and names that are not ours.
        const QString save = dir() + QStringLiteral("save/");
        const QString hash = QStringLiteral("0123456789abcdef0123456789abcdef");
        const QStringList leftovers{QStringLiteral(".%1升级前.mdb.%2.tmp").arg(day, hash), QStringLiteral(".%1升级前.mdb.%2.tmp-journal").arg(day, hash),
                                    QStringLiteral(".2025-01-31升级前3.mdb.%1.tmp").arg(hash)};
        const QStringList others{QStringLiteral(".%1升级前.mdb.%2.tmp.keep").arg(day, hash), QStringLiteral(".%1升级前.mdb.0123.tmp").arg(day),
                                 QStringLiteral(".%1.mdb.%2.tmp").arg(day, hash), QStringLiteral("%1升级前.mdb.%2.tmp").arg(day, hash),
                                 QStringLiteral(".%1升级前.mdb.%2.tmp-wal").arg(day, hash)};
        for (const QString &f : leftovers + others) {
            QFile file(save + f);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("SQLite format 3");
        }
        // A link of the name: not what a copy leaves.
        const QString link = QStringLiteral(".%1升级前2.mdb.%2.tmp").arg(day, hash);
        QVERIFY(QFile::link(save + others.first(), save + link));
        QVERIFY2(db_open(&error), qPrintable(error));
        const QString second = day + QStringLiteral("升级前2.mdb");
        QCOMPARE(QDir(save).entryList({QStringLiteral("*.mdb")}, QDir::Files, QDir::Name), QStringList({first, second}));
        QCOMPARE(rowsOn(save + first, QStringLiteral("SELECT 标识号, quote(检查所见) FROM zhu")), QStringLiteral("1,7"));
        QCOMPARE(rowsOn(save + second, QStringLiteral("SELECT 标识号, quote(检查所见) FROM zhu")), QStringLiteral("2,8"));
        QCOMPARE(rowsOn(dbPath(), QStringLiteral("SELECT 标识号, quote(检查所见) FROM zhu")), QStringLiteral("2,'8'"));
        QStringList stayed = QDir(save).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        QStringList expected = QStringList{first, second, link} + others;
        expected.sort();
        stayed.sort();
        QCOMPARE(stayed, expected);
    }

    // A kill anywhere in the change, once or at three starts in a row, leaves at most one copy
    // after the next opening: the copy of the database as it still is, made before the kill by
    // SQLite's backup (which writes its own header fields into it), is the one the change keeps
    // (a copy killed half-way is swept and made again); a change that is then refused keeps
    // none. A copy of another state of the database, and a link of a copy's name, stay.
    void killedChangeLeavesAtMostOneCopy_data()
    {
        QTest::addColumn<QString>("check");   // zhu's check on 检查所见, if any
        QTest::addColumn<QString>("killAt");
        QTest::addColumn<int>("percent");     // how far that step went
        QTest::addColumn<int>("kills");       // starts killed in a row
        QTest::addColumn<bool>("second");     // an earlier version's second copy of the same database
        QTest::addColumn<bool>("noSize");     // a header without the size in pages, as SQLite before 3.7 wrote it
        QTest::addColumn<bool>("made");
        const QString last = QStringLiteral("CHECK (typeof(检查所见) <> 'text' OR 检查所见 <> '3000')");
        QTest::newRow("in the copy") << QString() << QStringLiteral("复制为") << 50 << 1 << false << false << true;
        QTest::newRow("first slice of the change") << QString() << QStringLiteral("改存为文字") << 1 << 1 << false << false << true;
        QTest::newRow("in the change") << QString() << QStringLiteral("改存为文字") << 50 << 1 << false << false << true;
        QTest::newRow("before the commit") << QString() << QStringLiteral("改存为文字") << 100 << 1 << false << false << true;
        QTest::newRow("in the change, three starts") << QString() << QStringLiteral("改存为文字") << 50 << 3 << false << false << true;
        QTest::newRow("first slice, three starts, header without size") << QString() << QStringLiteral("改存为文字") << 1 << 3 << false << true << true;
        QTest::newRow("in the change, two copies") << QString() << QStringLiteral("改存为文字") << 50 << 1 << true << false << true;
        QTest::newRow("in a change then refused") << last << QStringLiteral("改存为文字") << 50 << 1 << false << false << false;
        QTest::newRow("in a change then refused, three starts, header without size") << last << QStringLiteral("改存为文字") << 1 << 3 << false << true << false;
        QTest::newRow("in a change then refused, two copies") << last << QStringLiteral("改存为文字") << 50 << 1 << true << false << false;
    }
    void killedChangeLeavesAtMostOneCopy()
    {
        QFETCH(QString, check);
        QFETCH(QString, killAt);
        QFETCH(int, percent);
        QFETCH(int, kills);
        QFETCH(bool, second);
        QFETCH(bool, noSize);
        QFETCH(bool, made);
        QString error;
        // The installation's tables, as a station's database has them (its schema changed many
        // times since it was made), with zhu of the shape of the row.
        QVERIFY2(makeDatabase(true, &error), qPrintable(error));
        QVERIFY2(runOn(dbPath(), {QStringLiteral("DROP TABLE zhu"), QStringLiteral("CREATE TABLE zhu (标识号 INTEGER, 检查所见 MEMO %1)").arg(check),
                                  QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                                                 "INSERT INTO zhu SELECT i, i FROM n")},
                       &error),
                 qPrintable(error));
        const QString day = stationToday().toString(QStringLiteral("yyyy-MM-dd"));
        const QString save = dir() + QStringLiteral("save/");
        // A copy of the same table with another row, under a copy's name.
        QVERIFY(QDir().mkpath(save));
        const QString other = QStringLiteral("2020-01-01升级前.mdb");
        QVERIFY(QFile::copy(dbPath(), save + other));
        QVERIFY(runOn(save + other, {QStringLiteral("UPDATE zhu SET 标识号 = 0 WHERE 标识号 = 1")}));
        const QString before = allRows(dbPath());
        QCOMPARE(numbersAndTexts(dbPath()), QStringLiteral("3000,3000,0"));
        if (noSize) {
            QFile db(dbPath());
            QVERIFY(db.open(QIODevice::ReadWrite) && db.seek(28) && db.write(QByteArray(4, '\0')) == 4);
        }

        QStringList kept;
        for (int k = 0; k < kills; ++k) {
            QVERIFY(openKilledAt(killAt, percent));
            kept = copyFiles();
            kept.removeAll(other);
            // The copy, or what a copy killed half-way leaves aside; never a second one.
            QVERIFY(!kept.isEmpty());
            for (const QString &f : kept)
                QVERIFY2(f.startsWith(QLatin1Char('.')) == (killAt == QStringLiteral("复制为")), qPrintable(f));
            if (killAt != QStringLiteral("复制为"))
                QCOMPARE(kept, QStringList{day + QStringLiteral("升级前.mdb")});
        }
        // A second copy of the same database, as an earlier version left after a second kill.
        if (second)
            QVERIFY(QFile::copy(save + kept.first(), save + day + QStringLiteral("升级前2.mdb")));
        // A link of a copy's name to the same bytes elsewhere is not the station's copy.
        const bool copied = killAt != QStringLiteral("复制为");
        const QString outside = dir() + QStringLiteral("elsewhere.mdb");
        if (copied) {
            QVERIFY(QFile::copy(save + kept.first(), outside));
            QVERIFY(QFile::link(outside, save + QStringLiteral("2020-01-02升级前.mdb")));
        }

        QVERIFY2(db_open(&error), qPrintable(error));
        const QString said = DialogSeam::messages().join(QLatin1Char('\n'));
        QCOMPARE(numbersAndTexts(dbPath()), made ? QStringLiteral("3000,0,3000") : QStringLiteral("3000,3000,0"));
        QCOMPARE(rowsOn(dbPath(), QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        QStringList after = copyFiles();
        QVERIFY(after.removeAll(other) == 1);
        QCOMPARE(after, made ? QStringList{day + QStringLiteral("升级前.mdb")} : QStringList());
        if (made) {
            QVERIFY2(said.isEmpty(), qPrintable(said));
            QCOMPARE(allRows(save + after.first()), before);
        } else {
            QVERIFY2(said.contains(QStringLiteral("未能改存为文字")), qPrintable(said));
        }
        QCOMPARE(rowsOn(save + other, QStringLiteral("SELECT min(标识号) FROM zhu")), QStringLiteral("0"));
        if (copied) {
            QVERIFY(QFileInfo(save + QStringLiteral("2020-01-02升级前.mdb")).isSymLink());
            QCOMPARE(allRows(outside), before);
        }
    }

    // A change SQLite cannot write for want of space, or whose check of the table as it would
    // be committed cannot run, is said, keeps no copy and is not remembered as a refusal: the
    // next opening makes it.
    void unwrittenChangeTriedAgain_data()
    {
        QTest::addColumn<bool>("checkCutShort");
        QTest::addColumn<QString>("reason");
        QTest::newRow("disk full") << false << "磁盘已满";
        QTest::newRow("check cut short") << true << "interrupted";
    }
    void unwrittenChangeTriedAgain()
    {
        QFETCH(bool, checkCutShort);
        QFETCH(QString, reason);
        QString error;
        QVERIFY2(makeDatabase(true, &error), qPrintable(error));
        QVERIFY(runOn(dbPath(), {QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                                                "INSERT INTO zhu (标识号, 检查所见) SELECT i, i FROM n")}));
        const QString before = allRows(dbPath());
        // The database may not grow once the change has begun: the disk is full. Or SQLite's
        // check of the changed table is interrupted as it begins.
        db_set_progress_shower([checkCutShort](const QString &what, int, int) {
            sqlite3 *h = *static_cast<sqlite3 *const *>(g_db_connection().driver()->handle().constData());
            QSqlQuery q(g_db_connection());
            if (what.contains(QStringLiteral("改存为文字")) && checkCutShort)
                sqlite3_trace_v2(h, SQLITE_TRACE_STMT, [](unsigned, void *db, void *, void *sql) -> int {
                    if (qstrnicmp(static_cast<const char *>(sql), "PRAGMA integrity_check", 22) == 0)
                        sqlite3_interrupt(static_cast<sqlite3 *>(db));
                    return 0;
                }, h);
            else if (what.contains(QStringLiteral("改存为文字")))
                q.exec(QStringLiteral("PRAGMA max_page_count = %1").arg(queryRows(g_db_connection(), QStringLiteral("PRAGMA page_count"))));
            else if (what.isEmpty()) {
                sqlite3_trace_v2(h, 0, nullptr, nullptr);
                q.exec(QStringLiteral("PRAGMA max_page_count = 1073741823"));
            }
        });
        QVERIFY2(db_open(&error), qPrintable(error));
        QCOMPARE(DialogSeam::messages().size(), 1);
        const QString said = DialogSeam::messages().first();
        QVERIFY2(said.contains(QStringLiteral("未能改存为文字（")) && said.contains(reason) && said.contains(QStringLiteral("下次启动时会再试")),
                 qPrintable(said));
        QCOMPARE(allRows(dbPath()), before);
        QCOMPARE(copies(), QStringList());
        QCOMPARE(rowsOn(dbPath(), QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'es_textcolumns'")), QStringLiteral("0"));
        db_close();
        DialogSeam::reset();

        db_set_progress_shower({});
        QVERIFY2(db_open(&error), qPrintable(error));
        QVERIFY2(DialogSeam::messages().isEmpty(), qPrintable(DialogSeam::messages().join(QLatin1Char('\n'))));
        QCOMPARE(numbersAndTexts(dbPath()), QStringLiteral("3000,0,3000"));
        QCOMPARE(copies().size(), 1);
        QCOMPARE(allRows(dir() + QStringLiteral("save/") + copies().first()), before);
    }

    // An index really damaged (its entries made from another expression than its own), met
    // by the change: said as a damaged database, not as a conflict; nothing changed, no copy.
    void damagedIndexSaidDamaged()
    {
        QString error;
        QVERIFY2(runOn(dbPath(), {QStringLiteral("CREATE TABLE zhu (标识号 INTEGER, 检查所见 MEMO, 诊断意见 MEMO)"),
                                  QStringLiteral("CREATE INDEX other_i ON zhu (诊断意见 || 'x')"),
                                  QStringLiteral("INSERT INTO zhu VALUES (1, 7, 'abc')"), QStringLiteral("PRAGMA writable_schema = ON"),
                                  QStringLiteral("UPDATE sqlite_master SET sql = 'CREATE INDEX other_i ON zhu (诊断意见 || ''y'')' "
                                                 "WHERE name = 'other_i'")},
                       &error),
                 qPrintable(error));
        QVERIFY(rowsOn(dbPath(), QStringLiteral("PRAGMA integrity_check")) != QStringLiteral("ok"));
        const QString before = allRows(dbPath());
        QVERIFY2(db_open(&error), qPrintable(error));
        const QString said = saidOfChange().join(QLatin1Char('\n'));
        QVERIFY2(said.contains(QStringLiteral("未能改存为文字（数据库文件 kv.mdb 已损坏")) && !said.contains(QStringLiteral("冲突")),
                 qPrintable(said));
        QCOMPARE(allRows(dbPath()), before);
        QCOMPARE(copyFiles(), QStringList());
    }

    // A copy that finds the disk full (save/ on a disk with no room for it) is said as a save
    // says a full disk, keeps nothing and changes nothing; the next start tries again.
    void fullDiskAtTheCopySaid()
    {
        if (::geteuid() != 0)
            QSKIP("mounting the small disk needs root");
        QString error;
        QVERIFY2(makeDatabase(true, &error), qPrintable(error));
        QVERIFY(runOn(dbPath(), {QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
                                                "INSERT INTO zhu (标识号, 检查所见) SELECT i, i FROM n")}));
        const QString before = allRows(dbPath());
        const QString save = dir() + QStringLiteral("save");
        QVERIFY(QDir().mkpath(save));
        const SmallDisk outcome = onSmallDisk(save, "16k", [&] {
            QString why;
            const bool opened = db_open(&why);
            const QString said = DialogSeam::messages().join(QLatin1Char('\n'));
            const bool named = said.contains(QStringLiteral("未能改存为文字（%1，文件 ").arg(diskFullReason()))
                && said.contains(QStringLiteral("下次启动时会再试")) && !said.contains(QStringLiteral("database or disk is full"));
            const bool nothingKept = QDir(save).entryList(QDir::Files | QDir::Hidden).isEmpty();
            std::fprintf(stderr, "opened %d, said \"%s\", nothing kept %d\n", opened, qPrintable(said), nothingKept);
            return opened && named && nothingKept;
        });
        if (outcome == SmallDisk::Unavailable)
            QSKIP("no small disk can be mounted here");
        QCOMPARE(outcome, SmallDisk::Passed);
        QCOMPARE(allRows(dbPath()), before);
        QVERIFY2(db_open(&error), qPrintable(error));
        QCOMPARE(numbersAndTexts(dbPath()), QStringLiteral("3000,0,3000"));
        QCOMPARE(copies().size(), 1);
    }

    // A refused change whose table then changes but still refuses is tried without a copy:
    // none is made, and the same refusal is not said again. While the refusal stands, a copy
    // of the database as it is (what a kill left, made by the station's own copy) goes at the
    // next opening; a copy of another state stays.
    void changedTableStillRefusedMakesNoCopy()
    {
        QString error;
        QVERIFY2(runOn(dbPath(), {QStringLiteral("CREATE TABLE zhu (标识号 INTEGER, 检查所见 MEMO CHECK (检查所见 > 5))"),
                                  QStringLiteral("INSERT INTO zhu VALUES (1, '+'), (2, 7)")},
                       &error),
                 qPrintable(error));
        QVERIFY2(db_open(&error), qPrintable(error));
        QCOMPARE(DialogSeam::messages().size(), 1);
        db_close();
        DialogSeam::reset();

        const QString save = dir() + QStringLiteral("save/");
        const QString killed = stationToday().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral("升级前.mdb");
        const QString other = QStringLiteral("2020-01-01升级前.mdb");
        QVERIFY(db_backup_file(dbPath(), save + killed) && db_backup_file(dbPath(), save + other));
        QVERIFY(runOn(save + other, {QStringLiteral("DELETE FROM zhu WHERE 标识号 = 1")}));
        QVERIFY2(db_open(&error), qPrintable(error));
        QVERIFY2(DialogSeam::messages().isEmpty(), qPrintable(DialogSeam::messages().join(QLatin1Char('\n'))));
        QCOMPARE(copyFiles(), QStringList{other});
        db_close();

        QVERIFY(runOn(dbPath(), {QStringLiteral("INSERT INTO zhu VALUES (3, 8)")}));
        const QString before = allRows(dbPath());
        QStringList steps;
        db_set_progress_shower([&](const QString &what, int, int) {
            if (!what.isEmpty() && !steps.contains(what))
                steps << what;
        });
        QVERIFY2(db_open(&error), qPrintable(error));
        QVERIFY2(steps.size() == 1 && steps.first().contains(QStringLiteral("能否改存为文字")), qPrintable(steps.join(QLatin1Char('\n'))));
        QVERIFY2(DialogSeam::messages().isEmpty(), qPrintable(DialogSeam::messages().join(QLatin1Char('\n'))));
        QCOMPARE(allRows(dbPath()), before);
        QCOMPARE(copyFiles(), QStringList{other});
        QCOMPARE(rowsOn(dbPath(), QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
    }

    // A save/ that a link takes out of the station folder: what a cut-short copy would leave
    // there stays as it is, and the start says the folder with the others it left alone.
    void linkedSaveFolderLeftAlone()
    {
        std::unique_ptr<StationFixture> st = std::make_unique<StationFixture>();
        QVERIFY(st->isValid());
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        const QString leftover = QStringLiteral(".2026-01-01升级前.mdb.0123456789abcdef0123456789abcdef.tmp");
        {
            QFile f(elsewhere.filePath(leftover));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not ours");
        }
        const QString save = st->path(QStringLiteral("save"));
        QDir(save).removeRecursively();
        QVERIFY(QFile::link(elsewhere.path(), save));
        const auto unload = qScopeGuard([&] {
            unloadStation();
            db_close();
        });
        QVERIFY((new w_qidong)->Form_Load());
        QCOMPARE(db_save_folder_refused(), QDir::cleanPath(save));
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList{leftover});
        const QString said = DialogSeam::messages().join(QLatin1Char('\n'));
        QVERIFY2(said.contains(QStringLiteral("启动时以下文件夹没有处理")) && said.contains(QDir::toNativeSeparators(QDir::cleanPath(save)))
                     && said.contains(QStringLiteral("启动时没有清除其中中断的数据库副本")),
                 qPrintable(said));
    }

    // A kv.mdb that may not be written (its file read-only: SQLite then opens it for reading
    // alone) is said at the start in Chinese, with the one-time change it did not get, and a
    // save it refuses says why in Chinese before SQLite's own words.
    void readOnlyDatabaseSaid()
    {
        std::unique_ptr<StationFixture> st = std::make_unique<StationFixture>();
        QVERIFY(st->isValid());
        QVERIFY(QFile::remove(st->dbPath()));
        QString error;
        QVERIFY2(makeDatabase(true, &error, st->dbPath()), qPrintable(error));
        ReadOnlyFile readOnly(st->dbPath());
        if (!readOnly.made)
            QSKIP("the file cannot be made read-only for this user (root without the immutable flag)");
        const auto unload = qScopeGuard([&] {
            unloadStation();
            db_close();
        });
        QVERIFY((new w_qidong)->Form_Load());
        const QString said = DialogSeam::messages().join(QLatin1Char('\n'));
        QVERIFY2(said.contains(QStringLiteral("数据库文件 kv.mdb 只读")) && said.contains(QStringLiteral("无法保存"))
                     && said.contains(QStringLiteral("一次性改动也没有做：表 zhu 的检查所见、诊断意见没有改存为文字")),
                 qPrintable(said));
        QVERIFY2(!said.contains(QStringLiteral("readonly")), qPrintable(said));
        QVERIFY(copies().isEmpty() && !QDir(st->path(QStringLiteral("save"))).entryList(QDir::Files | QDir::Hidden).size());

        DialogSeam::reset();
        w_fieldwrite *panel = w_fieldwrite::instance();
        for (int i = 0; i < panel->fieldCount(); ++i)
            if (panel->fieldCaption(i) == QStringLiteral("姓名"))
                panel->setFieldText(i, QStringLiteral("甲"));
        currentDocument().setModified(true);
        QVERIFY(!reportdocs::saveBg());
        const QString refused = DialogSeam::messages().join(QLatin1Char('\n'));
        QVERIFY2(refused.contains(QStringLiteral("没有保存到数据库")) && refused.contains(QStringLiteral("数据库文件 kv.mdb 只读，无法写入")),
                 qPrintable(refused));
    }

    // A number a column that SQLite does not read as text holds (made after the opening, as
    // another program may) comes back the same number at every unedited save of the opened
    // examination: no last digit drifts.
    void unchangedNumberIsNotWrittenAgain()
    {
        QString error;
        QVERIFY2(makeDatabase(false, &error), qPrintable(error));
        QVERIFY2(db_open(&error), qPrintable(error));
        QSqlQuery q(g_db_connection());
        QVERIFY(q.exec(QStringLiteral("ALTER TABLE zhu ADD COLUMN 附注 MEMO")));
        q.prepare(QStringLiteral("INSERT INTO zhu (标识号, 附注, 检查所见) VALUES (1, ?, ?)"));
        q.addBindValue(7.472645371447143e-299);
        q.addBindValue(QStringLiteral("7.472645371447143e-299"));
        QVERIFY(q.exec());
        const QString stored = QStringLiteral("SELECT quote(附注), typeof(检查所见), 检查所见 FROM zhu WHERE 标识号 = 1");
        const QString before = queryRows(g_db_connection(), stored);
        QCOMPARE(before.section(QLatin1Char(','), 1), QStringLiteral("text,7.472645371447143e-299"));
        records::RecordInput input;
        input.examId = QStringLiteral("1");
        input.opened = true;
        input.now = QDateTime(QDate(2026, 12, 14), QTime(9, 0));
        for (int save = 0; save < 3; ++save) {
            Recordset rs;
            QVERIFY(rs.open(QStringLiteral("select * from zhu where 标识号=1"), g_db_connection()));
            input.fields = {{QStringLiteral("附注"), rs.value(QStringLiteral("附注")).toString()},
                            {QStringLiteral("检查所见"), rs.value(QStringLiteral("检查所见")).toString()}};
            QVERIFY(records::updateOpenedRecord(input).ok);
            QCOMPARE(queryRows(g_db_connection(), stored), before);
        }
    }
};

QTEST_MAIN(TestDbText)
#include "tst_dbtext.moc"
