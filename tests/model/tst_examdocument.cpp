// The examination documents: the one shown is one examination, never a mix of both; the
// modified flag tells its listeners once per change, and a reset of the run empties both.
#include "model/appstate.h"
#include "model/examdocument.h"

#include <QSignalSpy>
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
        cur.id = QStringLiteral("7");
        open.id = QStringLiteral("3");
        appState().g_opened_report = opened;

        ExamDocument &e = shownDocument();
        QCOMPARE(&e, opened ? &open : &cur);
        QCOMPARE(e.isOpened(), opened);
        QCOMPARE(e.saved(), opened);   // the opened one is stored; the current one not yet
        cur.savedOnce = true;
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
            doc->id = QStringLiteral("5");
            doc->dir = QStringLiteral("/st/2026-12/5/");
            doc->printed = QStringLiteral("是");
            doc->savedOnce = doc->recordWritten = doc->precaptureImported = true;
            doc->setModified(true);
        }
        QSignalSpy spy(&currentDocument(), &ExamDocument::modifiedChanged);
        resetAppState();
        QCOMPARE(spy.size(), 1);   // a listener does not go on showing edits that are gone
        for (ExamDocument *doc : {&currentDocument(), &openedDocument()}) {
            QVERIFY(doc->id.isEmpty());
            QVERIFY(doc->dir.isEmpty());
            QCOMPARE(doc->printed, QStringLiteral("否"));
            QVERIFY(!doc->savedOnce && !doc->recordWritten && !doc->precaptureImported);
            QVERIFY(!doc->modified());
        }
    }
};

QTEST_MAIN(TestExamDocument)
#include "tst_examdocument.moc"
