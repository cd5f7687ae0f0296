// Reading order of controls made out of place (setReadingTabOrder): where bands and columns are
// cut (controls that lie over each other by no more than 2 pixels stand apart) and, where no
// cut is possible, rows told apart by half the smaller control's height.
#include "widgets/controls.h"

#include <QApplication>
#include <QLineEdit>
#include <QtTest>

class TestReadingOrder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void order_data()
    {
        QTest::addColumn<QStringList>("places");   // "name x y width height"
        QTest::addColumn<QStringList>("expected");
        // c lies 1 pixel into b's band: the bands stand apart, b before c.
        QTest::newRow("bands touching")
            << QStringList{"a 0 0 100 22", "b 200 0 100 42", "c 0 41 100 22"} << QStringList{"a", "b", "c"};
        // c lies 2 pixels over b: one band, read by columns.
        QTest::newRow("bands overlapping")
            << QStringList{"a 0 0 100 22", "b 200 0 100 42", "c 0 40 100 22"} << QStringList{"a", "c", "b"};
        // The same across: c lies 1 pixel into b's column, d (spanning the height) stops a cut
        // into bands; the columns stand apart, b before c.
        QTest::newRow("columns touching")
            << QStringList{"a 0 0 22 100", "b 0 200 42 100", "c 41 0 22 100", "d 500 0 22 300"}
            << QStringList{"a", "b", "c", "d"};
        QTest::newRow("columns overlapping")
            << QStringList{"a 0 0 22 100", "b 0 200 42 100", "c 40 0 22 100", "d 500 0 22 300"}
            << QStringList{"a", "c", "b", "d"};
        // No cut is possible (r reaches under both): rows by half the smaller height. q's top
        // is 20 below p's, more than half of q's 22: a row of its own, after p although left
        // of it (half of p's 60 would take it into p's row).
        QTest::newRow("rows by the smaller height")
            << QStringList{"p 120 0 100 60", "q 0 20 100 22", "r 50 50 100 22"} << QStringList{"p", "q", "r"};
        QTest::newRow("rows 15 apart")
            << QStringList{"p 120 0 100 40", "q 0 15 100 22", "r 50 30 100 22"} << QStringList{"p", "q", "r"};
        // Tops less than half the smaller height apart: one row, left to right.
        QTest::newRow("one row")
            << QStringList{"p 120 0 100 40", "q 0 10 100 22", "r 50 30 100 22"} << QStringList{"q", "p", "r"};
    }
    void order()
    {
        QFETCH(QStringList, places);
        QFETCH(QStringList, expected);
        QWidget scope;
        QList<QLineEdit *> made;
        // Made in the reverse of the expected order, so that the order of making proves nothing.
        for (qsizetype k = places.size() - 1; k >= 0; --k) {
            const QStringList f = places[k].split(QLatin1Char(' '));
            auto *e = new QLineEdit(&scope);
            e->setObjectName(f[0]);
            e->setGeometry(f[1].toInt(), f[2].toInt(), f[3].toInt(), f[4].toInt());
            made.append(e);
        }
        setReadingTabOrder(&scope);
        // The Tab walk from the first expected control.
        QWidget *first = scope.findChild<QLineEdit *>(expected.first());
        QVERIFY(first);
        QStringList walked{first->objectName()};
        for (QWidget *w = first->nextInFocusChain(); w != first; w = w->nextInFocusChain())
            if (made.contains(qobject_cast<QLineEdit *>(w)))
                walked << w->objectName();
        QCOMPARE(walked, expected);
    }
};

QTEST_MAIN(TestReadingOrder)
#include "tst_readingorder.moc"
