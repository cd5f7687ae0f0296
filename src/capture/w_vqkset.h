#pragma once
// The camera remote control "数码相机控制": VISCA packets to the camera on the serial port
// set.ini [comset] shu, one packet per press, release or click; nothing is read back.
#include <QPointer>
#include <QVector>
#include <QWidget>

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSerialPort;
class QTabWidget;

class w_vqkset : public QWidget {
    Q_OBJECT
public:
    // The one window, loaded (which opens its port) on first use, not shown; owner becomes
    // its owner when it is made.
    static w_vqkset *instance(QWidget *owner = nullptr);
    static bool isLoaded();
    // Shows the window, loading it first when needed.
    static void showWindow(QWidget *owner);

    ~w_vqkset() override;

    // ---- Public operations -------------------------------------------------------------
    void writesize();
    void comset();
    void closecom();
    bool portOpen() const;

    // ---- Controls ------------------------------------------------------------------------
    QTabWidget *tb_y = nullptr;          // 常规, 色彩, 亮度
    QGroupBox *Frame1 = nullptr, *Frame2 = nullptr, *Frame3 = nullptr, *Frame4 = nullptr,
              *Frame5 = nullptr, *Frame6 = nullptr;
    QVector<QPushButton *> cmd;          // zoom and focus: press and release
    QVector<QPushButton *> cmd1;         // colour, brightness, back light: click
    QComboBox *cam_wb = nullptr;         // white balance
    QLabel *Label2 = nullptr, *Label3 = nullptr;
    QPushButton *cmd_save = nullptr;     // 保存设置
    QPushButton *cmd_dft = nullptr;      // 恢复出厂设置
    QLabel *lb_port = nullptr;           // says when the camera port could not be opened
    QSerialPort *com1 = nullptr;

    // ---- Event handlers (callable by name) ---------------------------------------------------
    void cmd_MouseDown(int index);
    void cmd_MouseUp(int index);
    void cmd1_Click(int index);
    void cam_wb_Click(int index);
    void tb_y_Click(int index);
    void cmd_save_Click();
    void cmd_dft_Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    explicit w_vqkset(QWidget *owner);
    void send(const QByteArray &packet);
    void showPortState(int port, const QString &error);
};
