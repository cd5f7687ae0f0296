// The converter of the old template folders: which classes a diagnose_tpt/ folder gives, with
// which index bytes and parts, the marker, and the report of copies that failed.
#include "common/stationfixture.h"
#include "model/appstate.h"
#include "platform/dialogs.h"
#include "platform/gbk.h"
#include "templates/frmbgl.h"
#include "templates/frmbook.h"
#include "templates/mozhuan.h"
#include "templates/oldtemplates.h"
#include "model/templatestore.h"

#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

namespace {

// Tests the converter that turns a diagnose_tpt/ folder into template-store classes, and
// oldTemplatesWaiting, which says whether a conversion is on offer. Each test lays out old files
// under a fresh station with an ensured store. It then converts either through the manager's
// button and the mozhuan dialog, or by calling convertOldTemplates directly. It compares the
// resulting classes, index bytes, copied parts, the yizhuan.zh marker and the failures list. put
// creates parent folders and fails the test unless every byte is written.
void put(const QString &path, const QByteArray &bytes)
{
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Returns "<missing>" for a file that cannot be opened, so an absent file never compares equal to
// expected content, empty content included.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Takes the list by value and returns a sorted copy, so class lists compare regardless of order.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

} // namespace

class TestOldTemplates : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<StationFixture> st;
    // A GBK index with two entries tagged 1.rtf and 2.rtf. Converted classes must carry these
    // bytes unchanged.
    const QByteArray oldClass = toGbk(QStringLiteral("\"K 0\",\"胃\",\"1.rtf\"\r\n\"K 1\",\"溃疡\",\"2.rtf\"\r\n"));
    // Phrase-list entries carry no part tag.
    const QByteArray oldPhrases = toGbk(QStringLiteral("\"K 0\",\"词\"\r\n\"K 1\",\"短语\"\r\n"));

    // Maps a path relative to the station's diagnose_tpt folder.
    QString old(const QString &rel) const { return st->path(QStringLiteral("diagnose_tpt/") + rel); }

private slots:
    void init()
    {
        st = std::make_unique<StationFixture>(false);
        QVERIFY(st->isValid());
        QVERIFY(TemplateStore(st->dir()).ensure());
    }
    void cleanup() { st.reset(); }

    void convertsClassesAndPhraseLists()
    {
        // Each .boi file becomes a class named after its base name. ci/abc.ci becomes the phrase
        // class "abc(词库)" with an empty folder.
        put(old(QStringLiteral("boi/胃镜.boi")), oldClass);
        put(old(QStringLiteral("boi/系统模板.boi")), oldClass);
        put(old(QStringLiteral("ci/abc.ci")), oldPhrases);
        put(old(QStringLiteral("file_tpt/1.rtf")), "{\\rtf1 one}");
        put(old(QStringLiteral("file_tpt/1zd.rtf")), "{\\rtf1 d}");
        put(old(QStringLiteral("file_tpt/2.rtf")), "{\\rtf1 two}");
        put(old(QStringLiteral("readme.txt")), "x");   // not part of the conversion
        const TemplateStore store(st->dir());
        // A part of the same name in a class folder is replaced, its own parts stay.
        put(store.classFolder(TemplateStore::defaultClass()) + QStringLiteral("1.rtf"), "old");
        put(store.classFolder(TemplateStore::defaultClass()) + QStringLiteral("9.rtf"), "own");
        // The folder exists without a marker, so conversion is on offer.
        QVERIFY(oldTemplatesWaiting(st->dir()));

        frmBook pane;
        frmbgl *manager = frmbgl::instance();
        manager->open();
        QVERIFY(!manager->exbt_zhuan->isHidden());
        manager->exbt_zhuan->click();
        // A QPointer lets the test wait for the dialog to be deleted. QTRY_VERIFY spins the event
        // loop until the pointer turns null.
        QPointer<mozhuan> converter = mozhuan::loaded();
        QVERIFY(converter);
        converter->Command1->click();
        QTRY_VERIFY(!converter);

        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("转换完毕！")});
        QCOMPARE(sorted(store.classes()),
                 sorted({QStringLiteral("胃镜"), TemplateStore::defaultClass(), QStringLiteral("abc(词库)")}));
        // Every class folder receives the same parts from file_tpt, so both classes compare alike.
        for (const QString &cls : {QStringLiteral("胃镜"), TemplateStore::defaultClass()}) {
            QCOMPARE(bytesOf(store.indexPath(cls)), oldClass);
            QCOMPARE(bytesOf(store.classFolder(cls) + QStringLiteral("1.rtf")), QByteArray("{\\rtf1 one}"));
            QCOMPARE(bytesOf(store.classFolder(cls) + QStringLiteral("2.rtf")), QByteArray("{\\rtf1 two}"));
        }
        QCOMPARE(bytesOf(store.classFolder(TemplateStore::defaultClass()) + QStringLiteral("9.rtf")),
                 QByteArray("own"));
        const QString phrases = QStringLiteral("abc(词库)");
        QCOMPARE(bytesOf(store.indexPath(phrases)), oldPhrases);
        QVERIFY(store.readIndex(phrases).phraseClass);
        QVERIFY(QDir(store.classFolder(phrases)).isEmpty());

        // The marker is written in GBK and the source parts stay. The convert button then hides,
        // and both class lists refresh to three classes.
        QCOMPARE(bytesOf(old(QStringLiteral("yizhuan.zh"))), toGbk(QStringLiteral("\"已转换\"\r\n")));
        QVERIFY(QFile::exists(old(QStringLiteral("file_tpt/1.rtf"))));
        QVERIFY(manager->exbt_zhuan->isHidden());
        QCOMPARE(pane.list_c->count(), 3);
        QCOMPARE(manager->list_c->count(), 3);
        delete manager;
    }

    void emptyFolderStillConverts()
    {
        // Even an empty diagnose_tpt counts as waiting. Converting it yields no classes and no
        // failures, and writes the marker.
        QVERIFY(QDir().mkpath(old(QString())));
        QVERIFY(oldTemplatesWaiting(st->dir()));
        const OldTemplateConversion r = convertOldTemplates(st->dir());
        QVERIFY(r.classes.isEmpty() && r.failures.isEmpty());
        QVERIFY(!oldTemplatesWaiting(st->dir()));
    }

    void failedCopiesAreReported()
    {
        put(old(QStringLiteral("boi/甲.boi")), oldClass);
        put(old(QStringLiteral("boi/乙.boi")), oldClass);
        put(old(QStringLiteral("file_tpt/1.rtf")), "p");
        const TemplateStore store(st->dir());
        // A file where the class folder of 甲 belongs.
        put(st->path(QStringLiteral("mo/file/甲")), "in the way");

        frmBook pane;
        mozhuan *converter = mozhuan::instance();
        QPointer<mozhuan> guard(converter);
        converter->Command1->click();
        // One message, naming the blocked path rather than the done message, shows the conversion
        // failed. It also keeps the conversion on offer.
        QTRY_VERIFY(!guard);
        const QStringList messages = DialogSeam::messages();
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages[0] != QStringLiteral("转换完毕！"));
        QVERIFY(messages[0].contains(QStringLiteral("mo/file/甲")));
        // 乙 was converted all the same; the conversion stays on offer.
        QCOMPARE(bytesOf(store.classFolder(QStringLiteral("乙")) + QStringLiteral("1.rtf")), QByteArray("p"));
        QVERIFY(oldTemplatesWaiting(st->dir()));
    }

    // A folder of parts whose place in the class folder cannot be made (a file holds its name)
    // is among the failures, so the conversion stays on offer; the rest is copied.
    void unmadePartsFolderIsReported()
    {
        put(old(QStringLiteral("boi/甲.boi")), oldClass);
        put(old(QStringLiteral("file_tpt/1.rtf")), "p");
        put(old(QStringLiteral("file_tpt/图/2.rtf")), "q");
        const QString folder = TemplateStore(st->dir()).classFolder(QStringLiteral("甲"));
        // A file named 图 where the copied subfolder would go.
        put(folder + QStringLiteral("图"), "in the way");
        const OldTemplateConversion r = convertOldTemplates(st->dir());
        // The failures list holds the cleaned source path of the subfolder. 1.rtf is still copied
        // and the blocking file is left as it was.
        QCOMPARE(r.failures, QStringList{QDir::cleanPath(old(QStringLiteral("file_tpt/图")))});
        QCOMPARE(bytesOf(folder + QStringLiteral("1.rtf")), QByteArray("p"));
        QCOMPARE(bytesOf(folder + QStringLiteral("图")), QByteArray("in the way"));
        QVERIFY(oldTemplatesWaiting(st->dir()));
    }

    void symbolicLinksAreNotFollowed()
    {
        put(old(QStringLiteral("boi/甲.boi")), oldClass);
        put(old(QStringLiteral("file_tpt/1.rtf")), "p");
        put(st->path(QStringLiteral("elsewhere.txt")), "not a template");
        // Two links to "." made the copy descend for minutes.
        QVERIFY(QFile::link(QStringLiteral("."), old(QStringLiteral("file_tpt/a"))));
        QVERIFY(QFile::link(QStringLiteral("."), old(QStringLiteral("file_tpt/b"))));
        // A link inside file_tpt to a file outside diagnose_tpt.
        QVERIFY(QFile::link(st->path(QStringLiteral("elsewhere.txt")), old(QStringLiteral("file_tpt/2.rtf"))));
        const OldTemplateConversion r = convertOldTemplates(st->dir());
        QCOMPARE(r.failures, QStringList());
        const QString folder = TemplateStore(st->dir()).classFolder(QStringLiteral("甲"));
        // QDir::System makes links show in the listing. Only 1.rtf arrives, so neither directory
        // links nor file links are copied. With no failures, the marker is written.
        QCOMPARE(sorted(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)),
                 QStringList{QStringLiteral("1.rtf")});
        QVERIFY(!oldTemplatesWaiting(st->dir()));
    }
};

QTEST_MAIN(TestOldTemplates)
#include "tst_oldtemplates.moc"
