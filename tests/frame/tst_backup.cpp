// 系统备份: the list of save/*.mdb, clearing it, and a restore: the snapshot of the database in
// use, the staged copy swapped in by the next start, and what a failed copy leaves.
#include "common/stationfixture.h"
#include "frame/backup/backups.h"
#include "frame/backup/quit.h"
#include "frame/backup/w_syssave.h"
#include "frame/mainwindow/w_mdi.h"
#include "frame/startup/w_qidong.h"
#include "model/appstate.h"
#include "platform/db.h"
#include "platform/dbcopy.h"
#include "platform/dialogs.h"
#include "platform/rtf/richtextbox.h"
#include "model/examdocument.h"
#include "report/reportdocs.h"
#include "report/w_rpt.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace {
// Name of the findings column of zhu, and also the tool tip that marks the findings body of a
// report.
const QString kFindings = QStringLiteral("检查所见");
// The last message of a restore that staged its copy; the tests check for it or for its absence.
const QString kRestored = QStringLiteral("还原已经成功，点击确定后请重新进入软件即可生效！");

// Creates or truncates path and writes one byte. It is true only if both steps worked, so a
// placeholder .mdb or a file standing in for a folder is known to exist.
bool touch(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write("x") == 1;
}
} // namespace

// Each test gets a new station folder and a started station. endProcess is replaced by a counter,
// so a restore that would end the program only raises ended.
class TestBackup : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;
    W_MDI *mdi = nullptr;
    int ended = 0;

    // DialogSeam is reset last, so messages shown while starting up are not counted by later
    // checks.
    void start()
    {
        QVERIFY((new w_qidong)->Form_Load());
        mdi = W_MDI::existing();
        QVERIFY(mdi);
        DialogSeam::reset();
    }
    // A start after unloading and closing the database is the point where a staged kv_back.mdb is
    // taken up; restoreRoundTrip checks that.
    void restart()
    {
        unloadStation();
        db_close();
        start();
    }
    // On a failed query it returns one marker entry instead of an empty list, so a QCOMPARE shows
    // the failure.
    QStringList findings() const
    {
        Recordset rs;
        QStringList out;
        if (!rs.open(QStringLiteral("select 检查所见 from zhu order by 标识号"), g_db_connection()))
            return {QStringLiteral("<query failed>")};
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            out << rs.text(kFindings);
        return out;
    }
    // Sets every visible findings body of the current report, saves it and opens a new report.
    // Each call therefore adds one row to zhu: two calls give two rows.
    void saveExam(const QString &text)
    {
        w_rpt *cur = w_rpt::byTag(QStringLiteral("rpt_cur"));
        for (RichTextBox *b : cur->bodies())
            if (b->toolTip() == kFindings && !b->isHidden())
                b->setText(text);
        mdi->save_bg();
        mdi->new_bg();
    }
    // The Yes answers the warning that the menu entry asks before it opens the window. The result
    // is null if the window was not loaded.
    w_syssave *openWindow()
    {
        DialogSeam::queueAnswer(ID_YES);
        mdi->m_syssave->trigger();
        return w_syssave::loaded();
    }
    // Exactly one exact match is needed; otherwise the selection is left unchanged and the result
    // is false.
    bool select(w_syssave *w, const QString &entry)
    {
        const auto items = w->ls_save->findItems(entry, Qt::MatchExactly);
        if (items.size() != 1)
            return false;
        w->ls_save->setCurrentItem(items.first());
        return true;
    }
    // 还原 with both warnings answered Yes.
    void restore(w_syssave *w)
    {
        // Cleared first, so messages() afterwards holds only what this click showed.
        DialogSeam::reset();
        DialogSeam::queueAnswer(ID_YES);
        DialogSeam::queueAnswer(ID_YES);
        w->exbt_back->click();
    }

private Q_SLOTS:
    void init()
    {
        st = std::make_unique<StationFixture>();
        QVERIFY(st->isValid());
        ended = 0;
        // The hooks are set back to their defaults before the counter is installed. The day is
        // fixed, so the snapshot names the tests expect do not depend on the clock.
        backup::quitHooks() = backup::QuitHooks();
        backup::quitHooks().endProcess = [this] { ++ended; };
        backup::quitHooks().today = [] { return QDate(2026, 12, 12); };
        start();
    }
    void cleanup()
    {
        // The window may still be loaded if a test failed before closing it. The hooks are reset
        // before the fixture and its folder go.
        if (w_syssave *w = w_syssave::loaded())
            delete w;
        unloadStation();
        backup::quitHooks() = backup::QuitHooks();
        st.reset();
    }

    // Each taken name gets the next number appended to the name before it: a free name gives the
    // plain one, then a trailing 2, then 23. The daily copy is named by the day of the year, so
    // the fifth day gives save365/5.mdb.
    void snapshotNamesCountOn()
    {
        const QString save = st->path(QStringLiteral("save/"));
        const QDate day(2026, 12, 12);
        const QString first = QStringLiteral("2026-12-12还原“删除前”");
        QCOMPARE(backup::restoreSnapshotName(save, QStringLiteral("删除前"), day), first);
        QVERIFY(touch(save + first + QStringLiteral(".mdb")));
        QCOMPARE(backup::restoreSnapshotName(save, QStringLiteral("删除前"), day), first + QStringLiteral("2"));
        QVERIFY(touch(save + first + QStringLiteral("2.mdb")));
        QCOMPARE(backup::restoreSnapshotName(save, QStringLiteral("删除前"), day), first + QStringLiteral("23"));
        QCOMPARE(backup::dailyCopyPath(QStringLiteral("/st/"), QDate(2026, 1, 5)), QStringLiteral("/st/save365/5.mdb"));
    }

    // Only the two .mdb files are listed, by name without the extension.
    void listAndClear()
    {
        const QString save = st->path(QStringLiteral("save/"));
        for (const char *name : {"乙.mdb", "甲.mdb", "说明.txt"})
            QVERIFY(touch(save + QString::fromUtf8(name)));
        w_syssave *w = openWindow();
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->windowTitle(), QStringLiteral("系统备份"));
        QCOMPARE(w->ls_save->count(), 2);
        QVERIFY(!w->ls_save->findItems(QStringLiteral("甲"), Qt::MatchExactly).isEmpty());

        // Ctrl with Shift on the heading: nothing; Ctrl alone: the question, then the copies go.
        DialogSeam::reset();
        QTest::mouseClick(w->lb_clearsaves, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(DialogSeam::messages().isEmpty());
        // No to the question leaves both copies listed.
        DialogSeam::queueAnswer(ID_NO);
        QTest::mouseClick(w->lb_clearsaves, Qt::LeftButton, Qt::ControlModifier);
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("清空系统备份的所有记录，您确实要继续吗？")});
        QCOMPARE(w->ls_save->count(), 2);
        // The clear button with Yes empties the list but leaves files that are not .mdb in save/.
        DialogSeam::queueAnswer(ID_YES);
        w->ExBtn1->click();
        QCOMPARE(w->ls_save->count(), 0);
        QVERIFY(QFile::exists(save + QStringLiteral("说明.txt")));

        // Polled, since the window counts as gone only once it is no longer loaded after its
        // events are handled.
        w->ExBtn2->click();
        QTRY_VERIFY(!w_syssave::loaded());
    }

    // A restore staged earlier is given up by every 还原, even one that goes no further.
    void restoreWithoutSelection()
    {
        // A kv_back.mdb stands for a restore staged before.
        QVERIFY(touch(st->path(QStringLiteral("kv_back.mdb"))));
        w_syssave *w = openWindow();
        restore(w);
        // The check for a selection comes before either warning, so it is the only message shown.
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("请首先选择要还原的记录条！")});
        QVERIFY(!QFile::exists(st->path(QStringLiteral("kv_back.mdb"))));
        QCOMPARE(ended, 0);
    }

    // Day one is kept, day two added; restoring day one and starting again brings day one
    // back, and the snapshot taken by that restore brings day two back again.
    void restoreRoundTrip()
    {
        saveExam(QStringLiteral("第一天"));
        // Copies the database as it is after day one into save/, where the window lists it.
        QVERIFY(copy_file_shell(st->dbPath(), st->path(QStringLiteral("save/第一天.mdb"))));
        saveExam(QStringLiteral("第二天"));
        QCOMPARE(findings(), (QStringList{QStringLiteral("第一天"), QStringLiteral("第二天")}));

        w_syssave *w = openWindow();
        QVERIFY(select(w, QStringLiteral("第一天")));
        restore(w);
        // Three messages: the two warnings, then kRestored.
        QCOMPARE(DialogSeam::messages().size(), 3);
        QCOMPARE(DialogSeam::messages().last(), kRestored);
        QCOMPARE(ended, 1);
        // The snapshot of the database in use is named after the fixed day and the chosen entry.
        const QString snapshot = QStringLiteral("2026-12-12还原“第一天”");
        QVERIFY(QFile::exists(st->path(QStringLiteral("save/") + snapshot + QStringLiteral(".mdb"))));
        QVERIFY(QFile::exists(st->path(QStringLiteral("kv_back.mdb"))));

        // The new start swaps in the staged copy and removes kv_back.mdb, so only day one remains.
        restart();
        QVERIFY(!QFile::exists(st->path(QStringLiteral("kv_back.mdb"))));
        QCOMPARE(findings(), QStringList{QStringLiteral("第一天")});

        w = openWindow();
        QVERIFY(select(w, snapshot));
        restore(w);
        QCOMPARE(ended, 2);
        restart();
        QCOMPARE(findings(), (QStringList{QStringLiteral("第一天"), QStringLiteral("第二天")}));
    }

    // The report in progress is asked about before anything is copied; what is saved then is
    // in the snapshot.
    void restoreAsksAboutTheCurrentReport()
    {
        // A copy taken before the report in progress is saved.
        QVERIFY(copy_file_shell(st->dbPath(), st->path(QStringLiteral("save/空.mdb"))));
        w_rpt *cur = w_rpt::byTag(QStringLiteral("rpt_cur"));
        for (RichTextBox *b : cur->bodies())
            if (b->toolTip() == kFindings && !b->isHidden())
                b->setText(QStringLiteral("写了一半"));
        w_syssave *w = openWindow();
        QVERIFY(select(w, QStringLiteral("空")));

        DialogSeam::reset();                       // Yes, Yes, then Cancel to the save question
        DialogSeam::queueAnswer(ID_YES);
        DialogSeam::queueAnswer(ID_YES);
        DialogSeam::queueAnswer(ID_CANCEL);
        w->exbt_back->click();
        // The third question asks about the unsaved report. Cancel stops the restore before
        // anything is staged or ended.
        QCOMPARE(DialogSeam::messages().last(), reportdocs::examNamed(currentDocument()) + QStringLiteral("\n报告尚未保存,是否保存?"));
        QVERIFY(!QFile::exists(st->path(QStringLiteral("kv_back.mdb"))));
        QCOMPARE(ended, 0);

        // Three Yes answers: both warnings and saving the report. The saved row must then be in
        // the snapshot.
        DialogSeam::reset();
        for (int i = 0; i < 3; ++i)
            DialogSeam::queueAnswer(ID_YES);
        w->exbt_back->click();
        QCOMPARE(ended, 1);
        const QString snapshot = st->path(QStringLiteral("save/2026-12-12还原“空”.mdb"));
        QVERIFY(QFile::exists(snapshot));
        QString error;
        // A connection under its own name reads the snapshot without touching the station's
        // connection.
        QSqlDatabase db = db_open_named(QStringLiteral("snapshot"), snapshot, &error);
        QVERIFY2(db.isOpen(), qPrintable(error));
        {
            Recordset rs;
            QVERIFY(rs.open(QStringLiteral("select 检查所见 from zhu"), db));
            QCOMPARE(rs.recordCount(), 1);
            QCOMPARE(rs.text(kFindings), QStringLiteral("写了一半"));
        }
        // The local handle is released before the named connection is closed, so no copy of it
        // remains in use.
        db = QSqlDatabase();
        db_close_named(QStringLiteral("snapshot"));
    }

    // Without the snapshot of the database it would replace, nothing is staged, though the
    // chosen copy itself could be read.
    void failedSnapshotStagesNothing_data()
    {
        // True: save/ is renamed and a file takes its name. False: the database file is renamed
        // while still open.
        QTest::addColumn<bool>("folderGone");
        QTest::newRow("snapshot folder replaced by a file") << true;
        QTest::newRow("database file moved away") << false;
    }
    void failedSnapshotStagesNothing()
    {
        QFETCH(bool, folderGone);
        QVERIFY(copy_file_shell(st->dbPath(), st->path(QStringLiteral("save/早.mdb"))));
        w_syssave *w = openWindow();
        QVERIFY(select(w, QStringLiteral("早")));
        if (folderGone) {
            QVERIFY(QDir().rename(st->path(QStringLiteral("save")), st->path(QStringLiteral("save.moved"))));
            QVERIFY(touch(st->path(QStringLiteral("save"))));
        } else {
            // The open connection keeps the moved file; the snapshot finds nothing to copy.
            QVERIFY(QDir().rename(st->dbPath(), st->path(QStringLiteral("kv.moved"))));
        }

        restore(w);
        // The failure of the automatic snapshot is reported, and the restore stops there.
        QVERIFY(DialogSeam::messages().last().startsWith(QStringLiteral("系统自动备份没有完成！")));
        QVERIFY(!DialogSeam::messages().contains(kRestored));
        QVERIFY(!QFile::exists(st->path(QStringLiteral("kv_back.mdb"))));
        QCOMPARE(ended, 0);
    }

    void menuEntryNeedsTheRightAndAConfirmation()
    {
        // Without the delete right the entry shows one message and opens nothing.
        appState().g_right_delete = false;
        mdi->m_syssave->trigger();
        QVERIFY(!w_syssave::loaded());
        QCOMPARE(DialogSeam::messages().size(), 1);
        // With the right, the warning comes first, and No keeps the window closed.
        appState().g_right_delete = true;
        DialogSeam::reset();
        DialogSeam::queueAnswer(ID_NO);
        mdi->m_syssave->trigger();
        QVERIFY(DialogSeam::messages().first().startsWith(QStringLiteral("警告：本功能仅用于")));
        QVERIFY(!w_syssave::loaded());
    }
};

QTEST_MAIN(TestBackup)
#include "tst_backup.moc"
