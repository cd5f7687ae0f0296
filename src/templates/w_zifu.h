#pragma once
// The symbol palette "常用字符": one button per symbol of set_info/zifu.INI, four a row; a click
// puts the symbol on the clipboard and into the report body clicked last. One instance, made
// when the template pane shows it; it reads the table once and ends when it closes.
#include <QVector>
#include <QWidget>

class QPushButton;
class QScrollArea;

class w_zifu : public QWidget {
    Q_OBJECT
public:
    // The palette, made when it does not exist, owned by the template pane (owner).
    static w_zifu *instance(QWidget *owner = nullptr);
    static w_zifu *loaded();
    // The symbol table of the station.
    static QString tablePath();

    void C_String_Click(int index);
    // "设置常用字符按键": the table opens in the system's editor and the palette closes, so
    // the next opening reads the edited table.
    void cmd_zfset_Click();

    QScrollArea *pic_box = nullptr;
    QWidget *pic_dsgn = nullptr;
    QVector<QPushButton *> C_String;
    QPushButton *cmd_zfset = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit w_zifu(QWidget *owner);
    void buildDesign();
    void write_default_symbols();
    void load_symbol_buttons();
    void load_palette_position();
    void save_palette_position();
};
