// The report window: building the page from the installed templates, saving and reopening,
// new examinations, slot rows and the page view.
#include "common/pagediff.h"
#include "common/stationfixture.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "widgets/stationwindows.h"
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
#include "printing/reportprint.h"
#include "platform/savefile.h"
#include "report/reportdocs.h"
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
        currentDocument().templ = name;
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
        QVERIFY(!cur->c_hint->isHidden());
        QFile::remove(w_rpt::hintLibraryPath());
        QTest::mouseClick(cur->c_hint, Qt::LeftButton, Qt::NoModifier, QPoint(20, 30));
        QVERIFY(cur->ls_hint->isHidden());
        QTest::mouseClick(cur->c_hint, Qt::LeftButton, Qt::ControlModifier, QPoint(5, 5));
        QVERIFY(!cur->pic_hintbox->isHidden());
        QVERIFY(cur->rch_hint->Text().isEmpty());
        cur->rch_hint->setText(QStringLiteral("贲门\n\n幽门"));
        cur->cmd_hint->click();
        QVERIFY(cur->pic_hintbox->isHidden());
        QFile f(w_rpt::hintLibraryPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), toGbk(QStringLiteral("贲门\r\n\r\n幽门")));
        QCOMPARE(cur->ls_hint->count(), 3);

        // A library that cannot be written stays in the editor, and the old file stays whole.
        QTest::mouseClick(cur->c_hint, Qt::LeftButton, Qt::ControlModifier, QPoint(5, 5));
        QCOMPARE(cur->rch_hint->Text(), QStringLiteral("贲门\r\n\r\n幽门"));
        cur->rch_hint->setText(QStringLiteral("胃角"));
        setWriteFaultForTesting([](const QString &) { return true; });
        DialogSeam::reset();
        cur->cmd_hint->click();
        setWriteFaultForTesting({});
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("写出错！")});
        QVERIFY(!cur->pic_hintbox->isHidden());
        QCOMPARE(readGbkLines(w_rpt::hintLibraryPath()).size(), 3);
        cur->pic_hintbox->hide();

        currentDocument().setModified(false);
        QTest::mouseClick(cur->c_hint, Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier, QPoint(20, 30));
        QVERIFY(!cur->ls_hint->isHidden());
        QVERIFY(cur->pic_hintbox->isHidden());
        QCOMPARE(cur->ls_hint->pos(), cur->c_hint->pos() + QPoint(25, 35));
        auto place = [this](int row) {
            cur->ls_hint->setCurrentRow(row);
            emit cur->ls_hint->itemDoubleClicked(cur->ls_hint->item(row));
        };
        place(0);
        QVERIFY(cur->ls_hint->isHidden());
        QVERIFY(!cur->lb_hint[0]->isHidden());
        QCOMPARE(cur->lb_hint[0]->text(), QStringLiteral("贲门"));
        QCOMPARE(cur->lb_hint[0]->pos(), QPoint(17, 27));
        QVERIFY(currentDocument().modified());

        const QImage before = renderPagePicture(cur->page());
        QTest::mouseClick(cur->c_hint, Qt::LeftButton, Qt::NoModifier, QPoint(60, 70));
        place(2);
        QCOMPARE(cur->lb_hint.size(), 2);
        QCOMPARE(cur->lb_hint[1]->pos(), QPoint(57, 67));
        QCOMPARE(cur->currentLayout().lbHint.size(), 2);
        const QRect changed = changedArea(before, renderPagePicture(cur->page()));
        const QRect shown(cur->c_hint->pos() + cur->lb_hint[1]->pos(), cur->lb_hint[1]->size());
        QVERIFY(!changed.isEmpty());
        QVERIFY(onPage(shown.translated(5, 3)).adjusted(-3, -3, 3, 3).contains(changed));

        QTest::mouseClick(cur->lb_hint[0], Qt::RightButton);
        QVERIFY(cur->lb_hint[0]->isHidden());
        QCOMPARE(cur->currentLayout().lbHint.size(), 1);
        QTest::mouseClick(cur->c_hint, Qt::LeftButton, Qt::NoModifier, QPoint(90, 40));
        place(2);
        QCOMPARE(cur->lb_hint.size(), 2);
        QCOMPARE(cur->lb_hint[0]->pos(), QPoint(87, 37));
        QCOMPARE(cur->lb_hint[1]->pos(), QPoint(57, 67));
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
        AppState &s = appState();
        currentDocument().templ = kStd;
        cur->s_new();
        const QString dir = currentDocument().imageDir;
        w_rpt *w = cur;
        if (opened) {
            s.g_opened_report = true;
            openedDocument().dir = currentDocument().dir;
            openedDocument().imageDir = dir;
            openedDocument().templ = kStd;
            currentDocument().imageDir = st->path(QStringLiteral("elsewhere/image/"));
            w = w_rpt::create(QStringLiteral("rpt_open"));
            w->s_loadrpt();
        }
        if (w->c_image.size() < 2)
            w->add_imgbz();
        QImage still(64, 48, QImage::Format_RGB32);
        still.fill(Qt::red);
        QVERIFY(QDir().mkpath(dir) && still.save(dir + QStringLiteral("2.bmp"), "BMP"));
        QLabel *slot = w->c_image[1];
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
        QVERIFY(ctlTag(slot).isEmpty());
        QVERIFY(!currentDocument().modified() && !openedDocument().modified());

        std::unique_ptr<QMimeData> own(makeStillMime(dir, QStringLiteral("2.bmp")));
        QVERIFY(drop(own.get()));
        QCOMPARE(ctlTag(slot), QStringLiteral("2.bmp"));
        QCOMPARE(slot->pixmap().size(), still.size());
        QVERIFY(ctlTag(w->c_image[0]).isEmpty());
        QCOMPARE(currentDocument().modified(), !opened);
        QCOMPARE(openedDocument().modified(), opened);
    }

    void windowsByTag()
    {
        QCOMPARE(w_rpt::byTag(QStringLiteral("rpt_cur")), cur);
        QCOMPARE(w_rpt::create(QStringLiteral("rpt_cur")), cur);
        QVERIFY(!w_rpt::byTag(QStringLiteral("rpt_open")));
        QVERIFY(cur->findChild<QWidget *>(QStringLiteral("pic_dsgn")));
        QCOMPARE(cur->pic_dsgn->size(), QSize(753, 1097));
        // No [诊断框字体] setting: the first body writes in 12 points.
        QCOMPARE(cur->c_text[0]->font().pointSizeF(), 12.0);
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
        QCOMPARE(cur->c_label.size(), std::max<qsizetype>(1, t.label.size()));
        QCOMPARE(visibleCount(cur->c_label), int(t.label.size()));
        QCOMPARE(visibleCount(cur->c_field), int(t.field.size()));
        QCOMPARE(visibleCount(cur->c_text), int(t.text.size()));
        QCOMPARE(visibleCount(cur->c_line), int(t.line.size()));
        for (int i = 0; i < t.field.size(); ++i) {
            QLabel *cap = cur->c_field[i];
            QLineEdit *val = cur->t_field[i];
            QCOMPARE(cap->text(), t.field[i].name + QStringLiteral("："));
            // The value box stands at the caption's right, 2 pixels higher, filling WIDTH.
            QCOMPARE(val->x(), cap->x() + cap->width());
            QCOMPARE(val->y(), cap->y() - 2);
            const int w = qRound(layoutNumber(t.field[i].width).value()) - cap->width();
            QCOMPARE(val->width(), w - 1 < 10 ? 10 : w);
        }
        for (int i = 0; i < t.text.size(); ++i)
            QCOMPARE(cur->c_text[i]->toolTip(), t.text[i].tag);
        // Lines show their pictures, the signature from line/qm/ too.
        for (int i = 0; i < t.line.size(); ++i)
            QVERIFY2(!cur->c_line[i]->pixmap().isNull(), qPrintable(t.line[i].picture));
        // The placeholder institution name brings its hint.
        QVERIFY(!cur->Label4->isHidden());
        QVERIFY(!currentDocument().modified());
        QVERIFY(!appState().g_fields_loading);
        QVERIFY(!cur->fields_filling);
    }

    void institutionNameAndRebuild()
    {
        QVERIFY(ini_write(QStringLiteral("医院名称"), QStringLiteral("value"), QStringLiteral("第一医院"), st->setIni()));
        loadTemplate(cur, kStd);
        QCOMPARE(cur->c_label[0]->text(), QStringLiteral("第一医院"));
        QVERIFY(cur->Label4->isHidden());
        // A smaller page afterwards leaves exactly its own members.
        ReportLayout small;
        small.label = {LayoutElement{}, LayoutElement{}};
        const QString path = st->path(QStringLiteral("rpt_template/小.ini"));
        QVERIFY(writeReportLayout(path, small));
        loadTemplate(cur, QStringLiteral("小"));
        QCOMPARE(cur->c_label.size(), 2);
        QCOMPARE(cur->c_field.size(), 1);
        QVERIFY(cur->c_field[0]->isHidden());
    }

    // Fill, save, reopen in the opened report: the same texts, fonts, stills and geometry.
    void saveAndReopen_data() { buildsEachInstalledTemplate_data(); }
    void saveAndReopen()
    {
        QFETCH(QString, name);
        currentDocument().templ = name;
        cur->s_new();
        const QString exam = currentDocument().dir;
        QVERIFY(QFileInfo(exam + "image").isDir());

        for (int i = 0; i < cur->c_dan.size(); ++i)
            cur->c_dan[i]->setText(QStringLiteral("一行%1").arg(i));
        QVERIFY(currentDocument().modified());
        for (int i = 0; i < cur->t_field.size(); ++i)
            cur->t_field[i]->setText(QStringLiteral("值%1").arg(i));
        for (int i = 0; i < cur->c_text.size(); ++i)
            cur->c_text[i]->setText(QStringLiteral("正文%1\r\n第二段").arg(i));
        RichTextBox *body = cur->c_text.last();
        body->selectAll();
        body->setSelBold(true);
        body->setSelFontSize(14);
        for (int i = 0; i < cur->c_image.size(); ++i) {
            QImage still(64, 48, QImage::Format_RGB32);
            still.fill(QColor::fromHsv(i * 60, 255, 255));
            const QString file = QStringLiteral("%1.bmp").arg(i);
            QVERIFY(still.save(currentDocument().imageDir + file));
            cur->c_image[i]->setPixmap(QPixmap::fromImage(still));
            setCtlTag(cur->c_image[i], file);
        }
        cur->c_dan[0]->move(120, 860);

        QVERIFY(reportdocs::saveCurrentExam());
        QVERIFY(!currentDocument().modified());
        const QString saved = savedLayoutPath(exam, name);
        QCOMPARE(shownDocument().lastSavedLayout, saved);
        for (int i = 0; i < cur->c_text.size(); ++i)
            QVERIFY(QFileInfo::exists(bodyFilePath(exam, name, i)));

        // The save made the panels; the page reopens from its own files alone, with no panel
        // holding the stored row to fill its record fields.
        delete w_fieldwrite::loaded();
        delete w_fieldopen::loaded();
        AppState &s = appState();
        s.g_opened_report = true;
        openedDocument().dir = exam;
        openedDocument().imageDir = exam + "image/";
        openedDocument().templ = name;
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
        sameArray(cur->c_label, open->c_label);
        sameArray(cur->c_dan, open->c_dan);
        sameArray(cur->c_field, open->c_field);
        sameArray(cur->t_field, open->t_field);
        sameArray(cur->c_text, open->c_text);
        sameArray(cur->c_image, open->c_image);
        sameArray(cur->c_line, open->c_line);
        QCOMPARE(open->c_ico->geometry(), cur->c_ico->geometry());
        QCOMPARE(open->c_hint->isHidden(), cur->c_hint->isHidden());
        QCOMPARE(ctlTag(open->c_hint), ctlTag(cur->c_hint));
        for (int i = 0; i < cur->c_label.size(); ++i)
            QCOMPARE(open->c_label[i]->text(), cur->c_label[i]->text());
        for (int i = 0; i < cur->c_dan.size(); ++i) {
            QCOMPARE(open->c_dan[i]->text(), cur->c_dan[i]->text());
            QCOMPARE(ctlTag(open->c_dan[i]), ctlTag(cur->c_dan[i]));
            QCOMPARE(ctlHelpContext(open->c_dan[i]), ctlHelpContext(cur->c_dan[i]));
        }
        for (int i = 0; i < cur->t_field.size(); ++i) {
            QCOMPARE(open->c_field[i]->text(), cur->c_field[i]->text());
            QCOMPARE(open->t_field[i]->text(), cur->t_field[i]->text());
            QCOMPARE(ctlHelpContext(open->t_field[i]), ctlHelpContext(cur->t_field[i]));
        }
        for (int i = 0; i < cur->c_text.size(); ++i) {
            QCOMPARE(open->c_text[i]->Text(), cur->c_text[i]->Text());
            QCOMPARE(open->c_text[i]->toolTip(), cur->c_text[i]->toolTip());
        }
        open->c_text.last()->selectAll();
        QCOMPARE(open->c_text.last()->SelBold(), std::optional<bool>(true));
        QCOMPARE(open->c_text.last()->SelFontSize(), std::optional<double>(14));
        for (int i = 0; i < cur->c_image.size(); ++i) {
            QCOMPARE(ctlTag(open->c_image[i]), ctlTag(cur->c_image[i]));
            QCOMPARE(open->c_image[i]->pixmap().toImage().pixelColor(1, 1),
                     cur->c_image[i]->pixmap().toImage().pixelColor(1, 1));
        }
        // A change in the opened report does not mark the current one modified.
        open->c_dan[0]->setText(QStringLiteral("改"));
        QVERIFY(!currentDocument().modified());
        // The saved field caption holds the column name alone.
        QCOMPARE(ini_read("field", "NAME1", saved), QStringLiteral("姓名"));
        QCOMPARE(ini_read("lb_hint", "Count", saved), QStringLiteral("0"));

        // Saving the opened report writes under its own folder and template and leaves the
        // current report's flag alone.
        currentDocument().setModified(true);
        open->c_text[0]->setText(QStringLiteral("改过的正文"));
        openedDocument().id = currentDocument().id;
        stationWindows().g_active_report = open;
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
        for (QLabel *l : cur->c_label)
            if (!l->isHidden()) {
                captions << l->text();
                if (ctlTag(l) != QLatin1String("yymc"))
                    fixed.append({l->text(), l->geometry()});
            }
        for (QLabel *l : cur->c_line)
            if (!l->isHidden())
                fixed.append({ctlTag(l), l->geometry()});
        const auto overlapped = [&](const QRect &r) {
            QStringList hit;
            for (const auto &[what, g] : fixed)
                if (r.intersects(g))
                    hit << what;
            return hit.join(QLatin1Char(','));
        };
        QVERIFY(!cur->Label4->isHidden());
        QVERIFY2(overlapped(cur->Label4->geometry()).isEmpty(), qPrintable(overlapped(cur->Label4->geometry())));

        QVector<QWidget *> boxes;
        for (QLineEdit *b : cur->t_field)
            if (!b->isHidden())
                boxes << b;
        for (QLineEdit *b : cur->c_dan)
            if (!b->isHidden())
                boxes << b;
        int hinted = 0;
        for (QWidget *b : boxes) {
            b->setFocus();
            QTRY_VERIFY(b->hasFocus());
            if (cur->cmd_listset->isHidden())
                continue;     // a date box shows its picker instead
            ++hinted;
            const QString hit = overlapped(cur->cmd_listset->geometry());
            QVERIFY2(hit.isEmpty(), qPrintable(cur->Label3->text() + QStringLiteral(" over ") + hit));
        }
        QVERIFY(hinted > 0);

        for (RichTextBox *b : cur->c_text)
            if (!b->isHidden())
                QVERIFY2(captions.contains(b->toolTip() + QStringLiteral("：")), qPrintable(b->toolTip()));
    }

    // A saved layout keeps the font names its template gave; substitutes only draw.
    void savedLayoutKeepsTheTemplate_data() { buildsEachInstalledTemplate_data(); }
    void savedLayoutKeepsTheTemplate()
    {
        QFETCH(QString, name);
        registerFontSubstitutions();
        currentDocument().templ = name;
        cur->s_new();
        cur->c_text[0]->setText(QStringLiteral("所见"));
        QVERIFY(reportdocs::saveCurrentExam());
        const QString saved = savedLayoutPath(currentDocument().dir, name);
        const QString templ = st->path(QStringLiteral("rpt_template/") + name + QStringLiteral(".ini"));
        for (const char *section : {"text", "label", "dan", "field", "lb_temp"}) {
            const QString sec = QString::fromLatin1(section);
            QCOMPARE(ini_read(sec, QStringLiteral("FONTNAME1"), saved), ini_read(sec, QStringLiteral("FONTNAME1"), templ));
        }
    }

    // A layout that cannot be written is told once, as every failed write is, and the report
    // stays unsaved.
    void failedSaveKeepsTheReportUnsaved()
    {
        currentDocument().templ = kStd;
        cur->s_new();
        QVERIFY(QDir().mkpath(savedLayoutPath(currentDocument().dir, kStd)));
        cur->c_text[0]->setText(QStringLiteral("所见"));
        QVERIFY(currentDocument().modified());
        DialogSeam::reset();
        QVERIFY(!reportdocs::saveCurrentExam());
        QCOMPARE(DialogSeam::asked().size(), 1);
        QCOMPARE(DialogSeam::asked()[0].text, QStringLiteral("写出错！"));
        QCOMPARE(DialogSeam::asked()[0].buttons, int(MB_OK));
        QCOMPARE(DialogSeam::asked()[0].icon, int(MB_NOICON));
        QVERIFY(currentDocument().modified());
        QCOMPARE(cur->windowTitle(), QStringLiteral("书写报告"));
    }

    // A hidden middle box: the visible ones are renumbered, and each body keeps its box.
    void hiddenMemberRenumbered()
    {
        currentDocument().templ = QStringLiteral("三框");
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
        QCOMPARE(cur->c_text.size(), 3);
        for (int i = 0; i < 3; ++i)
            cur->c_text[i]->setText(QStringLiteral("正文%1").arg(i));
        cur->c_text[1]->hide();
        QVERIFY(reportdocs::saveCurrentExam());

        const QString exam = currentDocument().dir;
        const QString saved = savedLayoutPath(exam, QStringLiteral("三框"));
        QCOMPARE(ini_read("text", "Count", saved), QStringLiteral("2"));
        QCOMPARE(ini_read("text", "tag2", saved), QStringLiteral("框2"));

        AppState &s = appState();
        ExamDocument &opened = openedDocument();
        s.g_opened_report = true;
        opened.dir = exam;
        opened.imageDir = exam + "image/";
        opened.templ = QStringLiteral("三框");
        s.g_layout_path = saved;
        w_rpt *open = w_rpt::create(QStringLiteral("rpt_open"));
        open->s_loadrpt();
        QCOMPARE(visibleCount(open->c_text), 2);
        QCOMPARE(open->c_text[0]->Text(), QStringLiteral("正文0"));
        QCOMPARE(open->c_text[1]->toolTip(), QStringLiteral("框2"));
        QCOMPARE(open->c_text[1]->Text(), QStringLiteral("正文2"));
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
        currentDocument().templ = QStringLiteral("注");
        cur->s_new();
        touch(currentDocument().imageDir + "0.bmp");
        cur->s_loadrpt();
        QVERIFY(ctlTag(cur->c_image[0]).isEmpty());
        QVERIFY(cur->lb_hint[0]->isHidden());
        QCOMPARE(ctlTag(cur->c_hint), QStringLiteral("胃.png"));
        QVERIFY(!cur->c_hint->pixmap().isNull());
        QVERIFY(reportdocs::saveCurrentExam());
        const QString saved = savedLayoutPath(currentDocument().dir, QStringLiteral("注"));
        QCOMPARE(ini_read("lb_hint", "Count", saved), QStringLiteral("0"));
        QCOMPARE(ini_read("hint", "picture", saved), QStringLiteral("胃.png"));

        // A diagram that cannot be shown keeps its reference for the next save.
        t.hint.picture = QStringLiteral("不存在.png");
        QVERIFY(writeReportLayout(st->path("rpt_template/注.ini"), t));
        cur->s_loadrpt();
        QVERIFY(cur->c_hint->pixmap().isNull());
        QCOMPARE(cur->currentLayout().hint.picture, QStringLiteral("不存在.png"));
    }

    void newExaminationNumbers()
    {
        // First start without a counter: "1" is stored and the folder made.
        QVERIFY(ini_delete(QStringLiteral("标识号"), QStringLiteral("当前"), st->setIni()));
        currentDocument().templ = kStd;
        cur->s_new();
        QCOMPARE(currentDocument().id, QStringLiteral("1"));
        QCOMPARE(ini_read("标识号", "当前", st->setIni()), QStringLiteral("1"));
        const QString f1 = monthDir(*st) + "1/";
        QCOMPARE(currentDocument().dir, f1);
        QCOMPARE(currentDocument().imageDir, f1 + "image/");
        QVERIFY(QFileInfo(f1 + "avi").isDir());

        // Never saved: the same folder is emptied, subfolders and other clip files stay.
        touch(f1 + "image/0.bmp");
        touch(f1 + "x.rtf");
        touch(f1 + "avi/1.avi");
        touch(f1 + "avi/keep.txt");
        cur->s_new();
        QCOMPARE(currentDocument().id, QStringLiteral("1"));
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
        QCOMPARE(currentDocument().id, QStringLiteral("3"));
        QCOMPARE(ini_read("标识号", "当前", st->setIni()), QStringLiteral("3"));
        QVERIFY(QFileInfo::exists(f1 + "image/0.bmp"));
        QVERIFY(QFileInfo(monthDir(*st) + "3/image").isDir());
        QCOMPARE(DialogSeam::messages().size(), 1);
        QVERIFY(DialogSeam::messages().first().contains(QStringLiteral("3")));
        QVERIFY(!currentDocument().modified());
        QVERIFY(!currentDocument().savedOnce);
    }

    void slotRowOfStandardTemplate()
    {
        loadTemplate(cur, kStd);
        QCOMPARE(cur->c_image.size(), 1);
        const QRect single = cur->c_image[0]->geometry();
        QCOMPARE(single, QRect(214, 208, 320, 240));
        cur->add_imgbz();
        QCOMPARE(cur->c_image.size(), 2);
        QVERIFY(!cur->c_image[1]->isHidden());
        QCOMPARE(cur->c_image[1]->geometry(), QRect(400, 208, 270, 210));
        QVERIFY(!currentDocument().modified());

        QPixmap a(8, 8), b(8, 8);
        a.fill(Qt::red);
        b.fill(Qt::blue);
        cur->c_image[0]->setPixmap(a);
        setCtlTag(cur->c_image[0], "0.bmp");
        cur->c_image[1]->setPixmap(b);
        setCtlTag(cur->c_image[1], "1.bmp");
        // A right click on the first leaves one slot holding B, at the template's place.
        QTest::mousePress(cur->c_image[0], Qt::RightButton);
        QCOMPARE(cur->c_image.size(), 1);
        QCOMPARE(ctlTag(cur->c_image[0]), QStringLiteral("1.bmp"));
        QCOMPARE(cur->c_image[0]->pixmap().toImage().pixelColor(0, 0), QColor(Qt::blue));
        QCOMPARE(cur->c_image[0]->geometry(), single);
        QVERIFY(currentDocument().modified());

        // The only slot is just emptied.
        QTest::mousePress(cur->c_image[0], Qt::RightButton);
        QCOMPARE(cur->c_image.size(), 1);
        QVERIFY(ctlTag(cur->c_image[0]).isEmpty());
        QVERIFY(cur->c_image[0]->pixmap().isNull());
    }

    void rightClickOnOtherTemplateAndOpenedReport()
    {
        loadTemplate(cur, QStringLiteral("内镜报告"));
        cur->add_imgbz();
        const int n = int(cur->c_image.size());
        setCtlTag(cur->c_image[0], "0.bmp");
        appState().g_opened_report = true;
        QTest::mousePress(cur->c_image[0], Qt::RightButton);
        QCOMPARE(int(cur->c_image.size()), n);
        QVERIFY(ctlTag(cur->c_image[0]).isEmpty());
        QVERIFY(!currentDocument().modified());
    }

    // A wheel notch moves the page by 24; one that would pass the end is refused.
    void wheelScrollsThePageByNotches()
    {
        cur->show();
        cur->resize(1000, 600);
        QCoreApplication::processEvents();
        QScrollBar *bar = cur->VS1;
        QVERIFY(bar->maximum() > 48);
        auto notch = [this](int delta) {
            const QPoint at(10, 10);
            QWheelEvent ev(at, cur->pic_dsgn->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                           Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(cur->pic_dsgn, &ev);
        };
        bar->setValue(100);
        notch(-120);
        QCOMPARE(bar->value(), 124);
        notch(120);
        QCOMPARE(bar->value(), 100);
        bar->setValue(bar->maximum() - 10);
        notch(-120);
        QCOMPARE(bar->value(), bar->maximum() - 10);
        QCOMPARE(cur->pic_dsgn->y(), -(bar->maximum() - 10));
    }

    void pageViewAndBadge()
    {
        cur->show();
        cur->resize(1000, 600);
        QCoreApplication::processEvents();
        QCOMPARE(cur->pic_box->x(), (cur->contentsRect().width() - 753) / 2);
        QVERIFY(cur->HS1->isHidden());
        cur->VS1->setValue(300);
        QCOMPARE(cur->pic_dsgn->y(), -300);
        cur->resize(500, 600);
        QCoreApplication::processEvents();
        QVERIFY(!cur->HS1->isHidden());

        QVERIFY(cur->f_xx->isHidden());
        currentDocument().setModified(true);
        QTRY_VERIFY_WITH_TIMEOUT(!cur->f_xx->isHidden(), 2500);
        appState().g_opened_report = true;
        QTRY_VERIFY_WITH_TIMEOUT(cur->f_xx->isHidden(), 2500);
        QCOMPARE(cur->lb_xx->text(), QStringLiteral("当前报告状态：未保存"));

        // The date picker's clock ticks while it runs.
        cur->Timer1->start();
        QTRY_VERIFY_WITH_TIMEOUT(!cur->lb_time->text().isEmpty(), 2500);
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
        QCOMPARE(cur->c_field[0]->text(), QStringLiteral("姓名："));
        QCOMPARE(cur->t_field[0]->text(), QStringLiteral("王五"));
        QVERIFY(!currentDocument().modified());
        cur->t_field[0]->setText(QStringLiteral("赵六"));
        QCOMPARE(panel->fieldText(QStringLiteral("姓名")), QStringLiteral("赵六"));

        // An empty panel field empties the record field too: the layout's own value must not
        // stay on the report while the record holds nothing.
        ini_write(QStringLiteral("field"), QStringLiteral("fieldvalue1"), QStringLiteral("模板值"),
                  st->path(QStringLiteral("rpt_template/") + kStd + QStringLiteral(".ini")));
        panel->s_new();
        QVERIFY(panel->fieldText(QStringLiteral("姓名")).isEmpty());
        loadTemplate(cur, kStd);
        QCOMPARE(cur->t_field[0]->text(), QString());
        delete panel;
    }
};

QTEST_MAIN(TestWRpt)
#include "tst_w_rpt.moc"
