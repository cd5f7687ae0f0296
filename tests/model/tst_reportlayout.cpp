// The layout file reader and writer, without a screen.
#include "common/layoutfile.h"
#include "testpaths.h"
#include "model/reportlayout.h"
#include "platform/dialogs.h"
#include "platform/gbk.h"
#include "platform/ini.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QString fixture() { return QStringLiteral(ES_TESTDATA_DIR "/model/data/template.ini"); }

QString fileText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? fromGbk(f.readAll()) : QString();
}

LayoutElement label(const QString &name, int top)
{
    LayoutElement e;
    e.name = name;
    e.top = QString::number(top);
    e.left = QStringLiteral("10");
    e.font = {QStringLiteral("宋体"), QStringLiteral("False"), QStringLiteral("10.5"),
              QStringLiteral("False"), QStringLiteral("True"), QStringLiteral("False"), QStringLiteral("0")};
    e.tag = QString(QLatin1String(""));
    return e;
}
} // namespace

class TestReportLayout : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        DialogSeam::setScripted(true);
        showPlatformNotices();
    }

    void readsTemplate()
    {
        ReportLayout l;
        QVERIFY(readReportLayout(fixture(), &l));
        // Stops at Count; the stale third label is not an element.
        QCOMPARE(l.label.size(), 2);
        QCOMPARE(l.label[0].name, QStringLiteral("某某医院"));
        QCOMPARE(l.label[0].top, QStringLiteral("28"));                // blanks dropped
        QCOMPARE(l.label[1].name, QStringLiteral("图文检查报告单"));     // key names without case
        QCOMPARE(l.label[1].left, QStringLiteral("292"));
        QVERIFY(l.label[1].font.bold.isNull());                         // absent, not "-1"
        QCOMPARE(layoutText(l.label[1].font.bold), QStringLiteral("-1"));
        QCOMPARE(l.label[1].tag, QString(QLatin1String("")));
        QVERIFY(!l.label[1].tag.isNull());                              // present and empty
        QCOMPARE(l.dan[1].name, QStringLiteral("默认"));
        QVERIFY(l.text[1].width.isNull());
        QCOMPARE(l.line[1].picture, QStringLiteral("qm\\签名.jpg"));
        QCOMPARE(l.field[0].valueFont.size, QStringLiteral("12"));
        QCOMPARE(l.field[0].valueFont.color, QStringLiteral("255"));
        // A long value comes back whole.
        QCOMPARE(l.field[1].fieldValue, QStringLiteral("很长的临床诊断").repeated(30));
        // No [ico]: every key absent, and the logo counts as visible.
        QVERIFY(l.ico.visible.isNull() && l.ico.left.isNull());
        QCOMPARE(layoutBool(l.hint.visible), std::optional<bool>(false));
        QCOMPARE(l.lbHint.size(), 1);
        QCOMPARE(pageSplitRect(l), QRectF(60, 120, 645, 850));
        // Colours: a system colour and red.
        QVERIFY(layoutColor(l.dan[0].font.color).has_value());
        QCOMPARE(*layoutColor(l.field[0].valueFont.color), QColor(255, 0, 0));
    }

    void missingFileHasNoElements()
    {
        ReportLayout l;
        QVERIFY(!readReportLayout(QStringLiteral("/nonexistent/x.ini"), &l));
        QVERIFY(l.label.isEmpty() && l.field.isEmpty());
        QVERIFY(l.ico.visible.isNull() && l.hint.visible.isNull());
        QCOMPARE(pageSplitRect(l), QRectF(54, 315, 640, 664));
    }

    // The second page's text area beyond the page is damaged: its defaults, said once.
    void splitAreaBeyondThePage()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.ini"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(toGbk(QStringLiteral("[打印分页]\r\nLEFTp=-2200\r\nTOPp=2201\r\nWIDTHp=645\r\nHEIGHTp=1e300\r\n")));
        f.close();
        DialogSeam::reset();
        ReportLayout l;
        QVERIFY(readReportLayout(path, &l));
        QCOMPARE(pageSplitRect(l), QRectF(-2200, 315, 645, 664));
        QCOMPARE(pageSplitRect(l), QRectF(-2200, 315, 645, 664));
        QCOMPARE(DialogSeam::messages().size(), 1);
        QVERIFY(DialogSeam::messages().first().contains(path));
    }

    void countForms_data()
    {
        QTest::addColumn<QString>("count");
        QTest::addColumn<int>("elements");
        QTest::newRow("absent") << QString() << 0;
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("minus one") << "-1" << 0;
        QTest::newRow("negative") << "-5" << 0;
        QTest::newRow("text") << "abc" << 0;
        QTest::newRow("beyond 16 bits") << "40000" << 0;
        QTest::newRow("most a report holds") << "1000" << 1000;
        QTest::newRow("more than a report holds") << "1001" << 0;
        QTest::newRow("three") << "3" << 3;
        QTest::newRow("blanks") << " 2 " << 2;
    }
    void countForms()
    {
        QFETCH(QString, count);
        QFETCH(int, elements);
        QByteArray file = "[label]\r\nNAME1=a\r\nNAME2=b\r\nNAME3=c\r\n";
        if (!count.isNull())
            file += "Count=" + count.toLatin1() + "\r\n";
        QCOMPARE(parseReportLayout(file).label.size(), elements);
    }

    void valueForms_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<int>("boolean");   // -1 none, 0 false, 1 true
        QTest::newRow("True") << "True" << 1;
        QTest::newRow("false lower") << "false" << 0;
        QTest::newRow("-1") << "-1" << 1;
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("text") << "ja" << -1;
        QTest::newRow("absent") << QString() << -1;
    }
    void valueForms()
    {
        QFETCH(QString, raw);
        QFETCH(int, boolean);
        const auto b = layoutBool(raw);
        QCOMPARE(b.has_value() ? int(*b) : -1, boolean);
    }

    void formatsValues()
    {
        QCOMPARE(formatNumber(120), QStringLiteral("120"));
        QCOMPARE(formatNumber(10.5), QStringLiteral("10.5"));
        QCOMPARE(formatBool(true), QStringLiteral("True"));
        QCOMPARE(formatColor(QColor(255, 0, 0)), QStringLiteral("255"));
        QCOMPARE(formatColor(QColor(0, 0, 128)), QStringLiteral("8388608"));
        QVERIFY(!layoutColor(QStringLiteral("-1")).has_value());
    }

    // Template in, saved layout out, and back: every written key reads back the same, also
    // through the settings layer that other windows use for single keys.
    void roundTrip()
    {
        QTemporaryDir dir;
        ReportLayout t;
        QVERIFY(readReportLayout(fixture(), &t));
        // The page fills what the save writes; absent keys become present values.
        for (auto *sec : {&t.label, &t.dan, &t.text, &t.image, &t.line, &t.field, &t.lbHint})
            for (LayoutElement &e : *sec) {
                for (QString *v : {&e.name, &e.left, &e.top, &e.width, &e.height, &e.tabIndex,
                                   &e.tag, &e.picture, &e.fieldValue, &e.font.name, &e.font.italic,
                                   &e.font.size, &e.font.strike, &e.font.bold, &e.font.underline,
                                   &e.font.color, &e.valueFont.name, &e.valueFont.italic,
                                   &e.valueFont.size, &e.valueFont.strike, &e.valueFont.bold,
                                   &e.valueFont.underline, &e.valueFont.color})
                    if (v->isNull())
                        *v = QStringLiteral("7");
            }
        t.ico = {QStringLiteral("false"), "1", "2", "3", "4", QString()};
        t.hint.picture = QStringLiteral("胃.png");
        const QString saved = dir.filePath(QStringLiteral("标准图文报告_report.ini"));
        QVERIFY(writeReportLayout(saved, t));

        ReportLayout back;
        QVERIFY(readReportLayout(saved, &back));
        auto same = [](const QVector<LayoutElement> &a, const QVector<LayoutElement> &b, bool field) {
            if (a.size() != b.size())
                return false;
            for (int i = 0; i < a.size(); ++i) {
                const LayoutElement &x = a[i], &y = b[i];
                if (x.left != y.left || x.top != y.top || x.font.name != y.font.name
                    || x.font.size != y.font.size || x.font.color != y.font.color || x.tag != y.tag)
                    return false;
                if (field && (x.fieldValue != y.fieldValue || x.valueFont.size != y.valueFont.size
                              || x.width != y.width || x.tabIndex != y.tabIndex))
                    return false;
            }
            return true;
        };
        QVERIFY(same(t.label, back.label, false));
        QVERIFY(same(t.dan, back.dan, false));
        QVERIFY(same(t.field, back.field, true));
        QCOMPARE(back.line[1].picture, QStringLiteral("qm\\签名.jpg"));
        QCOMPARE(back.image[0].picture, QStringLiteral("0.bmp"));
        QCOMPARE(back.ico.visible, QStringLiteral("false"));
        QCOMPARE(back.ico.width, QStringLiteral("3"));
        // A hidden annotation picture writes no picture key.
        QVERIFY(back.hint.picture.isNull());
        // A saved report has no [打印分页]: the printer falls back to its defaults.
        QCOMPARE(pageSplitRect(back), QRectF(54, 315, 640, 664));
        QVERIFY(!fileText(saved).contains(QStringLiteral("打印分页")));

        // What other windows read key by key is what the writer put there.
        QCOMPARE(ini_read(QStringLiteral("FIELD"), QStringLiteral("FieldValue2"), saved),
                 QStringLiteral("很长的临床诊断").repeated(30));
        QCOMPARE(ini_read(QStringLiteral("dan"), QStringLiteral("name2"), saved), QStringLiteral("默认"));
        QCOMPARE(ini_read(QStringLiteral("lb_temp"), QStringLiteral("Count"), saved), QStringLiteral("2"));
        QCOMPARE(ini_read(QStringLiteral("ico"), QStringLiteral("visible"), saved), QStringLiteral("false"));
    }

    void keyOrderOfANewFile()
    {
        ReportLayout l;
        l.label = {label(QStringLiteral("甲"), 1)};
        const QStringList lines = mergeReportLayout(QString(), l).split(QStringLiteral("\r\n"));
        QCOMPARE(lines.mid(0, 13), (QStringList{
            "[label]", "NAME1=甲", "TOP1=1", "LEFT1=10", "FONTNAME1=宋体", "FONTITALIC1=False",
            "FONTSIZE1=10.5", "FONTSTRIKETHRU1=False", "FONTBOLD1=True", "FONTUNDERLINE1=False",
            "FORECOLOR1=0", "tag1=", "Count=1"}));
        // Sections in the order of the page; an empty one still gets its Count.
        const QString text = lines.join(QLatin1Char('\n'));
        QVERIFY(text.indexOf("[dan]\nCount=0") > 0);
        QVERIFY(text.indexOf("[field]") < text.indexOf("[lb_temp]"));
        QVERIFY(text.indexOf("[lb_temp]") < text.indexOf("[ico]"));
        QVERIFY(text.indexOf("[hint]") < text.indexOf("[lb_hint]"));
    }

    // A report saved with five labels and again with three keeps labels 4 and 5 behind Count.
    void staleKeysStayBehindCount()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a_report.ini"));
        ReportLayout l;
        for (int i = 1; i <= 5; ++i)
            l.label.append(label(QStringLiteral("标签%1").arg(i), i * 10));
        QVERIFY(writeReportLayout(path, l));
        l.label.resize(3);
        l.label[0].name = QStringLiteral("新的");
        QVERIFY(writeReportLayout(path, l));

        const QString text = fileText(path);
        QVERIFY(text.contains(QStringLiteral("NAME5=标签5")));
        QCOMPARE(text.count(QStringLiteral("\nNAME1=")), 1);
        QCOMPARE(ini_read(QStringLiteral("label"), QStringLiteral("Count"), path), QStringLiteral("3"));
        ReportLayout back;
        QVERIFY(readReportLayout(path, &back));
        QCOMPARE(back.label.size(), 3);
        QCOMPARE(back.label[0].name, QStringLiteral("新的"));
        // No temporary file is left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"a_report.ini"});
    }

    // A save takes time in proportion to the elements: 20,000 labels took many minutes while
    // each new key moved every later one.
    void manyElementsSaveInLinearTime()
    {
        ReportLayout l;
        for (int i = 1; i <= 20000; ++i)
            l.label.append(label(QString::number(i), i));
        QElapsedTimer timer;
        timer.start();
        const QString text = mergeReportLayout(QStringLiteral("[label]\r\nNAME1=old\r\n\r\n[dan]\r\nCount=0\r\n"), l);
        QVERIFY2(timer.elapsed() < 30000, qPrintable(QString::number(timer.elapsed())));
        // New keys follow the section's last key, before its blank line.
        QVERIFY(text.contains(QStringLiteral("\r\ntag20000=\r\n\r\n[dan]\r\n")));
        QVERIFY(text.contains(QStringLiteral("\r\nNAME1=1\r\nTOP1=1\r\n")));
        QVERIFY(text.contains(QStringLiteral("\r\nCount=20000\r\n")));
    }

    // A multi-line value stays one key: its second line can neither cut the section nor
    // add keys of its own.
    void lineBreaksInValues()
    {
        ReportLayout l;
        l.label = {label(QStringLiteral("甲"), 1), label(QStringLiteral("乙"), 2)};
        l.label[0].name = QStringLiteral("第一行\r\n[第二行]\nCount=9\r末行");
        const ReportLayout back = parseReportLayout(toGbk(mergeReportLayout(QString(), l)));
        QCOMPARE(back.label.size(), 2);
        QCOMPARE(back.label[0].name, QStringLiteral("第一行 [第二行] Count=9 末行"));
        QCOMPARE(back.label[1].name, QStringLiteral("乙"));
        QCOMPARE(back.label[1].top, QStringLiteral("2"));
    }

    // A lone CR ends a line, as it does in every settings file: it is never part of a value
    // (which a save would have turned into a blank).
    void loneCarriageReturnEndsALine()
    {
        const ReportLayout l = parseReportLayout("[label]\rNAME1=a\rTOP1=5\r\nCount=1\r");
        QCOMPARE(l.label.size(), 1);
        QCOMPARE(l.label[0].name, QStringLiteral("a"));
        QCOMPARE(l.label[0].top, QStringLiteral("5"));
    }

    // A text in quotes of its own keeps them, one with blanks at an edge keeps its blanks: the
    // reader drops blanks around every value, then one pair of quotes.
    void quotedValuesReadBack()
    {
        ReportLayout l;
        const QStringList names{QStringLiteral("\"注意\""), QStringLiteral("'a'"), QStringLiteral(" "),
                                QStringLiteral("\u3000姓名"), QStringLiteral("b ")};
        for (int i = 0; i < names.size(); ++i)
            l.label.append(label(names[i], i));
        const ReportLayout back = parseReportLayout(toGbk(mergeReportLayout(QString(), l)));
        for (int i = 0; i < names.size(); ++i)
            QCOMPARE(back.label[i].name, names[i]);
    }

    // A [dan] tag naming a missing phrase list is cleared and written back as "-1".
    void missingPhraseListTag()
    {
        QTemporaryDir dir;
        const QString app = dir.path() + QLatin1Char('/');
        QVERIFY(QDir().mkpath(app + QStringLiteral("set_info/bg_info/dan_list")));
        QFile flt(phraseListPath(app, QStringLiteral("1001")));
        QVERIFY(flt.open(QIODevice::WriteOnly));
        flt.close();
        const QString path = app + QStringLiteral("t.ini");
        QVERIFY(QFile::copy(fixture(), path));
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

        ReportLayout l;
        QVERIFY(readReportLayout(path, &l));
        QCOMPARE(resetMissingPhraseTags(&l, path, app), QVector<int>{2});
        QCOMPARE(l.dan[0].tag, QStringLiteral("1001"));
        QVERIFY(isMinusOne(l.dan[1].tag));
        QCOMPARE(ini_read(QStringLiteral("dan"), QStringLiteral("tag2"), path), QStringLiteral("-1"));
        QCOMPARE(ini_read(QStringLiteral("dan"), QStringLiteral("tag1"), path), QStringLiteral("1001"));
        // The rest of the template is untouched.
        QCOMPARE(ini_read(QStringLiteral("label"), QStringLiteral("NAME3"), path), QStringLiteral("旧的第三个标签"));
    }

    void examinationFileNames()
    {
        QCOMPARE(ExamFolder(QDate(2015, 3, 7), QStringLiteral("1"), QStringLiteral("/s/")),
                 QStringLiteral("/s/2015-3/1/"));
        QCOMPARE(bodyFilePath(QStringLiteral("/e/"), QStringLiteral("T"), 2), QStringLiteral("/e/Tdiagnose2.rtf"));
        QTemporaryDir dir;
        const QString f = dir.path() + QLatin1Char('/');
        for (const char *name : {"T_report.ini", "标准图文报告_report.ini", "diagnose0.rtf", "Tdiagnose1.rtf"}) {
            QFile file(f + QString::fromUtf8(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QCOMPARE(savedReportNames(f), (QStringList{"T", "标准图文报告"}));
        // The older body name serves only when the template's own is missing.
        QCOMPARE(existingBodyFile(f, QStringLiteral("T"), 0), f + "diagnose0.rtf");
        QCOMPARE(existingBodyFile(f, QStringLiteral("T"), 1), f + "Tdiagnose1.rtf");
        QVERIFY(existingBodyFile(f, QStringLiteral("T"), 2).isEmpty());
    }
};

QTEST_APPLESS_MAIN(TestReportLayout)
#include "tst_reportlayout.moc"
