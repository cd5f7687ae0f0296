// The report window: building the page from the installed templates, saving and reopening,
// new examinations, slot rows and the page view.
#include "common/layoutfile.h"
#include "testpaths.h"
#include "common/pagediff.h"
#include "common/stationfixture.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/reportlayout.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/gbk.h"
#include "platform/ini.h"
#include "platform/rtf/richtextbox.h"
#include "platform/util.h"
#include "model/reportlayout.h"
#include "records/w_fieldopen.h"
#include "records/w_fieldwrite.h"
#include "images/stilldrop.h"
#include "model/reportinfront.h"
#include "printing/reportprint.h"
#include "platform/savefile.h"
#include "report/reportdocs.h"
#include "report/annotations.h"
#include "report/editor.h"
#include "report/pagedescription.h"
#include "report/pickaids.h"
#include "report/w_rpt.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSqlQuery>
#include <QWheelEvent>
#include <QtTest>

namespace {

const QString kStd = QStringLiteral("标准图文报告");

void touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("x");
}

int visibleCount(const auto &array)
{
    int n = 0;
    for (auto *w : array)
        n += w->isHidden() ? 0 : 1;
    return n;
}

QString monthDir(const StationFixture &st) { return monthFolder(QDate::currentDate(), st.dir()); }

} // namespace

class TestWRpt : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<StationFixture> st;
    w_rpt *cur = nullptr;

    void loadTemplate(w_rpt *w, const QString &name)
    {
        currentDocument().setTemplate(name);
        appState().g_layout_path = st->path(QStringLiteral("rpt_template/") + name + QStringLiteral(".ini"));
        w->s_loadrpt();
    }

private slots:
    void init()
    {
        st = std::make_unique<StationFixture>();
        QVERIFY(st->isValid());
        QVERIFY(db_open());
        cur = w_rpt::create(QStringLiteral("rpt_cur"));
        cur->resize(1000, 800);
    }
    void cleanup()
    {
        delete w_rpt::byTag(QStringLiteral("rpt_open"));
        delete cur;
        cur = nullptr;
        st.reset();
    }

    // The annotation picture: without a library a press shows nothing and Ctrl opens the empty
    // editor, whose 关闭 writes the library (GBK, CR LF) and fills the list; a press (Ctrl with
    // Shift counts as plain) opens the list 5 pixels right of and below the point, a double
    // click places a label 3 pixels up and left of it, reusing a hidden member 0; labels print
    // where they show.
    void annotations()
    {
        loadTemplate(cur, QStringLiteral("内镜报告"));
        cur->show();
        QVERIFY(!cur->annotationPicture()->isHidden());
        QFile::remove(ReportAnnotations::libraryPath());
        QTest::mouseClick(cur->annotationPicture(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 30));
        QVERIFY(cur->annotations()->list()->isHidden());
        QTest::mouseClick(cur->annotationPicture(), Qt::LeftButton, Qt::ControlModifier, QPoint(5, 5));
        QVERIFY(!cur->annotations()->editor()->isHidden());
        QVERIFY(cur->annotations()->editorText()->Text().isEmpty());
        cur->annotations()->editorText()->setText(QStringLiteral("贲门\n\n幽门"));
        cur->annotations()->closeButton()->click();
        QVERIFY(cur->annotations()->editor()->isHidden());
        QFile f(ReportAnnotations::libraryPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), toGbk(QStringLiteral("贲门\r\n\r\n幽门")));
        QCOMPARE(cur->annotations()->list()->count(), 3);

        // A library that cannot be written stays in the editor, and the old file stays whole.
        QTest::mouseClick(cur->annotationPicture(), Qt::LeftButton, Qt::ControlModifier, QPoint(5, 5));
        QCOMPARE(cur->annotations()->editorText()->Text(), QStringLiteral("贲门\r\n\r\n幽门"));
        cur->annotations()->editorText()->setText(QStringLiteral("胃角"));
        setWriteFaultForTesting([](const QString &) { return true; });
        DialogSeam::reset();
        cur->annotations()->closeButton()->click();
        setWriteFaultForTesting({});
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("写出错！")});
        QVERIFY(!cur->annotations()->editor()->isHidden());
        QCOMPARE(readGbkLines(ReportAnnotations::libraryPath()).size(), 3);
        cur->annotations()->editor()->hide();

        currentDocument().setModified(false);
        QTest::mouseClick(cur->annotationPicture(), Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier, QPoint(20, 30));
        QVERIFY(!cur->annotations()->list()->isHidden());
        QVERIFY(cur->annotations()->editor()->isHidden());
        QCOMPARE(cur->annotations()->list()->pos(), cur->annotationPicture()->pos() + QPoint(25, 35));
        auto place = [this](int row) {
            cur->annotations()->list()->setCurrentRow(row);
            emit cur->annotations()->list()->itemDoubleClicked(cur->annotations()->list()->item(row));
        };
        place(0);
        QVERIFY(cur->annotations()->list()->isHidden());
        QVERIFY(!cur->annotationLabels()[0]->isHidden());
        QCOMPARE(cur->annotationLabels()[0]->text(), QStringLiteral("贲门"));
        QCOMPARE(cur->annotationLabels()[0]->pos(), QPoint(17, 27));
        QVERIFY(currentDocument().modified());

        const QImage before = renderPagePicture(cur->page());
        QTest::mouseClick(cur->annotationPicture(), Qt::LeftButton, Qt::NoModifier, QPoint(60, 70));
        place(2);
        QCOMPARE(cur->annotationLabels().size(), 2);
        QCOMPARE(cur->annotationLabels()[1]->pos(), QPoint(57, 67));
        QCOMPARE(cur->currentLayout().lbHint.size(), 2);
        const QRect changed = changedArea(before, renderPagePicture(cur->page()));
        const QRect shown(cur->annotationPicture()->pos() + cur->annotationLabels()[1]->pos(), cur->annotationLabels()[1]->size());
        QVERIFY(!changed.isEmpty());
        QVERIFY(onPage(shown.translated(5, 3)).adjusted(-3, -3, 3, 3).contains(changed));

        QTest::mouseClick(cur->annotationLabels()[0], Qt::RightButton);
        QVERIFY(cur->annotationLabels()[0]->isHidden());
        QCOMPARE(cur->currentLayout().lbHint.size(), 1);
        QTest::mouseClick(cur->annotationPicture(), Qt::LeftButton, Qt::NoModifier, QPoint(90, 40));
        place(2);
        QCOMPARE(cur->annotationLabels().size(), 2);
        QCOMPARE(cur->annotationLabels()[0]->pos(), QPoint(87, 37));
        QCOMPARE(cur->annotationLabels()[1]->pos(), QPoint(57, 67));
    }

    // A slot takes only the image list's own drag naming a still of its report's image folder,
    // and shows that still in the slot it was dropped on. A drop on the opened report marks it
    // changed, not the current examination.
    void dropOnlyTheImageListsStill_data()
    {
        QTest::addColumn<bool>("opened");
        QTest::newRow("current report") << false;
        QTest::newRow("opened report") << true;
    }
    void dropOnlyTheImageListsStill()
    {
        QFETCH(bool, opened);
        currentDocument().setTemplate(kStd);
        cur->s_new();
        const QString dir = currentDocument().imageDir();
        w_rpt *w = cur;
        if (opened) {
            reportInFront().setOpened(true);
            openedDocument().place(openedDocument().id(), currentDocument().monthDir(), currentDocument().dir());
            openedDocument().setTemplate(kStd);
            placeStills(currentDocument(), st->path(QStringLiteral("elsewhere/image/")));
            w = w_rpt::create(QStringLiteral("rpt_open"));
            w->s_loadrpt();
        }
        if (w->stillSlots().size() < 2)
            w->add_imgbz();
        QImage still(64, 48, QImage::Format_RGB32);
        still.fill(Qt::red);
        QVERIFY(QDir().mkpath(dir) && still.save(dir + QStringLiteral("2.bmp"), "BMP"));
        QLabel *slot = w->stillSlots()[1];
        currentDocument().setModified(false);
        openedDocument().setModified(false);

        auto drop = [slot](const QMimeData *mime) {
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(slot, &enter);
            QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(slot, &dropped);
            return enter.isAccepted() && dropped.isAccepted();
        };
        QMimeData text;
        text.setText(dir + QStringLiteral("2.bmp"));
        text.setUrls({QUrl::fromLocalFile(dir + QStringLiteral("2.bmp"))});
        QVERIFY(!drop(&text));
        const QString other = st->path(QStringLiteral("other/image/"));
        QVERIFY(QDir().mkpath(other) && still.save(other + QStringLiteral("2.bmp"), "BMP"));
        std::unique_ptr<QMimeData> foreign(makeStillMime(other, QStringLiteral("2.bmp")));
        QVERIFY(!drop(foreign.get()));
        std::unique_ptr<QMimeData> climbing(makeStillMime(dir, QStringLiteral("../image/2.bmp")));
        QVERIFY(!drop(climbing.get()));
        QVERIFY(w->slotFile(1).isEmpty());
        QVERIFY(!currentDocument().modified() && !openedDocument().modified());

        std::unique_ptr<QMimeData> own(makeStillMime(dir, QStringLiteral("2.bmp")));
        QVERIFY(drop(own.get()));
        QCOMPARE(w->slotFile(1), QStringLiteral("2.bmp"));
        QCOMPARE(slot->pixmap().size(), still.size());
        QVERIFY(w->slotFile(0).isEmpty());
        QCOMPARE(currentDocument().modified(), !opened);
        QCOMPARE(openedDocument().modified(), opened);
    }

    void windowsByTag()
    {
        QCOMPARE(w_rpt::byTag(QStringLiteral("rpt_cur")), cur);
        QCOMPARE(w_rpt::create(QStringLiteral("rpt_cur")), cur);
        QVERIFY(!w_rpt::byTag(QStringLiteral("rpt_open")));
        QVERIFY(cur->findChild<QWidget *>(QStringLiteral("pic_dsgn")));
        QCOMPARE(cur->pageWidget()->size(), QSize(753, 1097));
        // No [诊断框字体] setting: the first body writes in 12 points.
        QCOMPARE(cur->body(0)->font().pointSizeF(), 12.0);
    }

    void buildsEachInstalledTemplate_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &f : QDir(QStringLiteral(ES_STATION_DIR "/rpt_template")).entryList({"*.ini"}, QDir::Files))
            QTest::newRow(f.toUtf8().constData()) << f.chopped(4);
    }
    void buildsEachInstalledTemplate()
    {
        QFETCH(QString, name);
        loadTemplate(cur, name);
        ReportLayout t;
        QVERIFY(readReportLayout(appState().g_layout_path, &t));
        QCOMPARE(cur->labels().size(), std::max<qsizetype>(1, t.label.size()));
        QCOMPARE(visibleCount(cur->labels()), int(t.label.size()));
        QCOMPARE(visibleCount(cur->fieldCaptions()), int(t.field.size()));
        QCOMPARE(visibleCount(cur->bodies()), int(t.text.size()));
        QCOMPARE(visibleCount(cur->lines()), int(t.line.size()));
        for (int i = 0; i < t.field.size(); ++i) {
            QLabel *cap = cur->fieldCaptions()[i];
            QLineEdit *val = cur->fieldBoxes()[i];
            QCOMPARE(cap->text(), t.field[i].name + QStringLiteral("："));
            // The value box stands at the caption's right, 2 pixels higher, filling WIDTH.
            QCOMPARE(val->x(), cap->x() + cap->width());
            QCOMPARE(val->y(), cap->y() - 2);
            const int w = qRound(layoutNumber(t.field[i].width).value()) - cap->width();
            QCOMPARE(val->width(), w - 1 < 10 ? 10 : w);
        }
        for (int i = 0; i < t.text.size(); ++i)
            QCOMPARE(cur->body(i)->toolTip(), t.text[i].tag);
        // Lines show their pictures, the signature from line/qm/ too.
        for (int i = 0; i < t.line.size(); ++i)
            QVERIFY2(!cur->lines()[i]->pixmap().isNull(), qPrintable(t.line[i].picture));
        // The placeholder institution name brings its hint.
        QVERIFY(!cur->institutionHint()->isHidden());
        QVERIFY(!currentDocument().modified());
        QVERIFY(!appState().g_fields_loading);
        QVERIFY(!cur->editor()->fillingFields());
    }

    void institutionNameAndRebuild()
    {
        QVERIFY(ini_write(QStringLiteral("医院名称"), QStringLiteral("value"), QStringLiteral("第一医院"), st->setIni()));
        loadTemplate(cur, kStd);
        QCOMPARE(cur->labels()[0]->text(), QStringLiteral("第一医院"));
        QVERIFY(cur->institutionHint()->isHidden());
        // A smaller page afterwards leaves exactly its own members.
        ReportLayout small;
        small.label = {LayoutElement{}, LayoutElement{}};
        const QString path = st->path(QStringLiteral("rpt_template/小.ini"));
        QVERIFY(writeReportLayout(path, small));
        loadTemplate(cur, QStringLiteral("小"));
        QCOMPARE(cur->labels().size(), 2);
        QCOMPARE(cur->fieldCaptions().size(), 1);
        QVERIFY(cur->fieldCaptions()[0]->isHidden());
    }

    // The page colour the main window gives a report (the opened one grey) fills the page, its
    // labels and record captions, those a later build makes too.
    void pageColourKeptByBuilds()
    {
        const QColor grey(0xE0, 0xE0, 0xE0);
        cur->setPageColour(grey);
        loadTemplate(cur, kStd);
        QVERIFY(visibleCount(cur->labels()) > 1 && visibleCount(cur->fieldCaptions()) > 1);
        QVector<QWidget *> filled{cur->pageWidget()};
        for (QLabel *l : cur->labels() + cur->fieldCaptions())
            filled << l;
        for (const QWidget *w : std::as_const(filled)) {
            QVERIFY(w->autoFillBackground());
            QCOMPARE(w->palette().color(QPalette::Window), grey);
        }
    }

    // Fill, save, reopen in the opened report: the same texts, fonts, stills and geometry.
    void saveAndReopen_data() { buildsEachInstalledTemplate_data(); }
    void saveAndReopen()
    {
        QFETCH(QString, name);
        // The panel holds the record fields the page's record boxes type into, as in a run.
        w_fieldwrite::instance();
        currentDocument().setTemplate(name);
        cur->s_new();
        const QString exam = currentDocument().dir();
        QVERIFY(QFileInfo(exam + "image").isDir());

        for (int i = 0; i < cur->boxes().size(); ++i)
            cur->boxes()[i]->setText(QStringLiteral("一行%1").arg(i));
        QVERIFY(currentDocument().modified());
        for (int i = 0; i < cur->fieldBoxes().size(); ++i)
            cur->fieldBoxes()[i]->setText(QStringLiteral("值%1").arg(i));
        for (int i = 0; i < cur->bodyCount(); ++i)
            cur->body(i)->setText(QStringLiteral("正文%1\r\n第二段").arg(i));
        RichTextBox *body = cur->bodies().last();
        body->selectAll();
        body->setSelBold(true);
        body->setSelFontSize(14);
        for (int i = 0; i < cur->stillSlots().size(); ++i) {
            QImage still(64, 48, QImage::Format_RGB32);
            still.fill(QColor::fromHsv(i * 60, 255, 255));
            const QString file = QStringLiteral("%1.bmp").arg(i);
            QVERIFY(still.save(currentDocument().imageDir() + file));
            cur->setSlot(i, file, still);
        }
        // The first click into a body grows every body: the save keeps the places shown.
        cur->editor()->init_text();

        QVERIFY(reportdocs::saveCurrentExam());
        QVERIFY(!currentDocument().modified());
        const QString saved = savedLayoutPath(exam, name);
        QCOMPARE(shownDocument().lastSavedLayout(), saved);
        for (int i = 0; i < cur->bodyCount(); ++i)
            QVERIFY(QFileInfo::exists(bodyFilePath(exam, name, i)));

        // The save made the panels; the page reopens from its own files alone, with no panel
        // holding the stored row to fill its record fields.
        delete w_fieldwrite::loaded();
        delete w_fieldopen::loaded();
        AppState &s = appState();
        reportInFront().setOpened(true);
        openedDocument().place(openedDocument().id(), openedDocument().monthDir(), exam);
        openedDocument().setTemplate(name);
        s.g_layout_path = saved;
        w_rpt *open = w_rpt::create(QStringLiteral("rpt_open"));
        open->s_loadrpt();

        auto sameArray = [](const auto &a, const auto &b) {
            QCOMPARE(b.size(), a.size());
            for (int i = 0; i < a.size(); ++i) {
                QCOMPARE(b[i]->isHidden(), a[i]->isHidden());
                QCOMPARE(b[i]->geometry(), a[i]->geometry());
                QCOMPARE(b[i]->font(), a[i]->font());
            }
        };
        sameArray(cur->labels(), open->labels());
        sameArray(cur->boxes(), open->boxes());
        sameArray(cur->fieldCaptions(), open->fieldCaptions());
        sameArray(cur->fieldBoxes(), open->fieldBoxes());
        sameArray(cur->bodies(), open->bodies());
        sameArray(cur->stillSlots(), open->stillSlots());
        sameArray(cur->lines(), open->lines());
        QCOMPARE(open->logo()->geometry(), cur->logo()->geometry());
        QCOMPARE(open->annotationPicture()->isHidden(), cur->annotationPicture()->isHidden());
        QCOMPARE(ctlTag(open->annotationPicture()), ctlTag(cur->annotationPicture()));
        for (int i = 0; i < cur->labels().size(); ++i)
            QCOMPARE(open->labels()[i]->text(), cur->labels()[i]->text());
        for (int i = 0; i < cur->boxes().size(); ++i) {
            QCOMPARE(open->boxes()[i]->text(), cur->boxes()[i]->text());
            QCOMPARE(ctlTag(open->boxes()[i]), ctlTag(cur->boxes()[i]));
            QCOMPARE(ctlHelpContext(open->boxes()[i]), ctlHelpContext(cur->boxes()[i]));
        }
        for (int i = 0; i < cur->fieldBoxes().size(); ++i) {
            QCOMPARE(open->fieldCaptions()[i]->text(), cur->fieldCaptions()[i]->text());
            QCOMPARE(open->fieldBoxes()[i]->text(), cur->fieldBoxes()[i]->text());
            QCOMPARE(ctlHelpContext(open->fieldBoxes()[i]), ctlHelpContext(cur->fieldBoxes()[i]));
        }
        for (int i = 0; i < cur->bodyCount(); ++i) {
            QCOMPARE(open->body(i)->Text(), cur->body(i)->Text());
            QCOMPARE(open->body(i)->toolTip(), cur->body(i)->toolTip());
        }
        open->bodies().last()->selectAll();
        QCOMPARE(open->bodies().last()->SelBold(), std::optional<bool>(true));
        QCOMPARE(open->bodies().last()->SelFontSize(), std::optional<double>(14));
        for (int i = 0; i < cur->stillSlots().size(); ++i) {
            QCOMPARE(open->slotFile(i), cur->slotFile(i));
            QCOMPARE(open->stillSlots()[i]->pixmap().toImage().pixelColor(1, 1),
                     cur->stillSlots()[i]->pixmap().toImage().pixelColor(1, 1));
        }
        // A change in the opened report does not mark the current one modified.
        open->boxes()[0]->setText(QStringLiteral("改"));
        QVERIFY(!currentDocument().modified());
        // The saved field caption holds the column name alone.
        QCOMPARE(ini_read("field", "NAME1", saved), QStringLiteral("姓名"));
        QCOMPARE(ini_read("lb_hint", "Count", saved), QStringLiteral("0"));

        // Saving the opened report writes under its own folder and template and leaves the
        // current report's flag alone.
        currentDocument().setModified(true);
        open->body(0)->setText(QStringLiteral("改过的正文"));
        placeNumber(openedDocument(), currentDocument().id());
        reportInFront().setOpened(true);
        QVERIFY(reportdocs::saveBg());
        QVERIFY(currentDocument().modified());
        RichTextBox check;
        QVERIFY(check.LoadFile(bodyFilePath(exam, name, 0)));
        QCOMPARE(check.Text(), QStringLiteral("改过的正文"));
    }

    // On an installed page the hint under the placeholder hospital name and the hint frame
    // above a focused box keep clear of every caption and rule; each body has its caption.
    void hintsClearOfCaptionsAndRules_data() { buildsEachInstalledTemplate_data(); }
    void hintsClearOfCaptionsAndRules()
    {
        QFETCH(QString, name);
        appState().g_field_hints_on = true;
        loadTemplate(cur, name);
        cur->show();
        QVERIFY(QTest::qWaitForWindowExposed(cur));
        QVector<QPair<QString, QRect>> fixed;
        QStringList captions;
        for (QLabel *l : cur->labels())
            if (!l->isHidden()) {
                captions << l->text();
                if (ctlTag(l) != QLatin1String("yymc"))
                    fixed.append({l->text(), l->geometry()});
            }
        for (int i = 0; i < cur->lines().size(); ++i)
            if (!cur->lines()[i]->isHidden())
                fixed.append({cur->lineTag(i), cur->lines()[i]->geometry()});
        const auto overlapped = [&](const QRect &r) {
            QStringList hit;
            for (const auto &[what, g] : fixed)
                if (r.intersects(g))
                    hit << what;
            return hit.join(QLatin1Char(','));
        };
        QVERIFY(!cur->institutionHint()->isHidden());
        QVERIFY2(overlapped(cur->institutionHint()->geometry()).isEmpty(), qPrintable(overlapped(cur->institutionHint()->geometry())));

        QVector<QWidget *> boxes;
        for (QLineEdit *b : cur->fieldBoxes())
            if (!b->isHidden())
                boxes << b;
        for (QLineEdit *b : cur->boxes())
            if (!b->isHidden())
                boxes << b;
        int hinted = 0;
        for (QWidget *b : boxes) {
            b->setFocus();
            QTRY_VERIFY(b->hasFocus());
            if (cur->editor()->hintFrame()->isHidden())
                continue;     // a date box shows its picker instead
            ++hinted;
            const QString hit = overlapped(cur->editor()->hintFrame()->geometry());
            QVERIFY2(hit.isEmpty(), qPrintable(cur->editor()->hintLabel()->text() + QStringLiteral(" over ") + hit));
        }
        QVERIFY(hinted > 0);

        for (RichTextBox *b : cur->bodies())
            if (!b->isHidden())
                QVERIFY2(captions.contains(b->toolTip() + QStringLiteral("：")), qPrintable(b->toolTip()));
    }

    // A saved layout keeps the font names its template gave; substitutes only draw.
    void savedLayoutKeepsTheTemplate_data() { buildsEachInstalledTemplate_data(); }
    void savedLayoutKeepsTheTemplate()
    {
        QFETCH(QString, name);
        registerFontSubstitutions();
        currentDocument().setTemplate(name);
        cur->s_new();
        cur->body(0)->setText(QStringLiteral("所见"));
        QVERIFY(reportdocs::saveCurrentExam());
        const QString saved = savedLayoutPath(currentDocument().dir(), name);
        const QString templ = st->path(QStringLiteral("rpt_template/") + name + QStringLiteral(".ini"));
        for (const char *section : {"text", "label", "dan", "field", "lb_temp"}) {
            const QString sec = QString::fromLatin1(section);
            QCOMPARE(ini_read(sec, QStringLiteral("FONTNAME1"), saved), ini_read(sec, QStringLiteral("FONTNAME1"), templ));
        }
    }

    // A layout that cannot be written is told once, naming it, and the report stays unsaved.
    void failedSaveKeepsTheReportUnsaved()
    {
        currentDocument().setTemplate(kStd);
        cur->s_new();
        QVERIFY(QDir().mkpath(savedLayoutPath(currentDocument().dir(), kStd)));
        cur->body(0)->setText(QStringLiteral("所见"));
        QVERIFY(currentDocument().modified());
        DialogSeam::reset();
        QVERIFY(!reportdocs::saveCurrentExam());
        QCOMPARE(DialogSeam::asked().size(), 1);
        const QString said = DialogSeam::asked()[0].text;
        QVERIFY2(said.startsWith(QStringLiteral("写出错！\n")), qPrintable(said));
        QVERIFY2(said.contains(QDir::toNativeSeparators(savedLayoutPath(currentDocument().dir(), kStd))), qPrintable(said));
        QVERIFY2(said.contains(QStringLiteral("标识号为 %1 的检查没有保存。").arg(currentDocument().id())), qPrintable(said));
        QCOMPARE(DialogSeam::asked()[0].buttons, int(MB_OK));
        QCOMPARE(DialogSeam::asked()[0].icon, int(MB_NOICON));
        QVERIFY(currentDocument().modified());
        QCOMPARE(cur->windowTitle(), QStringLiteral("书写报告"));
    }

    // A hidden middle box: the visible ones are renumbered, and each body keeps its box.
    void hiddenMemberRenumbered()
    {
        currentDocument().setTemplate(QStringLiteral("三框"));
        ReportLayout t;
        for (int i = 0; i < 3; ++i) {
            LayoutElement e;
            e.left = "54";
            e.top = QString::number(100 + 200 * i);
            e.width = "600";
            e.height = "150";
            e.tag = QStringLiteral("框%1").arg(i);
            t.text.append(e);
        }
        QVERIFY(writeReportLayout(st->path("rpt_template/三框.ini"), t));
        cur->s_new();
        QCOMPARE(cur->bodyCount(), 3);
        for (int i = 0; i < 3; ++i)
            cur->body(i)->setText(QStringLiteral("正文%1").arg(i));
        cur->body(1)->setText(QString());
        QVERIFY(reportdocs::saveCurrentExam());

        // Each body file is numbered as the saved layout numbers its box, an empty one too.
        const QString exam = currentDocument().dir();
        const QString saved = savedLayoutPath(exam, QStringLiteral("三框"));
        QCOMPARE(ini_read("text", "Count", saved), QStringLiteral("3"));
        QCOMPARE(ini_read("text", "tag3", saved), QStringLiteral("框2"));

        AppState &s = appState();
        ExamDocument &opened = openedDocument();
        reportInFront().setOpened(true);
        opened.place(opened.id(), opened.monthDir(), exam);
        opened.setTemplate(QStringLiteral("三框"));
        s.g_layout_path = saved;
        w_rpt *open = w_rpt::create(QStringLiteral("rpt_open"));
        open->s_loadrpt();
        QCOMPARE(visibleCount(open->bodies()), 3);
        QCOMPARE(open->body(0)->Text(), QStringLiteral("正文0"));
        QCOMPARE(open->body(1)->Text(), QString());
        QCOMPARE(open->body(2)->toolTip(), QStringLiteral("框2"));
        QCOMPARE(open->body(2)->Text(), QStringLiteral("正文2"));
    }

    void templateExtrasOnlyInOpenedReport()
    {
        // A template's stills and annotation labels do not reach a new report.
        ReportLayout t;
        LayoutElement slot;
        slot.left = "10"; slot.top = "10"; slot.width = "100"; slot.height = "80";
        slot.picture = "0.bmp";
        t.image = {slot};
        t.hint = {"true", "300", "300", "140", "140", QStringLiteral("胃.png")};
        LayoutElement note;
        note.name = QStringLiteral("溃疡");
        note.left = "5"; note.top = "5";
        t.lbHint = {note};
        QVERIFY(writeReportLayout(st->path("rpt_template/注.ini"), t));
        currentDocument().setTemplate(QStringLiteral("注"));
        cur->s_new();
        touch(currentDocument().imageDir() + "0.bmp");
        cur->s_loadrpt();
        QVERIFY(cur->slotFile(0).isEmpty());
        QVERIFY(cur->annotationLabels()[0]->isHidden());
        QCOMPARE(ctlTag(cur->annotationPicture()), QStringLiteral("胃.png"));
        QVERIFY(!cur->annotationPicture()->pixmap().isNull());
        QVERIFY(reportdocs::saveCurrentExam());
        const QString saved = savedLayoutPath(currentDocument().dir(), QStringLiteral("注"));
        QCOMPARE(ini_read("lb_hint", "Count", saved), QStringLiteral("0"));
        QCOMPARE(ini_read("hint", "picture", saved), QStringLiteral("胃.png"));

        // A diagram that cannot be shown keeps its reference for the next save.
        t.hint.picture = QStringLiteral("不存在.png");
        QVERIFY(writeReportLayout(st->path("rpt_template/注.ini"), t));
        cur->s_loadrpt();
        QVERIFY(cur->annotationPicture()->pixmap().isNull());
        QCOMPARE(cur->currentLayout().hint.picture, QStringLiteral("不存在.png"));
    }

    void newExaminationNumbers()
    {
        // First start without a counter: "1" is stored and the folder made.
        QVERIFY(ini_delete(QStringLiteral("标识号"), QStringLiteral("当前"), st->setIni()));
        currentDocument().setTemplate(kStd);
        cur->s_new();
        QCOMPARE(currentDocument().id(), QStringLiteral("1"));
        QCOMPARE(ini_read("标识号", "当前", st->setIni()), QStringLiteral("1"));
        const QString f1 = monthDir(*st) + "1/";
        QCOMPARE(currentDocument().dir(), f1);
        QCOMPARE(currentDocument().imageDir(), f1 + "image/");
        QVERIFY(QFileInfo(f1 + "avi").isDir());

        // Never saved: the same folder is emptied, subfolders and other clip files stay.
        touch(f1 + "image/0.bmp");
        touch(f1 + "x.rtf");
        touch(f1 + "avi/1.avi");
        touch(f1 + "avi/keep.txt");
        cur->s_new();
        QCOMPARE(currentDocument().id(), QStringLiteral("1"));
        QVERIFY(!QFileInfo::exists(f1 + "image/0.bmp"));
        QVERIFY(!QFileInfo::exists(f1 + "x.rtf"));
        QVERIFY(!QFileInfo::exists(f1 + "avi/1.avi"));
        QVERIFY(QFileInfo::exists(f1 + "avi/keep.txt"));
        QVERIFY(QFileInfo(f1 + "image").isDir());
        QVERIFY(DialogSeam::messages().isEmpty());

        // Saved already (a saved layout in its folder): left alone, the next number is taken.
        touch(f1 + "image/0.bmp");
        touch(f1 + kStd + "_report.ini");
        // Number 2 has a record row although its folder is missing: taken too.
        QSqlQuery q(g_db_connection());
        QVERIFY(q.exec(QStringLiteral("insert into zhu (标识号) values (2)")));
        cur->s_new();
        QCOMPARE(currentDocument().id(), QStringLiteral("3"));
        QCOMPARE(ini_read("标识号", "当前", st->setIni()), QStringLiteral("3"));
        QVERIFY(QFileInfo::exists(f1 + "image/0.bmp"));
        QVERIFY(QFileInfo(monthDir(*st) + "3/image").isDir());
        QCOMPARE(DialogSeam::messages().size(), 1);
        QVERIFY(DialogSeam::messages().first().contains(QStringLiteral("3")));
        QVERIFY(!currentDocument().modified());
        QVERIFY(!currentDocument().savedOnce());
    }

    void slotRowOfStandardTemplate()
    {
        loadTemplate(cur, kStd);
        QCOMPARE(cur->stillSlots().size(), 1);
        const QRect single = cur->stillSlots()[0]->geometry();
        QCOMPARE(single, QRect(214, 208, 320, 240));
        cur->add_imgbz();
        QCOMPARE(cur->stillSlots().size(), 2);
        QVERIFY(!cur->stillSlots()[1]->isHidden());
        QCOMPARE(cur->stillSlots()[1]->geometry(), QRect(400, 208, 270, 210));
        QVERIFY(!currentDocument().modified());

        QImage a(8, 8, QImage::Format_RGB32), b(8, 8, QImage::Format_RGB32);
        a.fill(Qt::red);
        b.fill(Qt::blue);
        cur->setSlot(0, "0.bmp", a);
        cur->setSlot(1, "1.bmp", b);
        // A right click on the first leaves one slot holding B, at the template's place.
        QTest::mousePress(cur->stillSlots()[0], Qt::RightButton);
        QCOMPARE(cur->stillSlots().size(), 1);
        QCOMPARE(cur->slotCount(), 1);
        QCOMPARE(cur->slotFile(0), QStringLiteral("1.bmp"));
        QCOMPARE(cur->stillSlots()[0]->pixmap().toImage().pixelColor(0, 0), QColor(Qt::blue));
        QCOMPARE(cur->stillSlots()[0]->geometry(), single);
        QVERIFY(currentDocument().modified());

        // The only slot is just emptied.
        QTest::mousePress(cur->stillSlots()[0], Qt::RightButton);
        QCOMPARE(cur->stillSlots().size(), 1);
        QVERIFY(cur->slotFile(0).isEmpty());
        QVERIFY(cur->stillSlots()[0]->pixmap().isNull());
    }

    // The template's single slot beyond the page is a damaged entry: the row keeps its own
    // size for it, and the template is said to be damaged once.
    void singleSlotBeyondThePage()
    {
        loadTemplate(cur, kStd);
        cur->add_imgbz();
        const QString templ = st->path(QStringLiteral("rpt_template/") + kStd + QStringLiteral(".ini"));
        QVERIFY(ini_write(QStringLiteral("image"), QStringLiteral("WIDTH1"), QStringLiteral("2201"), templ));
        QVERIFY(ini_write(QStringLiteral("image"), QStringLiteral("LEFT1"), QStringLiteral("-2200"), templ));
        DialogSeam::reset();
        QTest::mousePress(cur->stillSlots()[0], Qt::RightButton);
        QCOMPARE(cur->stillSlots().size(), 1);
        QCOMPARE(cur->stillSlots()[0]->x(), -2200);
        QVERIFY(cur->stillSlots()[0]->width() < 2201);
        QCOMPARE(DialogSeam::messages().size(), 1);
        QVERIFY(DialogSeam::messages().first().contains(templ));
    }

    void rightClickOnOtherTemplateAndOpenedReport()
    {
        loadTemplate(cur, QStringLiteral("内镜报告"));
        cur->add_imgbz();
        const int n = int(cur->stillSlots().size());
        QImage still(4, 4, QImage::Format_RGB32);
        still.fill(Qt::red);
        cur->setSlot(0, "0.bmp", still);
        reportInFront().setOpened(true);
        QTest::mousePress(cur->stillSlots()[0], Qt::RightButton);
        QCOMPARE(int(cur->stillSlots().size()), n);
        QVERIFY(cur->slotFile(0).isEmpty());
        QVERIFY(cur->stillSlots()[0]->pixmap().isNull());
        QVERIFY(!currentDocument().modified());
    }

    // A wheel notch moves the page by 24; one that would pass the end is refused.
    void wheelScrollsThePageByNotches()
    {
        cur->show();
        cur->resize(1000, 600);
        QCoreApplication::processEvents();
        QScrollBar *bar = cur->verticalBar();
        QVERIFY(bar->maximum() > 48);
        auto notch = [this](int delta) {
            const QPoint at(10, 10);
            QWheelEvent ev(at, cur->pageWidget()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                           Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(cur->pageWidget(), &ev);
        };
        bar->setValue(100);
        notch(-120);
        QCOMPARE(bar->value(), 124);
        notch(120);
        QCOMPARE(bar->value(), 100);
        bar->setValue(bar->maximum() - 10);
        notch(-120);
        QCOMPARE(bar->value(), bar->maximum() - 10);
        QCOMPARE(cur->pageWidget()->y(), -(bar->maximum() - 10));
    }

    void pageViewAndBadge()
    {
        cur->show();
        cur->resize(1000, 600);
        QCoreApplication::processEvents();
        QCOMPARE(cur->viewport()->x(), (cur->contentsRect().width() - 753) / 2);
        QVERIFY(cur->horizontalBar()->isHidden());
        cur->verticalBar()->setValue(300);
        QCOMPARE(cur->pageWidget()->y(), -300);
        cur->resize(500, 600);
        QCoreApplication::processEvents();
        QVERIFY(!cur->horizontalBar()->isHidden());

        QVERIFY(cur->unsavedBadge()->isHidden());
        currentDocument().setModified(true);
        QTRY_VERIFY_WITH_TIMEOUT(!cur->unsavedBadge()->isHidden(), 2500);
        reportInFront().setOpened(true);
        QTRY_VERIFY_WITH_TIMEOUT(cur->unsavedBadge()->isHidden(), 2500);
        QCOMPARE(cur->unsavedBadge()->findChild<QLabel *>(QStringLiteral("lb_xx"))->text(), QStringLiteral("当前报告状态：未保存"));

        // The date picker's clock ticks while it runs.
        cur->aids()->clock()->start();
        QTRY_VERIFY_WITH_TIMEOUT(!cur->aids()->clockLabel()->text().isEmpty(), 2500);
    }

    // Record fields take the patient panel's values when the page is built, and give back
    // what is typed into them.
    void recordFieldsFollowThePanel()
    {
        w_fieldwrite *panel = w_fieldwrite::instance();
        QVERIFY(panel->fieldIndex(QStringLiteral("姓名")) >= 0);
        QVERIFY(panel->setFieldText(QStringLiteral("姓名"), QStringLiteral("王五")));
        currentDocument().setModified(false);
        loadTemplate(cur, kStd);
        QCOMPARE(cur->fieldCaptions()[0]->text(), QStringLiteral("姓名："));
        QCOMPARE(cur->fieldBoxes()[0]->text(), QStringLiteral("王五"));
        QVERIFY(!currentDocument().modified());
        cur->fieldBoxes()[0]->setText(QStringLiteral("赵六"));
        QCOMPARE(panel->fieldText(QStringLiteral("姓名")), QStringLiteral("赵六"));

        // An empty panel field empties the record field too: the layout's own value must not
        // stay on the report while the record holds nothing.
        ini_write(QStringLiteral("field"), QStringLiteral("fieldvalue1"), QStringLiteral("模板值"),
                  st->path(QStringLiteral("rpt_template/") + kStd + QStringLiteral(".ini")));
        panel->s_new();
        QVERIFY(panel->fieldText(QStringLiteral("姓名")).isEmpty());
        loadTemplate(cur, kStd);
        QCOMPARE(cur->fieldBoxes()[0]->text(), QString());
        delete panel;
    }

    // A value wider than its box shows in a smaller font. Shortened to fit, it shows in the
    // box's own font again; at a template switch the box takes the new template's font as its
    // own, and a value still too wide shows smaller than that one: a record value (filled
    // again by the switch) and a one-line box whose text both templates hold (left as it is).
    void shrunkBoxFollowsItsOwnFont_data()
    {
        QTest::addColumn<bool>("field");
        QTest::addColumn<bool>("switchTemplate");
        QTest::addColumn<QString>("then");       // the value afterwards
        QTest::addColumn<double>("own");         // the box's own size afterwards
        QTest::addColumn<bool>("smaller");       // shown smaller than that
        const QString wide = QStringLiteral("已取活检送病理检查胃窦活检三块待复查胃体黏膜充血水肿建议一月后复查胃镜"
                                            "十二指肠球部黏膜光滑无溃疡幽门开闭良好建议随访");
        for (bool field : {true, false}) {
            const char *kind = field ? "record value" : "one-line box";
            QTest::addRow("%s shortened", kind) << field << false << QStringLiteral("张三") << 10.5 << false;
            QTest::addRow("%s, template switch", kind) << field << true << wide << 16.0 << true;
            QTest::addRow("%s, template switch, shortened", kind) << field << true << QStringLiteral("张三") << 16.0 << false;
        }
    }
    void shrunkBoxFollowsItsOwnFont()
    {
        QFETCH(bool, field);
        QFETCH(bool, switchTemplate);
        QFETCH(QString, then);
        QFETCH(double, own);
        QFETCH(bool, smaller);
        const QString wide = QStringLiteral("已取活检送病理检查胃窦活检三块待复查胃体黏膜充血水肿建议一月后复查胃镜"
                                            "十二指肠球部黏膜光滑无溃疡幽门开闭良好建议随访");
        // The template's first one-line box holds the wide text; a copy of it shows that box
        // and the 姓名 value in 16 points.
        const QString endoscopy = QStringLiteral("内镜报告"), big = QStringLiteral("大字报告");
        const QString path = st->path(QStringLiteral("rpt_template/") + endoscopy + QStringLiteral(".ini"));
        const QString bigPath = st->path(QStringLiteral("rpt_template/") + big + QStringLiteral(".ini"));
        QVERIFY(ini_write(QStringLiteral("dan"), QStringLiteral("NAME1"), wide, path));
        QVERIFY(QFile::copy(path, bigPath));
        QVERIFY(ini_write(QStringLiteral("lb_temp"), QStringLiteral("FONTSIZE1"), QStringLiteral("16"), bigPath));
        QVERIFY(ini_write(QStringLiteral("dan"), QStringLiteral("FONTSIZE1"), QStringLiteral("16"), bigPath));

        w_fieldwrite *panel = w_fieldwrite::instance();
        loadTemplate(cur, endoscopy);
        QCOMPARE(cur->fieldCaptions()[0]->text(), QStringLiteral("姓名："));
        const auto box = [&] { return field ? cur->fieldBoxes()[0] : cur->boxes()[0]; };
        const auto setValue = [&](const QString &text) {
            if (field)
                QVERIFY(panel->setFieldText(QStringLiteral("姓名"), text));
            else
                box()->setText(text);
        };
        QCOMPARE(pagedescription::boxFont(box()).pointSizeF(), 10.5);
        setValue(wide);
        QVERIFY(box()->font().pointSizeF() < 10.5);

        if (switchTemplate)
            loadTemplate(cur, big);
        setValue(then);
        QCOMPARE(box()->text(), then);
        QCOMPARE(pagedescription::boxFont(box()).pointSizeF(), own);
        const ReportPage page = cur->pageView()->shownPage();
        QCOMPARE((field ? page.fieldValues.value(0) : page.dans.value(0)).font.pointSizeF(), own);
        QCOMPARE(box()->font().pointSizeF() < own - 0.01, smaller);
        if (!smaller)
            QCOMPARE(box()->font(), pagedescription::boxFont(box()));
        delete panel;
    }
};

QTEST_MAIN(TestWRpt)
#include "tst_w_rpt.moc"
