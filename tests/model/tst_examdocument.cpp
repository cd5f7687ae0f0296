// The examination documents: the one shown is one examination, never a mix of both; the
// modified flag tells its listeners once per change, a reset of the run empties both; the
// record fields hold what was typed, tell each change, load from a stored row and make the
// row a save writes; the picture slots and lines tell each change, and the slot row's add and
// removal keep every still with its file.
#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/reportinfront.h"
#include "model/reportlayout.h"
#include "platform/gbk.h"

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

class TestExamDocument : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void shownDocumentIsOneExamination_data()
    {
        QTest::addColumn<bool>("opened");
        QTest::newRow("current") << false;
        QTest::newRow("opened") << true;
    }
    void shownDocumentIsOneExamination()
    {
        QFETCH(bool, opened);
        resetAppState();
        ExamDocument &cur = currentDocument();
        ExamDocument &open = openedDocument();
        cur.place(QStringLiteral("7"), QString(), QString());
        open.place(QStringLiteral("3"), QString(), QString());
        reportInFront().setOpened(opened);

        ExamDocument &e = shownDocument();
        QCOMPARE(&e, opened ? &open : &cur);
        QCOMPARE(e.isOpened(), opened);
        QCOMPARE(e.saved(), opened);   // the opened one is stored; the current one not yet
        cur.setSavedOnce(true);
        QVERIFY(cur.saved());
    }

    void modifiedChangedOncePerChange()
    {
        resetAppState();
        ExamDocument &cur = currentDocument();
        QSignalSpy spy(&cur, &ExamDocument::modifiedChanged);
        QSignalSpy other(&openedDocument(), &ExamDocument::modifiedChanged);
        cur.setModified(true);
        cur.setModified(true);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toBool(), true);
        cur.setModified(false);
        cur.setModified(false);
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy.at(1).at(0).toBool(), false);
        QCOMPARE(other.size(), 0);
    }

    void resetEmptiesBothDocuments()
    {
        for (ExamDocument *doc : {&currentDocument(), &openedDocument()}) {
            doc->place(QStringLiteral("5"), QStringLiteral("/st/2026-12/"), QStringLiteral("/st/2026-12/5/"));
            doc->markPrinted();
            doc->setSavedOnce(true);
            doc->setRecordWritten(true);
            doc->setPrecaptureImported(true);
            doc->setModified(true);
        }
        QSignalSpy spy(&currentDocument(), &ExamDocument::modifiedChanged);
        resetAppState();
        QCOMPARE(spy.size(), 1);   // a listener does not go on showing edits that are gone
        for (ExamDocument *doc : {&currentDocument(), &openedDocument()}) {
            QVERIFY(doc->id().isEmpty());
            QVERIFY(doc->dir().isEmpty());
            QCOMPARE(doc->printed(), QStringLiteral("否"));
            QVERIFY(!doc->savedOnce() && !doc->recordWritten() && !doc->precaptureImported());
            QVERIFY(!doc->modified());
        }
    }

    void recordValuesAndTheirSignal()
    {
        resetAppState();
        ExamDocument &cur = currentDocument();
        cur.setRecordColumns({QStringLiteral("姓名"), QStringLiteral("年龄")});
        QSignalSpy spy(&cur, &ExamDocument::recordValueChanged);
        QSignalSpy other(&openedDocument(), &ExamDocument::recordValueChanged);

        QCOMPARE(cur.recordValue(QStringLiteral("姓名")), QString(""));
        QVERIFY(!cur.recordValue(QStringLiteral("姓名")).isNull());   // a record field, empty
        QVERIFY(cur.recordValue(QStringLiteral("标识号")).isNull());  // no record field

        QVERIFY(cur.setRecordValue(QStringLiteral("姓名"), QStringLiteral(" 张三 ")));
        QVERIFY(cur.setRecordValue(QStringLiteral("姓名"), QStringLiteral(" 张三 ")));   // no change
        QVERIFY(!cur.setRecordValue(QStringLiteral("标识号"), QStringLiteral("9")));
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("姓名"));
        QCOMPARE(cur.recordValue(QStringLiteral("姓名")), QStringLiteral(" 张三 "));   // as typed
        QVERIFY(!cur.modified());   // the windows judge what counts as an edit
        QCOMPARE(other.size(), 0);

        cur.setRecordValue(QStringLiteral("年龄"), QStringLiteral("30岁"));
        spy.clear();
        resetAppState();
        QCOMPARE(spy.size(), 2);   // a panel showing them empties too
        QCOMPARE(cur.recordColumns(), (QStringList{"姓名", "年龄"}));
        QCOMPARE(cur.recordValue(QStringLiteral("年龄")), QString(""));
        cur.setRecordColumns({});
    }

    void loadFromStoredRow()
    {
        resetAppState();
        ExamDocument &open = openedDocument();
        open.setRecordColumns({QStringLiteral("姓名"), QStringLiteral("检查时间"), QStringLiteral("报告时间"),
                               QStringLiteral("年龄"), QStringLiteral("备注")});
        open.setRecordValue(QStringLiteral("备注"), QStringLiteral("earlier"));
        const QVector<QPair<QString, QVariant>> row{
            {QStringLiteral("标识号"), 12},
            {QStringLiteral("姓名"), QStringLiteral("李四")},
            {QStringLiteral("检查时间"), QDateTime(QDate(2026, 3, 4), QTime(0, 0))},
            {QStringLiteral("报告时间"), QDateTime(QDate(2026, 3, 4), QTime(9, 5, 7))},
            {QStringLiteral("年龄"), 41},
            {QStringLiteral("备注"), QVariant(QMetaType(QMetaType::QString))},   // Null
        };
        open.loadRecordRow(row);
        QVERIFY(open.recordValue(QStringLiteral("标识号")).isNull());
        QCOMPARE(open.recordValue(QStringLiteral("姓名")), QStringLiteral("李四"));
        QCOMPARE(open.recordValue(QStringLiteral("检查时间")), QStringLiteral("2026/3/4"));
        QCOMPARE(open.recordValue(QStringLiteral("报告时间")), QStringLiteral("2026/3/4 9:05:07"));
        QCOMPARE(open.recordValue(QStringLiteral("年龄")), QStringLiteral("41"));
        QCOMPARE(open.recordValue(QStringLiteral("备注")), QString(""));
        open.setRecordColumns({});
    }

    void bodiesLoadFromTheStoredFiles()
    {
        resetAppState();
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString exam = dir.path() + QStringLiteral("/");
        const QString templ = QStringLiteral("内镜报告");
        auto write = [&](int i, const QByteArray &bytes) {
            QFile f(bodyFilePath(exam, templ, i));
            return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
        };
        const QByteArray rtf("{\\rtf1\\ansi first\\par second}");
        QVERIFY(write(0, rtf));
        QVERIFY(write(2, toGbk(QStringLiteral("甲\r\n乙"))));   // an old body in plain text

        ExamDocument &open = openedDocument();
        open.setBodies({QStringLiteral("检查所见"), QStringLiteral("诊断意见"), QStringLiteral("备注")});
        QSignalSpy spy(&open, &ExamDocument::bodyChanged);
        open.loadStoredBodies(exam, templ);
        QCOMPARE(spy.size(), 2);
        QCOMPARE(open.bodyRtf(0), rtf);                       // as the file holds it
        QCOMPARE(open.bodyText(0), QStringLiteral("first\r\nsecond"));
        QVERIFY(open.bodyRtf(1).isNull());                    // no file: nothing put in it
        QCOMPARE(open.bodyText(2), QStringLiteral("甲\r\n乙"));
        QCOMPARE(open.bodyOf(QStringLiteral("诊断意见")), 1);
        QCOMPARE(open.bodyOf(QStringLiteral("无")), -1);

        // An edit is told once; the same bytes again are no change.
        spy.clear();
        open.setBody(1, QByteArray("{\\rtf1 x}"), QStringLiteral("x"));
        open.setBody(1, QByteArray("{\\rtf1 x}"), QStringLiteral("x"));
        open.setBody(7, QByteArray("{\\rtf1 y}"), QStringLiteral("y"));   // no such body
        QCOMPARE(spy.size(), 1);
        const QVector<records::NamedText> texts = open.bodyTexts();
        QCOMPARE(texts.size(), 3);
        QCOMPARE(texts[1].name, QStringLiteral("诊断意见"));
        QCOMPARE(texts[1].text, QStringLiteral("x"));

        resetAppState();
        QCOMPARE(open.bodyCount(), 0);
    }

    // A slot holds a file and its picture together: a change of either is told once, the
    // slot row's removal moves the later ones up with their pictures, a deleted still leaves
    // every slot naming it empty, and nothing of it touches the modified flag.
    void slotsKeepEachStillWithItsFile()
    {
        resetAppState();
        ExamDocument doc(false);
        const auto picture = [](Qt::GlobalColor c) {
            QImage img(4, 4, QImage::Format_RGB32);
            img.fill(c);
            return img;
        };
        const QImage red = picture(Qt::red), green = picture(Qt::green), blue = picture(Qt::blue);
        QSignalSpy one(&doc, &ExamDocument::slotChanged);
        QSignalSpy all(&doc, &ExamDocument::slotsChanged);
        doc.setStills({{QStringLiteral("0.bmp"), red}, {}, {}});
        QCOMPARE(all.size(), 1);
        QCOMPARE(doc.slotCount(), 3);
        QVERIFY(!doc.slotEmpty(0) && doc.slotEmpty(1));

        doc.setSlot(1, QStringLiteral("1.bmp"), green);
        doc.setSlot(1, QStringLiteral("1.bmp"), green);     // the same: no change
        doc.setSlot(3, QStringLiteral("9.bmp"), blue);      // no such slot
        doc.setSlot(-1, QStringLiteral("9.bmp"), blue);
        doc.setSlot(2, QStringLiteral("0.bmp"), blue);
        QCOMPARE(one.size(), 2);
        QCOMPARE(one.at(0).at(0).toInt(), 1);
        QCOMPARE(one.at(1).at(0).toInt(), 2);
        QCOMPARE(doc.slotFile(3), QString());
        QVERIFY(doc.slotPicture(3).isNull());

        // The row: one empty slot more at its end; slot 0 taken out, the others move up.
        doc.appendSlot();
        QCOMPARE(doc.slotCount(), 4);
        QVERIFY(doc.slotEmpty(3) && doc.slotFile(3).isEmpty());
        doc.removeSlot(0);
        doc.removeSlot(9);
        QCOMPARE(all.size(), 3);
        QCOMPARE(doc.slotCount(), 3);
        QCOMPARE(doc.slotFile(0), QStringLiteral("1.bmp"));
        QCOMPARE(doc.slotPicture(0), green);
        QCOMPARE(doc.slotFile(1), QStringLiteral("0.bmp"));
        QCOMPARE(doc.slotPicture(1), blue);

        // A deleted still: every slot naming it is emptied, each told.
        doc.setSlot(2, QStringLiteral("0.bmp"), red);
        one.clear();
        QCOMPARE(doc.clearSlotsShowing(QStringLiteral("0.bmp")), 2);
        QCOMPARE(doc.clearSlotsShowing(QString()), 0);
        QCOMPARE(one.size(), 2);
        QVERIFY(doc.slotEmpty(1) && doc.slotFile(1).isEmpty() && doc.slotEmpty(2));
        QCOMPARE(doc.slotFile(0), QStringLiteral("1.bmp"));
        QVERIFY(!doc.modified());
    }

    // Lines keep their reference also without a picture (a signature whose file is gone);
    // a chosen signature is told once. Slots and lines stay through a reset: they are the page's.
    void linesAndTheirSignal()
    {
        resetAppState();
        ExamDocument &cur = currentDocument();
        QImage rule(8, 2, QImage::Format_RGB32);
        rule.fill(Qt::black);
        QSignalSpy all(&cur, &ExamDocument::linesChanged);
        QSignalSpy one(&cur, &ExamDocument::lineChanged);
        cur.setLines({{QStringLiteral("1.bmp"), rule}, {QStringLiteral("qm\\签名.jpg"), QImage()}});
        QCOMPARE(all.size(), 1);
        QCOMPARE(cur.lineCount(), 2);
        QCOMPARE(cur.lineTag(1), QStringLiteral("qm\\签名.jpg"));
        QVERIFY(cur.linePicture(1).isNull());

        QImage sig(30, 10, QImage::Format_RGB32);
        sig.fill(Qt::blue);
        cur.setLine(1, QStringLiteral("qm\\张医生.jpg"), sig);
        cur.setLine(1, QStringLiteral("qm\\张医生.jpg"), sig);
        cur.setLine(2, QStringLiteral("qm\\张医生.jpg"), sig);
        QCOMPARE(one.size(), 1);
        QCOMPARE(one.at(0).at(0).toInt(), 1);
        QCOMPARE(cur.lineTag(1), QStringLiteral("qm\\张医生.jpg"));
        QCOMPARE(cur.linePicture(1), sig);
        QVERIFY(!cur.modified());

        cur.setStills({{QStringLiteral("0.bmp"), sig}});
        resetAppState();
        QCOMPARE(cur.lineCount(), 2);
        QCOMPARE(cur.slotFile(0), QStringLiteral("0.bmp"));
        cur.setLines({});
        cur.setStills({});
    }

    void saveInputComesFromTheDocument_data()
    {
        QTest::addColumn<bool>("opened");
        QTest::addColumn<bool>("savedOnce");
        QTest::addColumn<bool>("firstSave");
        QTest::newRow("current, first save") << false << false << true;
        QTest::newRow("current, saved before") << false << true << false;
        QTest::newRow("opened") << true << false << false;
    }
    void saveInputComesFromTheDocument()
    {
        QFETCH(bool, opened);
        QFETCH(bool, savedOnce);
        QFETCH(bool, firstSave);
        resetAppState();
        appState().g_report_time_is_print_time = true;
        ExamDocument &doc = opened ? openedDocument() : currentDocument();
        ExamDocument &other = opened ? currentDocument() : openedDocument();
        doc.setRecordColumns({QStringLiteral("A"), QStringLiteral("B")});
        other.setRecordColumns({QStringLiteral("A")});
        doc.place(QStringLiteral("7"), QString(), QString());
        doc.setSavedOnce(savedOnce);
        doc.markPrinted();
        doc.setRecordValue(QStringLiteral("B"), QStringLiteral("乙"));
        other.setRecordValue(QStringLiteral("A"), QStringLiteral("not this one"));
        const QDateTime now(QDate(2026, 12, 13), QTime(8, 0));
        doc.setBodies({QStringLiteral("B")});
        doc.setBody(0, QByteArray("{\\rtf1 body}"), QStringLiteral("body"));
        const records::RecordInput in = doc.recordInput(now);
        QCOMPARE(in.examId, QStringLiteral("7"));
        QCOMPARE(in.fields.size(), 2);
        QCOMPARE(in.fields[0].name, QStringLiteral("A"));
        QCOMPARE(in.fields[0].text, QString(""));
        QCOMPARE(in.fields[1].text, QStringLiteral("乙"));
        QCOMPARE(in.bodies.size(), 1);
        QCOMPARE(in.bodies[0].name, QStringLiteral("B"));
        QCOMPARE(in.bodies[0].text, QStringLiteral("body"));
        QCOMPARE(in.printed, QStringLiteral("是"));
        QCOMPARE(in.captured, QStringLiteral("否"));
        QVERIFY(in.reportTimeIsPrintTime);
        QCOMPARE(in.now, now);
        QCOMPARE(in.firstSave, firstSave);
        QCOMPARE(in.opened, opened);
        doc.setRecordColumns({});
        other.setRecordColumns({});
        resetAppState();
    }
};

QTEST_MAIN(TestExamDocument)
#include "tst_examdocument.moc"
