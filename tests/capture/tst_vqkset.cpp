// The camera remote control on a pseudo-terminal pair: the exact VISCA bytes of each button,
// the port taken from [comset] shu, the window's place kept in [vqkset].
#include "capture/visca.h"
#include "capture/w_vqkset.h"
#include "common/stationfixture.h"
#include "model/appstate.h"
#include "platform/ini.h"
#include "platform/serial/portdevice.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QtTest>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

// One end of a pty pair stands for the camera: what the window writes to the other end
// arrives here.
class FakeCamera {
public:
    FakeCamera()
    {
        // openpty writes the slave's device path here; the tests hand that path to the window
        // through setSerialPortDevice, while this object reads from the master end.
        char name[128] = {};
        // If openpty fails, m_path stays empty, and init's QVERIFY on path() stops the test; both
        // descriptors stay -1, so the destructor closes nothing.
        if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) == 0) {
            m_path = QString::fromLocal8Bit(name);
            // The master is put in raw mode so the window's bytes arrive unchanged, and made
            // non-blocking so received() can drain it without waiting.
            termios t{};
            ::tcgetattr(m_master, &t);
            ::cfmakeraw(&t);
            ::tcsetattr(m_master, TCSANOW, &t);
            ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
        }
    }
    ~FakeCamera()
    {
        if (m_master >= 0)
            ::close(m_master);
        if (m_slave >= 0)
            ::close(m_slave);
    }
    QString path() const { return m_path; }
    // Everything received so far.
    QByteArray received()
    {
        char buf[256];
        // Reads until read returns 0 or -1 (nothing waiting, since the descriptor is non-blocking)
        // and keeps the bytes in m_got, so later calls return the whole stream. For example, a
        // 12-byte sequence read as 6 bytes and then 6 more still compares equal to the full 12.
        for (;;) {
            const ssize_t n = ::read(m_master, buf, sizeof buf);
            if (n <= 0)
                break;
            m_got.append(buf, int(n));
        }
        return m_got;
    }
    // Drains first, so bytes still waiting in the pty are dropped too and don't show up in a later
    // received().
    void clear()
    {
        received();
        m_got.clear();
    }

private:
    int m_master = -1, m_slave = -1;
    QString m_path;
    // Every byte read since construction or the last clear().
    QByteArray m_got;
};

// Spaces are removed before decoding, so "81 01 FF" gives three bytes.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

} // namespace

class TestVqkset : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> m_station;
    std::unique_ptr<FakeCamera> m_camera;

    // With an empty shu the key stays deleted by init(), so the window reads a missing [comset]
    // shu. The window is a singleton reached through showWindow and instance().
    w_vqkset *openOnPort(const QString &shu)
    {
        if (!shu.isEmpty())
            ini_write(QStringLiteral("comset"), QStringLiteral("shu"), shu, setIniPath());
        w_vqkset::showWindow(nullptr);
        return w_vqkset::instance();
    }

private Q_SLOTS:
    // Each test and each data row gets a fresh station and pty, and [comset] shu is deleted so no
    // stored port carries over.
    void init()
    {
        m_station = std::make_unique<StationFixture>(false);
        QVERIFY(m_station->isValid());
        m_camera = std::make_unique<FakeCamera>();
        QVERIFY(!m_camera->path().isEmpty());
        ini_delete(QStringLiteral("comset"), QStringLiteral("shu"), setIniPath());
    }
    // The window is deleted so the next showWindow builds a new one that reads the ini again. It
    // goes before the camera, so its port is closed while the pty still exists. Ports 1 to 3 are
    // unmapped so no path stays behind.
    void cleanup()
    {
        if (w_vqkset::isLoaded())
            delete w_vqkset::instance();
        for (int n = 1; n <= 3; ++n)
            setSerialPortDevice(n, QString());
        m_camera.reset();
        m_station.reset();
    }

    void portSetting_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("port");
        // A missing key gives the default port 2, "串口N" and a bare digit give N, and "COM3" gives
        // 0, meaning no port.
        QTest::newRow("missing") << QString() << 2;
        QTest::newRow("串口1") << QStringLiteral("串口1") << 1;
        QTest::newRow("串口2") << QStringLiteral("串口2") << 2;
        QTest::newRow("digit") << QStringLiteral("1") << 1;
        QTest::newRow("three") << QStringLiteral("3") << 3;
        QTest::newRow("COM3") << QStringLiteral("COM3") << 0;
    }
    void portSetting()
    {
        QFETCH(QString, stored);
        QFETCH(int, port);
        // An empty stored value is passed as "-1", which the "missing" row expects to map to 2.
        QCOMPARE(visca::cameraPortNumber(stored.isEmpty() ? QStringLiteral("-1") : stored), port);
        // The window opens exactly that port: the pty stands on it and nowhere else.
        if (port > 0)
            setSerialPortDevice(port, m_camera->path());
        w_vqkset *w = openOnPort(stored);
        QCOMPARE(w->portOpen(), port > 0);
        // The warning label shows only when there is no port number. For example, COM3 gives 0,
        // portOpen() is false and lb_port is visible.
        QCOMPARE(w->lb_port->isVisibleTo(w), port == 0);
    }

    // action chooses how the control is driven, and index selects from cmd, cmd1, cam_wb or the
    // tabs. The press rows expect two 6-byte packets from one press and release.
    void packetTable_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("index");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("放大") << "press" << 0 << hex("81 01 04 07 26 FF 81 01 04 07 00 FF");
        QTest::newRow("缩小") << "press" << 1 << hex("81 01 04 07 36 FF 81 01 04 07 00 FF");
        QTest::newRow("焦加") << "press" << 2 << hex("81 01 04 08 22 FF 81 01 04 08 00 FF");
        QTest::newRow("焦减") << "press" << 3 << hex("81 01 04 08 32 FF 81 01 04 08 00 FF");
        QTest::newRow("聚焦自动") << "press" << 4 << hex("81 01 04 38 02 FF");
        QTest::newRow("聚焦手动") << "press" << 5 << hex("81 01 04 38 03 FF");
        QTest::newRow("红减") << "click" << 0 << hex("81 01 04 03 03 FF");
        QTest::newRow("红增") << "click" << 1 << hex("81 01 04 03 02 FF");
        QTest::newRow("蓝减") << "click" << 2 << hex("81 01 04 04 03 FF");
        QTest::newRow("蓝增") << "click" << 3 << hex("81 01 04 04 02 FF");
        QTest::newRow("红默认") << "click" << 4 << hex("81 01 04 03 00 FF");
        QTest::newRow("蓝默认") << "click" << 5 << hex("81 01 04 04 00 FF");
        QTest::newRow("亮度减") << "click" << 6 << hex("81 01 04 0D 03 FF");
        QTest::newRow("亮度增") << "click" << 7 << hex("81 01 04 0D 02 FF");
        QTest::newRow("背景光开") << "click" << 8 << hex("81 01 04 33 02 FF");
        QTest::newRow("背景光关") << "click" << 9 << hex("81 01 04 33 03 FF");
        QTest::newRow("亮度自动") << "click" << 10 << hex("81 01 04 39 00 FF");
        QTest::newRow("亮度手动") << "click" << 11 << hex("81 01 04 39 0D FF");
        QTest::newRow("白平衡自动") << "wb" << 0 << hex("81 01 04 35 00 FF");
        QTest::newRow("白平衡室内") << "wb" << 1 << hex("81 01 04 35 01 FF");
        QTest::newRow("白平衡室外") << "wb" << 2 << hex("81 01 04 35 02 FF");
        QTest::newRow("色彩页") << "tab" << 1 << hex("81 01 04 35 05 FF");
        QTest::newRow("常规页") << "tab" << 0 << QByteArray();
        // The save packet must come before the zoom button's two packets, with nothing in between.
        QTest::newRow("保存设置, then zoom") << "save" << 0 << hex("81 01 04 3F 01 7F FF 81 01 04 07 26 FF 81 01 04 07 00 FF");
        QTest::newRow("恢复出厂设置") << "default" << 0 << hex("81 01 04 3F 00 7F FF");
    }
    void packetTable()
    {
        QFETCH(QString, action);
        QFETCH(int, index);
        QFETCH(QByteArray, bytes);
        setSerialPortDevice(1, m_camera->path());
        w_vqkset *w = openOnPort(QStringLiteral("串口1"));
        QVERIFY(w->portOpen());
        // Lets any queued write happen before checking that opening sent nothing.
        QCoreApplication::processEvents();
        // Opening the window sends nothing, and the white balance shows 室外 unsent.
        QCOMPARE(m_camera->received(), QByteArray());
        // The combo already shows 室外, yet the 白平衡室外 row expects its packet, so choosing the shown
        // value still sends.
        QCOMPARE(w->cam_wb->currentText(), QStringLiteral("室外"));

        if (action == QLatin1String("press")) {
            // Real mouse presses and releases on the button.
            QTest::mousePress(w->cmd[index], Qt::LeftButton);
            QTest::mouseRelease(w->cmd[index], Qt::LeftButton);
        } else if (action == QLatin1String("click")) {
            w->cmd1[index]->click();
        } else if (action == QLatin1String("wb")) {
            w->cam_wb->setCurrentIndex(index);
            // setCurrentIndex alone doesn't emit activated, so it is emitted as a user's choice
            // would emit it.
            Q_EMIT w->cam_wb->activated(index);
        } else if (action == QLatin1String("tab")) {
            Q_EMIT w->tb_y->tabBar()->tabBarClicked(index);
        } else if (action == QLatin1String("save")) {
            w->cmd_save->click();
            QTest::mousePress(w->cmd[0], Qt::LeftButton);
            QTest::mouseRelease(w->cmd[0], Qt::LeftButton);
        } else {
            w->cmd_dft->click();
        }
        // An empty expectation would let QTRY_COMPARE pass at once, so events run first and then
        // nothing may have arrived.
        if (bytes.isEmpty()) {
            QCoreApplication::processEvents();
            QCOMPARE(m_camera->received(), QByteArray());
        } else {
            // Polls, processing events, until the accumulated bytes equal the whole expected
            // stream or the wait times out.
            QTRY_COMPARE(m_camera->received(), bytes);
        }
    }

    void keyboardAndTypedTextSendNothing()
    {
        setSerialPortDevice(2, m_camera->path());
        // No stored port, so the window takes the default port 2, where the pty stands.
        w_vqkset *w = openOnPort(QString());
        QVERIFY(w->portOpen());
        // A press-and-release button ignores the keyboard; a typed white balance is not sent.
        QTest::keyClick(w->cmd[0], Qt::Key_Space);
        w->cam_wb->setEditText(QStringLiteral("日光"));
        QTest::keyClick(w->cam_wb, Qt::Key_Return);
        // The tab 色彩 sends each time it is chosen; the white balance keeps its text.
        Q_EMIT w->tb_y->tabBar()->tabBarClicked(1);
        Q_EMIT w->tb_y->tabBar()->tabBarClicked(1);
        // Exactly the two tab packets: the Space key and the typed Return sent nothing.
        QTRY_COMPARE(m_camera->received(), hex("81 01 04 35 05 FF 81 01 04 35 05 FF"));
        QCOMPARE(w->cam_wb->currentText(), QStringLiteral("日光"));
    }

    void portThatCannotOpenIsSaid()
    {
        setSerialPortDevice(3, QStringLiteral("/nonexistent/tty"));
        w_vqkset *w = openOnPort(QStringLiteral("3"));
        QVERIFY(!w->portOpen());
        QVERIFY(w->lb_port->isVisibleTo(w));
        // The label names the port it failed to open, here 3.
        QVERIFY(w->lb_port->text().contains(QLatin1Char('3')));
        // Buttons do nothing harmful without a port.
        w->cmd1[0]->click();
        // The settings dialog's reopening opens the port once it exists.
        setSerialPortDevice(3, m_camera->path());
        // Closing and reopening reads the mapping again, now pointing at the pty.
        w->closecom();
        w->comset();
        QVERIFY(w->portOpen());
        QVERIFY(!w->lb_port->isVisibleTo(w));
        w->cmd1[1]->click();
        // Only cmd1[1]'s packet arrives, so the click made without a port left nothing to be sent
        // later.
        QTRY_COMPARE(m_camera->received(), hex("81 01 04 03 02 FF"));
    }

    void placeKeptAcrossOpenings()
    {
        setSerialPortDevice(2, m_camera->path());
        w_vqkset *w = openOnPort(QString());
        w->move(150, 90);
        w->close();
        QTRY_VERIFY(!w_vqkset::isLoaded());
        // The stored values are 15 times the position: 150 × 15 = 2250 and 90 × 15 = 1350.
        QCOMPARE(ini_read(QStringLiteral("vqkset"), QStringLiteral("left"), setIniPath()), QStringLiteral("2250"));
        QCOMPARE(ini_read(QStringLiteral("vqkset"), QStringLiteral("top"), setIniPath()), QStringLiteral("1350"));
        // A new window reads the kept place back and opens its port again.
        w = openOnPort(QString());
        QCOMPARE(w->pos(), QPoint(150, 90));
        QVERIFY(w->portOpen());
    }
};

QTEST_MAIN(TestVqkset)
#include "tst_vqkset.moc"
