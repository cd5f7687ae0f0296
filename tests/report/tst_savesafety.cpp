// A saved examination is never overwritten: a save killed after any of its writes, a station
// started with a damaged or unwritable set.ini, and a first save that finds its number taken
// all leave the saved examination as it was, and the next save takes a free number.
#include "cases/openexam.h"
#include "cases/w_manage.h"
#include "common/foldercontents.h"
#include "common/stationfixture.h"
#include "frame/mainwindow/w_mdi.h"
#include "frame/startup/w_qidong.h"
#include "frame/users/userstore.h"
#include "frame/users/w_login.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "platform/clock.h"
#include "platform/db.h"
#include "platform/dbbackup.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/pagedquery.h"
#include "platform/rtf/richtextbox.h"
#include "platform/savefile.h"
#include "images/precapture.h"
#include "model/imagestore.h"
#include "records/w_fieldwrite.h"
#include "report/examnumber.h"
#include "report/examsave.h"
#include "report/reportdocs.h"
#include "model/reportlayout.h"
#include "report/w_rpt.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <memory>

namespace {
const QString kName = QStringLiteral("姓名");
const QString kFindings = QStringLiteral("检查所见");
const QString kLockName = QStringLiteral("another program");

QString counterText() { return ini_read(QStringLiteral("标识号"), QStringLiteral("当前"), setIniPath()); }

QString rowText(const QString &id, const QString &column)
{
    Recordset rs;
    if (!rs.open(QStringLiteral("select * from zhu where 标识号=%1").arg(id), g_db_connection()))
        return QStringLiteral("<error>");
    if (rs.recordCount() == 0)
        return QStringLiteral("<no row>");
    if (rs.recordCount() > 1)
        return QStringLiteral("<two rows>");
    return rs.text(column);
}

QString monthDir() { return monthFolder(stationToday(), appState().g_app_dir); }

const QDir::Filters kEveryEntry = QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot;

// The staged names in folder, links (broken ones too) among them.
QStringList stagedIn(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral("*.saving")}, kEveryEntry);
}

// The files the journal on disk names, first or whole; none without one.
QStringList journalFiles()
{
    QFile f(examsave::journalPath());
    QStringList out;
    if (f.open(QIODevice::ReadOnly))
        for (const QJsonValue &v : QJsonDocument::fromJson(f.readAll()).object().value(QStringLiteral("files")).toArray())
            out << QDir::cleanPath(v.toString());
    return out;
}

// The staged names in the month's examination folders that the journal on disk does not name:
// what a kill at this moment would leave to nobody.
QStringList strayStaged()
{
    const QStringList named = journalFiles();
    QStringList out;
    const QDir month(monthDir());
    for (const QString &exam : month.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString folder = month.filePath(exam);
        for (const QString &name : stagedIn(folder))
            if (!named.contains(QDir::cleanPath(folder + QLatin1Char('/') + name.chopped(7))))
                out << folder + QLatin1Char('/') + name;
    }
    return out;
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
}

bool writeBytes(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

// The log lines of the station written while it lives.
class LogLines {
public:
    LogLines() { s_lines.clear(); m_previous = qInstallMessageHandler(&LogLines::take); }
    ~LogLines() { qInstallMessageHandler(m_previous); }
    static QString all() { return s_lines.join(QLatin1Char('\n')); }

private:
    static void take(QtMsgType, const QMessageLogContext &, const QString &text) { s_lines << text; }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

// What reopening the examination shows: its row, its first body and the name on its layout.
struct Seen {
    QString row, rowFindings, body, layoutName;
    bool saved() const { return row != QLatin1String("<no row>"); }
};

// month: the examination's month folder; empty: the clock's month.
Seen seen(const QString &id, QString month = QString())
{
    Seen s;
    s.row = rowText(id, kName);
    s.rowFindings = rowText(id, kFindings);
    if (month.isEmpty())
        month = monthDir();
    const QString folder = month + id + QLatin1Char('/');
    const QString templ = currentDocument().templ();
    RichTextBox box;
    if (box.LoadFile(bodyFilePath(folder, templ, 0)))
        s.body = box.Text();
    ReportLayout l;
    if (readReportLayout(savedLayoutPath(folder, templ), &l)) {
        for (const LayoutElement &e : l.field)
            if (e.name == kName)
                s.layoutName = e.fieldValue;
    }
    return s;
}
} // namespace

class TestSaveSafety : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;

    // answers: to the start's questions, in order.
    bool start(const QList<int> &answers = {})
    {
        DialogSeam::reset();
        for (int a : answers)
            DialogSeam::queueAnswer(a);
        return (new w_qidong)->Form_Load();
    }
    // A new process on the same station folder.
    bool restart(const QList<int> &answers = {})
    {
        unloadStation();
        db_close();
        resetAppState();
        appState().g_app_dir = st->dir();
        appState().g_data_root = st->dir();
        // A damaged set.ini no longer switches the login off: the administrator logs in.
        users::ensureUserFiles();
        if (users::hasInitialPassword(users::adminName()))
            users::setPassword(users::adminName(), QStringLiteral("safe-1"));
        QTimer login;
        connect(&login, &QTimer::timeout, this, [] {
            if (auto *dlg = qobject_cast<w_login *>(QApplication::activeModalWidget())) {
                dlg->txt_pw->setText(QStringLiteral("safe-1"));
                dlg->cmd_ok->click();
            }
        });
        login.start(10);
        return start(answers);
    }
    w_rpt *current() const { return w_rpt::byTag(QStringLiteral("rpt_cur")); }
    // The operator types a name and findings.
    void type(const QString &name, const QString &findings)
    {
        w_fieldwrite *panel = w_fieldwrite::instance();
        for (int i = 0; i < panel->fieldCount(); ++i)
            if (panel->fieldCaption(i) == kName)
                panel->setFieldText(i, name);
        current()->body(0)->setText(findings);
        currentDocument().setModified(true);
    }
    // Examination 1 saved whole: 甲 with findings A.
    void saveFirstExamination()
    {
        QCOMPARE(currentDocument().id(), QStringLiteral("1"));
        type(QStringLiteral("甲"), QStringLiteral("A"));
        QVERIFY(reportdocs::saveBg());
        const Seen one = seen(QStringLiteral("1"));
        QCOMPARE(one.row, QStringLiteral("甲"));
        QCOMPARE(one.body, QStringLiteral("A"));
        QCOMPARE(one.layoutName, QStringLiteral("甲"));
        QCOMPARE(counterText(), QStringLiteral("2"));
    }
    void verifyFirstKept(const QString &month = QString())
    {
        const Seen one = seen(QStringLiteral("1"), month);
        QCOMPARE(one.row, QStringLiteral("甲"));
        QCOMPARE(one.rowFindings, QStringLiteral("A"));
        QCOMPARE(one.body, QStringLiteral("A"));
        QCOMPARE(one.layoutName, QStringLiteral("甲"));
    }

    // Another program holds kv.mdb locked (every query waits out the busy timeout and fails),
    // or the station's connection is closed.
    bool makeUnreadable(bool locked)
    {
        if (!locked) {
            db_close();
            return true;
        }
        QSqlDatabase lockDb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kLockName);
        lockDb.setDatabaseName(st->dbPath());
        QSqlQuery lock(lockDb);
        return lockDb.open() && lock.exec(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"))
            && lock.exec(QStringLiteral("BEGIN EXCLUSIVE"))
            && lock.exec(QStringLiteral("update zhu set 姓名=姓名 where 标识号=1"));
    }
    bool makeReadable(bool locked)
    {
        if (!locked)
            return db_open();
        {
            QSqlDatabase lockDb = QSqlDatabase::database(kLockName);
            QSqlQuery(lockDb).exec(QStringLiteral("ROLLBACK"));
            lockDb.close();
        }
        QSqlDatabase::removeDatabase(kLockName);
        return true;
    }
    QString said() const { return DialogSeam::messages().join(QLatin1Char('|')); }

    // Another program in the middle of a write to kv.mdb: the station reads on, and every write
    // of its own waits out the busy timeout and fails with "database is locked".
    bool holdWriteLock()
    {
        QSqlDatabase lockDb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kLockName);
        lockDb.setDatabaseName(st->dbPath());
        QSqlQuery lock(lockDb);
        return lockDb.open() && lock.exec(QStringLiteral("BEGIN IMMEDIATE"))
            && lock.exec(QStringLiteral("update zhu set 姓名=姓名 where 标识号=1"));
    }
    // Examination 2 (乙, findings B, one still) saved up to its whole journal, then killed.
    QStringList killSecondAfterItsJournal()
    {
        ExamDocument &cur = currentDocument();
        reportdocs::newBg();
        if (cur.id() != QLatin1String("2") || !writeBytes(cur.imageDir() + QStringLiteral("0.bmp"), "picture"))
            return {};
        type(QStringLiteral("乙"), QStringLiteral("B"));
        SavedFiles files;
        if (!current()->saveFiles(&files))
            return {};
        examsave::setStopAfterForTesting(int(files.size()) + 2);
        reportdocs::saveBg();
        examsave::setStopAfterForTesting(0);
        return bytesOf(examsave::journalPath()).contains("\"record\"") ? stagedIn(cur.dir()) : QStringList();
    }

private Q_SLOTS:
    void init()
    {
        st = std::make_unique<StationFixture>();
        QVERIFY(st->isValid());
        examsave::setStopAfterForTesting(0);
        setWriteFaultForTesting({});
        QVERIFY(start());
    }
    void cleanup()
    {
        if (QSqlDatabase::contains(kLockName))
            makeReadable(true);
        examsave::setStopAfterForTesting(0);
        setWriteFaultForTesting({});
        setCommitFaultForTesting({});
        setClockForTesting({});
        unloadStation();
        st.reset();
    }

    // A save stopped after each of its writes in turn, as a kill would stop it: after the next
    // start the examination shows one save whole, the saved one is untouched and the number
    // of a saved examination is not given again.
    void killedSave_data()
    {
        QTest::addColumn<bool>("firstSave");
        QTest::newRow("first save of the next patient") << true;
        QTest::newRow("second save of a saved examination") << false;
    }
    void killedSave()
    {
        ExamDocument &cur = currentDocument();
        QFETCH(bool, firstSave);
        int completedAt = 0;
        for (int stop = 1; stop < 40 && !completedAt; ++stop) {
            const QString label = QStringLiteral("stopped after write %1").arg(stop);
            cleanup();
            init();
            saveFirstExamination();
            if (firstSave) {
                reportdocs::newBg();
                QCOMPARE(cur.id(), QStringLiteral("2"));
            }
            type(QStringLiteral("乙"), QStringLiteral("B"));
            // A kill can come inside any write too: just before each file goes into place, a
            // journal on disk names every staged file there is.
            QStringList strayAtWrite;
            setCommitFaultForTesting([&strayAtWrite](const QString &path) {
                for (const QString &stray : strayStaged())
                    strayAtWrite << QStringLiteral("%1 while writing %2").arg(stray, path);
                return false;
            });
            examsave::setStopAfterForTesting(stop);
            reportdocs::saveBg();
            examsave::setStopAfterForTesting(0);
            setCommitFaultForTesting({});
            QVERIFY2(strayAtWrite.isEmpty(), qPrintable(label + QLatin1Char(' ') + strayAtWrite.join(QLatin1Char(' '))));
            QVERIFY2(strayStaged().isEmpty(), qPrintable(label + QLatin1Char(' ') + strayStaged().join(QLatin1Char(' '))));
            // A journal that only names the files about to be staged is no save yet.
            QFile journalFile(examsave::journalPath());
            const bool journal = journalFile.open(QIODevice::ReadOnly) && !journalFile.readAll().contains("\"staging\"");
            journalFile.close();
            if (!journal && seen(firstSave ? QStringLiteral("2") : QStringLiteral("1")).row == QStringLiteral("乙")
                && counterText() == QStringLiteral("%1").arg(firstSave ? 3 : 2))
                completedAt = stop;   // this stop came after the last write

            QVERIFY2(restart(), qPrintable(label));
            const QStringList said = DialogSeam::messages();
            const QString id = firstSave ? QStringLiteral("2") : QStringLiteral("1");
            const Seen s = seen(id);
            // One save, whole.
            if (s.row == QStringLiteral("乙")) {
                QVERIFY2(s.body == QStringLiteral("B") && s.layoutName == QStringLiteral("乙")
                             && s.rowFindings == QStringLiteral("B"),
                         qPrintable(label));
            } else if (firstSave) {
                QVERIFY2(!s.saved() && savedReportNames(monthDir() + id + QLatin1Char('/')).isEmpty(),
                         qPrintable(label));
            } else {
                verifyFirstKept();
            }
            if (firstSave)
                verifyFirstKept();
            // A finished save is said with its number.
            if (journal)
                QVERIFY2(said.join(QLatin1Char('|')).contains(QStringLiteral("标识号为 %1 的检查上次保存时被中断").arg(id)),
                         qPrintable(label + said.join(QLatin1Char('|'))));
            QVERIFY2(!QFile::exists(examsave::journalPath()), qPrintable(label));
            // Nothing staged is left beside the saved files, whichever examination it was.
            for (const QString &folder : {QStringLiteral("1"), QStringLiteral("2")})
                QVERIFY2(stagedIn(monthDir() + folder).isEmpty(), qPrintable(label + QStringLiteral(" folder ") + folder));
            // The new examination's number holds no saved examination.
            QVERIFY2(examnumber::numberTaken(monthDir(), cur.id()) == false, qPrintable(label));
            QVERIFY2(rowText(cur.id(), kName) == QStringLiteral("<no row>"), qPrintable(label));
        }
        QVERIFY2(completedAt > 3, "the save never ran to its end");
    }

    // A station with one saved examination started with a damaged set.ini: the next patient
    // gets a number of its own and examination 1 stays as it was.
    void damagedSettingsKeepTheSavedExamination_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("said");
        QTest::newRow("empty") << "empty" << "没有 [标识号] 当前";
        QTest::newRow("missing") << "missing" << "没有 [标识号] 当前";
        QTest::newRow("random bytes") << "random" << "没有 [标识号] 当前";
        QTest::newRow("section damaged") << "section" << "没有 [标识号] 当前";
        QTest::newRow("counter abc") << "abc" << "“abc”不是数字";
        QTest::newRow("counter negative") << "-5" << "“-5”是负数";
        QTest::newRow("counter zero") << "0" << "“0”不是正数";
        QTest::newRow("counter a fraction") << "12.5" << "“12.5”不是整数";
        QTest::newRow("counter set back") << "back" << "标识号为 1 的检查已经保存过";
        QTest::newRow("counter too large") << "large" << "超出标识号的范围";
        QTest::newRow("not writable") << "readonly" << "set.ini 无法写入";
    }
    void damagedSettingsKeepTheSavedExamination()
    {
        ExamDocument &cur = currentDocument();
        QFETCH(QString, damage);
        QFETCH(QString, said);
        saveFirstExamination();
        unloadStation();
        const QString ini = st->setIni();
        auto put = [&](const QByteArray &data) {
            QFile f(ini);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(data);
        };
        QFile f(ini);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray text = f.readAll();
        f.close();
        if (damage == QLatin1String("empty")) {
            put(QByteArray());
        } else if (damage == QLatin1String("missing")) {
            QVERIFY(QFile::remove(ini));
        } else if (damage == QLatin1String("random")) {
            QByteArray junk;
            quint32 x = 12345;
            for (int i = 0; i < 4096; ++i) {
                x = x * 1103515245u + 12345u;
                junk.append(char(x >> 16));
            }
            put(junk);
        } else if (damage == QLatin1String("section")) {
            put(text.replace("[\xb1\xea\xca\xb6\xba\xc5]", "[\xb1\xea\xca"));   // [标识号] cut in half
        } else if (QStringList{QStringLiteral("abc"), QStringLiteral("-5"), QStringLiteral("0"), QStringLiteral("12.5")}.contains(damage)) {
            ini_write(QStringLiteral("标识号"), QStringLiteral("当前"), damage, ini);
        } else if (damage == QLatin1String("back")) {
            ini_write(QStringLiteral("标识号"), QStringLiteral("当前"), QStringLiteral("1"), ini);
        } else if (damage == QLatin1String("large")) {
            ini_write(QStringLiteral("标识号"), QStringLiteral("当前"), QStringLiteral("99999999999"), ini);
        } else {
            setWriteFaultForTesting([ini](const QString &path) { return path == ini; });
        }

        QVERIFY(restart());
        QVERIFY2(DialogSeam::messages().join(QLatin1Char('|')).contains(said),
                 qPrintable(DialogSeam::messages().join(QLatin1Char('|'))));
        const QString number = cur.id();
        QCOMPARE(number, QStringLiteral("2"));
        type(QStringLiteral("乙"), QStringLiteral("B"));
        reportdocs::saveBg();
        verifyFirstKept();
        QCOMPARE(seen(number).row, QStringLiteral("乙"));

        // The next new examination, and the one after a restart, take a free number too.
        reportdocs::newBg();
        QVERIFY(examnumber::numberTaken(monthDir(), cur.id()) == false);
        QVERIFY(restart());
        QVERIFY(examnumber::numberTaken(monthDir(), cur.id()) == false);
        verifyFirstKept();
    }

    // The last number saved moves the counter past the end; the next start and the next new
    // examination take the first free number below it (gaps count, a folder with a saved
    // report does not), instead of refusing to run.
    void counterPastTheLastNumber()
    {
        ExamDocument &cur = currentDocument();
        saveFirstExamination();
        unloadStation();
        const QString last = QString::number(examnumber::kMaxNumber);
        QVERIFY(ini_write(QStringLiteral("标识号"), QStringLiteral("当前"), last, st->setIni()));
        QVERIFY(restart());
        QCOMPARE(cur.id(), last);
        type(QStringLiteral("乙"), QStringLiteral("B"));
        QVERIFY(reportdocs::saveBg());
        QCOMPARE(counterText(), QStringLiteral("2147483648"));

        QVERIFY2(restart(), qPrintable(said()));
        QCOMPARE(cur.id(), QStringLiteral("2"));
        QVERIFY2(said().contains(QStringLiteral("检查标识号已用到最大值")), qPrintable(said()));
        QCOMPARE(counterText(), QStringLiteral("2"));

        // Number 2 saved, 3 holds a saved report: the next one past the end is 4.
        type(QStringLiteral("丙"), QStringLiteral("C"));
        QVERIFY(reportdocs::saveBg());
        QVERIFY(QDir().mkpath(monthDir() + QStringLiteral("3")));
        QFile report(monthDir() + QStringLiteral("3/标准图文报告_report.ini"));
        QVERIFY(report.open(QIODevice::WriteOnly));
        report.close();
        QVERIFY(ini_write(QStringLiteral("标识号"), QStringLiteral("当前"), QStringLiteral("2147483648"), st->setIni()));
        reportdocs::newBg();
        QCOMPARE(cur.id(), QStringLiteral("4"));
        QCOMPARE(examnumber::nextFreeNumber(monthDir(), last), std::optional<QString>(QStringLiteral("4")));
        verifyFirstKept();
        QCOMPARE(seen(last).row, QStringLiteral("乙"));
    }

    // A taken number moves on after the highest saved one, not into a gap of the archive (the
    // walk would read every number below), skipping a folder that holds a saved report.
    void takenNumberMovesPastTheArchive()
    {
        QSqlQuery q(g_db_connection());
        for (int n : {100, 102, 107})
            QVERIFY(q.exec(QStringLiteral("insert into zhu (标识号) values (%1)").arg(n)));
        QVERIFY(QDir().mkpath(monthDir() + QStringLiteral("108")));
        QFile report(monthDir() + QStringLiteral("108/标准图文报告_report.ini"));
        QVERIFY(report.open(QIODevice::WriteOnly));
        report.close();
        QCOMPARE(examnumber::nextFreeNumber(monthDir(), QStringLiteral("101")), std::optional<QString>(QStringLiteral("101")));
        // A saved report with no row (its row deleted, the database restored from an older
        // copy) holds its number all the same.
        QCOMPARE(examnumber::nextFreeNumber(monthDir(), QStringLiteral("108")), std::optional<QString>(QStringLiteral("109")));
        QCOMPARE(examnumber::nextFreeNumber(monthDir(), QStringLiteral("100")), std::optional<QString>(QStringLiteral("109")));
        QCOMPARE(examnumber::numberTaken(monthDir(), QStringLiteral("102")), std::optional<bool>(true));
        QCOMPARE(examnumber::numberTaken(monthDir(), QStringLiteral("108")), std::optional<bool>(true));
        QCOMPARE(examnumber::numberTaken(monthDir(), QStringLiteral("103")), std::optional<bool>(false));
    }

    // A save the start cannot finish (another program holds kv.mdb in a write) holds its number,
    // though no row and no saved report hold it yet, wherever the counter stands: set back by
    // hand below it while the station runs (the walk past the archive) or past the last number
    // (the walk through the gaps from 1), 新建 gives the next patient the number after it, and
    // the number reads as taken.
    void unfinishedSaveHoldsItsNumber_data()
    {
        QTest::addColumn<QString>("counter");
        QTest::addColumn<QString>("told");
        QTest::newRow("set back to a saved number") << "1" << "标识号为 1 的检查已经保存过，新检查使用标识号 3";
        QTest::newRow("past the last number") << "2147483648" << "新检查使用尚未使用的标识号 3";
    }
    void unfinishedSaveHoldsItsNumber()
    {
        QFETCH(QString, counter);
        QFETCH(QString, told);
        ExamDocument &cur = currentDocument();
        saveFirstExamination();
        QVERIFY(!killSecondAfterItsJournal().isEmpty());
        const QString two = monthDir() + QStringLiteral("2/");
        QVERIFY(holdWriteLock());   // its row cannot be written
        QVERIFY(restart());
        QVERIFY2(said().contains(QStringLiteral("标识号为 2 的检查上次保存时被中断，仍未能保存完整")), qPrintable(said()));
        QCOMPARE(cur.id(), QStringLiteral("3"));

        QVERIFY(ini_write(QStringLiteral("标识号"), QStringLiteral("当前"), counter, st->setIni()));
        type(QStringLiteral("丙"), QStringLiteral("C"));
        DialogSeam::reset();
        DialogSeam::queueAnswer(ID_NO);   // the patient typed is not kept
        reportdocs::newBg();
        QVERIFY2(said().contains(told), qPrintable(said()));
        QCOMPARE(cur.id(), QStringLiteral("3"));
        QCOMPARE(counterText(), QStringLiteral("3"));
        QCOMPARE(examnumber::numberTaken(monthDir(), QStringLiteral("2")), std::optional<bool>(true));
        QCOMPARE(examnumber::numberTaken(monthDir(), QStringLiteral("3")), std::optional<bool>(false));
        for (const QString &from : {QStringLiteral("1"), QStringLiteral("2")})
            QCOMPARE(examnumber::nextFreeNumber(monthDir(), from), std::optional<QString>(QStringLiteral("3")));
        QCOMPARE(rowText(QStringLiteral("2"), kName), QStringLiteral("<no row>"));
        QVERIFY(savedReportNames(two).isEmpty());
    }

    // A capture and a save killed half way leave files the next start finishes or removes
    // before the image list counts the folder.
    void startFinishesInterruptedCaptures()
    {
        ExamDocument &cur = currentDocument();
        const QString images = cur.imageDir();
        QImage picture(16, 12, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QVERIFY(picture.save(images + QStringLiteral("0.bmp"), "BMP"));
        for (const QString &f : {images + QStringLiteral(".capture-Ab12Cd"), images + QStringLiteral("0.bmp.Xy34Zw"),
                                 cur.dir() + QStringLiteral("内镜报告diagnose0.rtf.saving")}) {
            QFile leftover(f);
            QVERIFY(leftover.open(QIODevice::WriteOnly));
            leftover.write("half");
        }
        QVERIFY(restart());
        QCOMPARE(QDir(images).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("0.bmp")});
        QFile still(images + QStringLiteral("0.bmp"));
        QVERIFY(still.open(QIODevice::ReadOnly));
        QVERIFY(still.read(3) == QByteArray("\xFF\xD8\xFF"));
        QVERIFY(QDir(cur.dir()).entryList({QStringLiteral("*.saving")}, QDir::Files).isEmpty());
        QCOMPARE(ImageStore(images).nextCaptureName(false), QStringLiteral("1.bmp"));
    }

    // A quit killed during its daily copy leaves the copy it wrote aside and that copy's
    // journal in save365/; the next start removes them, and nothing else there.
    void cutShortDailyCopyGoesAtStart()
    {
        const QString copies = st->path(QStringLiteral("save365/"));
        QVERIFY(QDir().mkpath(copies));
        // What the kill leaves: the files beside the copy while it runs, taken from a real copy
        // in slices (a database of more than one slice) before it is stopped.
        const QString big = st->path(QStringLiteral("big.mdb"));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("big"));
            db.setDatabaseName(big);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("create table t (b blob)")));
            QVERIFY(q.exec(QStringLiteral("insert into t values (zeroblob(4000000))")));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("big"));
        QTemporaryDir stash;
        QStringList left;
        const bool copied = db_backup_file(big, copies + QStringLiteral("5.mdb"), nullptr, [&](int, int) {
            for (const QString &f : QDir(copies).entryList(QDir::Files | QDir::Hidden)) {
                left << f;
                QFile::copy(copies + f, stash.filePath(f));
            }
            return false;
        });
        QVERIFY(!copied);
        QCOMPARE(left.size(), 2);   // the copy and its journal
        for (const QString &f : left)
            QVERIFY(QFile::rename(stash.filePath(f), copies + f));
        const QStringList kept{QStringLiteral("5.mdb"), QStringLiteral(".5.mdb.tmp"), QStringLiteral("notes.tmp"),
                               QStringLiteral(".kv.mdb.0123456789abcdef0123456789abcdef.tmp"),
                               QStringLiteral(".6.mdb.0123456789abcdef0123456789abcdef.tmp.old")};
        for (const QString &f : kept) {
            QFile file(copies + f);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }

        QVERIFY(restart());
        QStringList after = QDir(copies).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        QStringList expected = kept;
        expected.sort();
        after.sort();
        QCOMPARE(after, expected);
    }

    // A journal that names a file no save of its examination writes (outside the station,
    // another examination's folder, a way out through "..", through an examination or month
    // folder that is a link to a folder outside, or a link that leads nowhere) or a setting a
    // save never writes is no save: the start renames, writes and removes nothing it names but
    // the staged files in the station's examination folders, which no journal names now, drops
    // it and says why in the log.
    void foreignJournalIsDropped_data()
    {
        QTest::addColumn<QString>("target");     // "@O": a folder outside the station
        QTest::addColumn<QString>("link");       // made a link to a folder outside first ("!": to none)
        QTest::addColumn<QString>("number");
        QTest::addColumn<bool>("staging");
        QTest::addColumn<bool>("setting");
        QTest::newRow("outside the station") << QStringLiteral("@O/2026-12/1/a_report.ini") << QString() << "1" << false << false;
        QTest::newRow("another examination") << QStringLiteral("@M2/a_report.ini") << QString() << "1" << false << false;
        QTest::newRow("out through ..") << QStringLiteral("@M1/../2/a_report.ini") << QString() << "1" << false << false;
        QTest::newRow("a template") << QStringLiteral("@A/rpt_template/a.ini") << QString() << "1" << false << false;
        QTest::newRow("first journal, outside") << QStringLiteral("@O/2026-12/1/a_report.ini") << QString() << "1" << true << false;
        // Three parts as an examination's file has, the middle one "..": the station folder.
        QTest::newRow("first journal, out through ..") << QStringLiteral("@M../a_report.ini") << QString() << "1" << true << false;
        QTest::newRow("another setting") << QStringLiteral("@M1/a_report.ini") << QString() << "1" << false << true;
        QTest::newRow("linked examination folder") << QStringLiteral("@M7/victim.ini") << QStringLiteral("@M7") << "7" << false << false;
        QTest::newRow("linked examination folder, first journal")
            << QStringLiteral("@M7/victim.rtf") << QStringLiteral("@M7") << "7" << true << false;
        QTest::newRow("linked month folder") << QStringLiteral("@A/2020-1/7/victim.ini") << QStringLiteral("@A/2020-1") << "7" << false << false;
        QTest::newRow("linked month folder, first journal")
            << QStringLiteral("@A/2020-1/7/victim.rtf") << QStringLiteral("@A/2020-1") << "7" << true << false;
        QTest::newRow("examination folder linked to none")
            << QStringLiteral("@M7/victim.ini") << QStringLiteral("!@M7") << "7" << false << false;
        QTest::newRow("month folder linked to none")
            << QStringLiteral("@A/2020-1/7/victim.ini") << QStringLiteral("!@A/2020-1") << "7" << false << false;
        QTest::newRow("month folder linked to none, first journal")
            << QStringLiteral("@A/2020-1/7/victim.rtf") << QStringLiteral("!@A/2020-1") << "7" << true << false;
    }
    void foreignJournalIsDropped()
    {
        QFETCH(QString, target);
        QFETCH(QString, link);
        QFETCH(QString, number);
        QFETCH(bool, staging);
        QFETCH(bool, setting);
        saveFirstExamination();
        QTemporaryDir outside, linkedTo;
        const bool toNone = link.startsWith(QLatin1Char('!'));
        link.remove(QLatin1Char('!'));
        for (QString *path : {&target, &link})
            path->replace(QStringLiteral("@O"), outside.path())
                .replace(QStringLiteral("@M"), monthDir())
                .replace(QStringLiteral("@A/"), appState().g_app_dir);
        if (!link.isEmpty())
            QVERIFY(QFile::link(toNone ? linkedTo.filePath(QStringLiteral("gone")) : linkedTo.path(), link));
        const QString real = QDir::cleanPath(target);
        // Its staged name is nobody's once the journal is dropped, where the journal names it
        // plainly in a folder of the station's examinations.
        const bool stationsOwn = real == target && examsave::isExamFolder(QFileInfo(real).path(), QString());
        if (!toNone) {
            QVERIFY(QDir().mkpath(QFileInfo(real).absolutePath()));
            for (const auto &[file, text] : {std::pair{real, "kept"}, std::pair{examsave::stagedPath(real), "planted"}}) {
                QFile f(file);
                QVERIFY(f.open(QIODevice::WriteOnly) && f.write(text) > 0);
            }
        }
        const QMap<QString, QByteArray> linkedBefore = contentsOf(linkedTo.path());
        const QJsonObject record{{QStringLiteral("examId"), number},
                                 {QStringLiteral("fields"), QJsonArray{QJsonArray{kName, QStringLiteral("丁")}}}};
        const QJsonArray settings{
            QJsonArray{setIniPath(), setting ? QStringLiteral("报告格式") : QStringLiteral("标识号"),
                       setting ? QStringLiteral("geshi") : QStringLiteral("当前"), QStringLiteral("9")}};
        const QString files = setting ? savedLayoutPath(monthDir() + QStringLiteral("1/"), currentDocument().templ()) : target;
        const QJsonObject journal = staging
            ? QJsonObject{{QStringLiteral("staging"), true}, {QStringLiteral("files"), QJsonArray{files}}}
            : QJsonObject{{QStringLiteral("record"), record},
                          {QStringLiteral("files"), QJsonArray{files}},
                          {QStringLiteral("settings"), settings}};
        QVERIFY(writeFileAside(examsave::journalPath(), QJsonDocument(journal).toJson()));

        const LogLines log;
        const examsave::Recovery r = examsave::finishInterrupted();
        QCOMPARE(r.number, QString());
        QVERIFY(!QFile::exists(examsave::journalPath()));
        QVERIFY2(LogLines::all().contains(examsave::journalPath()) && LogLines::all().contains(QStringLiteral("names")),
                 qPrintable(LogLines::all()));
        if (!toNone) {
            QCOMPARE(bytesOf(real), QByteArray("kept"));
            QCOMPARE(bytesOf(examsave::stagedPath(real)), stationsOwn ? QByteArray("<none>") : QByteArray("planted"));
        }
        QCOMPARE(contentsOf(linkedTo.path()), linkedBefore);
        if (number != QLatin1String("1"))
            QCOMPARE(rowText(number, kName), QStringLiteral("<no row>"));
        QCOMPARE(counterText(), QStringLiteral("2"));
        QCOMPARE(ini_read(QStringLiteral("报告格式"), QStringLiteral("geshi"), setIniPath()) == QLatin1String("9"), false);
        verifyFirstKept();
    }

    // Staged names (a file, a link to a file outside, a link that leads nowhere) that no journal
    // names, in the current examination's folder or a saved one's that a first journal or a
    // journal that is no save names: the start removes them all, never what a link points to.
    // A link at saving.jnl is no journal, whatever it points to: never read, only removed.
    void startRemovesStagedFilesNoJournalNames_data()
    {
        QTest::addColumn<QString>("journal");   // at saving.jnl: none, "first", "no save", "link"
        QTest::addColumn<bool>("current");      // in the next current examination's folder, else in 1's
        QTest::newRow("current examination, no journal") << QString() << true;
        QTest::newRow("saved examination, first journal") << QStringLiteral("first") << false;
        QTest::newRow("saved examination, journal that is no save") << QStringLiteral("no save") << false;
        QTest::newRow("current examination, journal that is no save") << QStringLiteral("no save") << true;
        QTest::newRow("current examination, a link at the journal") << QStringLiteral("link") << true;
    }
    void startRemovesStagedFilesNoJournalNames()
    {
        QFETCH(QString, journal);
        QFETCH(bool, current);
        saveFirstExamination();
        const QString folder = monthDir() + (current ? QStringLiteral("2/") : QStringLiteral("1/"));
        QVERIFY(QDir().mkpath(folder));
        QTemporaryDir outside;
        const QString victim = outside.filePath(QStringLiteral("victim.ini"));
        QVERIFY(writeBytes(victim, "theirs"));
        const QString layout = savedLayoutPath(folder, currentDocument().templ());
        QVERIFY(writeBytes(examsave::stagedPath(layout), "staged"));
        QVERIFY(QFile::link(victim, folder + QStringLiteral("a.rtf.saving")));
        QVERIFY(QFile::link(outside.filePath(QStringLiteral("gone")), folder + QStringLiteral("b.ini.saving")));
        QCOMPARE(stagedIn(folder).size(), 3);
        if (!journal.isEmpty()) {
            const QJsonObject first{{QStringLiteral("staging"), true}, {QStringLiteral("files"), QJsonArray{layout}}};
            // The examination's own file, but a setting no save writes.
            const QJsonObject noSave{
                {QStringLiteral("record"), QJsonObject{{QStringLiteral("examId"), current ? QStringLiteral("2") : QStringLiteral("1")}}},
                {QStringLiteral("files"), QJsonArray{layout}},
                {QStringLiteral("settings"), QJsonArray{QJsonArray{setIniPath(), QStringLiteral("报告格式"), QStringLiteral("geshi"), QStringLiteral("9")}}}};
            // A whole journal of examination 2, outside, that a link points to.
            const QJsonObject whole{
                {QStringLiteral("record"), QJsonObject{{QStringLiteral("examId"), QStringLiteral("2")},
                                                       {QStringLiteral("fields"), QJsonArray{QJsonArray{kName, QStringLiteral("丁")}}}}},
                {QStringLiteral("files"), QJsonArray{layout}}};
            if (journal == QLatin1String("link")) {
                QVERIFY(writeBytes(outside.filePath(QStringLiteral("saving.jnl")), QJsonDocument(whole).toJson()));
                QVERIFY(QFile::link(outside.filePath(QStringLiteral("saving.jnl")), examsave::journalPath()));
            } else {
                QVERIFY(writeFileAside(examsave::journalPath(), QJsonDocument(journal == QLatin1String("first") ? first : noSave).toJson()));
            }
        }
        const QMap<QString, QByteArray> before = contentsOf(outside.path());

        QVERIFY(restart());
        QCOMPARE(currentDocument().id(), QStringLiteral("2"));
        QCOMPARE(stagedIn(folder), QStringList());
        QCOMPARE(contentsOf(outside.path()), before);
        QVERIFY(!QFileInfo::exists(examsave::journalPath()) && !QFileInfo(examsave::journalPath()).isSymLink());
        QVERIFY2(!said().contains(QStringLiteral("上次保存时被中断")), qPrintable(said()));
        QCOMPARE(rowText(QStringLiteral("2"), kName), QStringLiteral("<no row>"));
        verifyFirstKept();
    }

    // The start cannot finish a save (the database refuses its row): the journal stays, and so do
    // the staged files it names, in their folder, which the next patient (the next number) does
    // not take; the next start finishes the save with them.
    void unfinishedSaveKeepsItsStagedFiles()
    {
        saveFirstExamination();
        reportdocs::newBg();
        QCOMPARE(currentDocument().id(), QStringLiteral("2"));
        const QString folder = currentDocument().dir();
        type(QStringLiteral("乙"), QStringLiteral("B"));
        SavedFiles files;
        QVERIFY(current()->saveFiles(&files));
        examsave::setStopAfterForTesting(int(files.size()) + 2);   // the whole journal written
        reportdocs::saveBg();
        examsave::setStopAfterForTesting(0);
        QVERIFY(bytesOf(examsave::journalPath()).contains("\"record\""));
        const QStringList staged = stagedIn(folder);
        QCOMPARE(staged.size(), files.size());

        QSqlQuery refuse(g_db_connection());
        QVERIFY(refuse.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON zhu WHEN NEW.姓名 = '乙' "
                                           "BEGIN SELECT RAISE(ABORT, 'refused by test'); END")));
        QVERIFY(restart());
        QVERIFY2(said().contains(QStringLiteral("标识号为 2 的检查上次保存时被中断，仍未能保存完整")), qPrintable(said()));
        QCOMPARE(currentDocument().id(), QStringLiteral("3"));
        QCOMPARE(stagedIn(folder), staged);
        QVERIFY(QFile::exists(examsave::journalPath()));

        QVERIFY(QSqlQuery(g_db_connection()).exec(QStringLiteral("DROP TRIGGER refuse")));
        QVERIFY(restart());
        QVERIFY2(said().contains(QStringLiteral("标识号为 2 的检查上次保存时被中断，现已保存完整")), qPrintable(said()));
        const Seen two = seen(QStringLiteral("2"));
        QCOMPARE(two.row, QStringLiteral("乙"));
        QCOMPARE(two.body, QStringLiteral("B"));
        QCOMPARE(two.layoutName, QStringLiteral("乙"));
        QCOMPARE(stagedIn(folder), QStringList());
    }

    // A save killed after its whole journal, and the start unable to finish it (the folder
    // refuses the renames, or another program holds kv.mdb in a write): the journal is kept
    // with its staged files and its examination's still until it is finished; its number is
    // never given to the next patient; the next patient's save tries it first and, while it
    // still fails, is refused naming it, so no save replaces its journal; 新建 discards only
    // the next patient's own folder; every start says it again. Once the obstacle is gone
    // (found by the next save, or by the next start) both examinations are whole, each in its
    // own folder.
    void unfinishedJournalIsKeptUntilFinished_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("clearedAtStart");
        QTest::newRow("folder refuses, finished by the next save") << false << false;
        QTest::newRow("folder refuses, finished by the next start") << false << true;
        QTest::newRow("database locked, finished by the next save") << true << false;
        QTest::newRow("database locked, finished by the next start") << true << true;
    }
    void unfinishedJournalIsKeptUntilFinished()
    {
        QFETCH(bool, locked);
        QFETCH(bool, clearedAtStart);
        ExamDocument &cur = currentDocument();
        saveFirstExamination();
        const QStringList staged = killSecondAfterItsJournal();
        QVERIFY(!staged.isEmpty());
        const QString two = monthDir() + QStringLiteral("2/");
        const QString three = monthDir() + QStringLiteral("3/");
        auto secondWaits = [&](const QString &label) {
            QVERIFY2(QString::fromUtf8(bytesOf(examsave::journalPath())).contains(QStringLiteral("乙")), qPrintable(label));
            QVERIFY2(stagedIn(two) == staged, qPrintable(label + stagedIn(two).join(QLatin1Char(' '))));
            QVERIFY2(bytesOf(two + QStringLiteral("image/0.bmp")) == "picture", qPrintable(label));
        };
        const QString unfinished = QStringLiteral("标识号为 2 的检查上次保存时被中断，仍未能保存完整");
        if (locked)
            QVERIFY(holdWriteLock());
        else
            setWriteFaultForTesting([two](const QString &path) { return path.startsWith(two); });

        QVERIFY(restart());
        QVERIFY2(said().contains(unfinished) && (!locked || said().contains(QStringLiteral("database is locked"))),
                 qPrintable(said()));
        QVERIFY2(!said().contains(QStringLiteral("上次未保存的检查留下了")), qPrintable(said()));
        QCOMPARE(cur.id(), QStringLiteral("3"));
        secondWaits(QStringLiteral("at the start"));

        type(QStringLiteral("丙"), QStringLiteral("C"));
        DialogSeam::reset();
        QVERIFY(!reportdocs::saveBg());
        QVERIFY2(said().contains(unfinished) && said().contains(QStringLiteral("标识号为 3 的检查没有保存")), qPrintable(said()));
        QCOMPARE(rowText(QStringLiteral("3"), kName), QStringLiteral("<no row>"));
        QVERIFY(cur.modified());
        QVERIFY(stagedIn(three).isEmpty());
        secondWaits(QStringLiteral("after the next save"));

        // 新建, the next patient discarded: its own number again, the waiting folder untouched.
        DialogSeam::reset();
        DialogSeam::queueAnswer(ID_NO);
        reportdocs::newBg();
        QCOMPARE(cur.id(), QStringLiteral("3"));
        secondWaits(QStringLiteral("after 新建"));
        QVERIFY(restart());
        QVERIFY2(said().contains(unfinished), qPrintable(said()));
        QCOMPARE(cur.id(), QStringLiteral("3"));
        secondWaits(QStringLiteral("at the second start"));

        if (locked)
            QVERIFY(makeReadable(true));
        else
            setWriteFaultForTesting({});
        const QString finished = QStringLiteral("标识号为 2 的检查上次保存时被中断，现已保存完整");
        if (clearedAtStart) {
            QVERIFY(restart());
            QVERIFY2(said().contains(finished), qPrintable(said()));
            QCOMPARE(cur.id(), QStringLiteral("3"));
        }
        type(QStringLiteral("丙"), QStringLiteral("C"));
        DialogSeam::reset();
        QVERIFY2(reportdocs::saveBg(), qPrintable(said()));
        QCOMPARE(said().contains(finished), !clearedAtStart);
        verifyFirstKept();
        const Seen second = seen(QStringLiteral("2")), third = seen(QStringLiteral("3"));
        QCOMPARE(second.row, QStringLiteral("乙"));
        QCOMPARE(second.body, QStringLiteral("B"));
        QCOMPARE(second.layoutName, QStringLiteral("乙"));
        QCOMPARE(bytesOf(two + QStringLiteral("image/0.bmp")), QByteArray("picture"));
        QCOMPARE(third.row, QStringLiteral("丙"));
        QCOMPARE(third.body, QStringLiteral("C"));
        QCOMPARE(counterText(), QStringLiteral("4"));
        QVERIFY(!QFile::exists(examsave::journalPath()));
        QCOMPARE(stagedIn(two), QStringList());
        QCOMPARE(stagedIn(three), QStringList());
    }

    // The database refuses the row of a save, and a kill comes while the save takes itself back
    // (after the first journal is back, after each staged file is gone): the operator was told
    // the examination was not saved, so the next start finishes nothing and says nothing, and
    // leaves nothing staged.
    void refusedRowKilledWhileUndone_data()
    {
        QTest::addColumn<int>("after");   // steps after the whole journal's; 0: every staged file gone
        QTest::newRow("first journal back") << 1;
        QTest::newRow("one staged file gone") << 2;
        QTest::newRow("every staged file gone") << 0;
    }
    void refusedRowKilledWhileUndone()
    {
        QFETCH(int, after);
        ExamDocument &cur = currentDocument();
        saveFirstExamination();
        reportdocs::newBg();
        type(QStringLiteral("乙"), QStringLiteral("B"));
        SavedFiles files;
        QVERIFY(current()->saveFiles(&files));
        QSqlQuery refuse(g_db_connection());
        QVERIFY(refuse.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON zhu WHEN NEW.姓名 = '乙' "
                                           "BEGIN SELECT RAISE(ABORT, 'refused by test'); END")));
        examsave::setStopAfterForTesting(int(files.size()) + 2 + (after ? after : int(files.size()) + 1));
        QVERIFY(!reportdocs::saveBg());
        examsave::setStopAfterForTesting(0);
        QVERIFY(QSqlQuery(g_db_connection()).exec(QStringLiteral("DROP TRIGGER refuse")));
        QVERIFY2(!bytesOf(examsave::journalPath()).contains("\"record\""), bytesOf(examsave::journalPath()).constData());

        QVERIFY(restart());
        QVERIFY2(!said().contains(QStringLiteral("上次保存时被中断")), qPrintable(said()));
        QCOMPARE(rowText(QStringLiteral("2"), kName), QStringLiteral("<no row>"));
        QCOMPARE(cur.id(), QStringLiteral("2"));
        QCOMPARE(stagedIn(cur.dir()), QStringList());
        QVERIFY(!QFile::exists(examsave::journalPath()));
        verifyFirstKept();
    }

    // What kills leave that no journal covers goes at the next start: the whole journal's copy
    // written aside and linked under its temporary name but not yet renamed over the first
    // journal ("saving.jnl.XXXXXX", the patient's row in it), and a staged name with a backslash
    // in the folder the first journal names. A file that only begins like the copy stays.
    void startSweepsWhatKillsLeave()
    {
        ExamDocument &cur = currentDocument();
        saveFirstExamination();
        reportdocs::newBg();
        const QString two = cur.dir();
        type(QStringLiteral("乙"), QStringLiteral("B"));
        SavedFiles files;
        QVERIFY(current()->saveFiles(&files));
        examsave::setStopAfterForTesting(int(files.size()) + 1);   // every file staged, the first journal
        reportdocs::saveBg();
        examsave::setStopAfterForTesting(0);
        QVERIFY(bytesOf(examsave::journalPath()).contains("\"staging\""));
        const QString aside = examsave::journalPath() + QStringLiteral(".Ab3dE9");
        const QString notOurs = examsave::journalPath() + QStringLiteral(".notes");
        QVERIFY(writeBytes(aside, "{\"record\": {\"examId\": \"2\"}}"));
        QVERIFY(writeBytes(notOurs, "kept"));
        QVERIFY(writeBytes(two + QStringLiteral("a\\b.saving"), "staged"));
        QVERIFY(!stagedIn(two).isEmpty());

        QVERIFY(restart());
        QVERIFY(!QFileInfo::exists(aside));
        QCOMPARE(bytesOf(notOurs), QByteArray("kept"));
        QVERIFY(!QFile::exists(examsave::journalPath()));
        QCOMPARE(cur.id(), QStringLiteral("2"));
        QCOMPARE(stagedIn(two), QStringList());
        QVERIFY2(!said().contains(QStringLiteral("上次保存时被中断")), qPrintable(said()));
        QCOMPARE(rowText(QStringLiteral("2"), kName), QStringLiteral("<no row>"));
    }

    // kv.mdb replaced while the station runs (another file renamed over it): the save writes
    // nothing and says that the database was replaced and the station must be started again;
    // started again, it saves.
    void databaseReplacedWhileRunning()
    {
        ExamDocument &cur = currentDocument();
        saveFirstExamination();
        reportdocs::newBg();
        const QString replacement = st->path(QStringLiteral("kv_new.mdb"));
        QVERIFY(db_backup_file(st->dbPath(), replacement));
        QVERIFY(std::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(st->dbPath()).constData()) == 0);
        type(QStringLiteral("乙"), QStringLiteral("B"));
        DialogSeam::reset();
        QVERIFY(!reportdocs::saveBg());
        QCOMPARE(DialogSeam::messages().size(), 1);
        QVERIFY2(said().contains(QStringLiteral("被另一个文件替换")) && said().contains(QStringLiteral("重新启动"))
                     && said().contains(QStringLiteral("标识号为 2 的检查没有保存")),
                 qPrintable(said()));
        QVERIFY(cur.modified());
        QVERIFY(!QFile::exists(examsave::journalPath()));
        QCOMPARE(stagedIn(cur.dir()), QStringList());

        QVERIFY(restart());
        QCOMPARE(cur.id(), QStringLiteral("2"));
        type(QStringLiteral("乙"), QStringLiteral("B"));
        QVERIFY2(reportdocs::saveBg(), qPrintable(said()));
        QCOMPARE(seen(QStringLiteral("2")).row, QStringLiteral("乙"));
        verifyFirstKept();
    }

    // A link in place of the staged layout once the whole journal is written (to a file outside,
    // or leading nowhere), met by the start or by the save itself: it is removed, never put in
    // place nor skipped as already placed; the layout keeps its saved content, the operator hears
    // that the examination was not saved whole, naming the layout, and no later start calls it
    // whole.
    void stagedLinkUnderAWholeJournal_data()
    {
        QTest::addColumn<bool>("toNone");
        QTest::addColumn<bool>("atStart");
        QTest::newRow("link to a file, at the start") << false << true;
        QTest::newRow("link to none, at the start") << true << true;
        QTest::newRow("link to a file, at the save") << false << false;
        QTest::newRow("link to none, at the save") << true << false;
    }
    void stagedLinkUnderAWholeJournal()
    {
        QFETCH(bool, toNone);
        QFETCH(bool, atStart);
        saveFirstExamination();
        const QString folder = currentDocument().dir();
        const QString layout = savedLayoutPath(folder, currentDocument().templ());
        const QByteArray saved = bytesOf(layout);
        QTemporaryDir outside;
        const QString victim = outside.filePath(QStringLiteral("victim.ini"));
        QVERIFY(writeBytes(victim, "theirs"));
        const QString pointTo = toNone ? outside.filePath(QStringLiteral("gone")) : victim;
        const QMap<QString, QByteArray> before = contentsOf(outside.path());
        auto plantLink = [&] { return removeEntry(examsave::stagedPath(layout)) && QFile::link(pointTo, examsave::stagedPath(layout)); };

        type(QStringLiteral("乙"), QStringLiteral("B"));
        DialogSeam::reset();
        SavedFiles files;
        QVERIFY(current()->saveFiles(&files));
        if (atStart) {
            examsave::setStopAfterForTesting(int(files.size()) + 2);   // the whole journal written
            reportdocs::saveBg();
            examsave::setStopAfterForTesting(0);
            QVERIFY(bytesOf(examsave::journalPath()).contains("\"record\""));
            QVERIFY(plantLink());
            QVERIFY(restart());
            QVERIFY2(said().contains(QStringLiteral("标识号为 1 的检查上次保存时被中断，仍未能保存完整"))
                         && said().contains(QDir::toNativeSeparators(layout)),
                     qPrintable(said()));
        } else {
            // Planted as the whole journal goes into place.
            bool planted = false;
            setCommitFaultForTesting([&](const QString &path) {
                if (path == examsave::journalPath() && bytesOf(examsave::stagedPath(layout)) != "<none>" && !planted)
                    planted = plantLink();
                return false;
            });
            QVERIFY(!reportdocs::saveBg());
            setCommitFaultForTesting({});
            QVERIFY(planted);
            QVERIFY2(said().startsWith(QStringLiteral("写出错！")) && said().contains(QDir::toNativeSeparators(layout))
                         && said().contains(QStringLiteral("标识号为 1 的检查没有保存完整")),
                     qPrintable(said()));
        }
        QVERIFY2(!said().contains(QStringLiteral("现已保存完整")), qPrintable(said()));
        QVERIFY(!QFileInfo(layout).isSymLink());
        QCOMPARE(bytesOf(layout), saved);
        QCOMPARE(stagedIn(folder), QStringList());
        QCOMPARE(contentsOf(outside.path()), before);
        QCOMPARE(seen(QStringLiteral("1")).body, QStringLiteral("B"));
        QVERIFY(!QFile::exists(examsave::journalPath()));
        QVERIFY(restart());
        QVERIFY2(!said().contains(QStringLiteral("标识号为 1")), qPrintable(said()));
    }

    // A link at saving.jnl, to a file outside or leading nowhere, there before the save or planted
    // while it stages its files: neither journal is written through it, and the save goes on.
    void journalNeverWrittenThroughALink_data()
    {
        QTest::addColumn<bool>("toNone");
        QTest::addColumn<bool>("whileStaging");
        QTest::newRow("link to a file, first journal") << false << false;
        QTest::newRow("link to none, first journal") << true << false;
        QTest::newRow("link to a file, whole journal") << false << true;
        QTest::newRow("link to none, whole journal") << true << true;
    }
    void journalNeverWrittenThroughALink()
    {
        QFETCH(bool, toNone);
        QFETCH(bool, whileStaging);
        saveFirstExamination();
        QTemporaryDir outside;
        const QString victim = outside.filePath(QStringLiteral("victim.jnl"));
        QVERIFY(writeBytes(victim, "theirs"));
        const QString pointTo = toNone ? outside.filePath(QStringLiteral("gone")) : victim;
        const QMap<QString, QByteArray> before = contentsOf(outside.path());
        auto plantLink = [&] { return removeEntry(examsave::journalPath()) && QFile::link(pointTo, examsave::journalPath()); };
        bool planted = false;
        if (!whileStaging)
            planted = plantLink();
        else
            setCommitFaultForTesting([&](const QString &path) {
                if (path.endsWith(QLatin1String(".saving")) && !planted)
                    planted = plantLink();
                return false;
            });
        type(QStringLiteral("乙"), QStringLiteral("B"));
        DialogSeam::reset();
        QVERIFY2(reportdocs::saveBg(), qPrintable(said()));
        setCommitFaultForTesting({});
        QVERIFY(planted);
        QCOMPARE(contentsOf(outside.path()), before);
        QVERIFY(!QFileInfo::exists(examsave::journalPath()) && !QFileInfo(examsave::journalPath()).isSymLink());
        QCOMPARE(seen(QStringLiteral("1")).layoutName, QStringLiteral("乙"));
    }

    // Finishing an opened examination's save writes its own row: a field named 标识号 in the
    // journal does not move the row onto another number.
    void journalKeepsTheRowsNumber()
    {
        saveFirstExamination();
        const QJsonObject record{{QStringLiteral("examId"), QStringLiteral("1")},
                                 {QStringLiteral("opened"), true},
                                 {QStringLiteral("fields"), QJsonArray{QJsonArray{QStringLiteral("标识号"), QStringLiteral("2")},
                                                                       QJsonArray{kName, QStringLiteral("丁")}}}};
        QVERIFY(writeFileAside(examsave::journalPath(),
                               QJsonDocument(QJsonObject{{QStringLiteral("record"), record}}).toJson()));
        const examsave::Recovery r = examsave::finishInterrupted();
        QVERIFY(r.ok);
        QCOMPARE(r.number, QStringLiteral("1"));
        QCOMPARE(rowText(QStringLiteral("1"), kName), QStringLiteral("丁"));
        QCOMPARE(rowText(QStringLiteral("2"), kName), QStringLiteral("<no row>"));
    }

    // A station killed while an examination that was never saved held stills, a clip or both:
    // the next start asks about them. Yes keeps them for the examination on screen, saved as
    // captured (采集) when stills were kept; No moves them whole into the holding area, and the
    // next patient's saved examination holds none.
    void unsavedStillsAtStart_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("stills");
        QTest::addColumn<bool>("clip");
        QTest::addColumn<QString>("captured");
        QTest::addColumn<QString>("asked");
        const QString both = QStringLiteral("2 幅图像和 1 段录像");
        QTest::newRow("yes: kept") << int(ID_YES) << 2 << true << QStringLiteral("是") << both;
        QTest::newRow("no: held") << int(ID_NO) << 2 << true << QStringLiteral("否") << both;
        // Captured (采集) follows the stills, whatever the clips.
        QTest::newRow("stills only, kept") << int(ID_YES) << 2 << false << QStringLiteral("是") << QStringLiteral("2 幅图像");
        QTest::newRow("a clip only, kept") << int(ID_YES) << 0 << true << QStringLiteral("否") << QStringLiteral("1 段录像");
    }
    void unsavedStillsAtStart()
    {
        QFETCH(int, answer);
        QFETCH(int, stills);
        QFETCH(bool, clip);
        QFETCH(QString, captured);
        QFETCH(QString, asked);
        const QString exam = currentDocument().dir();
        QMap<QString, QByteArray> left;
        for (int n = 0; n < stills; ++n) {
            QImage picture(16, 12, QImage::Format_RGB32);
            picture.fill(n ? Qt::green : Qt::red);
            QByteArray jpeg;
            QBuffer buffer(&jpeg);
            QVERIFY(buffer.open(QIODevice::WriteOnly) && picture.save(&buffer, "JPEG"));
            left.insert(QStringLiteral("image/%1.bmp").arg(n), jpeg);
        }
        if (clip)
            left.insert(QStringLiteral("avi/0.avi"), QByteArray("RIFF clip"));
        for (auto it = left.cbegin(); it != left.cend(); ++it) {
            QFile f(exam + it.key());
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(it.value()) == it.value().size());
        }

        QVERIFY(restart({answer}));
        QVERIFY2(said().contains(QStringLiteral("上次未保存的检查留下了 %1，是否用于当前检查？").arg(asked)), qPrintable(said()));
        QCOMPARE(currentDocument().id(), QStringLiteral("1"));
        type(QStringLiteral("乙"), QStringLiteral("B"));
        QVERIFY(reportdocs::saveBg());
        QCOMPARE(rowText(QStringLiteral("1"), QStringLiteral("采集")), captured);
        const QString saved = monthDir() + QStringLiteral("1/");
        const QStringList items = precapture::items();
        if (answer == ID_YES) {
            for (auto it = left.cbegin(); it != left.cend(); ++it)
                QVERIFY2(QFile::exists(saved + it.key()), qPrintable(it.key()));
            QVERIFY(items.isEmpty());
            return;
        }
        QVERIFY(QDir(saved + QStringLiteral("image")).entryList(QDir::Files | QDir::Hidden).isEmpty());
        QVERIFY(QDir(saved + QStringLiteral("avi")).entryList(QDir::Files | QDir::Hidden).isEmpty());
        QCOMPARE(items.size(), 1);
        QVERIFY2(items.first().startsWith(QStringLiteral("未保存的检查=1-")), qPrintable(items.first()));
        const QString held = precapture::itemFolder(items.first());
        QCOMPARE(precapture::heldStills(held), (QStringList{QStringLiteral("0t.bmp"), QStringLiteral("1t.bmp")}));
        auto bytes = [](const QString &path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        QCOMPARE(bytes(held + QStringLiteral("0t.bmp")), left.value(QStringLiteral("image/0.bmp")));
        QCOMPARE(bytes(held + QStringLiteral("1t.bmp")), left.value(QStringLiteral("image/1.bmp")));
        QCOMPARE(bytes(held + QStringLiteral("0.avi")), left.value(QStringLiteral("avi/0.avi")));
    }

    // A database that cannot be read while a new examination takes its number (locked by
    // another program, or closed) is "don't know", never "no examination saved": 新建 stops
    // with a message, the examination shown stays, and no saved examination's folder is
    // emptied. Here examination 2 was saved by another station: a row, and stills only.
    void unreadableDatabaseStopsNew_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::newRow("closed connection") << false;
        QTest::newRow("locked by another program") << true;
    }
    void unreadableDatabaseStopsNew()
    {
        ExamDocument &cur = currentDocument();
        QFETCH(bool, locked);
        saveFirstExamination();
        QSqlQuery q(g_db_connection());
        QVERIFY(q.exec(QStringLiteral("insert into zhu (标识号, 姓名) values (2, '别人')")));
        const QString other = monthDir() + QStringLiteral("2/image/");
        QVERIFY(QDir().mkpath(other));
        QFile still(other + QStringLiteral("0.bmp"));
        QVERIFY(still.open(QIODevice::WriteOnly));
        still.write("picture");
        still.close();

        QVERIFY(makeUnreadable(locked));
        DialogSeam::reset();
        reportdocs::newBg();
        QVERIFY2(DialogSeam::messages().join(QLatin1Char('|')).contains(QStringLiteral("无法读取数据库")),
                 qPrintable(DialogSeam::messages().join(QLatin1Char('|'))));
        QVERIFY(QFile::exists(other + QStringLiteral("0.bmp")));
        QCOMPARE(cur.id(), QStringLiteral("1"));
        QVERIFY(cur.savedOnce());
        QCOMPARE(current()->body(0)->Text(), QStringLiteral("A"));
        QVERIFY(makeReadable(locked));
        // Once the database answers again the new examination skips the other station's number.
        reportdocs::newBg();
        QCOMPARE(cur.id(), QStringLiteral("3"));
        QVERIFY(QFile::exists(other + QStringLiteral("0.bmp")));
        verifyFirstKept();
    }

    // The last line of defence: a row that appeared under the current number while it was
    // being entered is kept; the examination is saved under the next free number, with its stills.
    void firstSaveFindsItsNumberTaken()
    {
        ExamDocument &cur = currentDocument();
        QCOMPARE(cur.id(), QStringLiteral("1"));
        QFile still(cur.imageDir() + QStringLiteral("0.bmp"));
        QVERIFY(still.open(QIODevice::WriteOnly));
        still.write("picture");
        still.close();
        QSqlQuery q(g_db_connection());
        QVERIFY(q.exec(QStringLiteral("insert into zhu (标识号, 姓名) values (1, '别人')")));
        type(QStringLiteral("甲"), QStringLiteral("A"));
        DialogSeam::reset();
        QVERIFY(reportdocs::saveBg());
        QCOMPARE(rowText(QStringLiteral("1"), kName), QStringLiteral("别人"));
        QCOMPARE(cur.id(), QStringLiteral("2"));
        QCOMPARE(seen(QStringLiteral("2")).row, QStringLiteral("甲"));
        QCOMPARE(seen(QStringLiteral("2")).body, QStringLiteral("A"));
        QVERIFY(QFile::exists(monthDir() + QStringLiteral("2/image/0.bmp")));
        QCOMPARE(counterText(), QStringLiteral("3"));
        QVERIFY(DialogSeam::messages().join(QLatin1Char('|')).contains(QStringLiteral("本检查改用标识号 2 保存")));
    }
    // The stills going with the examination to the next free number stay in the station and
    // in their folders: the next number's folder a link out of the station, nothing moves and
    // nothing there changes, the operator is told and the examination is not saved; a still
    // whose name begins with ':' moves as its own, the file of that name in the current folder
    // stays where it is.
    void takenNumberMovesStillsOnlyWithinTheStation_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::newRow("next folder a link outside") << true;
        QTest::newRow("still named with ':' first") << false;
    }
    void takenNumberMovesStillsOnlyWithinTheStation()
    {
        QFETCH(bool, linked);
        ExamDocument &cur = currentDocument();
        const QString stillName = linked ? QStringLiteral("0.bmp") : QStringLiteral(":0.bmp");
        QFile still(cur.imageDir() + stillName);
        QVERIFY(still.open(QIODevice::WriteOnly) && still.write("picture") == 7);
        still.close();
        QTemporaryDir outside;
        QVERIFY(QDir(outside.path()).mkpath(QStringLiteral("image")));
        QFile theirs(outside.path() + QStringLiteral("/image/") + stillName);
        QVERIFY(theirs.open(QIODevice::WriteOnly) && theirs.write("theirs") == 6);
        theirs.close();
        const QString next = monthDir() + QStringLiteral("2");
        if (linked)
            QVERIFY(QFile::link(outside.path(), next));
        const QString current = QDir::currentPath();
        QVERIFY(QDir::setCurrent(outside.path() + QStringLiteral("/image")));
        const QMap<QString, QByteArray> before = contentsOf(outside.path());
        QSqlQuery q(g_db_connection());
        QVERIFY(q.exec(QStringLiteral("insert into zhu (标识号, 姓名) values (1, '别人')")));
        type(QStringLiteral("甲"), QStringLiteral("A"));
        DialogSeam::reset();
        const bool saved = reportdocs::saveBg();
        QVERIFY(QDir::setCurrent(current));
        QCOMPARE(contentsOf(outside.path()), before);
        if (linked) {
            QVERIFY(!saved);
            QVERIFY2(said().contains(QDir::toNativeSeparators(next)) && said().contains(QStringLiteral("工作站文件夹之外")),
                     qPrintable(said()));
            QCOMPARE(cur.id(), QStringLiteral("1"));
            QVERIFY(QFile::exists(cur.imageDir() + stillName));
        } else {
            QVERIFY2(saved, qPrintable(said()));
            QCOMPARE(cur.id(), QStringLiteral("2"));
            QFile moved(cur.imageDir() + stillName);
            QVERIFY(moved.open(QIODevice::ReadOnly));
            QCOMPARE(moved.readAll(), QByteArray("picture"));
        }
    }
    // A save while the database cannot be written (locked by another program, or closed), of
    // the next patient and of a stored examination opened again (opened while the database
    // was already gone): the operator is told, examination 1 stays as saved, nothing is left
    // half written, and the typed text and the modified state stay so that the save succeeds
    // once the database answers.
    // The row of an examination saved before, deleted since (in 病历管理 while the other report
    // was in front, or by another program): 保存报告 writes the report's files, makes no row
    // again, and says so naming the examination; nothing tells of a save (the edits stay marked,
    // so the next question about them still comes). A printout of it says its mark was not kept.
    void rowGoneSinceAnEarlierSave_data()
    {
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("inCaseBrowser");
        QTest::newRow("opened, deleted in 病历管理") << true << true;
        QTest::newRow("opened, deleted by another program") << true << false;
        QTest::newRow("current after its first save, deleted by another program") << false << false;
    }
    void rowGoneSinceAnEarlierSave()
    {
        QFETCH(bool, opened);
        QFETCH(bool, inCaseBrowser);
        AppState &s = appState();
        s.g_right_modify_report = true;
        s.g_right_delete = true;
        ExamDocument &cur = currentDocument();
        saveFirstExamination();
        ExamDocument &exam = opened ? openedDocument() : cur;
        w_rpt *report = current();
        if (opened) {
            reportdocs::newBg();
            QVERIFY(cases::openExamination(storedExamRow(QStringLiteral("1")), QString()));
            report = w_rpt::byTag(QStringLiteral("rpt_open"));
            QVERIFY(report);
        }
        if (inCaseBrowser) {
            // With the current report in front the browser lets the opened examination go.
            reportdocs::showReportOf(false);
            w_manage *m = w_manage::instance();
            m->cb_px->setCurrentIndex(m->cb_px->findText(QStringLiteral("标识号")));
            m->exbt_showall->click();
            PagedQueryModel *list = m->query();
            QCOMPARE(list->rowCount(), 1);
            m->dgd_currday->setCurrentIndex(list->index(0, 0));
            DialogSeam::reset();
            m->exbt_del->click();
            QCOMPARE(DialogSeam::messages().size(), 1);
            m->exbt_exit->click();
            reportdocs::showReportOf(true);
        } else {
            // 病历管理 stays open on the row: the save that finds it gone reads the list again.
            w_manage::wblgl();
            QTRY_COMPARE(w_manage::instance()->lb_ren->text(), QStringLiteral("共有 1 人"));
            QVERIFY(QSqlQuery(g_db_connection()).exec(QStringLiteral("delete from zhu where 标识号=1")));
        }
        QCOMPARE(rowText(QStringLiteral("1"), kName), QStringLiteral("<no row>"));
        report->body(0)->setText(QStringLiteral("B"));
        exam.setModified(true);

        DialogSeam::reset();
        QVERIFY(!reportdocs::saveBg());
        const QString folder = QDir::toNativeSeparators(monthDir() + QStringLiteral("1"));
        QCOMPARE(DialogSeam::messages(),
                 QStringList{QStringLiteral("病人：甲　标识号：1\n它的记录已经不在表 zhu 中了（可能已在病历管理中或被另一个程序删除）："
                                            "报告文件已写入检查文件夹 %1，病人信息没有保存到数据库，标识号为 1 的检查没有保存完整。"
                                            "病历管理和病历速查中都查不到它。")
                                 .arg(folder)});
        // Its files hold what was typed; no row was made again; nothing waits for a later start.
        const Seen now = seen(QStringLiteral("1"));
        QCOMPARE(now.row, QStringLiteral("<no row>"));
        QCOMPARE(now.body, QStringLiteral("B"));
        QCOMPARE(now.layoutName, QStringLiteral("甲"));
        QVERIFY(!QFile::exists(examsave::journalPath()));
        QCOMPARE(stagedIn(monthDir() + QStringLiteral("1")), QStringList());
        QVERIFY(exam.modified());
        QCOMPARE(counterText(), QStringLiteral("2"));
        if (!inCaseBrowser)
            QCOMPARE(w_manage::instance()->lb_ren->text(), QStringLiteral("共有 0 人"));

        // The printout is made; its mark has no row to go into, and that is said.
        reportdocs::docHooks().printReport = [](const ReportPage &) { return PrintOutcome{true, {}, {}}; };
        DialogSeam::reset();
        reportdocs::printBg();
        QCOMPARE(DialogSeam::messages(),
                 QStringList{QStringLiteral("病人：甲　标识号：1\n报告已打印，打印标记没有保存到数据库："
                                            "它的记录已经不在表 zhu 中了（可能已在病历管理中或被另一个程序删除）。")});
        QCOMPARE(rowText(QStringLiteral("1"), kName), QStringLiteral("<no row>"));

        // The edits are still unsaved: leaving them asks.
        DialogSeam::reset();
        DialogSeam::queueAnswer(ID_CANCEL);
        if (opened)
            QVERIFY(!cases::settleOpenedEdits());
        else
            reportdocs::newBg();
        QVERIFY2(said().contains(QStringLiteral("报告已做过修改,是否保存?")), qPrintable(said()));
        QCOMPARE(rowText(QStringLiteral("1"), kName), QStringLiteral("<no row>"));
        reportdocs::docHooks().printReport = {};
    }

    // A save killed after its whole journal, whose row another program deletes before the next
    // start: the start puts its files in place, makes no row again, says so, and lets the next
    // save go on.
    void interruptedSaveOfARowGone()
    {
        ExamDocument &cur = currentDocument();
        saveFirstExamination();
        type(QStringLiteral("甲"), QStringLiteral("B"));
        SavedFiles files;
        QVERIFY(current()->saveFiles(&files));
        examsave::setStopAfterForTesting(int(files.size()) + 2);
        reportdocs::saveBg();
        examsave::setStopAfterForTesting(0);
        QVERIFY(bytesOf(examsave::journalPath()).contains("\"record\""));
        QVERIFY(QSqlQuery(g_db_connection()).exec(QStringLiteral("delete from zhu where 标识号=1")));

        QVERIFY(restart());
        QVERIFY2(said().contains(QStringLiteral("标识号为 1 的检查上次保存时被中断，现已写入它的报告文件；它的记录已经不在表 zhu 中了"
                                                "（可能已在病历管理中或被另一个程序删除），病人信息没有保存到数据库，检查没有保存完整。")),
                 qPrintable(said()));
        QVERIFY(!QFile::exists(examsave::journalPath()));
        const Seen one = seen(QStringLiteral("1"));
        QCOMPARE(one.row, QStringLiteral("<no row>"));
        QCOMPARE(one.body, QStringLiteral("B"));
        QCOMPARE(stagedIn(monthDir() + QStringLiteral("1")), QStringList());

        QCOMPARE(cur.id(), QStringLiteral("2"));
        type(QStringLiteral("乙"), QStringLiteral("C"));
        DialogSeam::reset();
        QVERIFY2(reportdocs::saveBg(), qPrintable(said()));
        QCOMPARE(seen(QStringLiteral("2")).row, QStringLiteral("乙"));
    }

    void unreadableDatabaseDuringSave_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("opened");
        QTest::newRow("closed, next patient") << false << false;
        QTest::newRow("closed, opened examination") << false << true;
        QTest::newRow("locked, next patient") << true << false;
        QTest::newRow("locked, opened examination") << true << true;
    }
    void unreadableDatabaseDuringSave()
    {
        ExamDocument &cur = currentDocument();
        QFETCH(bool, locked);
        QFETCH(bool, opened);
        saveFirstExamination();
        QFile still(cur.imageDir() + QStringLiteral("0.bmp"));
        QVERIFY(still.open(QIODevice::WriteOnly));
        still.write("picture");
        still.close();
        reportdocs::newBg();
        const QString id = opened ? QStringLiteral("1") : QStringLiteral("2");
        reportdocs::StoredRow row;
        if (opened) {
            Recordset rs;
            QVERIFY(rs.open(QStringLiteral("select * from zhu where 标识号=1"), g_db_connection()));
            for (const FieldInfo &f : rs.fields())
                row.append({f.name, rs.value(f.name)});
        } else {
            type(QStringLiteral("乙"), QStringLiteral("B"));
        }

        QVERIFY(makeUnreadable(locked));
        DialogSeam::reset();
        w_rpt *report = current();
        if (opened) {
            QVERIFY(cases::openExamination(row, QString()));
            report = w_rpt::byTag(QStringLiteral("rpt_open"));
            QVERIFY(report);
            QCOMPARE(report->body(0)->Text(), QStringLiteral("A"));
            QVERIFY(QFile::exists(openedDocument().imageDir() + QStringLiteral("0.bmp")));
            report->body(0)->setText(QStringLiteral("B"));
            QVERIFY(openedDocument().modified());
        }
        QVERIFY(!reportdocs::saveBg());
        QVERIFY2(!said().isEmpty(), "the failed save was not said");
        QCOMPARE(report->body(0)->Text(), QStringLiteral("B"));
        QVERIFY(opened ? openedDocument().modified() : cur.modified());
        QVERIFY(!QFile::exists(examsave::journalPath()));
        QVERIFY(QDir(monthDir() + id).entryList({QStringLiteral("*.saving")}, QDir::Files).isEmpty());
        QVERIFY(makeReadable(locked));
        verifyFirstKept();
        if (!opened)
            QCOMPARE(seen(id).row, QStringLiteral("<no row>"));

        DialogSeam::reset();
        QVERIFY2(reportdocs::saveBg(), qPrintable(said()));
        QCOMPARE(seen(id).body, QStringLiteral("B"));
        QCOMPARE(seen(id).rowFindings, QStringLiteral("B"));
        QVERIFY(!(opened ? openedDocument().modified() : cur.modified()));
        QCOMPARE(counterText(), opened ? QStringLiteral("2") : QStringLiteral("3"));
    }

    // A write of one file of a save that fails (a full disk, a folder that refuses writes):
    // the operator is told, the file keeps its saved content whole, and the save succeeds
    // once the disk takes it; the counter still never gives a saved number again.
    void failedWriteOfOneFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("firstSave");
        QTest::addColumn<bool>("staged");   // the staged copy fails too, not only the rename into place
        QTest::newRow("layout") << "layout" << false << true;
        QTest::newRow("body") << "body" << false << true;
        QTest::newRow("journal") << "journal" << false << true;
        QTest::newRow("layout of a first save") << "layout" << true << true;
        QTest::newRow("layout put in place") << "layout" << false << false;
        QTest::newRow("body of a first save put in place") << "body" << true << false;
    }
    void failedWriteOfOneFile()
    {
        ExamDocument &cur = currentDocument();
        QFETCH(QString, file);
        QFETCH(bool, firstSave);
        QFETCH(bool, staged);
        saveFirstExamination();
        if (firstSave)
            reportdocs::newBg();
        const QString id = cur.id();
        const QString folder = monthDir() + id + QLatin1Char('/');
        const QString templ = cur.templ();
        const QString target = file == QLatin1String("layout") ? savedLayoutPath(folder, templ)
            : file == QLatin1String("body")                    ? bodyFilePath(folder, templ, 0)
                                                               : examsave::journalPath();
        auto bytes = [](const QString &path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        const QByteArray before = bytes(target);
        type(QStringLiteral("乙"), QStringLiteral("B"));
        DialogSeam::reset();
        // The staged copy beside the target and the rename onto it both fail, or only the rename.
        setWriteFaultForTesting([target, staged](const QString &path) {
            return path == target || (staged && path == examsave::stagedPath(target));
        });
        QVERIFY(!reportdocs::saveBg());
        setWriteFaultForTesting({});
        // One message, naming the file and what became of the examination.
        QCOMPARE(DialogSeam::messages().size(), 1);
        QVERIFY2(said().startsWith(QStringLiteral("写出错！")), qPrintable(said()));
        QVERIFY2(said().contains(QDir::toNativeSeparators(target)), qPrintable(said()));
        QVERIFY2(said().contains(QStringLiteral("标识号为 %1 的检查%2").arg(id, staged ? QStringLiteral("没有保存。") : QStringLiteral("没有保存完整"))),
                 qPrintable(said()));
        // A plain disk error, no link: the message says nothing of one. The fault stands for a
        // full disk: a copy that found no room names it; a failed rename into place (which
        // needs none) does not.
        QVERIFY2(!said().contains(QStringLiteral("链接")), qPrintable(said()));
        QVERIFY2(said().contains(QStringLiteral("磁盘已满，文件 %1 无法写入").arg(QDir::toNativeSeparators(target))) == staged,
                 qPrintable(said()));
        QCOMPARE(bytes(target), before);
        QVERIFY(cur.modified());
        QCOMPARE(current()->body(0)->Text(), QStringLiteral("B"));
        if (firstSave)
            verifyFirstKept();
        if (!staged) {
            // The row is in and the file staged: the journal stays, and the next start puts
            // the file in place.
            QVERIFY(QFile::exists(examsave::journalPath()));
            QVERIFY2(restart(), qPrintable(said()));
            QVERIFY2(said().contains(QStringLiteral("标识号为 %1 的检查上次保存时被中断，现已保存完整").arg(id)), qPrintable(said()));
        } else {
            DialogSeam::reset();
            QVERIFY2(reportdocs::saveBg(), qPrintable(said()));
        }
        const Seen now = seen(id);
        QCOMPARE(now.row, QStringLiteral("乙"));
        QCOMPARE(now.body, QStringLiteral("B"));
        QCOMPARE(now.layoutName, QStringLiteral("乙"));
        QVERIFY(!QFile::exists(examsave::journalPath()));
        QCOMPARE(counterText(), firstSave ? QStringLiteral("3") : QStringLiteral("2"));
        if (!staged)
            return;
        reportdocs::newBg();
        QVERIFY(examnumber::numberTaken(monthDir(), cur.id()) == false);
        QVERIFY2(!said().contains(QStringLiteral("已经保存过")), qPrintable(said()));
    }

    // The examination's folder, or its month folder, a link to a folder outside the station:
    // the save says so, naming the folder, and writes nothing there; the next start does not
    // run on it. A link planted at a staged name, pointing outside, is removed and never
    // written through, at a save and at the start.
    void saveNeverWritesThroughALink_data()
    {
        QTest::addColumn<QString>("link");
        QTest::newRow("examination folder") << "folder";
        QTest::newRow("month folder") << "month";
        QTest::newRow("image folder") << "image";
        QTest::newRow("clip folder") << "avi";
        QTest::newRow("staged layout, at the save") << "staged";
        QTest::newRow("staged layout, at the start") << "staged at start";
    }
    void saveNeverWritesThroughALink()
    {
        QFETCH(QString, link);
        ExamDocument &cur = currentDocument();
        saveFirstExamination();
        reportdocs::newBg();
        const QString id = cur.id();
        QTemporaryDir outside;
        const bool sub = link == QLatin1String("image") || link == QLatin1String("avi");
        QString moved = QDir::cleanPath(link == QLatin1String("month") ? monthDir() : sub ? cur.dir() + link : cur.dir());
        QVERIFY(!sub || QDir().mkpath(moved));
        const QString staged = examsave::stagedPath(savedLayoutPath(cur.dir(), cur.templ()));
        const QString victim = outside.filePath(QStringLiteral("victim.ini"));
        if (link.startsWith(QLatin1String("staged"))) {
            QVERIFY(QFile::link(victim, staged));
        } else {
            // The folder as it was, moved outside, and a link in its place.
            const QString there = outside.filePath(QFileInfo(moved).fileName());
            QVERIFY(QDir().rename(moved, there));
            QVERIFY(QFile::link(there, moved));
        }
        QMap<QString, QByteArray> before = contentsOf(outside.path());
        if (link == QLatin1String("staged at start")) {
            QVERIFY(restart());
            QVERIFY(!QFileInfo(staged).isSymLink());
            QCOMPARE(contentsOf(outside.path()), before);
            return;
        }

        type(QStringLiteral("乙"), QStringLiteral("B"));
        DialogSeam::reset();
        const bool saved = reportdocs::saveBg();
        QCOMPARE(contentsOf(outside.path()), before);
        if (link == QLatin1String("staged")) {
            QVERIFY2(saved, qPrintable(said()));
            QCOMPARE(seen(id).body, QStringLiteral("B"));
            QVERIFY(QFileInfo(savedLayoutPath(cur.dir(), cur.templ())).isFile());
            QVERIFY(!QFileInfo(savedLayoutPath(cur.dir(), cur.templ())).isSymLink());
            QVERIFY(!QFileInfo(staged).exists() && !QFileInfo(staged).isSymLink());
            return;
        }
        QVERIFY(!saved);
        const QString folder = QDir::toNativeSeparators(sub ? moved : QDir::cleanPath(cur.dir()));
        QVERIFY2(said().startsWith(QStringLiteral("写出错！")) && said().contains(folder)
                     && said().contains(QStringLiteral("工作站文件夹之外"))
                     && said().contains(QStringLiteral("标识号为 %1 的检查没有保存").arg(id)),
                 qPrintable(said()));
        QCOMPARE(rowText(id, kName), QStringLiteral("<no row>"));
        QVERIFY(cur.modified());
        QVERIFY(!QFile::exists(examsave::journalPath()));
        verifyFirstKept(link == QLatin1String("month") ? outside.filePath(QFileInfo(moved).fileName()) + QLatin1Char('/') : QString());
        if (sub)
            return;
        // The next start names the folder and does not run on it, nor make it there.
        if (link == QLatin1String("month")) {
            QVERIFY(QDir(outside.filePath(QFileInfo(moved).fileName() + QLatin1Char('/') + id)).removeRecursively());
            before = contentsOf(outside.path());
        }
        QVERIFY(!restart());
        QVERIFY2(said().contains(folder) && said().contains(QStringLiteral("工作站文件夹之外")), qPrintable(said()));
        QCOMPARE(contentsOf(outside.path()), before);
    }

    // A new examination empties the folder its number left only when the folder is the
    // station's: the next number's folder a link out of it, nothing there is removed, the
    // operator is told, and the examination shown stays.
    void newNeverEmptiesThroughALink()
    {
        ExamDocument &cur = currentDocument();
        saveFirstExamination();
        const QString next = monthDir() + counterText();
        QTemporaryDir outside;
        QVERIFY(QDir(outside.path()).mkpath(QStringLiteral("image")));
        for (const QString &name : {QStringLiteral("keep.ini"), QStringLiteral("image/0.bmp")}) {
            QFile f(outside.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write("theirs") == 6);
        }
        QVERIFY(QFile::link(outside.path(), next));
        const QMap<QString, QByteArray> before = contentsOf(outside.path());
        DialogSeam::reset();
        reportdocs::newBg();
        QCOMPARE(contentsOf(outside.path()), before);
        QVERIFY2(said().contains(QDir::toNativeSeparators(next)) && said().contains(QStringLiteral("工作站文件夹之外")),
                 qPrintable(said()));
        QCOMPARE(cur.id(), QStringLiteral("1"));
    }

    // saving.jnl taken by a folder: the start says so, naming it, and a save says which file
    // failed and that the examination was not saved.
    void journalThatCannotBeWritten()
    {
        QVERIFY(QDir().mkdir(examsave::journalPath()));
        QVERIFY(restart());
        QVERIFY2(said().contains(QDir::toNativeSeparators(examsave::journalPath())) && said().contains(QStringLiteral("文件夹")),
                 qPrintable(said()));
        type(QStringLiteral("甲"), QStringLiteral("A"));
        DialogSeam::reset();
        QVERIFY(!reportdocs::saveBg());
        QCOMPARE(DialogSeam::messages().size(), 1);
        QVERIFY2(said().startsWith(QStringLiteral("写出错！")) && said().contains(QDir::toNativeSeparators(examsave::journalPath()))
                     && said().contains(QStringLiteral("标识号为 1 的检查没有保存。"))
                     && !said().contains(QStringLiteral("磁盘已满")),
                 qPrintable(said()));
        QCOMPARE(rowText(QStringLiteral("1"), kName), QStringLiteral("<no row>"));
        QVERIFY(currentDocument().modified());
        QVERIFY(QFileInfo(examsave::journalPath()).isDir());
    }

    // New examinations follow the station clock: one started after midnight at the turn of a
    // month goes into the new month's folder and takes the next number; with the clock set
    // back it goes into the earlier month under a number of its own, never into the folder
    // of a saved examination.
    void newExaminationFollowsTheClock_data()
    {
        QTest::addColumn<QDateTime>("first");
        QTest::addColumn<QDateTime>("next");
        QTest::newRow("turn of the month") << QDateTime(QDate(2027, 1, 31), QTime(23, 59))
                                           << QDateTime(QDate(2027, 2, 1), QTime(0, 1));
        QTest::newRow("turn of the year") << QDateTime(QDate(2026, 12, 31), QTime(23, 59))
                                          << QDateTime(QDate(2027, 1, 1), QTime(0, 1));
        QTest::newRow("clock set back") << QDateTime(QDate(2027, 3, 1), QTime(8, 0))
                                        << QDateTime(QDate(2027, 2, 27), QTime(8, 0));
    }
    void newExaminationFollowsTheClock()
    {
        ExamDocument &cur = currentDocument();
        QFETCH(QDateTime, first);
        QFETCH(QDateTime, next);
        const auto now = std::make_shared<QDateTime>(first);
        setClockForTesting([now] { return *now; });
        QVERIFY(restart());
        const QString firstMonth = monthFolder(first.date(), appState().g_app_dir);
        QCOMPARE(cur.monthDir(), firstMonth);
        saveFirstExamination();
        QVERIFY(QFile::exists(savedLayoutPath(firstMonth + QStringLiteral("1/"), cur.templ())));

        *now = next;
        reportdocs::newBg();
        const QString nextMonth = monthFolder(next.date(), appState().g_app_dir);
        QCOMPARE(cur.monthDir(), nextMonth);
        QCOMPARE(cur.id(), QStringLiteral("2"));
        QCOMPARE(cur.dir(), nextMonth + QStringLiteral("2/"));
        type(QStringLiteral("乙"), QStringLiteral("B"));
        QVERIFY(reportdocs::saveBg());
        QCOMPARE(seen(QStringLiteral("2"), nextMonth).body, QStringLiteral("B"));
        QCOMPARE(counterText(), QStringLiteral("3"));
        verifyFirstKept(firstMonth);
        // A restart on the same day carries on with the counter.
        QVERIFY(restart());
        QCOMPARE(cur.id(), QStringLiteral("3"));
        QCOMPARE(cur.monthDir(), nextMonth);
        verifyFirstKept(firstMonth);
    }
};

QTEST_MAIN(TestSaveSafety)
#include "tst_savesafety.moc"
