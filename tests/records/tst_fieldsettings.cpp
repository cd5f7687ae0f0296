// Field settings (项目内容设置), the field dictionary (项目字典) and the doctor lists by
// department: what they write into the phrase lists and settings files, what the field's box
// shows at once, and what the next examination starts with.
#include "common/stationfixture.h"
#include "model/appstate.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/gbk.h"
#include "platform/ini.h"
#include "platform/savefile.h"
#include "model/numbering.h"
#include "records/patientpanel.h"
#include "records/phraselist.h"
#include "records/w_fieldlist.h"
#include "records/w_fieldwrite.h"
#include "records/w_fieldzd.h"
#include "records/w_flistsong.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

class TestFieldSettings : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;

    QString numbering(const QString &key) { return ini_read(QStringLiteral("递增字段"), key, records::numberingFile()); }
    QString defaultOf(const QString &column)
    {
        return ini_read(QStringLiteral("默认字段"), column + QStringLiteral("："), records::defaultFile());
    }
    // The settings dialog of a panel field, opened as a double-click on its caption does.
    w_fieldlist *openOnPanel(w_fieldwrite *panel, const QString &column)
    {
        const int i = panel->fieldIndex(column);
        panel->show();
        QTest::mouseDClick(panel->c_field[i], Qt::LeftButton);
        return w_fieldlist::current();
    }
    static QString today() { return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")); }

private Q_SLOTS:
    void init()
    {
        st = std::make_unique<StationFixture>();
        QVERIFY(st->isValid());
        QVERIFY(db_open());
        panelHooks().openFieldSettings = [](const QString &column, const QString &path) {
            w_fieldlist::open(nullptr)->init(column, path, 1);
        };
    }
    void cleanup()
    {
        setWriteFaultForTesting({});
        delete w_fieldlist::current();
        delete w_flistsong::current();
        delete w_fieldzd::loaded();
        delete w_fieldwrite::loaded();
        panelHooks().openFieldSettings = nullptr;
        st.reset();
    }

    void startValue_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");   // "" = numbering off
        QTest::addColumn<bool>("tooLarge");    // said instead of stored
        QTest::newRow("plain") << "20090001" << "20090001" << false;
        QTest::newRow("leading zeros dropped") << "000001" << "1" << false;
        QTest::newRow("letters first") << "ID00001" << "" << false;
        QTest::newRow("zero") << "0" << "" << false;
        QTest::newRow("empty") << "" << "" << false;
        QTest::newRow("18 digits") << "999999999999999999" << "999999999999999999" << false;
        QTest::newRow("18 digits after zeros") << "000999999999999999999" << "999999999999999999" << false;
        QTest::newRow("a fraction") << "12.5" << "" << false;
        QTest::newRow("18 digits and a fraction") << "999999999999999999.5" << "" << false;
        QTest::newRow("19 digits") << "1000000000000000000" << "" << true;
        QTest::newRow("20 digits") << "12345678901234567890" << "" << true;
        QTest::newRow("20 digits then letters") << "12345678901234567890ab" << "" << true;
    }
    void startValue()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(bool, tooLarge);
        QCOMPARE(records::startValue(typed).value_or(QString()), stored);
        QCOMPARE(records::startValueTooLarge(typed), tooLarge);
    }

    // A start value too large to be a number is said on "确定", and nothing is written: the
    // dialog stays open with it, the stored numbering and the field's box as they were. Under
    // date numbering the box is not used and says nothing.
    void tooLargeStartIsSaid()
    {
        w_fieldwrite *panel = w_fieldwrite::instance();
        w_fieldlist *d = openOnPanel(panel, QStringLiteral("检查号"));
        d->txt_up->setText(QStringLiteral("1000"));
        d->exbt_ok->click();
        QCOMPARE(panel->fieldText(QStringLiteral("检查号")), QStringLiteral("1000"));
        DialogSeam::reset();

        d = openOnPanel(panel, QStringLiteral("检查号"));
        const QString big = QStringLiteral("12345678901234567890");
        d->txt_up->setText(big);
        d->txt_moren->setText(QStringLiteral("默认"));
        d->txtlist->setPlainText(QStringLiteral("甲"));
        QVERIFY(!d->exbt_ok_Click());
        QCOMPARE(DialogSeam::messages(),
                 QStringList{QStringLiteral("起始值“%1”太大（最多 18 位数字），请重新输入。").arg(big)});
        QCOMPARE(w_fieldlist::current(), d);
        QVERIFY(d->isVisible());
        QVERIFY(d->fmt[1]->isVisible());
        QCOMPARE(d->txt_up->text(), big);
        QCOMPARE(numbering(QStringLiteral("检查号")), QStringLiteral("1000"));
        QCOMPARE(defaultOf(QStringLiteral("检查号")), QStringLiteral("-1"));
        QString list;
        QVERIFY(!readGbkFile(records::fieldListPath(QStringLiteral("检查号")), &list) || list.isEmpty());
        QCOMPARE(panel->fieldText(QStringLiteral("检查号")), QStringLiteral("1000"));

        DialogSeam::reset();
        d->ck_date->setChecked(true);
        QVERIFY(d->exbt_ok_Click());
        QVERIFY(DialogSeam::messages().isEmpty());
        QCOMPARE(numbering(QStringLiteral("检查号")), QStringLiteral("日期递增"));
    }

    // Plain numbering and a default confirmed for panel fields reach the box at once, the
    // files, and the next examination; an unusable start switches numbering off and keeps the prefix.
    void dialogOnPanelField()
    {
        w_fieldwrite *panel = w_fieldwrite::instance();
        w_fieldlist *d = openOnPanel(panel, QStringLiteral("检查号"));
        QVERIFY(d && d->isVisible());
        QCOMPARE(d->frame1->text(), QStringLiteral("检查号"));
        d->txt_q->setText(QStringLiteral("CT"));
        d->txt_up->setText(QStringLiteral("1000"));
        d->txtlist->setPlainText(QStringLiteral("甲\n乙"));
        d->exbt_ok->click();
        QTRY_VERIFY(!w_fieldlist::current());
        QCOMPARE(panel->fieldText(QStringLiteral("检查号")), QStringLiteral("CT1000"));
        QCOMPARE(numbering(QStringLiteral("检查号")), QStringLiteral("1000"));
        QCOMPARE(numbering(QStringLiteral("检查号q")), QStringLiteral("CT"));
        QString list;
        QVERIFY(readGbkFile(records::fieldListPath(QStringLiteral("检查号")), &list));
        QCOMPARE(list, QStringLiteral("甲\r\n乙"));

        d = openOnPanel(panel, QStringLiteral("性别"));
        QCOMPARE(d->txtlist->toPlainText(), QStringLiteral("男\n女"));
        d->txt_moren->setText(QStringLiteral("男"));
        d->exbt_ok->click();
        QCOMPARE(panel->fieldText(QStringLiteral("性别")), QStringLiteral("男"));
        QCOMPARE(defaultOf(QStringLiteral("性别")), QStringLiteral("男"));

        panel->setFieldText(panel->fieldIndex(QStringLiteral("性别")), QStringLiteral("女"));
        panel->s_new();
        QCOMPARE(panel->fieldText(QStringLiteral("检查号")), QStringLiteral("CT1000"));
        QCOMPARE(panel->fieldText(QStringLiteral("性别")), QStringLiteral("男"));

        // The dialog shows what is stored; emptying the default removes it, and a start
        // value with letters switches numbering off, the prefix staying.
        d = openOnPanel(panel, QStringLiteral("性别"));
        QCOMPARE(d->txt_moren->text(), QStringLiteral("男"));
        d->txt_moren->clear();
        d->exbt_ok->click();
        QCOMPARE(defaultOf(QStringLiteral("性别")), QStringLiteral("-1"));
        d = openOnPanel(panel, QStringLiteral("检查号"));
        QCOMPARE(d->txt_up->text(), QStringLiteral("1000"));
        QCOMPARE(d->txt_q->text(), QStringLiteral("CT"));
        d->txt_up->setText(QStringLiteral("ID00001"));
        d->exbt_ok->click();
        QCOMPARE(numbering(QStringLiteral("检查号")), QStringLiteral("-1"));
        QCOMPARE(numbering(QStringLiteral("检查号q")), QStringLiteral("CT"));

        // "取消" writes nothing.
        d = openOnPanel(panel, QStringLiteral("检查号"));
        d->txt_up->setText(QStringLiteral("5"));
        d->exbt_cancel->click();
        QCOMPARE(numbering(QStringLiteral("检查号")), QStringLiteral("-1"));
    }

    void dateNumbering()
    {
        w_fieldwrite *panel = w_fieldwrite::instance();
        const int i = panel->fieldIndex(QStringLiteral("住院号"));
        panel->setFieldText(i, QString());
        w_fieldlist *d = openOnPanel(panel, QStringLiteral("住院号"));
        d->ck_date->setChecked(true);
        QVERIFY(d->frmdzz->isHidden());
        d->exbt_ok->click();
        QCOMPARE(panel->fieldText(i), today() + QStringLiteral("001"));
        QCOMPARE(numbering(QStringLiteral("住院号")), QStringLiteral("日期递增"));
        QCOMPARE(numbering(QStringLiteral("住院号d")), records::dayText(QDate::currentDate()));
        QCOMPARE(numbering(QStringLiteral("住院号i")), QStringLiteral("1"));

        // A box that holds text keeps it, and the day's count goes on.
        ini_write(QStringLiteral("递增字段"), QStringLiteral("住院号i"), QStringLiteral("7"), records::numberingFile());
        d = openOnPanel(panel, QStringLiteral("住院号"));
        QVERIFY(d->ck_date->isChecked());
        d->exbt_ok->click();
        QCOMPARE(panel->fieldText(i), today() + QStringLiteral("001"));
        QCOMPARE(numbering(QStringLiteral("住院号i")), QStringLiteral("7"));
    }

    void olderListPlace()
    {
        QVERIFY(writeGbkFile(st->path(QStringLiteral("set_info/临床诊断.flt")), QStringLiteral("\r\n\r\n胃炎\r\n\r\n溃疡")));
        w_fieldlist *d = w_fieldlist::open(nullptr);
        d->init(QStringLiteral("临床诊断"), records::fieldListPath(QStringLiteral("临床诊断")), 1);
        // Empty lines before the first entry are dropped, later ones stay.
        QCOMPARE(d->txtlist->toPlainText(), QStringLiteral("胃炎\n\n溃疡"));
        d->exbt_ok->click();
        QString list;
        QVERIFY(readGbkFile(records::fieldListPath(QStringLiteral("临床诊断")), &list));
        QCOMPARE(list, QStringLiteral("胃炎\r\n\r\n溃疡"));
        QVERIFY(QFile::exists(st->path(QStringLiteral("set_info/临床诊断.flt"))));
    }

    // A list whose last entry is empty keeps it through any number of saves.
    void emptyLastEntrySurvivesSaving()
    {
        const QString path = records::fieldListPath(QStringLiteral("临床诊断"));
        records::makeListFolders();
        QVERIFY(writeGbkFile(path, QStringLiteral("胃炎\r\n溃疡\r\n\r\n")));
        const QStringList entries{QStringLiteral("胃炎"), QStringLiteral("溃疡"), QString()};
        QCOMPARE(records::readPhraseLines(path), entries);
        for (int save = 0; save < 2; ++save) {
            QVERIFY(records::writePhraseList(path, records::readPhraseText(path)));
            QCOMPARE(records::readPhraseLines(path), entries);
        }
    }

    // A name that would leave the list folder (up, or down into a folder that is there) is
    // refused; a list that cannot be written is said and the dialog stays open with what was
    // typed.
    void refusalsAndFailedWrites()
    {
        w_fieldlist *d = w_fieldlist::open(nullptr);
        for (const QString &name : {QStringLiteral("../evil"), QStringLiteral("sub/evil"), QStringLiteral("sub\\evil")}) {
            const QString path = records::fieldListPath(name);
            QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
            DialogSeam::reset();
            d->init(name, path, 1);
            d->txt_moren->setText(QStringLiteral("x"));
            d->txtlist->setPlainText(QStringLiteral("胃炎"));
            QVERIFY2(!d->exbt_ok_Click(), qPrintable(name));
            QVERIFY2(DialogSeam::messages().join(QLatin1Char('|')).contains(QStringLiteral("不能用作")), qPrintable(name));
            QVERIFY2(!QFile::exists(path), qPrintable(path));
            QCOMPARE(defaultOf(name), QStringLiteral("-1"));
        }
        QVERIFY(!QFile::exists(st->path(QStringLiteral("set_info/bg_info/evil.flt"))));
        QVERIFY(!records::listNameUsable(QStringLiteral("a\tb")));
        QVERIFY(!records::listNameUsable(QString(100, QChar(0x80C3))));   // 300 bytes

        d->init(QStringLiteral("临床诊断"), records::fieldListPath(QStringLiteral("临床诊断")), 1);
        d->txtlist->setPlainText(QStringLiteral("胃炎"));
        setWriteFaultForTesting([](const QString &path) { return path.endsWith(QStringLiteral(".flt")); });
        QVERIFY(!d->exbt_ok_Click());
        QVERIFY(DialogSeam::messages().last().contains(QStringLiteral("内容没有保存")));
        QCOMPARE(w_fieldlist::current(), d);
        QVERIFY(d->isVisible());
    }

    void dictionary()
    {
        w_fieldzd *zd = w_fieldzd::toggle(nullptr);
        QVERIFY(zd);
        QStringList names;
        for (int i = 0; i < zd->cb_ks->count(); ++i)
            names << zd->cb_ks->itemText(i);
        QVERIFY(names.contains(QStringLiteral("检查号")));
        for (const char *left : {"报告日期", "标识号", "报告时间"})
            QVERIFY2(!names.contains(QString::fromUtf8(left)), left);

        // Nothing is written before a column is chosen.
        zd->txt_moren->setText(QStringLiteral("早"));
        zd->save_field_settings();
        QVERIFY(!QFile::exists(records::defaultFile()) || ini_keys(QStringLiteral("默认字段"), records::defaultFile()).isEmpty());

        const int k = int(names.indexOf(QStringLiteral("门诊号")));
        zd->cb_ks->setCurrentIndex(k);
        emit zd->cb_ks->activated(k);
        QCOMPARE(zd->txt_moren->text(), QString());   // the boxes show the column's settings
        zd->txt_moren->setText(QStringLiteral("MZ"));   // every change saves
        QCOMPARE(defaultOf(QStringLiteral("门诊号")), QStringLiteral("MZ"));

        // Date numbering starts the day once; later saves of the same day keep its count.
        zd->ck_date->setChecked(true);
        zd->save_field_settings();
        QCOMPARE(numbering(QStringLiteral("门诊号")), QStringLiteral("日期递增"));
        QCOMPARE(numbering(QStringLiteral("门诊号i")), QStringLiteral("1"));
        ini_write(QStringLiteral("递增字段"), QStringLiteral("门诊号i"), QStringLiteral("5"), records::numberingFile());
        zd->save_field_settings();
        QCOMPARE(numbering(QStringLiteral("门诊号i")), QStringLiteral("5"));
        ini_write(QStringLiteral("递增字段"), QStringLiteral("门诊号d"), QStringLiteral("2001/1/1"), records::numberingFile());
        zd->save_field_settings();
        QCOMPARE(numbering(QStringLiteral("门诊号i")), QStringLiteral("1"));
        QCOMPARE(numbering(QStringLiteral("门诊号d")), records::dayText(QDate::currentDate()));

        // A doctor column opens the doctor lists, modal, with the first department column.
        const int doc = int(names.indexOf(QStringLiteral("送诊医师")));
        zd->cb_ks->setCurrentIndex(doc);
        emit zd->cb_ks->activated(doc);
        QCOMPARE(zd->txtlist->toPlainText(), QStringLiteral("张医生\n李医生"));
        w_flistsong *doctors = w_flistsong::current();
        QVERIFY(doctors && doctors->isVisible());
        QCOMPARE(doctors->windowModality(), Qt::ApplicationModal);
        QCOMPARE(doctors->lb_szys->text(), QStringLiteral("送诊医师"));
        // 病区 comes first in the table and has no list: said, and only the own list is edited.
        QVERIFY(DialogSeam::messages().last().startsWith(QStringLiteral("未设置[病区]内容，如果想与之关联，应先对[病区]进行添加。")));
        QVERIFY(doctors->cb_ks->isHidden() && doctors->lb_szks->isHidden());
        doctors->txtlist->setPlainText(QStringLiteral("张医生\n李医生\n王医生"));
        doctors->save_doctor_list();
        doctors->close();
        // Closing reloads the dictionary's column.
        QCOMPARE(zd->txtlist->toPlainText(), QStringLiteral("张医生\n李医生\n王医生"));
        // A column that is no doctor column opens nothing.
        QTRY_VERIFY(!w_flistsong::current());
        zd->cb_ks->setCurrentIndex(k);
        emit zd->cb_ks->activated(k);
        QVERIFY(!w_flistsong::current());
    }

    void mergeDoctorLists_data()
    {
        QTest::addColumn<QString>("own");
        QTest::addColumn<QString>("department");
        QTest::addColumn<QString>("merged");
        QTest::newRow("whole lines: a shorter name is added") << "王明华" << "王明" << "王明华\r\n王明";
        QTest::newRow("held names stay once, new ones in order") << "张\r\n李" << "李\r\n赵\r\n钱" << "张\r\n李\r\n赵\r\n钱";
        QTest::newRow("no own list yet") << "" << "赵\r\n钱" << "赵\r\n钱";
    }
    void mergeDoctorLists()
    {
        QFETCH(QString, own);
        QFETCH(QString, department);
        QFETCH(QString, merged);
        QCOMPARE(::mergeDoctorLists(own, department), merged);
    }

    void doctorListsByDepartment()
    {
        w_flistsong *d = w_flistsong::open(nullptr);
        d->lb_szys->setText(QStringLiteral("送诊医师"));
        d->lb_szks->setText(QStringLiteral("送诊科室"));
        d->init();
        QCOMPARE(d->cb_ks->count(), 5);
        QCOMPARE(d->cb_ks->currentText(), QStringLiteral("全部"));
        QCOMPARE(d->txtlist->toPlainText(), QStringLiteral("张医生\n李医生"));

        d->cb_ks->setCurrentIndex(1);   // 消化内科, whose list the installation brings
        QCOMPARE(d->txtlist->toPlainText(), QStringLiteral("张医生\n李医生"));
        d->txtlist->setPlainText(QStringLiteral("王明\n赵医生"));
        d->save_doctor_list();
        QString text;
        QVERIFY(readGbkFile(records::doctorListPath(QStringLiteral("消化内科")), &text));
        QCOMPARE(text, QStringLiteral("王明\r\n赵医生"));
        QVERIFY(readGbkFile(records::fieldListPath(QStringLiteral("送诊医师")), &text));
        QCOMPARE(text, QStringLiteral("张医生\r\n李医生\r\n王明\r\n赵医生"));

        // A department without a list shows an empty box; 全部 shows the merged list, and
        // deleting a line there leaves the department's list alone.
        d->cb_ks->setCurrentIndex(2);
        QCOMPARE(d->txtlist->toPlainText(), QString());
        d->cb_ks->setCurrentIndex(0);
        QCOMPARE(d->txtlist->toPlainText(), QStringLiteral("张医生\n李医生\n王明\n赵医生"));
        d->txtlist->setPlainText(QStringLiteral("张医生\n李医生\n赵医生"));
        d->save_doctor_list();
        QVERIFY(readGbkFile(records::doctorListPath(QStringLiteral("消化内科")), &text));
        QCOMPARE(text, QStringLiteral("王明\r\n赵医生"));

        // A department that would name a file outside the list folder is refused.
        QVERIFY(writeGbkFile(records::fieldListPath(QStringLiteral("科别")), QStringLiteral("../../x")));
        d = w_flistsong::open(nullptr);
        d->lb_szys->setText(QStringLiteral("送诊医师"));
        d->lb_szks->setText(QStringLiteral("科别"));
        d->init();
        d->cb_ks->setCurrentIndex(1);
        d->txtlist->setPlainText(QStringLiteral("坏"));
        d->save_doctor_list();
        QVERIFY(DialogSeam::messages().last().contains(QStringLiteral("不能用作")));
        QVERIFY(!QFile::exists(st->path(QStringLiteral("set_info/bg_info/x.flt"))));
    }
};

QTEST_MAIN(TestFieldSettings)
#include "tst_fieldsettings.moc"
