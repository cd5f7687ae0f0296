#pragma once
// 工具箱: twelve buttons, each starting a program the installation names in
// set_info/tools.ini, with its icon from set_info/tools_ico/. The station only starts them.
#include <QDialog>
#include <QString>
#include <array>

class QToolButton;

class w_tools : public QDialog {
    Q_OBJECT
public:
    static constexpr int kCount = 12;
    explicit w_tools(QWidget *owner = nullptr);

    // Starts the program of button i, or says that it is missing.
    void cmd_tool_Click(int i);
    // The program path a button holds ("-1" when tools.ini names none).
    QString toolPath(int i) const;

    std::array<QToolButton *, kCount> cmd_tool{};
};
