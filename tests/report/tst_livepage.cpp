// The page of a live examination is made from its document and the layout it is shown with:
// on each installed template, filled as an operator fills it, that page is the page the report
// window's widgets show, element by element and pixel by pixel, and the layout a save writes
// is the one the widgets show. Without any window, a save and a printout of an examination
// made from its document and layout alone write its files and print its page.
#include "common/pagediff.h"
#include "common/stationfixture.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/pagebuild.h"
#include "model/reportlayout.h"
#include "platform/db.h"
#include "platform/ini.h"
#include "platform/rtf/richtextbox.h"
#include "platform/rtf/rtfwriter.h"
#include "platform/rtf/textlines.h"
#include "platform/util.h"
#include "printing/pdftools.h"
#include "printing/reportprint.h"
#include "records/reportside.h"
#include "report/editor.h"
#include "report/examsave.h"
#include "report/pickaids.h"
#include "report/w_rpt.h"
#include "testpaths.h"

#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

namespace {

// Fills a w×h image with one HSV colour and draws a black ellipse over its middle half. Callers
// vary the size and hue, so each slot's pixels differ and a mix-up between slots fails the pixel
// comparison.
QImage stillPicture(int w, int h, int hue)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor::fromHsv(hue, 200, 230));
    QPainter p(&img);
    p.setPen(QPen(Qt::black, 3));
    p.drawEllipse(QRect(w / 4, h / 4, w / 2, h / 2));
    return img;
}

// Builds n numbered Chinese paragraphs joined by CRLF, with one English paragraph inserted at
// index 1. For example, n = 12 gives 13 paragraphs, so the text mixes scripts and wraps over many
// lines.
QString longBody(int n)
{
    QStringList p;
    for (int i = 1; i <= n; ++i)
        p << QStringLiteral("第%1段：胃窦黏膜充血水肿，可见散在点状糜烂，幽门圆，开闭好，十二指肠球部未见异常。").arg(i);
    p.insert(1, QStringLiteral("Antrum mucosa mildly hyperaemic with a few flat erosions; pylorus round and patent."));
    return p.join(QStringLiteral("\r\n"));
}

// Keeps only the elements whose visible flag is set, in their order. The comparisons index the
// filtered lists, so hidden elements are never matched against each other.
template <typename T> QVector<T> shown(const QVector<T> &all)
{
    QVector<T> out;
    for (const T &e : all)
        if (e.visible)
            out.append(e);
    return out;
}

// Used only in failure messages. It also prints background and visibility, which compareTexts does
// not compare.
QString describe(const PageText &t)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6").arg(t.text, QDebug::toString(t.rect), t.font.toString(), t.color.name(),
                                                   t.background.name()).arg(t.visible);
}

// Matches the visible texts pairwise by position on rect, text, font and colour, once both lists
// have the same count. The background is left out here; comparePages checks it for annotation
// labels only.
void compareTexts(const QVector<PageText> &fromDoc, const QVector<PageText> &fromWidgets, const char *what)
{
    const QVector<PageText> a = shown(fromDoc), b = shown(fromWidgets);
    QVERIFY2(a.size() == b.size(), what);
    for (int i = 0; i < a.size(); ++i) {
        const bool same = a[i].rect == b[i].rect && a[i].text == b[i].text && a[i].font == b[i].font
                          && a[i].color == b[i].color;
        QVERIFY2(same, qPrintable(QStringLiteral("%1 %2: %3 / %4").arg(QLatin1String(what)).arg(i)
                                      .arg(describe(a[i]), describe(b[i]))));
    }
}

// Matches the visible pictures pairwise on rect, file name and pixels, comparing the pixels
// through toImage.
void comparePictures(const QVector<PagePicture> &fromDoc, const QVector<PagePicture> &fromWidgets, const char *what)
{
    const QVector<PagePicture> a = shown(fromDoc), b = shown(fromWidgets);
    QVERIFY2(a.size() == b.size(), what);
    for (int i = 0; i < a.size(); ++i) {
        QVERIFY2(a[i].rect == b[i].rect, qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(what)).arg(i)));
        QCOMPARE(a[i].file, b[i].file);
        QCOMPARE(a[i].picture.toImage(), b[i].picture.toImage());
    }
}

// Every element printing draws, the same in both descriptions.
void comparePages(const ReportPage &fromDoc, const ReportPage &fromWidgets)
{
    compareTexts(fromDoc.labels, fromWidgets.labels, "caption");
    compareTexts(fromDoc.dans, fromWidgets.dans, "box");
    compareTexts(fromDoc.fieldCaptions, fromWidgets.fieldCaptions, "record caption");
    compareTexts(fromDoc.fieldValues, fromWidgets.fieldValues, "record value");
    compareTexts(fromDoc.hintLabels, fromWidgets.hintLabels, "annotation");
    // Annotation labels are the only texts whose backgrounds are compared, in a separate pass
    // because compareTexts leaves the background out.
    for (int i = 0; i < shown(fromDoc.hintLabels).size(); ++i)
        QCOMPARE(shown(fromDoc.hintLabels)[i].background, shown(fromWidgets.hintLabels)[i].background);
    // The single footer, logo and annotation picture are wrapped in one-element vectors, so the
    // same helpers and the same visibility filter apply to them.
    compareTexts({fromDoc.footer}, {fromWidgets.footer}, "footer");
    comparePictures(fromDoc.stills, fromWidgets.stills, "slot");
    comparePictures(fromDoc.lines, fromWidgets.lines, "line");
    comparePictures({fromDoc.logo}, {fromWidgets.logo}, "logo");
    comparePictures({fromDoc.hint}, {fromWidgets.hint}, "annotation picture");
    // Bodies are compared on how their text breaks into lines (lines, lineOfChar, points) as well
    // as on text, rect and font, so a different wrap fails even when the text is the same.
    const QVector<PageBody> a = shown(fromDoc.bodies), b = shown(fromWidgets.bodies);
    QCOMPARE(a.size(), b.size());
    for (int i = 0; i < a.size(); ++i) {
        QCOMPARE(a[i].rect, b[i].rect);
        QCOMPARE(a[i].text, b[i].text);
        QCOMPARE(a[i].lines, b[i].lines);
        QCOMPARE(a[i].lineOfChar, b[i].lineOfChar);
        QCOMPARE(a[i].points, b[i].points);
        QCOMPARE(a[i].fontName, b[i].fontName);
        QCOMPARE(a[i].fontSize, b[i].fontSize);
        QCOMPARE(a[i].color, b[i].color);
    }
    // These fields come from the examination, not the widgets; sameAsTheWindowShows copies them
    // into fromWidgets before this comparison.
    QCOMPARE(fromDoc.examId, fromWidgets.examId);
    QCOMPARE(fromDoc.imageDir, fromWidgets.imageDir);
    QCOMPARE(fromDoc.templ, fromWidgets.templ);
    QCOMPARE(fromDoc.layoutPath, fromWidgets.layoutPath);
}

using pdftools::placedWords;

} // namespace

class TestLivePage : public QObject {
    Q_OBJECT
private:
    // Folder that receives the printed PDFs; it is started once per run in initTestCase.
    pdftools::PdfFolder pdfOut;
    std::unique_ptr<StationFixture> st;

    // Prints the page to a PDF of the given name in pdfOut. Callers treat an empty returned path
    // as failure.
    QString printed(const ReportPage &page, const QString &name) { return pdfOut.printed(page, name); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(pdfOut.start(150));
    }
    void init()
    {
        st = std::make_unique<StationFixture>();
        QVERIFY(st->isValid());
        QVERIFY(db_open());
        QVERIFY(ini_write(QStringLiteral("tm"), QStringLiteral("value"), QStringLiteral("-1"), st->setIni()));
    }
    void cleanup()
    {
        // Removes the report window that sameAsTheWindowShows creates; deleting a null pointer
        // does nothing, which covers rows without that window.
        delete w_rpt::byTag(QStringLiteral("rpt_cur"));
        db_close();
        resetAppState();
        // The current document is shared across rows, so its record columns are cleared to keep
        // one template's columns out of the next row.
        currentDocument().setRecordColumns({});
        st.reset();
    }

    void templates_data()
    {
        QTest::addColumn<QString>("name");
        // One data row per .ini file in the station's template folder, named without the ".ini"
        // suffix (chopped(4)). Adding a template adds a row to every test that uses this data.
        for (const QString &f : QDir(QStringLiteral(ES_STATION_DIR "/rpt_template")).entryList({"*.ini"}, QDir::Files))
            QTest::newRow(f.toUtf8().constData()) << f.chopped(4);
    }

    // Filled as an operator fills it: record values typed on the page and given by the panel,
    // one-line boxes, bodies of several lines with mixed fonts and colours (one in a size of
    // its own, a selection inside a coloured run), stills in the slots and the slot row
    // changed, a signature on a line, annotation labels added and taken off, a check mark in
    // a caption, the bodies grown by the first click, the hospital's name.
    void sameAsTheWindowShows_data() { templates_data(); }
    void sameAsTheWindowShows()
    {
        QFETCH(QString, name);
        ReportLayout templ;
        QVERIFY(readReportLayout(st->path(QStringLiteral("rpt_template/") + name + QStringLiteral(".ini")), &templ));
        QStringList columns;
        for (const LayoutElement &f : templ.field)
            columns << f.name;
        // Half of the captions are record fields of the document; the others keep what is typed.
        ExamDocument &doc = currentDocument();
        // Only the first half of the caption fields become record columns; for example, 5 fields
        // give 2, and the other captions keep typed text.
        doc.setRecordColumns(columns.mid(0, columns.size() / 2));
        records::mirrorRecordValues();
        doc.setTemplate(name);
        w_rpt *cur = w_rpt::create(QStringLiteral("rpt_cur"));
        cur->resize(1000, 800);
        // s_new must succeed before there are widgets to fill.
        QVERIFY(cur->s_new());

        // Only visible field boxes get text. The number in "值i" is the box's index among all
        // boxes, hidden ones included.
        for (int i = 0; i < cur->fieldBoxes().size(); ++i)
            if (!cur->fieldBoxes()[i]->isHidden())
                cur->fieldBoxes()[i]->setText(QStringLiteral("值%1").arg(i));
        if (!columns.isEmpty())
            QVERIFY(doc.setRecordValue(columns[0], QStringLiteral("张三")));
        for (int i = 0; i < cur->boxes().size(); ++i)
            cur->boxes()[i]->setText(QStringLiteral("建议三月后复查%1").arg(i));

        QVERIFY(cur->bodyCount() >= 1);
        // Each body gets two formatted runs: characters 4 to 15 in red bold, and characters 40 to
        // 69 at size 15 in 黑体. Body 0 gets 12 paragraphs, enough for the check at 373 that it
        // spans more than 10 lines.
        for (int i = 0; i < cur->bodyCount(); ++i) {
            RichTextBox *b = cur->body(i);
            b->setText(longBody(i == 0 ? 12 : 3));
            b->setSelStart(4);
            b->setSelLength(12);
            b->setSelColor(QColor(200, 0, 0));
            b->setSelBold(true);
            b->setSelStart(40);
            b->setSelLength(30);
            b->setSelFontSize(15);
            b->setSelFontName(QStringLiteral("黑体"));
        }
        // Only the second body's size is set as a whole, so one body has a size of its own.
        if (cur->bodyCount() > 1)
            QVERIFY(cur->setBodyFontSize(1, 14));
        // The selection inside a run of another font: the body prints in its font.
        cur->body(0)->setSelStart(45);
        // The selection covers characters 45 to 47, which lies inside the 40–69 run, so
        // SelFontName must report that run's font.
        cur->body(0)->setSelLength(3);
        QCOMPARE(cur->body(0)->SelFontName(), std::optional<QString>(QStringLiteral("黑体")));
        cur->editor()->init_text();

        // Only templates whose name contains 标准 get the layout path set, three add_imgbz calls and
        // a right click on slot 1. The layout path is set before the add_imgbz calls.
        const bool standard = name.contains(QStringLiteral("标准"));
        if (standard) {
            appState().g_layout_path = st->path(QStringLiteral("rpt_template/") + name + QStringLiteral(".ini"));
            cur->add_imgbz();
            cur->add_imgbz();
            cur->add_imgbz();
        }
        // Slot i is 320−40i by 240−20i with hue 50i. For example, slot 0 is 320×240 at hue 0 and
        // slot 1 is 280×220 at hue 50. Each picture is written as JPEG under a .bmp name, and the
        // same QImage is handed to setSlot.
        for (int i = 0; i < cur->slotCount(); ++i) {
            const QString file = QStringLiteral("%1.bmp").arg(i);
            const QImage still = stillPicture(320 - 40 * i, 240 - 20 * i, 50 * i);
            QVERIFY(still.save(doc.imageDir() + file, "JPEG"));
            cur->setSlot(i, file, still);
        }
        if (standard)
            cur->c_image_RightClick(1);
        // A signature goes on the last line only when that line's widget is shown.
        if (cur->lines().size() > 0 && !cur->lines().last()->isHidden())
            cur->setLine(int(cur->lines().size()) - 1, QStringLiteral("qm\\签名.png"), stillPicture(90, 30, 200));

        // Annotation labels: three placed, the first taken off, one more placed in its member.
        ReportPageView *view = cur->pageView();
        if (!cur->annotationPicture()->isHidden()) {
            view->addAnnotationLabel(QStringLiteral("贲门"), QPoint(17, 27));
            view->addAnnotationLabel(QStringLiteral("胃角 糜烂"), QPoint(40, 60));
            view->addAnnotationLabel(QStringLiteral("幽门"), QPoint(80, 20));
            view->removeAnnotationLabel(cur->annotationLabels()[0]);
            view->addAnnotationLabel(QStringLiteral("胃窦"), QPoint(60, 100));
            view->removeAnnotationLabel(cur->annotationLabels()[2]);
        }
        // A check mark in a bracketed caption.
        int marked = -1;
        // Picks the last visible caption whose tag is not yymc.
        for (int i = 0; i < cur->labels().size(); ++i)
            if (!cur->labels()[i]->isHidden() && ctlTag(cur->labels()[i]) != QLatin1String("yymc"))
                marked = i;
        QVERIFY(marked >= 0);
        // Appending "[ ]" and then pressing on the caption must turn the bracket into "[×]".
        view->setCaption(marked, cur->labels()[marked]->text() + QStringLiteral("[ ]"));
        cur->aids()->c_label_MouseDown(marked, false);
        QVERIFY(cur->labels()[marked]->text().endsWith(QStringLiteral("[×]")));
        // The hospital name is written to the station ini before showInstitutionName runs, so the
        // page shows it.
        QVERIFY(ini_write(QStringLiteral("医院名称"), QStringLiteral("value"), QStringLiteral("第一人民医院内镜中心"), st->setIni()));
        cur->showInstitutionName();

        // What the widgets show, with what the window knows of its examination.
        ReportPage fromWidgets = view->shownPage();
        // shownPage describes only what the widgets show. The window tag, image folder, template,
        // id and layout path are filled in from the window and the document so that comparePages
        // can compare them.
        fromWidgets.windowTag = cur->tag();
        fromWidgets.imageDir = doc.imageDir();
        fromWidgets.templ = doc.templ();
        fromWidgets.examId = doc.id();
        fromWidgets.layoutPath = view->live().source.layoutPath;
        // The same page, built by the window from its document and layout rather than read off the
        // widgets.
        const ReportPage fromDoc = cur->page();
        QVERIFY(shown(fromDoc.bodies)[0].lines.size() > 10);
        QVERIFY(!shown(fromDoc.stills).isEmpty() && !shown(fromDoc.stills)[0].picture.isNull());
        if (!cur->annotationPicture()->isHidden())
            QCOMPARE(shown(fromDoc.hintLabels).size(), 2);
        comparePages(fromDoc, fromWidgets);
        // An empty changed area means the two renders match pixel for pixel.
        QCOMPARE(changedArea(renderPagePicture(fromDoc), renderPagePicture(fromWidgets)), QRect());

        // The layout the save writes is the one the widgets show.
        QCOMPARE(mergeReportLayout(QString(), cur->currentLayout()), mergeReportLayout(QString(), view->shownLayout()));

        // Printed, the same words at the same places and the same pixels.
        const QString a = printed(fromWidgets, QStringLiteral("widgets.pdf"));
        const QString b = printed(fromDoc, QStringLiteral("document.pdf"));
        QVERIFY(!a.isEmpty() && !b.isEmpty());
        // Both PDFs are already written and checked as non-empty; only the word and raster
        // comparisons need poppler-utils.
        if (!pdftools::available())
            QSKIP("poppler-utils are not installed");
        QCOMPARE(placedWords(b), placedWords(a));
        // The page counts must match before each page of both PDFs is rasterised at 75 and
        // compared.
        const int pages = int(pdftools::pageSizes(a).size());
        QCOMPARE(int(pdftools::pageSizes(b).size()), pages);
        for (int p = 1; p <= pages; ++p)
            QCOMPARE(changedArea(pdftools::raster(a, p, 75, 0, true), pdftools::raster(b, p, 75, 0, true)), QRect());
    }

    // No window at all: the document and the layout of its template. The save writes the row,
    // the bodies and the layout through the save journal; read back as a stored report, the
    // files show the page the examination showed. The printout carries the patient and the
    // findings.
    void saveAndPrintWithoutWindow_data() { templates_data(); }
    void saveAndPrintWithoutWindow()
    {
        QFETCH(QString, name);
        const QString appDir = appState().g_app_dir;
        PageSource src;
        src.layoutPath = appDir + QStringLiteral("rpt_template/") + name + QStringLiteral(".ini");
        ReportPage laidOut;
        // Lays out the template with a fresh design. laidOut receives the laid-out page, whose
        // line pictures are reused further down.
        const LivePage live = layOutLivePage(src, freshPageDesign(), appDir, &laidOut);
        QVERIFY(!live.layout.text.isEmpty());

        // A document of its own rather than the shared current document, so no window state takes
        // part.
        ExamDocument doc(false);
        doc.setTemplate(name);
        const QString month = monthFolder(QDate::currentDate(), appDir);
        // Examination 31 goes under today's month folder, with its own folder month + "31/", and
        // its image folder is created next.
        doc.place(QStringLiteral("31"), month, month + QStringLiteral("31/"));
        QVERIFY(QDir().mkpath(doc.imageDir()));
        doc.setRecordColumns({QStringLiteral("姓名"), QStringLiteral("性别"), QStringLiteral("年龄")});
        QVERIFY(doc.setRecordValue(QStringLiteral("姓名"), QStringLiteral("李四")));
        QVERIFY(doc.setRecordValue(QStringLiteral("年龄"), QStringLiteral("52岁")));

        QStringList names;
        for (const LayoutElement &e : live.layout.text)
            names << e.tag;
        // One body per text element of the layout, named by the element's tag.
        doc.setBodies(names);
        // Body 0 holds 8 numbered paragraphs, which the checks at 473 (more than 8 lines) and 484
        // ("第8段" printed) depend on. Every body gets characters 2 to 8 in dark blue bold, and is
        // stored both as RTF and as control text.
        for (int i = 0; i < doc.bodyCount(); ++i) {
            QTextDocument body;
            textlines::prepareBoxDocument(&body, live.design.bodyFont);
            body.setPlainText(i == 0 ? longBody(8) : QStringLiteral("慢性浅表性胃炎伴糜烂。\n建议复查。"));
            QTextCursor c(&body);
            c.setPosition(2);
            c.setPosition(9, QTextCursor::KeepAnchor);
            QTextCharFormat bold;
            bold.setFontWeight(QFont::Bold);
            bold.setForeground(QColor(0, 0, 160));
            c.mergeCharFormat(bold);
            doc.setBody(i, writeRtf(&body), textlines::controlText(&body));
        }
        // The vector has at least one entry even when the layout has no image slot; only slots the
        // layout has get pictures.
        QVector<ExamDocument::Picture> stills(std::max<qsizetype>(1, live.layout.image.size()));
        for (int i = 0; i < live.layout.image.size(); ++i) {
            const QImage still = stillPicture(300, 220, 40 + 60 * i);
            const QString file = QStringLiteral("%1.bmp").arg(i);
            QVERIFY(still.save(doc.imageDir() + file, "JPEG"));
            stills[i] = {file, still};
        }
        doc.setStills(stills);
        // The line pictures are the template's own, taken from the laid-out page; the vector has
        // at least one entry.
        QVector<ExamDocument::Picture> lines(std::max<qsizetype>(1, laidOut.lines.size()));
        for (int i = 0; i < laidOut.lines.size(); ++i)
            lines[i] = {laidOut.lines[i].file, laidOut.lines[i].picture.toImage()};
        doc.setLines(lines);

        examsave::Plan plan;
        plan.record = doc.recordInput(QDateTime::currentDateTime());
        QVERIFY(liveSavedFiles(doc, live, appDir, &plan.files));
        // The save writes one file per body plus one for the layout.
        QCOMPARE(plan.files.size(), doc.bodyCount() + 1);
        const examsave::Outcome saved = examsave::run(plan);
        // The failure message joins the save's error and the row's error.
        QVERIFY2(saved.ok, qPrintable(saved.error + saved.row.error));

        const auto row = storedExamRow(doc.id());
        QVERIFY(!row.isEmpty());
        QVERIFY(row.contains({QStringLiteral("姓名"), QVariant(QStringLiteral("李四"))}));
        for (int i = 0; i < doc.bodyCount(); ++i) {
            // Each saved body file must be byte-for-byte the document's RTF.
            QFile f(bodyFilePath(doc.dir(), name, i));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), doc.bodyRtf(i));
        }
        const QString layoutFile = savedLayoutPath(doc.dir(), name);
        ReportLayout back;
        QVERIFY(readReportLayout(layoutFile, &back));
        // The saved layout must have as many slots as the template, each naming the document's
        // slot file.
        QCOMPARE(back.image.size(), live.layout.image.size());
        for (int i = 0; i < back.image.size(); ++i)
            QCOMPARE(back.image[i].picture, doc.slotFile(i));

        const ReportPage page = liveReportPage(doc, live, appDir);
        QVERIFY(shown(page.bodies)[0].lines.size() > 8);
        ReportPage stored;
        QVERIFY(loadStoredPage(layoutFile, doc.dir(), name, &stored));
        // The stored page, read back from the saved files, must render exactly as the live page
        // does.
        QCOMPARE(changedArea(renderPagePicture(stored), renderPagePicture(page)), QRect());

        // The PDF is checked as written and non-empty before the poppler check, so this part runs
        // without poppler-utils.
        const QString pdf = printed(page, QStringLiteral("nowindow.pdf"));
        QVERIFY(!pdf.isEmpty() && QFileInfo(pdf).size() > 0);
        if (!pdftools::available())
            QSKIP("poppler-utils are not installed");
        const QString words = placedWords(pdf).join(QLatin1Char('\n'));
        // The name is accepted either with surrounding spaces or on its own.
        QVERIFY2(words.contains(QStringLiteral(" 李四 ")) || words.contains(QStringLiteral("李四")), qPrintable(words));
        QVERIFY2(words.contains(QStringLiteral("第8段")), qPrintable(words));
    }
};

QTEST_MAIN(TestLivePage)
#include "tst_livepage.moc"
