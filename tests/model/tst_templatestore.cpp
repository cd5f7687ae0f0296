// The template store: class index lines read into records, refused names and labels, the
// default class, read failures, stamps and part paths.
#include "common/templatefiles.h"
#include "model/templatestore.h"
#include "platform/dialogs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace templatefiles;

namespace {

// Records as "parent|text|tag" (tag "-" for a two-field record).
QStringList describe(const QList<TemplateRecord> &records)
{
    QStringList out;
    // arg(r.text, tag) fills %2 and %3 in one call, so a '%' inside a label or tag is not taken as
    // a placeholder by a later substitution.
    for (const TemplateRecord &r : records)
        out << QStringLiteral("%1|%2|%3").arg(r.parent).arg(r.text,
                                                           r.hasTagField ? r.tag : QStringLiteral("-"));
    return out;
}

} // namespace

// init puts DialogSeam in scripted mode and clears it before every test, so checks such as the one
// at the end of readFailures see only messages from the test itself.
class TestTemplateStore : public QObject {
    Q_OBJECT
private:
    // One folder serves the whole object, so stores made by different tests share it.
    // ensureMakesTheDefaultClassOnce makes its own QTemporaryDir to start from an empty folder.
    QTemporaryDir tmp;
    // The root is given with a trailing slash. partPaths shows part files built under such a root
    // as mo/file/<class>/.
    QString app() const { return tmp.path() + QLatin1Char('/'); }

private slots:
    void init()
    {
        DialogSeam::setScripted(true);
        DialogSeam::reset();
    }

    // The columns are the raw index bytes, whether the parse succeeds, the line that failed
    // counted from 1 (0 on success), the phrase-class flag, and the records as parent|text|tag.
    void parse_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("badLine");
        QTest::addColumn<bool>("phrase");
        QTest::addColumn<QStringList>("records");

        // The number after K names the parent's line, counted from 1, with 0 for a top-level
        // record. Here the fourth record hangs under the first line and the third under the
        // second.
        QTest::newRow("nested levels")
            << g("\"K 0\",\"模板\",\"1.rtf\"\r\n\"K 1\",\"新建模板\",\"2.rtf\"\r\n"
                 "\"K 2\",\"新建模板\",\"3.rtf\"\r\n\"K 1\",\"新建模板\",\"4.rtf\"\r\n"
                 "\"K 0\",\"新建模板\",\"5.rtf\"\r\n")
            << true << 0 << false
            << QStringList{"0|模板|1.rtf", "1|新建模板|2.rtf", "2|新建模板|3.rtf",
                           "1|新建模板|4.rtf", "0|新建模板|5.rtf"};
        QTest::newRow("bad parent keeps the lines before")
            << g("\"K 0\",\"a\",\"1.rtf\"\r\n\"K 1\",\"b\",\"2.rtf\"\r\n\"K 5\",\"c\",\"3.rtf\"\r\n"
                 "\"K 0\",\"d\",\"4.rtf\"\r\n")
            << false << 3 << false << QStringList{"0|a|1.rtf", "1|b|2.rtf"};
        QTest::newRow("parent is its own line")
            << g("\"K 0\",\"a\",\"1.rtf\"\r\n\"K 2\",\"b\",\"2.rtf\"\r\n")
            << false << 2 << false << QStringList{"0|a|1.rtf"};
        QTest::newRow("negative parent")
            << g("\"K -1\",\"a\",\"1.rtf\"\r\n") << false << 1 << false << QStringList{};
        // Two-field records make the class a phrase class; they show tag "-" because hasTagField
        // is false.
        QTest::newRow("phrase class")
            << g("\"K 0\",\"胃\"\r\n\"K 1\",\"萎缩性胃炎\"\r\n\"K 0\",\"肠\"\r\n")
            << true << 0 << true << QStringList{"0|胃|-", "1|萎缩性胃炎|-", "0|肠|-"};
        // Only the bytes after the 0xFF byte become the tag, so it reads x.rtf.
        QTest::newRow("tag after the 0xFF byte")
            << g("\"K 0\",\"a\",\"old") + QByteArray("\xB1\xED\xFF") + "x.rtf\"\r\n"
            << true << 0 << false << QStringList{"0|a|x.rtf"};
        // Blanks around quoted fields are skipped, and a comma inside quotes stays in the label. A
        // key with no number reads as parent 0, and a last line with no break still counts.
        QTest::newRow("blanks around fields, key without number, LF only, no last break")
            << g(" \"K\" , \"a,b\" , \"1.rtf\" \n\"K1\",\"c\",\"2.rtf\"")
            << true << 0 << false << QStringList{"0|a,b|1.rtf", "1|c|2.rtf"};
        // An empty third field is still a tag field, so the record shows an empty tag rather than
        // "-", while the class reads as a phrase class.
        QTest::newRow("empty class as written")
            << g("\"K 0\",\"模板\",\"\"\r\n") << true << 0 << true << QStringList{"0|模板|"};
        // The phrase flag follows the first record's empty tag, and the later record still keeps
        // its 1.rtf.
        QTest::newRow("first entry without tag keeps later tags")
            << g("\"K 0\",\"组\",\"\"\r\n\"K 1\",\"x\",\"1.rtf\"\r\n")
            << true << 0 << true << QStringList{"0|组|", "1|x|1.rtf"};
        QTest::newRow("empty key") << g("\"\",\"a\",\"1.rtf\"\r\n") << false << 1 << false
                                   << QStringList{};
        // Input ending inside quotes fails on that line but keeps the complete record before it.
        QTest::newRow("ends inside a record")
            << g("\"K 0\",\"a\",\"1.rtf\"\r\n\"K 1\",\"b") << false << 2 << false
            << QStringList{"0|a|1.rtf"};
        QTest::newRow("blank line inside")
            << g("\"K 0\",\"a\",\"1.rtf\"\r\n\r\n\"K 1\",\"b\",\"2.rtf\"\r\n") << false << 2 << false
            << QStringList{"0|a|1.rtf"};
        QTest::newRow("empty file") << QByteArray() << false << 1 << false << QStringList{};
    }
    void parse()
    {
        QFETCH(QByteArray, bytes);
        // parseIndex is static, so no store or folder is needed for these rows.
        const TemplateIndex index = TemplateStore::parseIndex(bytes);
        QTEST(index.ok, "ok");
        QTEST(index.badLine, "badLine");
        // The failing rows carry false only as filler, so the flag is compared just when the parse
        // succeeded.
        if (index.ok)
            QTEST(index.phraseClass, "phrase");
        QTEST(describe(index.records), "records");
    }

    // Each row is a child entry the index cannot hold as written: a quote or a line break inside a
    // field, or a character outside the file's code page.
    void writeRefusesWhatCannotReadBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("tag");
        QTest::newRow("double quote in label") << QStringLiteral("a\"b") << QStringLiteral("1.rtf");
        QTest::newRow("line break in label") << QStringLiteral("a\r\nb") << QStringLiteral("1.rtf");
        QTest::newRow("not in the code page") << QStringLiteral("a\u0E01") << QStringLiteral("1.rtf");
        QTest::newRow("quote in tag") << QStringLiteral("a") << QStringLiteral("1\".rtf");
    }
    void writeRefusesWhatCannotReadBack()
    {
        QFETCH(QString, text);
        QFETCH(QString, tag);
        TemplateStore store(app());
        QVERIFY(store.ensure());
        const QString cls = QStringLiteral("拒绝");
        // A first good write fixes the index bytes that the refused write must leave as they are.
        QVERIFY(store.writeClass(cls, {entry("ok", "0.rtf")}));
        const QByteArray before = readAll(store.indexPath(cls));
        const StoreOutcome refused = store.writeClass(cls, {entry("ok", "0.rtf", {entry(text, tag)})});
        // A refusal comes back as a warning with a message, unlike the plain error returned by
        // saveParts at the end.
        QVERIFY(!refused && refused.warning && !refused.message.isEmpty());
        QCOMPARE(readAll(store.indexPath(cls)), before);
    }

    // The rows expect path separators, dot runs, a leading dot, a trailing blank, control
    // characters, quotes, empty names and characters outside the code page to be refused, while
    // inner blanks and brackets pass.
    void classNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("plain") << QStringLiteral("胃肠镜") << true;
        QTest::newRow("converted phrase list") << QStringLiteral("常用语(词库)") << true;
        QTest::newRow("inner blank") << QStringLiteral("My Class") << true;
        QTest::newRow("slash") << QStringLiteral("a/b") << false;
        QTest::newRow("backslash") << QStringLiteral("a\\b") << false;
        QTest::newRow("parent folder") << QStringLiteral("..") << false;
        QTest::newRow("dots inside") << QStringLiteral("a..b") << false;
        QTest::newRow("control character") << QStringLiteral("a\tb") << false;
        QTest::newRow("double quote") << QStringLiteral("a\"b") << false;
        QTest::newRow("not in the code page") << QStringLiteral("\u0E01") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("blank at the end") << QStringLiteral("a ") << false;
        QTest::newRow("hidden") << QStringLiteral(".hidden") << false;
        QTest::newRow("longest name") << QString(81, QChar(0x80C3)) << true;   // 243 bytes + ".boi" + its aside mark
        // At three bytes a character, 100 characters make 300 bytes, past the 243 of the longest
        // accepted name.
        QTest::newRow("300 bytes") << QString(100, QChar(0x80C3)) << false;
    }
    void classNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, accepted);
        TemplateStore store(app());
        QVERIFY(store.ensure());
        // The stamp becomes the tag of the single first record, as the index check below shows.
        const StoreOutcome created = store.createClass(name, QStringLiteral("20260102030405"));
        QCOMPARE(bool(created), accepted);
        // An accepted name comes with an empty message, and a refused one with a message to show.
        QCOMPARE(created.message.isEmpty(), accepted);
        QCOMPARE(QFile::exists(store.indexPath(name)), accepted);
        if (accepted) {
            QCOMPARE(readAll(store.indexPath(name)), g("\"K 0\",\"模板\",\"20260102030405.rtf\"\r\n"));
            QVERIFY(QFileInfo(store.classFolder(name)).isDir());
            QVERIFY(store.classes().contains(name));
            // A second creation would throw the class's tree away.
            QVERIFY(!store.createClass(name, QStringLiteral("20260102030406")));
            QCOMPARE(readAll(store.indexPath(name)), g("\"K 0\",\"模板\",\"20260102030405.rtf\"\r\n"));
            // Removing the index keeps this class out of the shared folder's index files for the
            // later rows.
            QFile::remove(store.indexPath(name));
        } else {
            // A refused name leaves no class behind.
            QVERIFY(!store.classExists(name));
        }
    }

    // ensure writes the default class's index with a tag made from the given time's digits and
    // makes an empty folder for it. A second ensure, five seconds later, leaves the edited index
    // as it is.
    void ensureMakesTheDefaultClassOnce()
    {
        QTemporaryDir dir;
        TemplateStore store(dir.path());
        const QDateTime t(QDate(2015, 3, 12), QTime(9, 30, 20));
        QVERIFY(store.ensure(t));
        const QString index = store.indexPath(QStringLiteral("系统模板"));
        QCOMPARE(readAll(index), g("\"K 0\",\"模板\",\"20150312093020.rtf\"\r\n"));
        QVERIFY(QFileInfo(store.classFolder(QStringLiteral("系统模板"))).isDir());
        // The first template gets its folder but no part files.
        QCOMPARE(QDir(store.classFolder(QStringLiteral("系统模板"))).entryList(QDir::Files).size(), 0);
        writeAll(index, g("\"K 0\",\"我的\",\"1.rtf\"\r\n"));
        QVERIFY(store.ensure(t.addSecs(5)));
        QCOMPARE(readAll(index), g("\"K 0\",\"我的\",\"1.rtf\"\r\n"));
        // In this fresh folder the default class is the only class listed.
        QCOMPARE(store.classes(), QStringList{QStringLiteral("系统模板")});
    }

    void readFailures()
    {
        TemplateStore store(app());
        QVERIFY(store.ensure());
        // A class with no index file reads as not ok.
        QVERIFY(!store.readIndex(QStringLiteral("没有")).ok);
        // A name leading out of the class folder is not even opened.
        QVERIFY(!store.readIndex(QStringLiteral("../class/系统模板")).opened);
        writeAll(store.indexPath(QStringLiteral("坏")), g("\"K 0\",\"a\",\"1.rtf\"\r\n\"K 7\",\"b\",\"2.rtf\"\r\n"));
        const TemplateIndex bad = store.readIndex(QStringLiteral("坏"));
        QVERIFY(bad.opened && !bad.ok);
        QCOMPARE(bad.records.size(), 1);
        // An empty file fails before the tree would be cleared; a blank line after it.
        writeAll(store.indexPath(QStringLiteral("空")), QByteArray());
        const TemplateIndex empty = store.readIndex(QStringLiteral("空"));
        QVERIFY(!empty.opened && !empty.ok);
        writeAll(store.indexPath(QStringLiteral("空")), QByteArray("\r\n"));
        const TemplateIndex blank = store.readIndex(QStringLiteral("空"));
        QVERIFY(blank.opened && !blank.ok);
        // None of these failing reads records a message.
        QVERIFY(DialogSeam::messages().isEmpty());
    }

    // give returns the time's digits and, when that text was given before, appends a counter. The
    // counter keeps rising across seconds, so the repeat in the next second gets 3 rather than 1.
    void stamps()
    {
        TemplateStamps s;
        const QDateTime t(QDate(2015, 3, 12), QTime(9, 30, 20));
        QCOMPARE(s.give(t), QStringLiteral("20150312093020"));
        QCOMPARE(s.give(t), QStringLiteral("201503120930201"));
        QCOMPARE(s.give(t), QStringLiteral("201503120930202"));
        QCOMPARE(s.give(t.addSecs(1)), QStringLiteral("20150312093021"));
        QCOMPARE(s.give(t.addSecs(1)), QStringLiteral("201503120930213"));
    }

    // The findings part is named by the tag itself, and the description adds zd before the
    // extension. A tag or a class that would leave the class folder gives an empty path.
    void partPaths()
    {
        TemplateStore store(QStringLiteral("/app/"));
        const QString cls = QStringLiteral("系统模板");
        QCOMPARE(store.findingsPath(cls, QStringLiteral("20150312093020.rtf")),
                 QStringLiteral("/app/mo/file/系统模板/20150312093020.rtf"));
        QCOMPARE(store.descriptionPath(cls, QStringLiteral("20150312093020.rtf")),
                 QStringLiteral("/app/mo/file/系统模板/20150312093020zd.rtf"));
        QVERIFY(store.findingsPath(cls, QStringLiteral("../../set_info/set.ini")).isEmpty());
        QVERIFY(store.descriptionPath(QStringLiteral(".."), QStringLiteral("1.rtf")).isEmpty());
    }

    void saveParts()
    {
        TemplateStore store(app());
        QVERIFY(store.ensure());
        const QString cls = TemplateStore::defaultClass();
        QVERIFY(store.saveParts(cls, QStringLiteral("9.rtf"), "{\\rtf1 F}", "{\\rtf1 D}"));
        QCOMPARE(readAll(store.findingsPath(cls, QStringLiteral("9.rtf"))), QByteArray("{\\rtf1 F}"));
        QCOMPARE(readAll(store.descriptionPath(cls, QStringLiteral("9.rtf"))), QByteArray("{\\rtf1 D}"));
        // A class without a folder fails with a plain error rather than a warning, and with a
        // fixed message.
        const StoreOutcome failed = store.saveParts(QStringLiteral("无文件夹"), QStringLiteral("9.rtf"), "a", "b");
        QVERIFY(!failed && !failed.warning);
        QCOMPARE(failed.message, QStringLiteral("模板文件存储遇到错误"));
    }
};

QTEST_MAIN(TestTemplateStore)
#include "tst_templatestore.moc"
