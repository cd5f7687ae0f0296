// The specimen library: the station's database is only ever read, a record's stills are copied
// byte for byte under the next free numbers of the examination shown, and the station folder
// dialog accepts only a folder holding an SQLite kv.mdb.
#include "cases/fieldquerypanel.h"
#include "testpaths.h"
#include "common/stationfixture.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "images/w_imglist.h"
#include "model/reportinfront.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/pagedquery.h"
#include "specimen/bbstation.h"
#include "specimen/w_bb.h"
#include "specimen/w_netpath.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <memory>

namespace {
// Every file of a tree with a digest of its bytes and its modification time.
QMap<QString, QByteArray> snapshot(const QString &root)
{
    // Maps each file's path relative to root to the hex SHA-1 of its bytes, a space and its
    // modification time in milliseconds, so comparing two snapshots catches changed content, a
    // touched timestamp, or a file added or removed.
    QMap<QString, QByteArray> out;
    // Hidden files and subfolders are included so that nothing written anywhere under the station
    // folder escapes the comparison.
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        QFile f(p);
        // If opening fails, readAll yields an empty array and that file is recorded with the
        // digest of no bytes.
        f.open(QIODevice::ReadOnly);
        out.insert(QDir(root).relativeFilePath(p),
                   QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex() + ' '
                       + QByteArray::number(it.fileInfo().lastModified().toMSecsSinceEpoch()));
    }
    return out;
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    // Creates any missing parent folders first, so tests can write straight into nested image
    // folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // True only when the file opened and every byte was written.
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // An unreadable or missing file reads as an empty array.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// Each test gets a fresh station fixture from init, and cleanup deletes the windows, closes the
// database and empties the specimen folder, so no state carries from one test to the next.
class TestSpecimen : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;
    QTemporaryDir remote;        // the specimen station's shared folder
    QString remoteImages;        // the image folder of its record 7

    // Ends in a slash so file names can be appended directly.
    QString remoteDir() const { return remote.path() + QLatin1Char('/'); }

private Q_SLOTS:
    void init()
    {
        st = std::make_unique<StationFixture>();
        QVERIFY(st->isValid());
        QVERIFY(db_open());
        QVERIFY(remote.isValid());
        const QString db = remoteDir() + QStringLiteral("kv.mdb");
        // Removes any leftover database so the schema builds into an empty file.
        QFile::remove(db);
        QVERIFY(createDatabaseFromSchema(QStringLiteral(ES_STATION_DIR "/kv.sql"), db));
        {
            // A separately named connection leaves the program's own connections alone; the inner
            // scope makes the handle go out of scope before removeDatabase, which Qt requires.
            QSqlDatabase c = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("seed"));
            c.setDatabaseName(db);
            QVERIFY(c.open());
            QSqlQuery q(c);
            // Record 7 dated 2015-03-08 is the one record every test finds; its stills are
            // expected under 2015-3/7/image/, the year, unpadded month and id.
            QVERIFY(q.exec(QStringLiteral("insert into zhu (标识号, 报告日期, 姓名) values (7, '2015-03-08 10:00:00', '标本甲')")));
            c.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("seed"));
        remoteImages = remoteDir() + QStringLiteral("2015-3/7/image/");
        // Each still holds its own name, so copies can be matched to their sources by content;
        // 3.del stands for a deleted still.
        for (const char *name : {"0.bmp", "1.bmp", "10.bmp", "2.bmp", "3.del"})
            QVERIFY(writeFile(remoteImages + QLatin1String(name), QByteArray("still ") + name));
        // The current examination gets an image folder of its own that is created empty, giving
        // imports a target.
        placeStills(currentDocument(), st->path(QStringLiteral("2026-1/1/image/")));
        QDir().mkpath(currentDocument().imageDir());
        // With no report opened, imports go to the current examination.
        reportInFront().setOpened(false);
    }
    void cleanup()
    {
        // Pointers that follow deletion: a window deletes its own pop-ups with it.
        QList<QPointer<QWidget>> windows;
        // Collected before any deletion, because deleting one window may also delete others in the
        // list.
        for (QWidget *w : QApplication::topLevelWidgets())
            windows << w;
        for (const QPointer<QWidget> &w : windows)
            if (w && (qobject_cast<w_bb *>(w) || qobject_cast<w_netpath *>(w)))
                delete w.data();
        db_close();
        st.reset();
        // The temporary folder outlives single tests, so it is emptied and recreated here rather
        // than left to its destructor.
        QDir(remote.path()).removeRecursively();
        QDir().mkpath(remote.path());
    }

    // A target holding two stills and a deleted one numbers the imports from 3, in name order.
    void importCopiesUnderFreeNumbers()
    {
        const QString target = currentDocument().imageDir();
        // 2.del marks a number as taken, so the highest used number is 2 and imports start at 3.
        for (const char *name : {"0.bmp", "1.bmp", "2.del"})
            QVERIFY(writeFile(target + QLatin1String(name), "mine"));
        const auto before = snapshot(remote.path());
        const specimen::ImportResult r = specimen::importStills(remoteImages, target);
        QCOMPARE(r.failed, 0);
        // Sources go in name order 0, 1, 10, 2 (10 sorts before 2 as text) and become 3 to 6;
        // 3.del is not imported.
        QCOMPARE(r.copied, (QStringList{"3.bmp", "4.bmp", "5.bmp", "6.bmp"}));
        const QStringList sources{"0.bmp", "1.bmp", "10.bmp", "2.bmp"};
        for (int i = 0; i < sources.size(); ++i)
            QCOMPARE(readFile(target + r.copied[i]), readFile(remoteImages + sources[i]));
        // The existing still is left untouched rather than overwritten.
        QCOMPARE(readFile(target + QStringLiteral("0.bmp")), QByteArray("mine"));
        QCOMPARE(snapshot(remote.path()), before);
    }

    void failedCopiesAreCounted()
    {
        // The target folder does not exist, so every copy fails.
        const specimen::ImportResult r = specimen::importStills(remoteImages, st->path(QStringLiteral("no/such/")));
        QCOMPARE(r.copied.size(), 0);
        // Four failures, one per .bmp source; the .del file is never attempted.
        QCOMPARE(r.failed, 4);
    }

    // Browsing and importing through the window leave every byte of the station as it was,
    // and its connection refuses to write.
    void libraryNeverWritesTheStation()
    {
        // Storing the folder lets showWindow open the library directly instead of asking for it
        // first.
        ini_write(QStringLiteral("bb_netpath"), QStringLiteral("value"), remote.path(), st->setIni());
        const auto before = snapshot(remote.path());
        w_bb *w = w_bb::showWindow();
        QVERIFY(w);
        w->cb_mrbl->setCurrentIndex(7);   // 全部
        QCOMPARE(w->query()->rowCount(), 1);
        QCOMPARE(w->bb_image_dir, remoteImages);
        // Four stills are shown; the deleted one is left out.
        QCOMPARE(w->picFrame->count(), 4);

        w->exbt_cx->click();
        QCOMPARE(DialogSeam::messages(), QStringList());
        QCOMPARE(QDir(currentDocument().imageDir()).entryList(QDir::Files).size(), 4);
        // Importing marks the receiving examination as changed.
        QVERIFY(currentDocument().modified());

        Recordset rs;
        // Opening a delete through the library's own connection must fail, which shows that
        // connection cannot write.
        QVERIFY(!rs.open(QStringLiteral("delete from zhu"), QSqlDatabase::database(QStringLiteral("es_bb"), false)));
        w->close();
        // Taken after the window closes, so writes made while closing are also caught.
        QCOMPARE(snapshot(remote.path()), before);
    }

    // The query panel searches the station's zhu and the strip follows the record found.
    void queryPanelSearch()
    {
        ini_write(QStringLiteral("bb_netpath"), QStringLiteral("value"), remote.path(), st->setIni());
        w_bb *w = w_bb::showWindow();
        FieldQueryPanel *p = w->queryPanel;
        // The report date is not offered as a search field, and the id is not offered as a sort
        // key.
        QCOMPARE(p->rowOf(QStringLiteral("报告日期")), -1);
        QCOMPARE(w->cb_px->findText(QStringLiteral("标识号")), -1);
        const int row = p->rowOf(QStringLiteral("姓名"));
        p->c_field[row]->setChecked(true);
        p->t_field[row]->setText(QStringLiteral("没有此人"));
        p->exbt_find->click();
        // A name with no match empties both the result list and the still strip.
        QCOMPARE(w->query()->rowCount(), 0);
        QVERIFY(w->picFrame->isEmpty());
        p->t_field[row]->setText(QStringLiteral("标本甲"));
        p->exbt_find->click();
        QCOMPARE(w->query()->rowCount(), 1);
        QCOMPARE(w->picFrame->count(), 4);
    }

    void importIntoOpenedLeavesCurrentUnmarked()
    {
        ini_write(QStringLiteral("bb_netpath"), QStringLiteral("value"), remote.path(), st->setIni());
        ExamDocument &cur = currentDocument();
        // With a report opened, the opened examination is the import target instead of the current
        // one.
        reportInFront().setOpened(true);
        // Cleared first so any change to the flag would come from the import.
        cur.setModified(false);
        placeStills(openedDocument(), st->path(QStringLiteral("2015-1/3/image/")));
        QDir().mkpath(openedDocument().imageDir());
        w_bb *w = w_bb::showWindow();
        w->cb_mrbl->setCurrentIndex(7);
        w->exbt_cx->click();
        QCOMPARE(QDir(openedDocument().imageDir()).entryList(QDir::Files).size(), 4);
        QVERIFY(QDir(cur.imageDir()).entryList(QDir::Files).isEmpty());
        // The current examination gets no files and stays unmarked.
        QVERIFY(!cur.modified());
    }

    void recordWithoutStills()
    {
        ini_write(QStringLiteral("bb_netpath"), QStringLiteral("value"), remote.path(), st->setIni());
        // Removes the record's whole image folder, leaving the record with no stills.
        QDir(remoteImages).removeRecursively();
        w_bb *w = w_bb::showWindow();
        w->cb_mrbl->setCurrentIndex(7);
        w->exbt_cx->click();
        // Exactly one message is shown and nothing else.
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("该条标本记录中没有图像！")});
    }

    void withoutFolderTheDialogComesFirst()
    {
        // Without a stored folder the library does not open; the folder dialog opens instead, with
        // an empty path.
        QVERIFY(!w_bb::showWindow());
        QVERIFY(!w_bb::loaded());
        w_netpath *d = w_netpath::loaded();
        QVERIFY(d);
        QCOMPARE(d->txt_netpath->text(), QString());
    }

    // Opened from the image list of the main window, the folder dialog and the library it opens
    // are owned by the main window, which keeps them in front of it; 网络路径 in the library
    // asks again under the same owner. Minimised, the dialog folds away and leaves its owner.
    void folderDialogAndLibraryStayInFront()
    {
        QWidget mainWindow;
        auto *imageList = new QWidget(&mainWindow);
        // The image list is a child widget; the dialog is expected to be owned by its top-level
        // window, not by the list.
        QVERIFY(!w_bb::showWindow(imageList));
        w_netpath *d = w_netpath::loaded();
        QVERIFY(d);
        QCOMPARE(d->parentWidget(), &mainWindow);
        QCOMPARE(d->windowType(), Qt::Dialog);
        // Minimising hides the dialog and clears the minimised state, so showing it again comes
        // back normal.
        d->setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(!d->isVisible());
        QVERIFY(!(d->windowState() & Qt::WindowMinimized));
        // Showing again returns the same dialog instance rather than a second one.
        QCOMPARE(w_netpath::showDialog(imageList), d);
        QVERIFY(d->isVisible());
        d->txt_netpath->setText(remote.path());
        // A valid folder opens the library under the same owner and closes the dialog; the close
        // may come later, hence the retrying check.
        d->Command1->click();
        w_bb *w = w_bb::loaded();
        QVERIFY(w);
        QCOMPARE(w->parentWidget(), &mainWindow);
        QCOMPARE(w->windowType(), Qt::Dialog);
        QTRY_VERIFY(!w_netpath::loaded());
        // This button asks for the folder again, under the library's owner.
        w->exbt_sj->click();
        d = w_netpath::loaded();
        QVERIFY(d);
        QCOMPARE(d->parentWidget(), &mainWindow);
        QCOMPARE(d->windowType(), Qt::Dialog);
    }

    void folderDialog_data()
    {
        QTest::addColumn<QString>("content");   // of the station's kv.mdb; "-" none
        QTest::addColumn<QString>("message");
        // An empty content keeps the SQLite database built in init.
        QTest::newRow("sqlite") << QString() << QString();
        QTest::newRow("no database") << QStringLiteral("-") << QStringLiteral("路径输入不正确,请查实后重新输入!!!");
        // Text bytes in kv.mdb make a file that exists but is not SQLite.
        QTest::newRow("not sqlite") << QStringLiteral("Standard Jet DB") << QStringLiteral("不是本系统能读取");
    }
    void folderDialog()
    {
        QFETCH(QString, content);
        QFETCH(QString, message);
        const QString db = remoteDir() + QStringLiteral("kv.mdb");
        // "-" removes the database; any other non-empty content overwrites it.
        if (content == QLatin1String("-"))
            QFile::remove(db);
        else if (!content.isEmpty())
            QVERIFY(writeFile(db, content.toUtf8()));
        w_netpath *d = w_netpath::showDialog();
        d->txt_netpath->setText(remote.path());
        d->Command1->click();
        // Read back after the click to see what the dialog stored for the folder.
        const QString stored = ini_read(QStringLiteral("bb_netpath"), QStringLiteral("value"), st->setIni());
        if (message.isEmpty()) {
            QCOMPARE(DialogSeam::messages(), QStringList());
            QCOMPARE(stored, remote.path());
            QVERIFY(w_bb::loaded());
        } else {
            QCOMPARE(DialogSeam::messages().size(), 1);
            QVERIFY(DialogSeam::messages().first().contains(message));
            // On rejection the stored value becomes "-1" and the library stays closed.
            QCOMPARE(stored, QStringLiteral("-1"));
            QVERIFY(!w_bb::loaded());
        }
    }
};

// QtTest creates the application and runs each private slot, wrapping every test in init and
// cleanup.
QTEST_MAIN(TestSpecimen)
#include "tst_specimen.moc"
