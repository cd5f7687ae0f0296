#pragma once
// The signature picker "电子签名": the pictures of line/qm/, a preview, adding and deleting
// pictures, and the choice that puts a picture on the report's signature line (the one the
// report stored in stationWindows().g_signature_line), optionally as the default of that line in the
// layout file in use. One instance, modeless, owned by the main window.
#include <QString>
#include <QWidget>

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

class w_dzqm : public QWidget {
    Q_OBJECT
public:
    // Shows the picker for the signature line just clicked; the layout file in use now is the
    // one a default goes into.
    static w_dzqm *showFor(QWidget *owner);
    static w_dzqm *loaded();
    // <application folder>line/qm/
    static QString folder();

    // The list shows the signature folder again, the management frame hides.
    void choose();
    void File1_Click();
    // 选择 (and a double click in the list).
    void Command3_Click();
    void Command1_Click();
    void Command2_Click();
    void Command5_Click();

    QListWidget *File1 = nullptr;
    QGroupBox *Frame1 = nullptr;
    QLabel *pic_see = nullptr;
    QPushButton *Command5 = nullptr;
    QGroupBox *Frame2 = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
    QCheckBox *Check1 = nullptr;
    QPushButton *Command3 = nullptr;

protected:
    bool event(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    explicit w_dzqm(QWidget *owner);
    void buildDesign();
    // The list reads the folder again; the selected name stays selected while it is listed.
    void refreshList();
    QString selectedName() const;
    QString layoutKey() const;

    QString m_layoutPath;
    bool m_backFromDialog = false;
};
