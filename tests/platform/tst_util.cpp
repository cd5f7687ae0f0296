/*
 * Tests for the platform helpers: reading numbers and dates, colour numbers, twips, font
 * substitutes, refusal messages, Qt translations, system key locking, GBK text and files, bounded
 * stored numbers, and opening files with the desktop's program. Dialogs are recorded by DialogSeam
 * rather than shown, so tests check their text through DialogSeam::messages() and asked(). Each
 * `_data` slot fills the rows that the slot of the same name reads back with QFETCH.
 */
#include "platform/bounded.h"
#include "platform/dialogs.h"
#include "platform/gbk.h"
#include "platform/processes.h"
#include "platform/util.h"

#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QGuiApplication>
#include <QPalette>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

class TestUtil : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test function. Scripted mode is set first so the platform notices are
    // recorded rather than shown, and the reset then drops them, so each test counts only the
    // messages it caused itself.
    void init()
    {
        DialogSeam::setScripted(true);
        showPlatformNotices();
        DialogSeam::reset();
    }

    // The parse skips blanks, tabs and line feeds, and stops at the first character that cannot
    // continue the number. For example, "&O78" reads the octal digit 7 and stops at 8, so the
    // result is 7. A second sign ("--3") leaves nothing read, giving 0.
    void val_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("value");
        QTest::newRow("trailing letters") << "12abc" << 12.0;
        QTest::newRow("blanks between digits") << " 1 2" << 12.0;
        QTest::newRow("tabs and line feeds") << "\t1\n2\t" << 12.0;
        QTest::newRow("letters only") << "abc" << 0.0;
        QTest::newRow("empty") << "" << 0.0;
        QTest::newRow("hex") << "&H1F" << 31.0;
        QTest::newRow("hex lower case") << "&hff" << 255.0;
        QTest::newRow("octal") << "&O17" << 15.0;
        QTest::newRow("octal stops at 8") << "&O78" << 7.0;
        QTest::newRow("exponent") << "1.5E2" << 150.0;
        QTest::newRow("D exponent, negative") << "25D-1" << 2.5;
        QTest::newRow("exponent without digits") << "3E" << 3.0;
        QTest::newRow("negative fraction") << "-3.5" << -3.5;
        QTest::newRow("sign after a blank") << " - 4" << -4.0;
        QTest::newRow("second point stops") << "1.2.3" << 1.2;
        QTest::newRow("leading point") << ".5" << 0.5;
        QTest::newRow("carriage return stops") << "1\r2" << 1.0;
        QTest::newRow("two signs") << "--3" << 0.0;
        QTest::newRow("long number") << "2098765432" << 2098765432.0;
        // Overflow reads as infinity rather than failing, and a value too small to hold reads as
        // zero.
        QTest::newRow("too large") << "1E999" << qInf();
        QTest::newRow("too small") << "-1E-400" << 0.0;
    }
    void val()
    {
        QFETCH(QString, text);
        QFETCH(double, value);
        QCOMPARE(vbVal(text), value);
    }

    // Two-digit years take a century by the 00-29 and 30-99 windows. A year written with three or
    // four digits is taken as written, and is refused when it falls below 100.
    void dates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("stored");
        QTest::newRow("dashes") << "2015-3-4" << true << "2015-03-04 00:00:00";
        QTest::newRow("slashes") << "2015/3/4" << true << "2015-03-04 00:00:00";
        QTest::newRow("with time") << "2015-03-04 10:20:30" << true << "2015-03-04 10:20:30";
        QTest::newRow("hours and minutes") << "2015/3/4 8:05" << true << "2015-03-04 08:05:00";
        QTest::newRow("chinese") << "2015年3月4日" << true << "2015-03-04 00:00:00";
        QTest::newRow("chinese with time") << "2015年3月4日 10:20" << true << "2015-03-04 10:20:00";
        QTest::newRow("iso T") << "2015-03-04T10:20:30" << true << "2015-03-04 10:20:30";
        QTest::newRow("blanks around") << "  2015-3-4  " << true << "2015-03-04 00:00:00";
        // Two-digit years: 00-29 this century, 30-99 the last, at both edges of each.
        QTest::newRow("two-digit year") << "15-3-4" << true << "2015-03-04 00:00:00";
        QTest::newRow("two-digit year 00") << "00-3-4" << true << "2000-03-04 00:00:00";
        QTest::newRow("two-digit year 29") << "29-3-4" << true << "2029-03-04 00:00:00";
        QTest::newRow("two-digit year 30") << "30-3-4" << true << "1930-03-04 00:00:00";
        QTest::newRow("two-digit year 99") << "99/3/4" << true << "1999-03-04 00:00:00";
        // A year written with three or four digits is that year; one below 100 is no date a
        // row keeps, and no century is guessed for it.
        QTest::newRow("year 026") << "026-12-05" << false << "";
        QTest::newRow("year 0026") << "0026-12-05" << false << "";
        QTest::newRow("year 0099") << "0099年12月31日" << false << "";
        QTest::newRow("year 0100") << "0100-1-1" << true << "0100-01-01 00:00:00";
        QTest::newRow("year 999") << "999-1-1 8:00" << true << "0999-01-01 08:00:00";
        QTest::newRow("year 9999") << "9999-12-31" << true << "9999-12-31 00:00:00";
        QTest::newRow("no such day") << "2015-2-30" << false << "";
        QTest::newRow("no such hour") << "2015-2-3 25:00" << false << "";
        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("words") << "明天" << false << "";
        QTest::newRow("number only") << "12" << false << "";
        QTest::newRow("trailing text") << "2015-3-4abc" << false << "";
    }
    void dates()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, stored);
        QDateTime dt;
        // Both overloads are checked: the one with an out-parameter must return the same verdict
        // as the validity of the one that returns a QDateTime.
        QCOMPARE(readDateTime(text, &dt), ok);
        QCOMPARE(readDateTime(text).isValid(), ok);
        // The stored form is compared only for accepted text; dt is not inspected after a refusal.
        if (ok)
            QCOMPARE(formatDbDateTime(dt), stored);
    }

    void shortDate()
    {
        QCOMPARE(shortDateZh(QDate(2015, 3, 4)), QStringLiteral("2015/3/4"));
        QCOMPARE(shortDateZh(QDate(2015, 12, 24)), QStringLiteral("2015/12/24"));
    }

    void colours()
    {
        // Colour numbers are in BGR order. For 0xFF8000 the low byte 0x00 is red, 0x80 = 128 is
        // green and 0xFF = 255 is blue.
        QCOMPARE(vbColor(0x0000FF), QColor(255, 0, 0));      // red in the low byte
        QCOMPARE(vbColor(0xFF8000), QColor(0, 128, 255));
        QCOMPARE(toVbColor(QColor(0, 128, 255)), qint64(0xFF8000));
        // 12632256 is 0xC0C0C0, so this round trip goes through a grey with equal bytes.
        QCOMPARE(toVbColor(vbColor(12632256)), qint64(12632256));
        const QPalette pal = QGuiApplication::palette();
        // Numbers with the top bit set name system colours, which are taken from the application
        // palette rather than from their bytes.
        QCOMPARE(vbColor(0x8000000F), pal.color(QPalette::Button));      // button face
        QCOMPARE(vbColor(qint64(-2147483643)), pal.color(QPalette::Base)); // &H80000005 as a signed number
        QCOMPARE(vbColor(0x80000012), pal.color(QPalette::ButtonText));
        // As settings files hold them; a damaged number is the window's colour.
        QCOMPARE(vbColor(vbColorNumber(QStringLiteral("255"))), QColor(255, 0, 0));
        // -2147483633 and 2147483663 are the signed and unsigned readings of the same 32-bit
        // pattern 0x8000000F, and both must give the button face.
        QCOMPARE(vbColor(vbColorNumber(QStringLiteral("-2147483633"))), pal.color(QPalette::Button));
        QCOMPARE(vbColor(vbColorNumber(QStringLiteral("2147483663"))), pal.color(QPalette::Button));
        // Each value lies outside both the signed and the unsigned 32-bit range: 4294967296 is
        // 2^32 and -2147483649 is one below the smallest int32. Each falls back to the window
        // colour.
        for (const char *damaged : {"1e300", "-1e300", "4294967296", "-2147483649"})
            QCOMPARE(vbColor(vbColorNumber(QString::fromLatin1(damaged))), pal.color(QPalette::Window));
    }

    void twips()
    {
        // 15 twips make a pixel, and the result is rounded to nearest: 7/15 ≈ 0.47 gives 0 and
        // 8/15 ≈ 0.53 gives 1.
        QCOMPARE(twipsToPx(1500), 100);
        QCOMPARE(twipsToPx(7), 0);
        QCOMPARE(twipsToPx(8), 1);
        QCOMPARE(pxToTwips(100), 1500);
    }

    void fonts()
    {
        // The substitutions must be registered before QFont::substitute is asked, or it returns
        // the family unchanged.
        registerFontSubstitutions();
        // Qt keeps substitutes in lower case.
        QCOMPARE(QFont::substitute(QStringLiteral("宋体")), QStringLiteral("ar pl uming cn"));
        QCOMPARE(QFont::substitute(QStringLiteral("楷体_GB2312")), QStringLiteral("ar pl ukai cn"));
        QCOMPARE(QFont::substitute(QStringLiteral("微软雅黑")), QStringLiteral("wenquanyi micro hei"));
    }

    void refusals()
    {
        // Each call records one message, in call order, so asked().at(0) belongs to show_no_right.
        show_no_right();
        show_no_admin_right();
        QCOMPARE(DialogSeam::messages(),
                 QStringList({QStringLiteral("很抱歉，您没有权限执行本操作，如需要执行本操作，请使用[管理员]登录，到“用户设置”里开放相应权限即可！"),
                              QStringLiteral("此为[管理员]专有权限，请使用管理员身份登录！")}));
        QCOMPARE(DialogSeam::asked().at(0).icon, int(MB_EXCLAMATION));
        QCOMPARE(DialogSeam::asked().at(0).buttons, int(MB_OK));
    }

    // Qt's own dialogs speak Chinese once the translations are loaded.
    void qtDialogsInChinese()
    {
        // The translations must be loaded before the widgets are built, since their texts are set
        // at construction.
        QVERIFY(loadQtTranslations());
        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
        QColorDialog colours;
        // Without this option a platform dialog could be used, and it would have no QLabel
        // children to search.
        colours.setOption(QColorDialog::DontUseNativeDialog);
        QStringList labels;
        for (const QLabel *l : colours.findChildren<QLabel *>())
            labels << l->text();
        // On failure, every label found is printed, joined by '|'.
        QVERIFY2(labels.contains(QStringLiteral("基本颜色(&B)")), qPrintable(labels.join(QLatin1Char('|'))));
    }

    void systemKeys()
    {
        // The test starts unlocked and ends unlocked, so the lock state does not leak into later
        // tests.
        QVERIFY(!system_keys_locked());
        lock_system_keys(true);
        QVERIFY(system_keys_locked());
        lock_system_keys(false);
        QVERIFY(!system_keys_locked());
    }

    void gbkText()
    {
        const QString text = QStringLiteral("超声所见");
        // Each of the four characters encodes to two GBK bytes.
        QCOMPARE(toGbk(text), QByteArray("\xb3\xac\xc9\xf9\xcb\xf9\xbc\xfb"));
        QCOMPARE(fromGbk(toGbk(text)), text);
        QVERIFY(gbkCanEncode(text));
        // The emoji has no GBK code, so encoding is reported as impossible.
        QVERIFY(!gbkCanEncode(QStringLiteral("😀")));

        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("list.flt"));
        // The lines end with CRLF, LF and a lone CR. readGbkLines splits on each of these, while
        // readGbkFile returns the text byte for byte.
        QVERIFY(writeGbkFile(file, QStringLiteral("甲\r\n乙\n丙\r")));
        QCOMPARE(readGbkLines(file), QStringList({QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")}));
        QString whole;
        QVERIFY(readGbkFile(file, &whole));
        QCOMPARE(whole, QStringLiteral("甲\r\n乙\n丙\r"));
        // The directory "none" does not exist, so both the write and the read report failure
        // instead of creating or returning anything.
        QVERIFY(!writeGbkFile(dir.filePath(QStringLiteral("none/x.txt")), text));
        QVERIFY(!readGbkFile(dir.filePath(QStringLiteral("none/x.txt")), &whole));
    }

    // A stored value beyond its bound reads as absent, and its file is said to be damaged once
    // for its content: a page read for the window and again for the printout says it once, a
    // file written anew is said again.
    void boundedNumberSaysADamagedFileOnce()
    {
        // The file's content is what a damage notice is keyed to, so it is written before any
        // bounded read.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("layout.ini"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("WIDTH0=40000\n") > 0);
        f.close();

        // The bound is inclusive in both directions, and an absent value passes through without a
        // notice.
        QCOMPARE(boundedNumber(2200.0, 2200, file), std::optional<double>(2200.0));
        QCOMPARE(boundedNumber(-2200.0, 2200, file), std::optional<double>(-2200.0));
        QCOMPARE(boundedNumber(std::nullopt, 2200, file), std::nullopt);
        QVERIFY(DialogSeam::messages().isEmpty());

        // These four refusals cover just over the bound, far under it, infinity and NaN. Together
        // they give one notice, because the file content has not changed.
        QCOMPARE(boundedNumber(2200.5, 2200, file), std::nullopt);
        QCOMPARE(boundedNumber(-40000.0, 2200, file), std::nullopt);
        QCOMPARE(boundedNumber(std::numeric_limits<double>::infinity(), 2200, file), std::nullopt);
        QCOMPARE(boundedNumber(std::nan(""), 2200, file), std::nullopt);
        QCOMPARE(DialogSeam::messages().size(), 1);
        QVERIFY(DialogSeam::messages().first().contains(file));

        // Opening WriteOnly truncates the file. The new content counts as a new file, so the next
        // out-of-bound value gives a second notice.
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("WIDTH0=40000\nHEIGHT0=40000\n") > 0);
        f.close();
        QCOMPARE(boundedNumber(40000.0, 2200, file), std::nullopt);
        QCOMPARE(DialogSeam::messages().size(), 2);
    }

    // A file opened in the desktop's program: the outcome is told once, when the opener ends,
    // and is a failure when it ends with one (no program for the type) or cannot be started.
    void openWithDesktop_data()
    {
        QTest::addColumn<QString>("opener");   // a script's last line, or empty for no opener at all
        QTest::addColumn<bool>("opened");
        QTest::newRow("opened") << "exit 0" << true;
        QTest::newRow("no program for the type") << "exit 3" << false;
        QTest::newRow("action failed") << "exit 4" << false;
        // The shell kills itself, so the opener ends by a signal instead of an exit code.
        QTest::newRow("killed") << "kill -9 $$" << false;
        QTest::newRow("no opener") << "" << false;
    }
    void openWithDesktop()
    {
        QFETCH(QString, opener);
        QFETCH(bool, opened);
        QTemporaryDir dir;
        const QString script = dir.filePath(QStringLiteral("opener"));
        const QString seen = dir.filePath(QStringLiteral("seen"));
        // With no script written, desktopOpener names a path that does not exist, so the opener
        // cannot be started.
        if (!opener.isEmpty()) {
            QFile f(script);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The script first writes its first argument to the seen file, then runs the row's
            // last line. The space in the path checks that it arrives as one argument.
            f.write(QStringLiteral("#!/bin/sh\necho \"$1\" > '%1'\n%2\n").arg(seen, opener).toUtf8());
            f.close();
            QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        }
        // desktopOpener() returns a settable reference. It is saved and restored so later tests
        // use the real opener.
        const QString keep = desktopOpener();
        desktopOpener() = script;
        QVector<bool> told;
        ::openWithDesktop(QStringLiteral("/tmp/a b.ini"), [&](bool ok) { told << ok; });
        // The opener is restored before the outcome arrives, so openWithDesktop must have taken
        // the script path when it was called.
        desktopOpener() = keep;
        // The event loop is spun until the callback fires. Exactly one call is required, not one
        // per stage.
        QTRY_COMPARE(told.size(), 1);
        QCOMPARE(told.first(), opened);
        if (!opener.isEmpty()) {
            QFile f(seen);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll().trimmed(), QByteArray("/tmp/a b.ini"));
        }
    }
};

QTEST_MAIN(TestUtil)
#include "tst_util.moc"
