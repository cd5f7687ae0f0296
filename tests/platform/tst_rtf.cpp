// RTF reading and writing, and the rich text box built on them.
#include "platform/rtf/richtextbox.h"
#include "testpaths.h"
#include "platform/rtf/rtfreader.h"
#include "platform/rtf/rtfwriter.h"
#include "platform/rtf/textlines.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

namespace {

// The look of one character, as the reader of a body sees it.
struct Look
{
    QString family;
    double points = 0;
    // Kept apart so a failure message can name each one; describe() writes strike as "k", the same
    // letter the probes use.
    bool bold = false, italic = false, underline = false, strike = false;
    QString color;   // "auto" when the text has the default colour

    // Points are compared as exact doubles, so a 10.5pt run must come back as exactly 10.5, not as
    // a rounded size.
    bool operator==(const Look &o) const
    {
        return family == o.family && points == o.points && bold == o.bold && italic == o.italic
               && underline == o.underline && strike == o.strike && color == o.color;
    }
};

// Resolving against the document's default font fills every property the format leaves unset. For
// example, a format that sets only bold, read in a document whose default is 宋体 12pt, gives {宋体,
// 12, bold, auto}.
Look lookOf(const QTextCharFormat &fmt, const QFont &base)
{
    const QFont f = fmt.font().resolve(base);
    Look l;
    l.family = f.family();
    l.points = f.pointSizeF();
    l.bold = f.bold();
    l.italic = f.italic();
    l.underline = f.underline();
    l.strike = f.strikeOut();
    // The colour is named only when the format carries its own foreground brush. An explicit
    // #000000 therefore differs from "auto", which the "black" span of the round trip relies on.
    l.color = fmt.hasProperty(QTextFormat::ForegroundBrush) ? fmt.foreground().color().name()
                                                            : QStringLiteral("auto");
    return l;
}

QString describe(const Look &l)
{
    // The multi-argument arg fills %3 to %7 in order. Bold Arial 10pt red prints as "Arial 10pt b
    // #ff0000".
    return QStringLiteral("%1 %2pt%3%4%5%6 %7")
        .arg(l.family)
        .arg(l.points)
        .arg(l.bold ? " b" : "", l.italic ? " i" : "", l.underline ? " u" : "",
             l.strike ? " k" : "", l.color);
}

// Every character's look, paragraph breaks left out.
QVector<Look> looks(const QTextDocument &doc)
{
    // Holds one entry per character rather than per fragment, so two documents split into
    // fragments differently still compare index by index.
    QVector<Look> out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const Look l = lookOf(it.fragment().charFormat(), doc.defaultFont());
            // Repeats the fragment's look once for each of its characters.
            for (int i = 0; i < it.fragment().length(); ++i)
                out.append(l);
        }
    }
    return out;
}

// Gives one entry per block: the alignment letter, then the left, right, first-line indent, top
// and bottom margins, each multiplied by 15 and rounded. Margins of 24, 8, -16, 4 and 2 become 360
// 120 -240 60 30, the same numbers the fixture writes as \li \ri \fi \sb \sa.
QString paragraphLooks(const QTextDocument &doc)
{
    QStringList out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextBlockFormat f = b.blockFormat();
        // Only the horizontal alignment flags are kept, so vertical flags cannot change the
        // letter.
        const int h = int(f.alignment() & Qt::AlignHorizontal_Mask);
        // Centre is tested first, then justify, then right; anything else, including no alignment
        // set, counts as "l".
        out << QStringLiteral("%1 %2 %3 %4 %5 %6")
                   .arg(h & Qt::AlignHCenter ? "c" : h & Qt::AlignJustify ? "j" : h & Qt::AlignRight ? "r" : "l")
                   .arg(qRound(f.leftMargin() * 15))
                   .arg(qRound(f.rightMargin() * 15))
                   .arg(qRound(f.textIndent() * 15))
                   .arg(qRound(f.topMargin() * 15))
                   .arg(qRound(f.bottomMargin() * 15));
    }
    return out.join(QLatin1Char('|'));
}

QString plain(const QTextDocument &doc)
{
    // Any paragraph separator left in the text becomes '\n', so two documents compare by
    // characters alone.
    return doc.toPlainText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

// Checks "probe" strings of the form "<text>:<attributes>" against the look of the first
// character of <text>: b i u k (strike), a leading ! for "not", f=<family>, z=<points>,
// c=<#rrggbb|auto>, a=<l|c|r|j> for the paragraph's alignment.
void checkProbes(const QTextDocument &doc, const QStringList &probes)
{
    const QString text = doc.toPlainText();
    for (const QString &probe : probes) {
        // The last colon splits the probe, so the text part may itself contain a colon; the
        // attributes never do.
        const int colon = probe.lastIndexOf(QLatin1Char(':'));
        const QString needle = probe.left(colon);
        // The first occurrence in the whole document is probed, so each needle must first appear
        // where its look is meant to be checked.
        const int pos = text.indexOf(needle);
        QVERIFY2(pos >= 0, qPrintable(QStringLiteral("missing: ") + needle));
        QTextCursor c(const_cast<QTextDocument *>(&doc));
        // A cursor's character format is that of the character before it, so pos + 1 reads the
        // needle's first character. For "大小" at index 2, the cursor goes to 3.
        c.setPosition(pos + 1);
        const Look l = lookOf(c.charFormat(), doc.defaultFont());
        const QString where = needle + QStringLiteral(" -> ") + describe(l);
        // Attributes are separated by spaces; runs of spaces produce no empty attribute.
        for (const QString &attr : probe.mid(colon + 1).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            const bool neg = attr.startsWith(QLatin1Char('!'));
            const QString a = neg ? attr.mid(1) : attr;
            // With a leading '!' (neg true), each flag check requires the flag to be false;
            // without it, the flag must be true.
            if (a == QLatin1String("b"))
                QVERIFY2(l.bold != neg, qPrintable(where));
            else if (a == QLatin1String("i"))
                QVERIFY2(l.italic != neg, qPrintable(where));
            else if (a == QLatin1String("u"))
                QVERIFY2(l.underline != neg, qPrintable(where));
            else if (a == QLatin1String("k"))
                QVERIFY2(l.strike != neg, qPrintable(where));
            else if (a.startsWith(QLatin1String("f=")))
                QVERIFY2(l.family == a.mid(2), qPrintable(where));
            else if (a.startsWith(QLatin1String("z=")))
                QVERIFY2(l.points == a.mid(2).toDouble(), qPrintable(where));
            else if (a.startsWith(QLatin1String("c=")))
                QVERIFY2(l.color == a.mid(2), qPrintable(where));
            else if (a.startsWith(QLatin1String("a="))) {
                // Alignment is read from the block holding the probed character, with the same
                // letter order as paragraphLooks.
                const int h = int(c.blockFormat().alignment() & Qt::AlignHorizontal_Mask);
                const char got = h & Qt::AlignHCenter ? 'c' : h & Qt::AlignJustify ? 'j' : h & Qt::AlignRight ? 'r' : 'l';
                // Only the third character of "a=x" is compared, so any text after that letter is
                // ignored.
                QVERIFY2(a.at(2) == QLatin1Char(got), qPrintable(where));
            } else
                QFAIL(qPrintable(QStringLiteral("bad probe ") + attr));
        }
    }
}

QString corpusDir()
{
    // The macro is a string literal from the build, joined with the rest of the path at compile
    // time.
    return QStringLiteral(ES_TESTDATA_DIR "/fuzz/corpus/rtf");
}

} // namespace

// Qt Test runs each private slot as one test function; a slot with a _data twin runs once per row
// its twin adds. The fixture and hostile tests go from RTF bytes to text and looks. The round-trip
// tests go from an HTML-built document through writeRtf and back through readRtf. The box tests
// drive RichTextBox through its selection, line and file members, where every position counts a
// line break as the two characters CR LF.
class TestRtf : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each _data slot declares named columns and adds rows; the slot of the same name reads them
    // with QFETCH.
    void readFixture_data();
    void readFixture();
    void notRtf();
    void hostileInputStaysBounded_data();
    void hostileInputStaysBounded();
    void corpusReplays();

    void roundTrip_data();
    void roundTrip();
    void writerOutputIsRichEditStyle();
    void unrtfReadsWhatWeWrite();

    void boxTextUsesCrLf();
    void boxSelection();
    void boxSelectionFormats();
    void boxFiles();
    void boxDisplayLines();
    void boxSoftLineBreak();
};

void TestRtf::readFixture_data()
{
    // rtf holds the raw input, text the expected Text() with its CR LF breaks, and probes the
    // strings that checkProbes reads.
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("probes");

    // 宋体 = cb ce cc e5, 肝脏 = b8 ce d4 e0, 大小正常 = b4 f3 d0 a1 d5 fd b3 a3, 结论 = bd e1 c2 db
    QTest::newRow("gbk body with fonts and colours")
        << QByteArray("{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052"
                      "{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}{\\f1\\fswiss\\fcharset0 Arial;}}\r\n"
                      "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
                      "\\viewkind4\\uc1\\pard\\lang2052\\f0\\fs24 \\'b8\\'ce\\'d4\\'e0\\cf1\\b\\'b4\\'f3\\'d0\\'a1"
                      "\\'d5\\'fd\\'b3\\'a3\\cf0\\b0 ,\\f1\\fs20 Liver OK\\par\r\n"
                      "\\pard\\qc\\f0\\fs21\\i\\'bd\\'e1\\'c2\\'db\\i0\\par\r\n"
                      "\\pard\\li360\\ri120\\fi-240\\sb60\\sa30\\cf2\\ul\\strike x\\ulnone y\\plain z\\par\r\n}\r\n")
        << QStringLiteral("肝脏大小正常,Liver OK\r\n结论\r\nxyz")
        << QStringList{QStringLiteral("肝脏:f=宋体 z=12 !b c=auto a=l"),
                       QStringLiteral("大小:f=宋体 b c=#ff0000"),
                       QStringLiteral(",:!b c=auto f=宋体"),
                       QStringLiteral("Liver:f=Arial z=10 !b"),
                       QStringLiteral("结论:f=宋体 z=10.5 i a=c"),
                       QStringLiteral("x:u k c=#0000ff z=10.5"),
                       QStringLiteral("y:!u k"),
                       QStringLiteral("z:!u !k !i c=auto z=12 f=宋体")};

    // 超 = U+8D85 (-29307), 医 = U+533B, 中 = d6 d0 in GBK, 😀 = D83D DE00
    QTest::newRow("unicode escapes with fallbacks")
        << QByteArray("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
                      "{\\f1\\fnil\\fcharset134 SimSun;}}\\uc1\\pard\\f0 caf\\'e9 \\u-29307?\\u21307?"
                      "{\\uc2\\f1\\u20013\\'d6\\'d0}!\\u-10179?\\u-8704?\\'80\\par}")
        << QStringLiteral("café 超医中!😀€")
        << QStringList{QStringLiteral("café:f=Arial z=12"), QStringLiteral("中:f=SimSun")};

    // Each closing brace must bring back the look from before its group. b is bold, c is bold and
    // italic, d is bold again, and e is plain. The three empty groups around i must not disturb
    // the size that follows.
    QTest::newRow("nested groups")
        << QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}\\f0 a{\\b b{\\i c}d}e"
                      "{\\ul f\\ulnone g}h{{{\\fs32 i}}}j\\par}")
        << QStringLiteral("abcdefghij")
        << QStringList{QStringLiteral("a:!b"), QStringLiteral("b:b !i"), QStringLiteral("c:b i"),
                       QStringLiteral("d:b !i"), QStringLiteral("e:!b"), QStringLiteral("f:u"),
                       QStringLiteral("g:!u"), QStringLiteral("h:!u !b"), QStringLiteral("i:z=16"),
                       QStringLiteral("j:z=12 f=宋体")};

    // The stylesheet, info, picture, object data, field instruction and \* destinations must yield
    // no text; only the field result "link" and the \tab survive. After "\bin4 " the four braces
    // are taken as data, and only the fifth closes the picture group.
    QTest::newRow("picture, object and optional groups skipped")
        << QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\stylesheet{\\s0 Normal;}}"
                      "{\\info{\\title hidden}}{\\*\\generator Riched20 10.0.19041}\\pard before"
                      "{\\pict\\wmetafile8\\picw100\\pich100 0123456789abcdef{\\b not text}\\bin4 }}}}}"
                      "after{\\*\\unknowndest hidden{\\deeper hidden}}"
                      "{\\object\\objemb{\\*\\objdata 01050000}{\\result{\\pict 00}}}"
                      "{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt link}}\\tab end\\par}")
        << QStringLiteral("beforeafterlink\tend")
        << QStringList{QStringLiteral("after:!b f=Arial")};

    // A field's instruction written without the optional mark (older writers) is no text:
    // its result is.
    QTest::newRow("field instruction without the optional mark")
        << QByteArray("{\\rtf1\\ansi\\pard page {\\field{\\fldinst { PAGE \\\\* MERGEFORMAT }}{\\fldrslt {3}}} of"
                      "{\\field{\\fldinst HYPERLINK \"http://x\"}{\\fldrslt link}}\\par}")
        << QStringLiteral("page 3 oflink")
        << QStringList{};

    // 正常 = d5 fd b3 a3; 肝 = b8 ce, cut after the lead byte of the next character
    QTest::newRow("truncated file")
        << QByteArray("{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}"
                      "\\f0\\fs24\\b \\'d5\\'fd\\'b3\\'a3\\par \\'b8\\'ce\\'d4")
        << QStringLiteral("正常\r\n肝")
        << QStringList{QStringLiteral("肝:b f=宋体")};

    // Used mid-text rather than right after an opening brace, \* and these destination words must
    // not drop the text that follows them. Bold still ends at the group's close, so f is not bold.
    QTest::newRow("stray destination words")
        << QByteArray("{\\rtf1 a\\*b\\pict c{\\b d\\info e}f\\par}")
        << QStringLiteral("abcdef")
        << QStringList{QStringLiteral("e:b"), QStringLiteral("f:!b")};

    // Extra closing braces must not stop reading, and groups left open at the end still give their
    // text; c keeps the bold of its unclosed group.
    QTest::newRow("unbalanced braces")
        << QByteArray("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0 a}}}b{{{{\\b c")
        << QStringLiteral("abc")
        << QStringList{QStringLiteral("b:!b"), QStringLiteral("c:b")};

    // A trail byte below 0x80 may stand as a plain character: b0 40 is 癅.
    QTest::newRow("double-byte character with a literal trail byte")
        << QByteArray("{\\rtf1\\ansi\\ansicpg936{\\fonttbl{\\f0\\fcharset134 x;}}\\f0 \\'b0@\\'81\\\\\\par}")
        << QStringLiteral("癅乗")
        << QStringList{};

    // Each font's \fcharset picks the code page for the bytes that follow it, so one body mixes
    // two double-byte encodings.
    QTest::newRow("big5 font")
        << QByteArray("{\\rtf1\\ansi\\ansicpg950{\\fonttbl{\\f0\\fcharset136 PMingLiU;}{\\f1\\fcharset134 SimSun;}}"
                      "\\f0 \\'a4\\'a4\\'a4\\'e5\\f1\\'d6\\'d0\\par}")
        << QStringLiteral("中文中")
        << QStringList{QStringLiteral("中文:f=PMingLiU")};

    // \line and \par both come out as CR LF, the doubled \par leaves an empty paragraph, and the
    // last \par leaves a trailing CR LF. \pard clears the alignment, so only c is right-aligned.
    QTest::newRow("paragraph marks and line breaks")
        << QByteArray("{\\rtf1\\ansi\\pard a\\line b\\par\\par\\pard\\qr c\\par\r\n\\par}")
        << QStringLiteral("a\r\nb\r\n\r\nc\r\n")
        << QStringList{QStringLiteral("c:a=r"), QStringLiteral("a:a=l")};
}

// Reads through the box rather than readRtf alone, so the expected text is the box's CR LF form.
void TestRtf::readFixture()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QFETCH(QStringList, probes);
    RichTextBox box;
    box.setTextRTF(rtf);
    QCOMPARE(box.Text(), text);
    checkProbes(*box.document(), probes);
}

void TestRtf::notRtf()
{
    QTextDocument doc;
    // readRtf refuses bytes that do not look like RTF; the box then shows those bytes as plain
    // text.
    QVERIFY(!readRtf(QByteArray("plain words"), &doc));
    RichTextBox box;
    box.setTextRTF(QByteArray("\xd5\xfd\xb3\xa3\r\nline"));   // shown as GBK text
    QCOMPARE(box.Text(), QStringLiteral("正常\r\nline"));
}

void TestRtf::hostileInputStaysBounded_data()
{
    // Each row must finish reading and give exactly the text column, however extreme the input.
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");
    // The input nests 200000 groups deep, then closes them all; both x and y must still come
    // through.
    QTest::newRow("deep nesting") << QByteArray("{\\rtf1 ") + QByteArray(200000, '{') + "x"
                                         + QByteArray(200000, '}') + "y"
                                  << QStringLiteral("xy");
    // The expected text is empty: neither x nor z may appear, even with counts too large for an
    // int.
    QTest::newRow("huge numbers") << QByteArray("{\\rtf1\\fs999999999999999999\\uc99999999999\\u99999999999x"
                                                "\\bin99999999999999 z}")
                                  << QString();
    // The space ending the 100000-letter control word is its delimiter and is consumed, leaving
    // "ok".
    QTest::newRow("long control word") << QByteArray("{\\rtf1 \\") + QByteArray(100000, 'a') + " ok}"
                                       << QStringLiteral("ok");
    // All 20000 font entries share the number 7, and \cf19999 picks a colour near the end of a
    // 20000-entry table.
    QTest::newRow("many fonts and colours")
        << QByteArray("{\\rtf1{\\fonttbl") + QByteArray("{\\f7 x;}").repeated(20000) + "}{\\colortbl "
               + QByteArray("\\red1;").repeated(20000) + "}\\f7\\cf19999 t}"
        << QStringLiteral("t");
}

void TestRtf::hostileInputStaysBounded()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QTextDocument doc;
    // Unlike the corpus replay, every hostile row must be accepted as RTF.
    QVERIFY(readRtf(rtf, &doc));
    QCOMPARE(plain(doc), text);
}

// Every file of the fuzz corpus is read, written and read again without a fault.
void TestRtf::corpusReplays()
{
    const QFileInfoList files = QDir(corpusDir()).entryInfoList(QDir::Files);
    // An empty or missing corpus folder fails here instead of passing with nothing tested.
    QVERIFY(!files.isEmpty());
    for (const QFileInfo &fi : files) {
        QFile f(fi.filePath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QTextDocument doc;
        // The result of the first read is ignored, because corpus files need not be valid RTF. Our
        // own output must always read back.
        readRtf(f.readAll(), &doc);
        QTextDocument again;
        QVERIFY2(readRtf(writeRtf(&doc), &again), qPrintable(fi.fileName()));
        // Whatever text the first read kept must survive the write and the second read unchanged.
        QCOMPARE(plain(again), plain(doc));
    }
}

void TestRtf::roundTrip_data()
{
    // Qt's HTML import builds the source document, so each row names its looks in HTML and CSS.
    QTest::addColumn<QString>("html");
    QTest::newRow("gbk and ascii in a Chinese font")
        << QStringLiteral("<p style='font-family:宋体; font-size:12pt'>超声所见：肝脏 <b>normal</b> "
                          "<span style='color:#c00000'>大小正常</span>, size 3.5cm</p>");
    QTest::newRow("western font with accents, Korean and emoji")
        << QStringLiteral("<p style='font-family:Arial; font-size:10pt'>café € naïve 中文 한국 😀 ©</p>");
    QTest::newRow("character formats")
        << QStringLiteral("<p style='font-family:黑体'><b>b</b><i>i</i><u>u</u><s>s</s>"
                          "<b><i><u><s>all</s></u></i></b>"
                          "<span style='font-size:10.5pt'>五号</span><span style='font-size:16pt'>三号</span>"
                          "<span style='color:#000000'>black</span><span style='color:#00ff00'>green</span></p>");
    // The margins row gives 24, 8, -16, 4 and 2, which paragraphLooks scales to 360 120 -240 60
    // 30. The pre row carries a tab, braces and a backslash, which the writer must escape.
    QTest::newRow("paragraphs and alignment")
        << QStringLiteral("<p align='center'>中</p><p align='right'>右</p><p align='justify'>两端</p>"
                          "<p style='margin-left:24px; margin-right:8px; text-indent:-16px; margin-top:4px; "
                          "margin-bottom:2px'>缩进</p><p></p><p style='white-space:pre'>a\tb {c} \\d</p><p></p>");
    // An empty document must also survive the write and read with one empty paragraph.
    QTest::newRow("empty") << QString();
}

void TestRtf::roundTrip()
{
    QFETCH(QString, html);
    QTextDocument doc;
    doc.setHtml(html);
    // Written from the HTML document, then read into a fresh one, so only what passes through the
    // RTF bytes can match.
    const QByteArray rtf = writeRtf(&doc);
    QTextDocument back;
    QVERIFY(readRtf(rtf, &back));
    QCOMPARE(plain(back), plain(doc));
    QCOMPARE(paragraphLooks(back), paragraphLooks(doc));
    const QVector<Look> a = looks(doc);
    const QVector<Look> b = looks(back);
    // Sizes are compared first, so the loop below cannot index past the end of b.
    QCOMPARE(b.size(), a.size());
    for (int i = 0; i < a.size(); ++i)
        QVERIFY2(a[i] == b[i], qPrintable(QStringLiteral("char %1: %2 / %3").arg(i).arg(describe(a[i]), describe(b[i]))));
    // Writing what we read gives the same file.
    QCOMPARE(writeRtf(&back), rtf);
}

void TestRtf::writerOutputIsRichEditStyle()
{
    QTextDocument doc;
    doc.setHtml(QStringLiteral("<p style='font-family:宋体'>中a</p><p style='font-family:Arial'>é한</p>"));
    const QByteArray rtf = writeRtf(&doc);
    // The header names code page 936 and default font 0 because the first paragraph uses a font
    // with a Chinese charset.
    QVERIFY2(rtf.startsWith("{\\rtf1\\ansi\\ansicpg936\\deff0"), rtf.constData());
    QVERIFY(rtf.contains("{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}"));   // 宋体 in GBK
    QVERIFY(rtf.contains("\\'d6\\'d0a"));                                   // 中 as a GBK pair
    QVERIFY(rtf.contains("\\fcharset0 Arial;"));
    QVERIFY(rtf.contains("\\'e9\\u-10916?"));                                // é in 1252, 한 as \u
    for (char c : rtf)
        QVERIFY(static_cast<unsigned char>(c) < 0x80);
}

// An independent reader must find the same text and styles in what we write.
void TestRtf::unrtfReadsWhatWeWrite()
{
    // unrtf is an external converter found on PATH; without it, the test is skipped rather than
    // failed.
    const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
    if (unrtf.isEmpty())
        QSKIP("unrtf is not installed");
    QTextDocument doc;
    doc.setHtml(QStringLiteral("<p style='font-family:Arial'>Liver <b>normal</b> <i>size</i> "
                               "<u>3 cm</u> <span style='color:#ff0000'>red</span></p>"
                               "<p align='center'>centred {x} \\ end</p>"
                               "<p style='font-family:宋体'>超声 a</p>"));
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("body.rtf")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(writeRtf(&doc));
    f.close();
    QProcess p;
    p.start(unrtf, {QStringLiteral("--html"), f.fileName()});
    // The test fails if unrtf has not finished within 10 seconds.
    QVERIFY(p.waitForFinished(10000));
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    QVERIFY2(html.contains(QStringLiteral("Liver ")), qPrintable(html));
    QVERIFY(html.contains(QRegularExpression(QStringLiteral("<b>normal</b>"))));
    QVERIFY(html.contains(QRegularExpression(QStringLiteral("<i>size</i>"))));
    QVERIFY(html.contains(QRegularExpression(QStringLiteral("<u>3 cm</u>"))));
    QVERIFY(html.contains(QRegularExpression(QStringLiteral("color=\"#ff0000\">red"))));
    // The braces and the backslash must come back as literal text, so the writer must have escaped
    // them.
    QVERIFY(html.contains(QStringLiteral("centred {x} \\ end")));
    QVERIFY(html.contains(QStringLiteral("<center>")));
    QVERIFY(html.contains(QStringLiteral("&#36229;&#22768; a")));   // GBK pairs read as 超声
}

void TestRtf::boxTextUsesCrLf()
{
    RichTextBox box;
    // CR alone, LF alone and CR LF each become one CR LF break.
    box.setText(QStringLiteral("a\r\nb\rc\nd\r\n"));
    QCOMPARE(box.Text(), QStringLiteral("a\r\nb\r\nc\r\nd\r\n"));
    // Four breaks give five lines, the last one empty after the trailing CR LF.
    QCOMPARE(box.LineCount(), 5);
    // Plain text replaces the content and its formatting; the change is signalled.
    QSignalSpy changed(&box, &QTextEdit::textChanged);
    // Loading RTF must emit textChanged as well as plain setText.
    box.setTextRTF(QByteArray("{\\rtf1 x}"));
    QVERIFY(!changed.isEmpty());
    box.setSelStart(0);
    box.setSelLength(box.Text().size());
    box.setSelBold(true);
    box.setSelColor(Qt::red);
    changed.clear();
    box.setText(QStringLiteral("new"));
    QVERIFY(!changed.isEmpty());
    box.setSelStart(0);
    box.setSelLength(3);
    // setText drops the earlier bold and red, so the new text has the default weight and the
    // palette's text colour.
    QCOMPARE(box.SelBold(), std::optional<bool>(false));
    QCOMPARE(box.SelColor(), std::optional<QColor>(box.palette().color(QPalette::Text)));
    box.setText(QString());
    QCOMPARE(box.Text(), QString());
    // Even an empty box reports one line.
    QCOMPARE(box.LineCount(), 1);
}

void TestRtf::boxSelection()
{
    RichTextBox box;
    box.setText(QStringLiteral("ab\r\n中d"));
    // a0 b1 CR2 LF3 中4 d5: positions count CR LF as two characters
    box.setSelStart(4);
    QCOMPARE(box.SelStart(), 4);
    QCOMPARE(box.SelLength(), 0);
    // Starting at 4, two characters cover 中 and d.
    box.setSelLength(2);
    QCOMPARE(box.SelText(), QStringLiteral("中d"));
    box.setSelStart(1);
    box.setSelLength(3);
    // Positions 1 to 3 take the b and both characters of the line break.
    QCOMPARE(box.SelText(), QStringLiteral("b\r\n"));
    box.setSelStart(0);
    box.setSelLength(box.Text().size());
    QCOMPARE(box.SelText(), box.Text());
    // Six positions for five visible characters, because the break counts as two.
    QCOMPARE(box.SelLength(), 6);
    box.setSelStart(1);
    box.setSelLength(4);
    // Positions 1 to 4 hold "b\r\n中", and they become "X\r\nY". The caret lands at 1 + 4 = 5 with
    // nothing selected.
    box.setSelText(QStringLiteral("X\r\nY"));
    QCOMPARE(box.Text(), QStringLiteral("aX\r\nYd"));
    QCOMPARE(box.SelStart(), 5);
    QCOMPARE(box.SelLength(), 0);
    box.setSelText(QStringLiteral("、"));   // at the caret
    QCOMPARE(box.Text(), QStringLiteral("aX\r\nY、d"));
    box.setSelStart(1000);
    // A start past the end is clamped to the length of Text().
    QCOMPARE(box.SelStart(), box.Text().size());
}

void TestRtf::boxSelectionFormats()
{
    RichTextBox box;
    box.setFont(QFont(QStringLiteral("宋体"), 12));
    box.setText(QStringLiteral("正常所见"));
    box.setSelStart(0);
    box.setSelLength(2);
    box.setSelBold(true);
    box.setSelColor(QColor(255, 0, 0));
    box.setSelFontSize(10.5);
    box.setSelFontName(QStringLiteral("黑体"));
    box.setSelItalic(true);
    box.setSelUnderline(true);
    box.setSelStrikeThru(true);
    // Each Sel getter returns an optional, with a value only when the whole selection shares it.
    QCOMPARE(box.SelBold(), std::optional<bool>(true));
    QCOMPARE(box.SelItalic(), std::optional<bool>(true));
    QCOMPARE(box.SelUnderline(), std::optional<bool>(true));
    QCOMPARE(box.SelStrikeThru(), std::optional<bool>(true));
    QCOMPARE(box.SelFontSize(), std::optional<double>(10.5));
    QCOMPARE(box.SelFontName(), std::optional<QString>(QStringLiteral("黑体")));
    QCOMPARE(box.SelColor(), std::optional<QColor>(QColor(255, 0, 0)));

    // Positions 1 and 2 take one formatted and one plain character, so every mixed property reads
    // as empty.
    box.setSelStart(1);
    box.setSelLength(2);   // spans both looks
    QVERIFY(!box.SelBold());
    QVERIFY(!box.SelFontSize());
    QVERIFY(!box.SelFontName());
    QVERIFY(!box.SelColor());

    box.setSelStart(3);   // caret: the look of the text before it
    // The character before position 3 is unformatted, so it shows the box font: not bold, 12pt,
    // 宋体.
    QCOMPARE(box.SelBold(), std::optional<bool>(false));
    QCOMPARE(box.SelFontSize(), std::optional<double>(12));
    QCOMPARE(box.SelFontName(), std::optional<QString>(QStringLiteral("宋体")));

    // The whole body at one size keeps the rest of its look.
    box.setSelStart(0);
    box.setSelLength(box.Text().size());
    // Only the size is set; the bold on part of the text stays, so SelBold remains mixed and
    // empty.
    box.setSelFontSize(16);
    QCOMPARE(box.SelFontSize(), std::optional<double>(16));
    QVERIFY(!box.SelBold());
}

void TestRtf::boxFiles()
{
    QTemporaryDir dir;
    RichTextBox box;
    box.setText(QStringLiteral("肝脏\r\n大小正常"));
    box.setSelStart(0);
    box.setSelLength(2);
    box.setSelBold(true);

    const QString rtfPath = dir.filePath(QStringLiteral("diagnose0.rtf"));
    // Writes RTF, then reads it into a second box, which must keep both the text and the bold on
    // the first two characters.
    QVERIFY(box.SaveFile(rtfPath, RichTextBox::rtfRTF));
    RichTextBox back;
    QVERIFY(back.LoadFile(rtfPath, RichTextBox::rtfRTF));
    QCOMPARE(back.Text(), box.Text());
    back.setSelStart(0);
    back.setSelLength(2);
    QCOMPARE(back.SelBold(), std::optional<bool>(true));
    // Writing the reloaded box must give the same RTF as the original.
    QCOMPARE(back.TextRTF(), box.TextRTF());

    const QString txtPath = dir.filePath(QStringLiteral("cp.txt"));
    // Plain text is saved as code-page bytes, not UTF-8, with the CR LF kept; the bytes match
    // those the fixture comments give for these words.
    QVERIFY(box.SaveFile(txtPath, RichTextBox::rtfText));
    QFile f(txtPath);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("\xb8\xce\xd4\xe0\r\n\xb4\xf3\xd0\xa1\xd5\xfd\xb3\xa3"));
    f.close();
    QVERIFY(back.LoadFile(txtPath, RichTextBox::rtfText));
    QCOMPARE(back.Text(), box.Text());

    // With no format argument, loading a missing file must fail.
    QVERIFY(!back.LoadFile(dir.filePath(QStringLiteral("missing.rtf"))));
    QCOMPARE(back.Text(), box.Text());   // a failed load leaves the box as it was
    // Saving into a folder that does not exist must report failure.
    QVERIFY(!box.SaveFile(dir.filePath(QStringLiteral("no/such/folder.rtf"))));
}

void TestRtf::boxDisplayLines()
{
    // Layout and line counting work without the box ever being shown.
    RichTextBox box;   // never shown, as the hidden boxes of printing are
    box.resize(400, 200);
    // A nonzero right margin wraps lines narrower than this 400-wide box, so the long paragraph
    // spans several display lines.
    box.setRightMargin(120);
    QCOMPARE(box.RightMargin(), 120);
    const QString para = QStringLiteral("肝脏大小正常，形态规则，包膜光滑，实质回声均匀，血管走行清晰。");
    box.setText(para + QStringLiteral("\r\n短"));
    const int n = box.LineCount();
    QVERIFY2(n > 2, qPrintable(QString::number(n)));
    QString joined;
    for (int i = 0; i < n - 1; ++i)
        joined += box.LineText(i);
    QCOMPARE(joined, para);
    QCOMPARE(box.LineText(n - 1), QStringLiteral("短"));
    // Asking for a line past the last one returns an empty string.
    QCOMPARE(box.LineText(n), QString());
    QCOMPARE(box.LineFromChar(0), 0);
    // The CR closing the paragraph belongs to the paragraph's last display line.
    QCOMPARE(box.LineFromChar(para.size()), n - 2);       // the CR of the paragraph
    QCOMPARE(box.LineFromChar(para.size() + 2), n - 1);   // first character after CR LF
    QCOMPARE(box.LineFromChar(box.Text().size()), n - 1);

    box.setRightMargin(0);   // back to the box's width: fewer lines
    QVERIFY(box.LineCount() < n);
}

// Shift+Enter puts a line separator into the paragraph; the control's text gives it as CR LF,
// and every position after it (selection, line of a character, the printout's line of every
// character) counts those two characters.
void TestRtf::boxSoftLineBreak()
{
    RichTextBox box;
    box.resize(300, 200);
    box.setText(QStringLiteral("e"));
    QTextCursor c(box.document());
    // The cursor starts at 0, so this text goes in before "e". The line separator stays inside the
    // paragraph, while "\n" starts a new one.
    c.insertText(QStringLiteral("ab") + QChar(QChar::LineSeparator) + QStringLiteral("cd\n"));
    QCOMPARE(box.Text(), QStringLiteral("ab\r\ncd\r\ne"));
    // a0 b1 CR2 LF3 c4 d5 CR6 LF7 e8
    box.setSelStart(4);
    QCOMPARE(box.SelStart(), 4);
    box.setSelLength(2);
    QCOMPARE(box.SelText(), QStringLiteral("cd"));
    box.setSelStart(8);
    box.setSelLength(1);
    QCOMPARE(box.SelText(), QStringLiteral("e"));
    const QVector<int> expected {0, 0, 0, 0, 1, 1, 1, 1, 2};
    for (int p = 0; p < expected.size(); ++p)
        QCOMPARE(box.LineFromChar(p), expected[p]);
    // The printout's walk must produce the same map as LineFromChar, position by position.
    QCOMPARE(textlines::lineOfEveryChar(box.document(), int(box.Text().size())), expected);

    // Wrapped lines around separators: the printout's walk and the box agree everywhere.
    const QString para = QStringLiteral("肝脏大小正常，形态规则，包膜光滑，实质回声均匀，血管走行清晰。");
    box.setText(QString());
    QTextCursor d(box.document());
    // Two line separators and one paragraph break give the three CR LF pairs counted below. The
    // trailing separator also counts, although no text follows it.
    d.insertText(para + QChar(QChar::LineSeparator) + para + QStringLiteral("\n") + para + QChar(QChar::LineSeparator));
    const QString text = box.Text();
    QCOMPARE(text.count(QStringLiteral("\r\n")), 3);
    const QVector<int> every = textlines::lineOfEveryChar(box.document(), int(text.size()));
    for (int p = 0; p < text.size(); ++p)
        QCOMPARE(every[p], box.LineFromChar(p));
    QVERIFY(every.last() > 3);
}

// QTEST_MAIN supplies main(), and the moc include is needed because the Q_OBJECT class is declared
// in this .cpp file.
QTEST_MAIN(TestRtf)
#include "tst_rtf.moc"
