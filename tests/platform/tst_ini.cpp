/*
 * Tests reading, writing and deleting INI settings held as GBK bytes, through ini_read,
 * ini_read_int, ini_write, ini_keys, ini_section_values and ini_delete. Each test builds the exact
 * file bytes with put, calls the functions, and checks the returned text or the whole file through
 * got. A missing key, section or file reads as the text "-1". Writes must keep every byte they do
 * not change, report failure through one scripted dialog, and leave no temporary file behind. init
 * runs before every test, so each one starts with no file and no recorded dialog messages.
 */
#include "platform/dialogs.h"
#include "platform/gbk.h"
#include "platform/ini.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

class TestIni : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Path of set.ini inside m_dir. The directory lasts for the whole test object, so init deletes
    // the file before each test.
    QString m_file;

    void put(const QByteArray &bytes)
    {
        QFile f(m_file);
        // Truncate makes the file hold exactly these bytes even when an earlier write left a
        // longer file.
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    QByteArray got() const
    {
        QFile f(m_file);
        // A file that cannot be opened gives a marker text instead of an empty array, so it can
        // never match expected bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

private Q_SLOTS:
    void init()
    {
        DialogSeam::setScripted(true);
        showPlatformNotices();
        // reset comes after showPlatformNotices, so anything that call records is not counted by
        // the messages() checks.
        DialogSeam::reset();
        m_file = m_dir.filePath(QStringLiteral("set.ini"));
        // missingFile and newFileUsesCrLf rely on the file being absent at the start.
        QFile::remove(m_file);
    }

    void read_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        const QString base = QStringLiteral("[Abc]\r\nKey=v\r\n");
        // Section and key names match without regard to case.
        QTest::newRow("names without case") << base << "aBC" << "KEY" << "v";
        // Blanks and tabs around the section name, the key and the value are dropped, but the
        // blank inside "v v" stays.
        QTest::newRow("blanks dropped") << "  [ s ]  \r\n\t k  =  v v \t\r\n" << "s" << "k" << "v v";
        QTest::newRow("blanks in the asked names") << base << " abc " << " key " << "v";
        QTest::newRow("empty value") << "[s]\r\nk=\r\n" << "s" << "k" << "";
        // A stored -1 reads exactly like a missing key, so callers cannot tell the two apart.
        QTest::newRow("stored -1") << "[s]\r\nk=-1\r\n" << "s" << "k" << "-1";
        // An absent key returns the text "-1", not an empty string.
        QTest::newRow("missing key") << base << "abc" << "other" << "-1";
        QTest::newRow("missing section") << base << "zzz" << "key" << "-1";
        // Keys are looked up only inside the asked section: k exists in [a] but not in [b].
        QTest::newRow("key of another section")
            << "[a]\r\nk=1\r\n[b]\r\nx=2\r\n" << "b" << "k" << "-1";
        QTest::newRow("comment line") << "[s]\r\n;k=1\r\n" << "s" << "k" << "-1";
        QTest::newRow("semicolon inside a value") << "[s]\r\nk=a;b\r\n" << "s" << "k" << "a;b";
        QTest::newRow("equals inside a value") << "[s]\r\nk=a=b\r\n" << "s" << "k" << "a=b";
        QTest::newRow("quotes around a value") << "[s]\r\nk=\"x y\"\r\n" << "s" << "k" << "x y";
        // The file uses bare line feeds and its last line has no line end, yet that last key is
        // still read.
        QTest::newRow("line feeds only") << "[s]\nk=1\nm=2" << "s" << "m" << "2";
        QTest::newRow("chinese names and value")
            << QStringLiteral("[标识号]\r\n当前=患者张三\r\n") << QStringLiteral("标识号")
            << QStringLiteral("当前") << QStringLiteral("患者张三");
        // A long value is returned whole, not cut at a fixed length.
        QTest::newRow("300 bytes whole") << "[s]\r\nk=" + QString(300, QLatin1Char('x')) + "\r\n"
                                         << "s" << "k" << QString(300, QLatin1Char('x'));
    }
    void read()
    {
        QFETCH(QString, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // The content is encoded to GBK first, so the file holds the bytes the reader will decode.
        put(toGbk(content));
        QCOMPARE(ini_read(section, key, m_file), expected);
    }

    // Blanks are dropped after decoding: a byte of a damaged file that does not decode keeps
    // no blank beside it, so a value read and written back reads the same.
    void damagedValueWrittenBack_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("expected");
        // \x81 is a lead byte with no byte after it, so it does not decode. Neither it nor the
        // blank before it reaches the value.
        QTest::newRow("blank, then a lead byte at the end") << QByteArray("abc \x81") << "abc";
        QTest::newRow("tab, then a lead byte at the end") << QByteArray("abc\t\x81") << "abc";
        QTest::newRow("in quotes") << QByteArray("\"abc\" \x81") << "abc";
    }
    void damagedValueWrittenBack()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        put("[s]\r\nk=" + value + "\r\nm=1\r\n");
        const QString s = QStringLiteral("s"), k = QStringLiteral("k");
        QCOMPARE(ini_read(s, k, m_file), expected);
        // ini_section_values must give the same value as ini_read for the same key.
        QCOMPARE(ini_section_values(s, m_file).value(k), expected);
        // Writing back what was read and reading again must give the same text.
        QVERIFY(ini_write(s, k, ini_read(s, k, m_file), m_file));
        QCOMPARE(ini_read(s, k, m_file), expected);
        // The neighbouring key m still reads 1 after the write.
        QCOMPARE(ini_read(QStringLiteral("s"), QStringLiteral("m"), m_file), QStringLiteral("1"));
    }

    void missingFile()
    {
        QCOMPARE(ini_read(QStringLiteral("s"), QStringLiteral("k"), m_file), QStringLiteral("-1"));
        // ini_read_int also returns text, and gives "-1" when the file does not exist.
        QCOMPARE(ini_read_int(QStringLiteral("s"), QStringLiteral("k"), m_file), QStringLiteral("-1"));
    }

    // Every byte outside the changed value stays as it was.
    void write_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");
        // "A" and "K" find [a] and k. Only the value changes; the comment line and m keep their
        // bytes.
        QTest::newRow("in place") << QByteArray("; top\r\n[a]\r\nk=1\r\nm=2\r\n") << "A" << "K" << "3"
                                  << QByteArray("; top\r\n[a]\r\nk=3\r\nm=2\r\n");
        // Only the old value is replaced; the blanks around it stay as they were.
        QTest::newRow("blanks around the old value kept")
            << QByteArray("[a]\r\nk = 1  \r\n") << "a" << "k" << "22" << QByteArray("[a]\r\nk = 22  \r\n");
        QTest::newRow("empty value filled") << QByteArray("[a]\r\nk=\r\n") << "a" << "k" << "x"
                                            << QByteArray("[a]\r\nk=x\r\n");
        // A new key goes after the last key of its section, before the blank line that separates
        // it from [b].
        QTest::newRow("key appended in its section")
            << QByteArray("[a]\r\nk=1\r\n\r\n[b]\r\nx=2\r\n") << "a" << "n" << "5"
            << QByteArray("[a]\r\nk=1\r\nn=5\r\n\r\n[b]\r\nx=2\r\n");
        QTest::newRow("key into an empty section")
            << QByteArray("[a]\r\n[b]\r\n") << "a" << "n" << "5" << QByteArray("[a]\r\nn=5\r\n[b]\r\n");
        // A section that does not exist is added at the end of the file, followed by its key.
        QTest::newRow("section appended") << QByteArray("[a]\r\nk=1\r\n") << "c" << "z" << "9"
                                          << QByteArray("[a]\r\nk=1\r\n[c]\r\nz=9\r\n");
        // A line end is added after the last line before anything is appended.
        QTest::newRow("no line end at the end")
            << QByteArray("[a]\r\nk=1") << "a" << "n" << "2" << QByteArray("[a]\r\nk=1\r\nn=2\r\n");
        // The file's own line-end style is followed for the new lines.
        QTest::newRow("line feed file stays so")
            << QByteArray("[a]\nk=1\n") << "b" << "n" << "2" << QByteArray("[a]\nk=1\n[b]\nn=2\n");
        // A value with a line break becomes one line: "\r\n" and "\n" each turn into one blank, so
        // the value cannot start a section such as [b].
        QTest::newRow("line break in a value stays one line")
            << QByteArray("[a]\r\n") << "a" << "k" << "x\r\n[b]\ny" << QByteArray("[a]\r\nk=x [b] y\r\n");
        // When two sections differ only in case, only the first one is written.
        QTest::newRow("first of two sections")
            << QByteArray("[a]\r\nk=1\r\n[A]\r\nk=2\r\n") << "a" << "k" << "7"
            << QByteArray("[a]\r\nk=7\r\n[A]\r\nk=2\r\n");
        // Bytes that do not decode, on other lines, are copied through unchanged.
        QTest::newRow("undecodable bytes elsewhere kept")
            << QByteArray("[a]\r\nq=\x81\x20\xff\r\nk=1\r\n") << "a" << "k" << "2"
            << QByteArray("[a]\r\nq=\x81\x20\xff\r\nk=2\r\n");
    }
    void write()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        put(before);
        QVERIFY(ini_write(section, key, value, m_file));
        QCOMPARE(got(), after);
        // A successful write shows no dialog.
        QVERIFY(DialogSeam::messages().isEmpty());
    }

    void newFileUsesCrLf()
    {
        QVERIFY(ini_write(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v"), m_file));
        // With no file present, a new file is created and uses CR LF line ends.
        QCOMPARE(got(), QByteArray("[s]\r\nk=v\r\n"));
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("value");
        // "-1" is stored as it is, even though reading it back looks the same as a missing key.
        QTest::newRow("-1") << QStringLiteral("-1");
        QTest::newRow("empty") << QString();
        QTest::newRow("chinese") << QStringLiteral("超声检查所见：肝脏大小正常");
        // 150 copies of a character that takes two bytes in GBK make a 300-byte value, which is
        // stored and read whole.
        QTest::newRow("300 bytes of chinese") << QString(150, QChar(0x80BA));   // 肺
    }
    void roundTrip()
    {
        QFETCH(QString, value);
        QVERIFY(ini_write(QStringLiteral("报告"), QStringLiteral("值"), value, m_file));
        QCOMPARE(ini_read(QStringLiteral("报告"), QStringLiteral("值"), m_file), value);
        // The value is stored as GBK bytes directly after "=" and before CR LF.
        QVERIFY(got().contains("=" + toGbk(value) + "\r\n"));
    }

    void missingFolderFails()
    {
        const QString folder = m_dir.filePath(QStringLiteral("nofolder"));
        const QString file = folder + QStringLiteral("/set.ini");
        // The write fails when the folder does not exist, and it does not create the folder.
        QVERIFY(!ini_write(QStringLiteral("s"), QStringLiteral("a"), QStringLiteral("1"), file));
        // The caller goes on; each failed write says so once.
        QVERIFY(!ini_write(QStringLiteral("s"), QStringLiteral("b"), QStringLiteral("2"), file));
        // Each of the two failed calls shows exactly one message.
        QCOMPARE(DialogSeam::messages(), QStringList({QStringLiteral("写出错！"), QStringLiteral("写出错！")}));
        // The message is shown with only an OK button and no icon.
        QCOMPARE(DialogSeam::asked().first().buttons, int(MB_OK));
        QCOMPARE(DialogSeam::asked().first().icon, int(MB_NOICON));
        QVERIFY(!QFileInfo::exists(folder));
    }

    // The disk fills while the new content is written: the kernel takes only the first bytes
    // (a file size limit stands in for the full disk, no root or mount needed). The settings
    // keep their old file byte for byte, the failure is said and nothing is left beside it.
    void shortWriteKeepsTheOldFile_data()
    {
        QTest::addColumn<int>("room");
        QTest::newRow("disk full") << 0;
        QTest::newRow("room for part of it") << 1000;
    }
    void shortWriteKeepsTheOldFile()
    {
        QFETCH(int, room);
        QByteArray old = "[\xb1\xea\xca\xb6\xba\xc5]\r\n\xb5\xb1\xc7\xb0=41\r\n";   // [标识号] 当前=41
        // The padding adds 2290 bytes (ten 22-byte sections and ninety 23-byte ones), so with room
        // 1000 the new content is cut partway through.
        for (int i = 0; i < 100; ++i)
            old += "[s" + QByteArray::number(i) + "]\r\nvalue=hospital\r\n";
        put(old);

        // With SIGXFSZ ignored, going over the size limit makes the write return an error instead
        // of ending the test process.
        const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
        rlimit before {};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &before), 0);
        rlimit full = before;
        // Only the soft limit is lowered, so the old limit can be set back afterwards.
        full.rlim_cur = rlim_t(room);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &full), 0);
        const bool written = ini_write(QStringLiteral("标识号"), QStringLiteral("当前"), QStringLiteral("42"), m_file);
        // The limits are set back before any check, so the later writes and the test's own output
        // are not limited.
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldSignal);

        QVERIFY(!written);
        QCOMPARE(got(), old);
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("写出错！")});
        // Hidden files are listed too, so a dot-named temporary file left behind would make this
        // check fail.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList(QStringLiteral("set.ini")));
        // Once there is room the same write goes through.
        QVERIFY(ini_write(QStringLiteral("标识号"), QStringLiteral("当前"), QStringLiteral("42"), m_file));
        QCOMPARE(ini_read(QStringLiteral("标识号"), QStringLiteral("当前"), m_file), QStringLiteral("42"));
    }

    void noTempFilesLeft()
    {
        for (int i = 0; i < 5; ++i)
            QVERIFY(ini_write(QStringLiteral("s"), QStringLiteral("k%1").arg(i), QString::number(i), m_file));
        // Five writes in a row leave only set.ini in the folder.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), QStringList(QStringLiteral("set.ini")));
    }

    void readInt_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected");
        QTest::newRow("number") << "12" << "12";
        // Only the leading digits are taken: "12abc" gives "12".
        QTest::newRow("leading number") << "12abc" << "12";
        QTest::newRow("negative") << " -5" << "-5";
        // Text with no digits gives "0", while an empty value gives "-1", the same as a missing
        // key.
        QTest::newRow("letters") << "abc" << "0";
        QTest::newRow("empty") << "" << "-1";
    }
    void readInt()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        put(toGbk(QStringLiteral("[s]\r\nk=") + stored + QStringLiteral("\r\n")));
        QCOMPARE(ini_read_int(QStringLiteral("s"), QStringLiteral("k"), m_file), expected);
        QCOMPARE(ini_read_int(QStringLiteral("s"), QStringLiteral("none"), m_file), QStringLiteral("-1"));
    }

    void walkAndDelete()
    {
        put("[a]\r\nk=1\r\nm=2\r\n[B]\r\nx=3\r\n[c]\r\ny=4\r\n");
        // The section name matches without case, and the keys come back in file order.
        QCOMPARE(ini_keys(QStringLiteral("A"), m_file), QStringList({"k", "m"}));
        QVERIFY(ini_delete(QStringLiteral("a"), QStringLiteral("K"), m_file));
        // An empty key deletes the whole section together with its keys.
        QVERIFY(ini_delete(QStringLiteral("b"), QString(), m_file));
        QCOMPARE(got(), QByteArray("[a]\r\nm=2\r\n[c]\r\ny=4\r\n"));
        // Deleting from a section that does not exist still returns true and changes nothing.
        QVERIFY(ini_delete(QStringLiteral("zz"), QStringLiteral("k"), m_file));
    }
};

QTEST_APPLESS_MAIN(TestIni)
#include "tst_ini.moc"
