/*
 * Drives a camera over a serial port from one window: each button or list choice sends one command
 * packet built by the visca helpers. The window is a single instance held in a weak pointer and is
 * deleted on close. Zoom and focus buttons use press and release, seen through an event filter.
 * The other buttons and the white-balance list send on click or choice. Opening the port at
 * construction and closing it in the destructor bracket the window's life. The window's place is
 * read from set.ini at load and written back on close.
 */
#include "capture/w_vqkset.h"

#include "capture/visca.h"
#include "model/appstate.h"
#include "platform/ini.h"
#include "platform/serial/portdevice.h"
#include "widgets/controls.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSerialPort>
#include <QTabWidget>

namespace {

// Becomes null once a close deletes the window, so instance builds a new one and reopens the port.
QPointer<w_vqkset> s_window;

// The packet of each press-and-release button: sent on press, then the stop on release
// (none for the focus modes).
struct PressPacket {
    // cmd is the command byte and press the value sent on mouse press. release is sent on mouse
    // release, but only when stopOnRelease is set.
    quint8 cmd, press, release;
    bool stopOnRelease;
};
// Indexed by each cmd button's "index" property, in caption order.
const PressPacket kPress[6] = {
    {0x07, 0x26, 0x00, true},   // 放大: zoom tele, speed 6
    {0x07, 0x36, 0x00, true},   // 缩小: zoom wide, speed 6
    {0x08, 0x22, 0x00, true},   // 焦加: focus far, speed 2
    {0x08, 0x32, 0x00, true},   // 焦减: focus near, speed 2
    {0x38, 0x02, 0, false},     // 自动: auto focus
    {0x38, 0x03, 0, false},     // 手动: manual focus
};

// The packet of each click button cmd1(0) … cmd1(11).
const quint8 kClick[12][2] = {
    {0x03, 0x03}, {0x03, 0x02},   // red down, up
    {0x04, 0x03}, {0x04, 0x02},   // blue down, up
    {0x03, 0x00}, {0x04, 0x00},   // red reset, blue reset
    {0x0D, 0x03}, {0x0D, 0x02},   // brightness down, up
    {0x33, 0x02}, {0x33, 0x03},   // back light on, off
    {0x39, 0x00}, {0x39, 0x0D},   // exposure full auto, bright mode
};

} // namespace

w_vqkset *w_vqkset::instance(QWidget *owner)
{
    // owner counts only when the window is built; later calls return the existing window
    // unchanged.
    if (!s_window)
        s_window = new w_vqkset(owner);
    return s_window;
}

bool w_vqkset::isLoaded()
{
    return !s_window.isNull();
}

void w_vqkset::showWindow(QWidget *owner)
{
    w_vqkset *w = instance(owner);
    w->show();
    w->raise();
}

w_vqkset::w_vqkset(QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                         | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("w_vqkset"));
    setWindowTitle(QStringLiteral("数码相机控制"));
    setAttribute(Qt::WA_DeleteOnClose);
    // 2880/15 by 3225/15 + 16 gives 192 × 231 pixels.
    setFixedSize(2880 / 15, 3225 / 15 + 16);

    com1 = new QSerialPort(this);
    com1->setObjectName(QStringLiteral("com1"));

    tb_y = new QTabWidget(this);
    tb_y->setObjectName(QStringLiteral("tb_y"));
    tb_y->setGeometry(4, 4, width() - 8, 150);
    auto *general = new QWidget;
    auto *colour = new QWidget;
    auto *bright = new QWidget;
    tb_y->addTab(general, QStringLiteral("常规"));
    tb_y->addTab(colour, QStringLiteral("色彩"));
    tb_y->addTab(bright, QStringLiteral("亮度"));
    // tabBarClicked also fires for the tab already shown, so clicking the colour tab again sends
    // its packet again.
    connect(tb_y->tabBar(), &QTabBar::tabBarClicked, this, &w_vqkset::tb_y_Click);

    const int fw = width() - 20;
    Frame4 = new QGroupBox(QStringLiteral("缩放"), general);
    Frame4->setObjectName(QStringLiteral("Frame4"));
    Frame4->setGeometry(4, 2, fw, 48);
    Frame1 = new QGroupBox(QStringLiteral("聚焦"), general);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setGeometry(4, 52, fw, 68);
    const QString pressCaptions[6] = {QStringLiteral("放大"), QStringLiteral("缩小"), QStringLiteral("焦加"),
                                      QStringLiteral("焦减"), QStringLiteral("自动"), QStringLiteral("手动")};
    for (int i = 0; i < 6; ++i) {
        QGroupBox *box = i < 2 ? Frame4 : Frame1;
        auto *b = button(box, "cmd", pressCaptions[i]);
        b->setProperty("index", i);
        // Pressing and releasing the mouse sends; a click or a key does not.
        b->setFocusPolicy(Qt::NoFocus);
        b->installEventFilter(this);
        // The first two buttons fill one row of the zoom box; the other four make two rows in the
        // focus box. For example i = 3 gives slot 1, placed at (88, 18).
        const int slot = i < 2 ? i : i - 2;
        b->setGeometry(6 + (slot % 2) * 82, 18 + (slot / 2) * 24, 76, 22);
        cmd << b;
    }

    Frame2 = new QGroupBox(colour);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    Frame2->setGeometry(4, 2, fw, 58);
    Frame5 = new QGroupBox(QStringLiteral("白平衡模式："), colour);
    Frame5->setObjectName(QStringLiteral("Frame5"));
    Frame5->setGeometry(4, 62, fw, 50);
    Frame3 = new QGroupBox(QStringLiteral("亮度"), bright);
    Frame3->setObjectName(QStringLiteral("Frame3"));
    Frame3->setGeometry(4, 2, fw, 68);
    Frame6 = new QGroupBox(QStringLiteral("背景光"), bright);
    Frame6->setObjectName(QStringLiteral("Frame6"));
    Frame6->setGeometry(4, 72, fw, 46);

    Label2 = new QLabel(QStringLiteral("红"), Frame2);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(6, 10, 16, 20);
    Label3 = new QLabel(QStringLiteral("蓝"), Frame2);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(6, 34, 16, 20);

    const QString clickCaptions[12] = {QStringLiteral("减"), QStringLiteral("增"), QStringLiteral("减"),
                                       QStringLiteral("增"), QStringLiteral("默认"), QStringLiteral("默认"),
                                       QStringLiteral("减"), QStringLiteral("增"), QStringLiteral("开"),
                                       QStringLiteral("关"), QStringLiteral("自动"), QStringLiteral("手动")};
    for (int i = 0; i < 12; ++i) {
        // Buttons 0 to 5 go in the colour box, 8 and 9 in the back-light box, and 6, 7, 10 and 11
        // in the brightness box.
        QWidget *box = i < 6 ? static_cast<QWidget *>(Frame2) : i < 8 || i > 9 ? Frame3 : Frame6;
        auto *b = button(box, "cmd1", clickCaptions[i]);
        b->setProperty("index", i);
        // i is captured by value, so each button sends its own row of kClick.
        connect(b, &QPushButton::clicked, this, [this, i] { cmd1_Click(i); });
        cmd1 << b;
    }
    // Rows: red (0, 1, 4), blue (2, 3, 5); brightness (6, 7 / 10, 11); back light (8, 9).
    const QRect places[12] = {{26, 10, 44, 22}, {74, 10, 44, 22}, {26, 34, 44, 22}, {74, 34, 44, 22},
                              {122, 10, 48, 22}, {122, 34, 48, 22}, {6, 18, 76, 22}, {88, 18, 76, 22},
                              {6, 18, 76, 22}, {88, 18, 76, 22}, {6, 42, 76, 22}, {88, 42, 76, 22}};
    for (int i = 0; i < 12; ++i)
        cmd1[i]->setGeometry(places[i]);

    cam_wb = new QComboBox(Frame5);
    cam_wb->setObjectName(QStringLiteral("cam_wb"));
    cam_wb->setEditable(true);
    // Typed text never becomes an item, so cam_wb_Click can tell a list choice from typing by
    // comparing texts.
    cam_wb->setInsertPolicy(QComboBox::NoInsert);
    cam_wb->addItems({QStringLiteral("自动"), QStringLiteral("室内"), QStringLiteral("室外")});
    cam_wb->setCurrentIndex(2);
    cam_wb->setGeometry(6, 18, fw - 12, 24);
    connect(cam_wb, &QComboBox::activated, this, &w_vqkset::cam_wb_Click);

    cmd_save = button(this, "cmd_save", QStringLiteral("保存设置"));
    cmd_save->setGeometry(4, 158, 88, 24);
    connect(cmd_save, &QPushButton::clicked, this, &w_vqkset::cmd_save_Click);
    cmd_dft = button(this, "cmd_dft", QStringLiteral("恢复出厂设置"));
    cmd_dft->setGeometry(96, 158, width() - 100, 24);
    connect(cmd_dft, &QPushButton::clicked, this, &w_vqkset::cmd_dft_Click);

    lb_port = new QLabel(this);
    lb_port->setObjectName(QStringLiteral("lb_port"));
    lb_port->setStyleSheet(QStringLiteral("color: red;"));
    lb_port->setGeometry(4, 186, width() - 8, 40);
    lb_port->setWordWrap(true);
    lb_port->hide();

    // Loading: the stored place (twips), then the port.
    bool okLeft = false, okTop = false;
    // The stored place is divided by 15 to get pixels: a left of 1500 gives x 100.
    const double left = setIni("vqkset", "left").toDouble(&okLeft);
    const double top = setIni("vqkset", "top").toDouble(&okTop);
    if (setIni("vqkset", "left") == QLatin1String("-1"))
        okLeft = false;
    if (setIni("vqkset", "top") == QLatin1String("-1"))
        okTop = false;
    // Each axis is read on its own: "-1" or text that is not a number keeps that axis where it
    // already is.
    if (okLeft || okTop)
        move(okLeft ? int(left / 15) : x(), okTop ? int(top / 15) : y());
    // The port opens last, after lb_port exists, because showPortState writes into it.
    comset();
}

w_vqkset::~w_vqkset()
{
    closecom();
}

void w_vqkset::writesize()
{
    const QString ini = setIniPath();
    // The inverse of loading: x 100 is stored as 1500.
    ini_write(QStringLiteral("vqkset"), QStringLiteral("left"), QString::number(x() * 15), ini);
    ini_write(QStringLiteral("vqkset"), QStringLiteral("top"), QString::number(y() * 15), ini);
}

void w_vqkset::comset()
{
    const int port = visca::cameraPortNumber(setIni("comset", "shu"));
    QString error;
    // The port is closed first so comset can be called again to switch ports.
    if (com1->isOpen())
        com1->close();
    const bool opened = openNumberedPort(*com1, port, 9600, &error);
    // An empty error hides the notice; otherwise the notice shows, with the error text as its
    // tooltip.
    showPortState(port, opened ? QString() : error);
}

void w_vqkset::closecom()
{
    if (com1 && com1->isOpen())
        com1->close();
}

bool w_vqkset::portOpen() const
{
    return com1->isOpen();
}

void w_vqkset::showPortState(int port, const QString &error)
{
    // The operator learns here why the camera does not answer; no message box interrupts.
    if (error.isEmpty()) {
        lb_port->hide();
        return;
    }
    lb_port->setText(port < 1 ? QStringLiteral("相机串口设置无效，无法控制相机。")
                              : QStringLiteral("相机串口%1无法打开，无法控制相机。").arg(port));
    lb_port->setToolTip(error);
    lb_port->show();
}

void w_vqkset::send(const QByteArray &packet)
{
    // With the port closed, packets are dropped without a message; lb_port already says why.
    if (!com1->isOpen())
        return;
    com1->write(packet);
    com1->flush();
}

void w_vqkset::cmd_MouseDown(int index)
{
    if (index >= 0 && index < 6)
        send(visca::command(kPress[index].cmd, kPress[index].press));
}

void w_vqkset::cmd_MouseUp(int index)
{
    // The focus-mode buttons send nothing on release.
    if (index >= 0 && index < 6 && kPress[index].stopOnRelease)
        send(visca::command(kPress[index].cmd, kPress[index].release));
}

void w_vqkset::cmd1_Click(int index)
{
    if (index >= 0 && index < 12)
        send(visca::command(kClick[index][0], kClick[index][1]));
}

void w_vqkset::cam_wb_Click(int index)
{
    // Only an entry chosen from the list sends; typed text does not.
    if (index < 0 || index > 2 || cam_wb->itemText(index) != cam_wb->currentText())
        return;
    // The list index, 0 to 2, is sent as the command's value byte.
    send(visca::command(0x35, quint8(index)));
}

void w_vqkset::tb_y_Click(int index)
{
    // Showing the colour tab sends a packet of its own.
    if (index == 1)
        send(visca::command(0x35, 0x05));
}

void w_vqkset::cmd_save_Click()
{
    // Saving and restoring defaults differ only in visca::memory's first argument.
    send(visca::memory(0x01, 0x7F));
}

void w_vqkset::cmd_dft_Click()
{
    send(visca::memory(0x00, 0x7F));
}

bool w_vqkset::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease) {
        auto *b = qobject_cast<QPushButton *>(watched);
        // Only the press-and-release buttons are handled here; their "index" property picks the
        // row of kPress.
        if (b && cmd.contains(b)) {
            const int i = b->property("index").toInt();
            if (event->type() == QEvent::MouseButtonPress)
                cmd_MouseDown(i);
            else
                cmd_MouseUp(i);
        }
    }
    // The event is passed on, so the button still draws its pressed state.
    return QWidget::eventFilter(watched, event);
}

void w_vqkset::closeEvent(QCloseEvent *event)
{
    // The place is saved before the base close; with WA_DeleteOnClose the destructor then closes
    // the port.
    writesize();
    QWidget::closeEvent(event);
}
