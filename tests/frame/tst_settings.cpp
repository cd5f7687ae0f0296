// 设置: what it reads and writes back (only what the operator changed), what it switches at
// once, the colour, the hospital name on a typed report, the empty hospital name, the reopened
// ports and the choice of no foot switch, and the guarded system initialisation.
#include "common/pty.h"
#include "common/stationfixture.h"
#include "capture/w_vqkset.h"
#include "frame/backup/quit.h"
#include "frame/input/stationinput.h"
#include "frame/mainwindow/w_mdi.h"
#include "frame/settings/w_looks.h"
#include "frame/startup/w_qidong.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/gbk.h"
#include "platform/ini.h"
#include "platform/serial/portdevice.h"
#include "platform/serial/linesource.h"
#include "platform/util.h"
#include "platform/rtf/richtextbox.h"
#include "frame/input/footswitch.h"
#include "report/reportdocs.h"
#include "report/w_rpt.h"
#include "templates/frmbook.h"
#include "templates/mnutxt.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTest>
#include <memory>

namespace {
QString rd(const QString &ini, const char *section, const char *key = "value")
{
    return ini_read(QString::fromUtf8(section), QString::fromUtf8(key), ini);
}

QLabel *hospitalLabel(w_rpt *r)
{
    for (QLabel *l : r->findChildren<QLabel *>())
        if (ctlTag(l) == QLatin1String("yymc"))
            return l;
    return nullptr;
}
}

class TestSettings : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;
    W_MDI *mdi = nullptr;
    int ended = 0;

    bool start()
    {
        if (!(new w_qidong)->Form_Load())
            return false;
        mdi = W_MDI::existing();
        return mdi != nullptr;
    }

private Q_SLOTS:
    void init()
    {
        st = std::make_unique<StationFixture>();
        QVERIFY(st->isValid());
        ended = 0;
        backup::quitHooks() = backup::QuitHooks();
        backup::quitHooks().endProcess = [this] { ++ended; };
    }
    void cleanup()
    {
        for (int n = 1; n <= 6; ++n)
            setSerialPortDevice(n, QString());
        unloadStation();
        backup::quitHooks() = backup::QuitHooks();
        st.reset();
    }

    // Typed text on every box of the current report's page, to see that it stays.
    static QStringList typeOnReport(w_rpt *r)
    {
        QStringList typed;
        for (QLineEdit *e : r->boxes())
            if (!e->isHidden()) {
                e->setText(QStringLiteral("胃角2块"));
                typed << e->text();
            }
        for (RichTextBox *b : r->bodies())
            if (!b->isHidden()) {
                b->setText(QStringLiteral("所见%1").arg(typed.size()));
                typed << b->Text();
            }
        return typed;
    }
    static QStringList typedOnReport(w_rpt *r)
    {
        QStringList typed;
        for (QLineEdit *e : r->boxes())
            if (!e->isHidden())
                typed << e->text();
        for (RichTextBox *b : r->bodies())
            if (!b->isHidden())
                typed << b->Text();
        return typed;
    }
    static QByteArray bytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Opening and closing without a change leaves set.ini byte for byte, the look and the
    // typed report as they were (no colour chosen: no lk_color); one change writes one key.
    void closingUntouchedChangesNothing()
    {
        const QString ini = st->setIni();
        QVERIFY(ini_write(QStringLiteral("comset"), QStringLiteral("jiao"), QStringLiteral("串口2"), ini));
        QVERIFY(start());
        QVERIFY(ini_delete(QStringLiteral("zhi"), QStringLiteral("value"), ini));
        QCOMPARE(rd(ini, "looks", "lk_color"), QStringLiteral("-1"));
        w_rpt *cur = w_rpt::byTag(QStringLiteral("rpt_cur"));
        QVERIFY(cur);
        const QStringList typed = typeOnReport(cur);
        QVERIFY(!typed.isEmpty());
        currentDocument().setModified(true);
        const QByteArray before = bytes(ini);
        const QColor strip = mdi->pic_uplook->palette().color(QPalette::Window);
        const QString colour = appState().g_interface_color;

        auto *dlg = new w_looks(mdi);
        QCOMPARE(dlg->cb1->currentText(), QStringLiteral("com2"));
        QCOMPARE(dlg->cb2->currentText(), QStringLiteral("com2"));
        QVERIFY(dlg->cb2->isHidden());   // not the vqk edition
        QTest::keyClicks(dlg->cb1, QStringLiteral("c3"));
        QCOMPARE(dlg->cb1->currentText(), QStringLiteral("com2"));
        QVERIFY(dlg->op_zhi[2]->isChecked());
        QCOMPARE(dlg->ck_tw->isChecked(), !mdi->cmd_cam->isHidden());
        QCOMPARE(dlg->Check1->isChecked(), appState().g_field_hints_on);
        QVERIFY(dlg->Check2->isHidden());
        QPointer<w_looks> guard(dlg);
        dlg->xp1->click();
        QTRY_VERIFY(!guard);
        QVERIFY(DialogSeam::messages().isEmpty());
        QCOMPARE(bytes(ini), before);
        QCOMPARE(mdi->pic_uplook->palette().color(QPalette::Window), strip);
        QCOMPARE(appState().g_interface_color, colour);
        QCOMPARE(typedOnReport(cur), typed);
        QVERIFY(currentDocument().modified());

        // One option changed: that key alone is written.
        dlg = new w_looks(mdi);
        dlg->op_zhi[0]->setChecked(true);
        dlg->close();
        const QString expected = st->path(QStringLiteral("expected.ini"));
        {
            QFile f(expected);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(before) == before.size());
        }
        QVERIFY(ini_write(QStringLiteral("zhi"), QStringLiteral("value"), QStringLiteral("0"), expected));
        QCOMPARE(bytes(ini), bytes(expected));
        QCOMPARE(typedOnReport(cur), typed);
    }

    // A new hospital name shows at once on the current report and on a stored one opened
    // beside it; what is typed on either stays.
    void hospitalNameKeepsTheTypedReport()
    {
        QVERIFY(start());
        w_rpt *cur = w_rpt::byTag(QStringLiteral("rpt_cur"));
        typeOnReport(cur);
        mdi->save_bg();
        const QString stored = currentDocument().id();
        mdi->new_bg();
        QVERIFY(reportdocs::openStoredExam(storedExamRow(stored)));
        w_rpt *open = w_rpt::byTag(QStringLiteral("rpt_open"));
        QVERIFY(open);
        const QStringList typed = typeOnReport(cur);
        const QStringList typedOpen = typeOnReport(open);
        auto *dlg = new w_looks(mdi);
        dlg->txt_hos->setText(QStringLiteral("第二医院"));
        dlg->close();
        QCOMPARE(rd(st->setIni(), "医院名称"), QStringLiteral("第二医院"));
        QCOMPARE(hospitalLabel(cur)->text(), QStringLiteral("第二医院"));
        QCOMPARE(hospitalLabel(open)->text(), QStringLiteral("第二医院"));
        QCOMPARE(typedOnReport(cur), typed);
        QCOMPARE(typedOnReport(open), typedOpen);
    }

    // The foot switch's port list offers "no foot switch": a missing or "none" port shows it,
    // and choosing it stores "none" and closes the foot switch's line without a word.
    void noFootSwitch_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("missing") << QString() << QStringLiteral("无");
        QTest::newRow("none") << QStringLiteral("none") << QStringLiteral("无");
        QTest::newRow("port 3") << QStringLiteral("3") << QStringLiteral("com3");
    }
    void noFootSwitch()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        const QString ini = st->setIni();
        if (stored.isEmpty())
            QVERIFY(ini_delete(QStringLiteral("comset"), QStringLiteral("jiao"), ini));
        else
            QVERIFY(ini_write(QStringLiteral("comset"), QStringLiteral("jiao"), stored, ini));
        QVERIFY(start());
        QCOMPARE(StationInput::instance()->footSwitch()->lineOpen(), shown != QStringLiteral("无"));
        auto *dlg = new w_looks(mdi);
        QCOMPARE(dlg->cb1->currentText(), shown);
        QCOMPARE(dlg->cb1->itemText(0), QStringLiteral("无"));
        dlg->cb1->setCurrentIndex(0);
        dlg->close();
        QCOMPARE(rd(ini, "comset", "jiao"), shown == QStringLiteral("无") ? (stored.isEmpty() ? QStringLiteral("-1") : stored)
                                                                         : QStringLiteral("none"));
        QVERIFY(!StationInput::instance()->footSwitch()->lineOpen());
        QVERIFY(DialogSeam::messages().isEmpty());
    }

    // A missing stored name is taken from the report's institution label, unless that shows
    // the placeholder; then the dialog's own text (with its two blanks) is shown and stored.
    void hospitalNameFromTheReport_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shown");
        QTest::newRow("placeholder") << QStringLiteral("某某医院(可到“选项”->“系统设置”里修改)")
                                     << QStringLiteral("  某某医院");
        QTest::newRow("named") << QStringLiteral("第二医院") << QStringLiteral("第二医院");
    }
    void hospitalNameFromTheReport()
    {
        QFETCH(QString, label);
        QFETCH(QString, shown);
        QVERIFY(start());
        QVERIFY(ini_delete(QStringLiteral("医院名称"), QStringLiteral("value"), st->setIni()));
        QLabel *yymc = hospitalLabel(activeReport());
        QVERIFY(yymc);
        yymc->setText(label);
        auto *dlg = new w_looks(mdi);
        QCOMPARE(dlg->txt_hos->text(), shown);
        QPointer<w_looks> guard(dlg);
        dlg->close();
        QTRY_VERIFY(!guard);
        // Shown, not chosen: nothing is stored and the report keeps its label.
        QCOMPARE(rd(st->setIni(), "医院名称"), QStringLiteral("-1"));
        QCOMPARE(hospitalLabel(activeReport())->text(), label);
        // Typed again by the operator, it is stored as typed, blanks included.
        dlg = new w_looks(mdi);
        dlg->txt_hos->setText(QStringLiteral("  第三医院"));
        dlg->close();
        QVERIFY(readGbkLines(st->setIni()).contains(QStringLiteral("value=  第三医院")));
        QCOMPARE(hospitalLabel(activeReport())->text(), QStringLiteral("第三医院"));
    }

    // Each check box writes its own words and switches its window at once; opened again, the
    // dialog shows what now runs.
    void checksApply()
    {
        QVERIFY(start());
        const QString ini = st->setIni();
        QAction *xfont = frmBook::instance()->mnuTxt->mnuXFont;
        for (bool on : {true, false}) {
            auto *dlg = new w_looks(mdi);
            QTest::mouseClick(dlg->Label2, Qt::LeftButton);
            QVERIFY(!dlg->Check2->isHidden());
            for (QCheckBox *c : {dlg->Check1, dlg->Check2, dlg->ck_tw, dlg->ck_tm, dlg->ck_netrp,
                                 dlg->ck_netlu, dlg->ck_ptime})
                c->setChecked(on);
            dlg->op_zhi[1]->setChecked(true);
            dlg->cb1->setCurrentText(QStringLiteral("com4"));
            QPointer<w_looks> guard(dlg);
            dlg->close();
            QTRY_VERIFY(!guard);
            QCOMPARE(rd(ini, "tishi"), QString::fromLatin1(on ? "-1" : "f"));
            QCOMPARE(rd(ini, "zdfont"), QString::fromLatin1(on ? "f" : "-1"));
            QCOMPARE(rd(ini, "tw"), QString::fromLatin1(on ? "f" : "-1"));
            QCOMPARE(rd(ini, "tm"), QString::fromLatin1(on ? "f" : "-1"));
            QCOMPARE(rd(ini, "b_report"), QString::fromLatin1(on ? "t" : "-1"));
            QCOMPARE(rd(ini, "netlu"), QString::fromLatin1(on ? "f" : "-1"));
            QCOMPARE(rd(ini, "ptime"), QString::fromLatin1(on ? "f" : "-1"));
            QCOMPARE(rd(ini, "zhi"), QStringLiteral("1"));
            QCOMPARE(rd(ini, "comset", "jiao"), QStringLiteral("4"));
            QCOMPARE(appState().g_field_hints_on, on);
            QCOMPARE(appState().g_box_font_option, on);
            QCOMPARE(appState().g_network_report_on, on);
            QCOMPARE(appState().g_report_time_is_print_time, on);
            QCOMPARE(xfont->isVisible(), on);
            QCOMPARE(mdi->cmd_cam->isHidden(), !on);
            QCOMPARE(mdi->cmd_camsel->isHidden(), !on);
            QCOMPARE(mdi->cmd_netlu->isHidden(), !on);
            w_looks again(mdi);
            QCOMPARE(again.ck_tw->isChecked(), on);
            QCOMPARE(again.ck_tm->isChecked(), on);
            QCOMPARE(again.ck_netlu->isChecked(), on);
            QCOMPARE(again.ck_ptime->isChecked(), on);
            QCOMPARE(again.Check2->isChecked(), on);
            QVERIFY(again.op_zhi[1]->isChecked());
            QCOMPARE(again.cb1->currentText(), QStringLiteral("com4"));
            again.hide();
        }
    }

    // A picked colour shows at once and is stored on the close, also when an empty hospital
    // name keeps the dialog open; the stored name then stays.
    void colourAndEmptyName()
    {
        QVERIFY(start());
        const QString ini = st->setIni();
        QVERIFY(ini_write(QStringLiteral("医院名称"), QStringLiteral("value"), QStringLiteral("第一医院"), ini));
        auto *dlg = new w_looks(mdi);
        QCOMPARE(dlg->txt_hos->text(), QStringLiteral("第一医院"));
        const QPoint at(dlg->Pic_color->width() / 2, 3);
        const QColor picked = dlg->Pic_color->pixmap().toImage().pixelColor(at);
        QTest::mouseClick(dlg->Pic_color, Qt::LeftButton, {}, at);
        QCOMPARE(mdi->pic_uplook->palette().color(QPalette::Window), picked);
        QCOMPARE(mdi->pic_downlook->palette().color(QPalette::Window), picked);
        QCOMPARE(activeReport()->viewport()->palette().color(QPalette::Window), picked);
        QVERIFY(rd(ini, "looks", "lk_color") != QString::number(toVbColor(picked)));

        dlg->txt_hos->clear();
        dlg->ck_ptime->setChecked(!appState().g_report_time_is_print_time);
        const bool ptime = dlg->ck_ptime->isChecked();
        QPointer<w_looks> guard(dlg);
        dlg->close();
        QVERIFY(guard);
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("医院名称不能为空！")});
        QCOMPARE(rd(ini, "looks", "lk_color"), QString::number(toVbColor(picked)));
        QCOMPARE(appState().g_interface_color, QString::number(toVbColor(picked)));
        QCOMPARE(rd(ini, "looks", "lk_upbmp"), QStringLiteral("-1"));
        QCOMPARE(appState().g_report_time_is_print_time, ptime);
        QCOMPARE(rd(ini, "医院名称"), QStringLiteral("第一医院"));
        delete dlg;
    }

    // A hospital name GBK cannot hold is refused as an empty one is: said, the stored name
    // kept, the dialog left open with the other options stored; a name it holds is stored.
    void hospitalName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("stored");
        QTest::newRow("GBK holds it") << QStringLiteral("第二医院·东院") << QString() << QStringLiteral("第二医院·东院");
        QTest::newRow("a character GBK lacks") << QStringLiteral("第二医院\U0001F3E5") << QStringLiteral("医院名称含有无法保存的字符。")
                                               << QStringLiteral("第一医院");
        QTest::newRow("a CJK extension character") << QStringLiteral("\U00020000医院") << QStringLiteral("医院名称含有无法保存的字符。")
                                                   << QStringLiteral("第一医院");
        QTest::newRow("empty") << QString() << QStringLiteral("医院名称不能为空！") << QStringLiteral("第一医院");
    }
    void hospitalName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, said);
        QFETCH(QString, stored);
        QVERIFY(start());
        const QString ini = st->setIni();
        QVERIFY(ini_write(QStringLiteral("医院名称"), QStringLiteral("value"), QStringLiteral("第一医院"), ini));
        auto *dlg = new w_looks(mdi);
        QPointer<w_looks> guard(dlg);
        dlg->show();
        dlg->txt_hos->setText(typed);
        dlg->ck_ptime->setChecked(!appState().g_report_time_is_print_time);
        const bool ptime = dlg->ck_ptime->isChecked();
        DialogSeam::reset();
        dlg->close();
        QCOMPARE(DialogSeam::messages(), said.isEmpty() ? QStringList() : QStringList{said});
        QCOMPARE(rd(ini, "医院名称"), stored);
        QCOMPARE(appState().g_report_time_is_print_time, ptime);
        QCOMPARE(bool(guard) && guard->isVisible(), !said.isEmpty());
        delete guard.data();
    }

    // Closing reopens the foot switch on its new port and, in the vqk edition, the camera
    // control on its new port.
    void portsReopened()
    {
        QStringList footDevices;
        auto idle = inputHooks().openLine;
        inputHooks().openLine = [&footDevices, idle](const QString &device) {
            footDevices << device;
            return idle(device);
        };
        Pty camera;
        QVERIFY(!camera.path.isEmpty());
        setSerialPortDevice(2, QStringLiteral("/nonexistent/tty"));
        setSerialPortDevice(5, camera.path);
        QVERIFY(start());
        appState().g_edition_code = QStringLiteral("vqk");
        QVERIFY(!w_vqkset::instance(mdi)->portOpen());

        auto *dlg = new w_looks(mdi);
        QVERIFY(!dlg->cb2->isHidden());
        dlg->cb1->setCurrentText(QStringLiteral("com3"));
        dlg->cb2->setCurrentText(QStringLiteral("com5"));
        footDevices.clear();
        dlg->close();
        QCOMPARE(rd(st->setIni(), "comset", "shu"), QStringLiteral("5"));
        QVERIFY(w_vqkset::instance()->portOpen());
        QCOMPARE(footDevices, QStringList{QStringLiteral("/dev/ttyS2")});
    }

    // The initialisation: nothing on Ctrl+Shift; refused without the delete right or the typed
    // word; with both it keeps a snapshot, empties the examinations and the other copies and
    // ends the run; a step that fails is said instead of the success message.
    void systemInitialisation()
    {
        QVERIFY(start());
        // No snapshot (save/ is a file here): nothing is touched and the station goes on.
        const QString save = st->path(QStringLiteral("save"));
        QVERIFY(QDir(save).removeRecursively());
        {
            QFile blocker(save);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        const QString hosBefore = rd(st->setIni(), "医院名称");
        {
            w_looks dlg(mdi);
            DialogSeam::queueText(QStringLiteral("初始化"));
            QTest::mousePress(dlg.lb_sysint, Qt::RightButton, Qt::ControlModifier, QPoint(2, 2));
            QCOMPARE(DialogSeam::messages().last(), QStringLiteral("数据库快照未能保存，系统未初始化。"));
            QCOMPARE(ended, 0);
            QCOMPARE(rd(st->setIni(), "医院名称"), hosBefore);
            dlg.hide();
        }
        QVERIFY(QFile::remove(save));
        DialogSeam::reset();

        QDir().mkpath(save);
        const QString oldCopy = st->path(QStringLiteral("save/old.mdb"));
        QVERIFY(QFile::copy(st->dbPath(), oldCopy));
        QSqlQuery q(g_db_connection());
        QVERIFY(q.exec(QStringLiteral("INSERT INTO zhu (标识号, 姓名) VALUES (987654, '甲')")));
        auto rows = [] {
            QSqlQuery c(g_db_connection());
            return c.exec(QStringLiteral("SELECT COUNT(*) FROM zhu")) && c.next() ? c.value(0).toInt() : -1;
        };
        QVERIFY(rows() > 0);

        w_looks dlg(mdi);
        auto press = [&](Qt::KeyboardModifiers mods) {
            QTest::mousePress(dlg.lb_sysint, Qt::RightButton, mods, QPoint(2, 2));
        };
        press(Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(DialogSeam::asked().isEmpty());

        appState().g_right_delete = false;
        press(Qt::ControlModifier);
        QCOMPARE(DialogSeam::asked().size(), 1);
        QCOMPARE(DialogSeam::asked().first().kind, QStringLiteral("msgbox"));
        appState().g_right_delete = true;
        DialogSeam::queueText(QStringLiteral("确定"));
        press(Qt::ControlModifier);
        QVERIFY(QFile::exists(oldCopy));
        QVERIFY(rows() > 0);
        QCOMPARE(ended, 0);

        DialogSeam::reset();
        DialogSeam::queueText(QStringLiteral("初始化"));
        press(Qt::ControlModifier);
        QCOMPARE(ended, 1);
        QCOMPARE(rows(), 0);
        QVERIFY(!QFile::exists(oldCopy));
        const QStringList kept = QDir(st->path(QStringLiteral("save"))).entryList({QStringLiteral("*.mdb")});
        QCOMPARE(kept.size(), 1);
        QCOMPARE(DialogSeam::messages().last(), QStringLiteral("系统初始化成功！退出系统即可生效，点击确定退出！"));
        QCOMPARE(rd(st->setIni(), "医院名称"), QStringLiteral("某某医院"));
        QCOMPARE(rd(st->setIni(), "视频位置", "默认"), QStringLiteral("true"));
        {
            QSqlDatabase snap = db_open_named(QStringLiteral("snapcheck"), st->path(QStringLiteral("save/") + kept.first()));
            QSqlQuery c(snap);
            QVERIFY(c.exec(QStringLiteral("SELECT COUNT(*) FROM zhu")) && c.next());
            QVERIFY(c.value(0).toInt() > 0);
        }
        db_close_named(QStringLiteral("snapcheck"));

        // A step that fails is said; this snapshot and the earlier one are both kept.
        QVERIFY(q.exec(QStringLiteral("DROP TABLE zhu")));
        DialogSeam::reset();
        DialogSeam::queueText(QStringLiteral("初始化"));
        press(Qt::ControlModifier);
        QCOMPARE(ended, 2);
        QVERIFY(DialogSeam::messages().last().contains(QStringLiteral("检查记录未能删除")));
        QCOMPARE(QDir(st->path(QStringLiteral("save"))).entryList({QStringLiteral("*.mdb")}).size(), 2);
        dlg.hide();
    }

    // 系统设置 needs its right; a second command closes the open dialog (which writes what
    // was changed: here nothing).
    void fromTheMenu()
    {
        QVERIFY(start());
        appState().g_right_settings = false;
        mdi->menu_looks->trigger();
        QVERIFY(!mdi->findChild<w_looks *>());
        QCOMPARE(DialogSeam::messages().size(), 1);
        appState().g_right_settings = true;
        QVERIFY(ini_delete(QStringLiteral("zhi"), QStringLiteral("value"), st->setIni()));
        mdi->menu_looks->trigger();
        QPointer<w_looks> dlg = mdi->findChild<w_looks *>();
        QVERIFY(dlg && dlg->isVisible());
        dlg->op_zhi[1]->setChecked(true);
        mdi->menu_looks->trigger();
        QTRY_VERIFY(!dlg);
        QCOMPARE(rd(st->setIni(), "zhi"), QStringLiteral("1"));
    }
};

QTEST_MAIN(TestSettings)
#include "tst_settings.moc"
