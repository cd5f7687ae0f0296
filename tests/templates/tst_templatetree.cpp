// Template classes through the tree the panels show: index records put into a tree view and
// the tree it gives back, written and read back byte for byte, the depth limit of a damaged
// index, and the kind of a class kept across a read and a write.
#include "common/templatefiles.h"
#include "testpaths.h"
#include "model/templatestore.h"
#include "platform/dialogs.h"
#include "templates/templatetree.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

using namespace templatefiles;

namespace {

// Records put into a tree view as the template panels show them, and the tree they write back.
TemplateTree shownTree(const QList<TemplateRecord> &records)
{
    QTreeWidget view;
    appendTemplateRecords(&view, records);
    return templateTreeOf(&view);
}

} // namespace

class TestTemplateTree : public QObject {
    Q_OBJECT
private:
    QTemporaryDir tmp;
    QString app() const { return tmp.path() + QLatin1Char('/'); }

private slots:
    void init()
    {
        DialogSeam::setScripted(true);
        DialogSeam::reset();
    }

    void treeFromRecords()
    {
        // A child of a child, then a second top-level entry.
        const QByteArray bytes = g("\"K 0\",\"a\",\"1.rtf\"\r\n\"K 1\",\"b\",\"2.rtf\"\r\n"
                                   "\"K 2\",\"c\",\"3.rtf\"\r\n\"K 1\",\"d\",\"\"\r\n"
                                   "\"K 0\",\"e\",\"5.rtf\"\r\n");
        const TemplateTree tree = shownTree(TemplateStore::parseIndex(bytes).records);
        const TemplateTree expected{
            entry("a", "1.rtf", {entry("b", "2.rtf", {entry("c", "3.rtf")}), entry("d", "")}),
            entry("e", "5.rtf")};
        QCOMPARE(tree, expected);
        QCOMPARE(TemplateStore::formatRecords(TemplateStore::flatten(tree)), bytes);
    }

    // A damaged index that nests 50000 deep: the read stops where the nesting goes beyond what
    // anyone types, the tree of what was read is built, and the writer refuses such a tree.
    void deepIndexStopsAtItsDepthLimit()
    {
        QByteArray bytes;
        for (int i = 0; i < 50000; ++i)
            bytes += "\"K " + QByteArray::number(i) + "\",\"x\",\"" + QByteArray::number(i) + ".rtf\"\r\n";
        TemplateStore store(app());
        QVERIFY(store.ensure());
        const QString cls = QStringLiteral("深");
        QFile f(store.indexPath(cls));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        const TemplateIndex index = store.readIndex(cls);
        QVERIFY(!index.ok);
        QCOMPARE(index.badLine, TemplateStore::kMaxDepth + 1);
        QCOMPARE(index.records.size(), TemplateStore::kMaxDepth);
        QVERIFY(DialogSeam::messages().isEmpty());   // the window tells a failed read

        TemplateTree tree = shownTree(index.records);
        int depth = 0;
        for (const TemplateEntry *e = &tree.first(); ; e = &e->children.first()) {
            ++depth;
            if (e->children.isEmpty())
                break;
        }
        QCOMPARE(depth, TemplateStore::kMaxDepth);
        QVERIFY(store.writeClass(cls, tree));
        TemplateEntry *last = &tree.first();
        while (!last->children.isEmpty())
            last = &last->children.first();
        last->children.append(entry("y", "y.rtf"));
        DialogSeam::reset();
        const StoreOutcome refused = store.writeClass(cls, tree);
        QVERIFY(!refused && refused.warning);
        QVERIFY(refused.message.contains(QString::number(TemplateStore::kMaxDepth)));
        QCOMPARE(readAll(store.indexPath(cls)).count('\n'), TemplateStore::kMaxDepth);
    }

    void writeReadsBackTheSame_data()
    {
        QTest::addColumn<TemplateTree>("tree");
        QTest::newRow("nested") << TemplateTree{
            entry("胃镜", "20260101090000.rtf",
                  {entry("胃炎, 糜烂", "20260101090001.rtf", {entry("“深”层", "202601010900012.rtf")}),
                   entry(" 空格 ", "")}),
            entry("肠镜", "20260101090003.rtf")};
        QTest::newRow("first entry without tag")
            << TemplateTree{entry("组", "", {entry("x", "1.rtf")})};
        QTest::newRow("phrase class saved as template class")
            << TemplateTree{entry("胃", ""), entry("肠", "", {entry("息肉", "")})};
    }
    void writeReadsBackTheSame()
    {
        QFETCH(TemplateTree, tree);
        TemplateStore store(app());
        QVERIFY(store.ensure());
        const QString cls = QStringLiteral("往返");
        QVERIFY(store.writeClass(cls, tree));
        const QByteArray first = readAll(store.indexPath(cls));
        QVERIFY(first.endsWith("\r\n"));
        const TemplateIndex index = store.readIndex(cls);
        QVERIFY(index.ok);
        QCOMPARE(shownTree(index.records), tree);
        QVERIFY(store.writeClass(cls, shownTree(index.records)));
        QCOMPARE(readAll(store.indexPath(cls)), first);
        QVERIFY(DialogSeam::messages().isEmpty());
    }

    // "rtf" in parts of the first line that no write gives back made a template class come
    // back as a phrase class.
    void kindSurvivesReadWriteRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("phrase");
        QTest::newRow("rtf in the key field") << g("\"Krtf 0\",\"a\",\"1.txt\"\r\n") << true;
        QTest::newRow("rtf before the tag's mark")
            << QByteArray("\"K 0\",\"a\",\"rtf\xFF" "1.txt\"\r\n") << true;
        QTest::newRow("rtf in the label") << g("\"K 0\",\"rtf\",\"\"\r\n") << false;
        QTest::newRow("rtf after the mark") << QByteArray("\"K 0\",\"a\",\"x\xFF" "1.rtf\"\r\n") << false;
    }
    void kindSurvivesReadWriteRead()
    {
        QFETCH(QByteArray, bytes);
        const TemplateIndex first = TemplateStore::parseIndex(bytes);
        QVERIFY(first.ok);
        QTEST(first.phraseClass, "phrase");
        const QByteArray written =
            TemplateStore::formatRecords(TemplateStore::flatten(shownTree(first.records)));
        QCOMPARE(TemplateStore::parseIndex(written).phraseClass, first.phraseClass);
    }

    void emptyTreeIsWrittenAsOneEntry()
    {
        TemplateStore store(app());
        QVERIFY(store.ensure());
        QVERIFY(store.writeClass(QStringLiteral("空"), {}));
        QCOMPARE(readAll(store.indexPath(QStringLiteral("空"))), g("\"K 0\",\"模板\",\"\"\r\n"));
        const TemplateIndex index = store.readIndex(QStringLiteral("空"));
        QVERIFY(index.ok);
        QCOMPARE(shownTree(index.records), TemplateTree{entry("模板", "")});
    }

    void installedIndexRewritesByteForByte()
    {
        TemplateStore installed(QStringLiteral(ES_STATION_DIR) + QLatin1Char('/'));
        const QString path = installed.indexPath(TemplateStore::defaultClass());
        const QByteArray bytes = readAll(path);
        QVERIFY(!bytes.isEmpty());
        const TemplateIndex index = TemplateStore::parseIndex(bytes);
        QVERIFY(index.ok);
        QVERIFY(!index.phraseClass);
        QCOMPARE(TemplateStore::formatRecords(
                     TemplateStore::flatten(shownTree(index.records))),
                 bytes);
        // Every installed entry has both parts.
        for (const TemplateRecord &r : index.records) {
            QVERIFY(QFile::exists(installed.findingsPath(TemplateStore::defaultClass(), r.tag)));
            QVERIFY(QFile::exists(installed.descriptionPath(TemplateStore::defaultClass(), r.tag)));
        }
    }
};

QTEST_MAIN(TestTemplateTree)
#include "tst_templatetree.moc"
