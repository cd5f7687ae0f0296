#pragma once
// "外部设备图像": the pictures of the folder an external device fills (a camera, a memory
// stick), kept in imgpath.txt; click previews, double-click imports as a still of the
// examination shown. The device's files are only read.
#include <QPointer>
#include <QStringList>
#include <QWidget>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

// The names the device list shows: ending in "jpg" or ".bmp", letter case aside, hidden
// files left out, sorted by name.
QStringList deviceImageNames(const QString &folder);
// The folder kept in <application folder>imgpath.txt; empty when there is none.
QString storedDeviceFolder();

class w_usbimg : public QWidget {
    Q_OBJECT
public:
    // Shows the window, owned by owner; a closed window is loaded anew.
    static w_usbimg *showFor(QWidget *owner);
    static w_usbimg *current();

    explicit w_usbimg(QWidget *owner = nullptr);

    QString deviceFolder() const { return m_folder; }

    // ---- Controls ---------------------------------------------------------------------------
    QPushButton *Command1 = nullptr;     // 刷        新
    QListWidget *file_img = nullptr;
    QPushButton *bt_pathset = nullptr;   // 设置路径
    QLabel *Image1 = nullptr;            // preview
    QLabel *Label1 = nullptr, *Label2 = nullptr;

    // ---- Event handlers (callable by name) ------------------------------------------------------
    void Command1_Click();
    void bt_pathset_Click();
    void file_img_Click(int row);
    void file_img_DblClick(int row);

private:
    void form_load();
    void setListFolder(const QString &folder);
    QString entryPath(int row) const;

    QString m_folder;
    bool m_listing = false;   // false shows nothing (no usable folder)
};
