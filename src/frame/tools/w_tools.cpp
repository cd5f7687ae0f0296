#include "frame/tools/w_tools.h"

#include "frame/mainwindow/extprogram.h"
#include "model/appstate.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/util.h"
#include "widgets/controls.h"

#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QToolButton>

namespace {
const char *kPathProperty = "toolPath";
}

w_tools::w_tools(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                         | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("w_tools"));
    setWindowTitle(QStringLiteral("工具箱"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(twipsToPx(3330), twipsToPx(3675));
    move(twipsToPx(12750), twipsToPx(1905));
    setAutoFillBackground(true);
    QPalette bg = palette();
    bg.setColor(QPalette::Window, QColor(0x00, 0xBF, 0xF3));   // &HF3BF00 is BGR
    setPalette(bg);

    // Read once per window: a change of tools.ini is seen after the box was closed and reopened.
    const QString ini = appPath(QStringLiteral("set_info/tools.ini"));
    static const int kLeft[] = {90, 1170, 2250};
    static const int kTop[] = {90, 990, 1890, 2790};
    for (int i = 0; i < kCount; ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(QStringLiteral("cmd_tool_%1").arg(i));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoFillBackground(true);
        QPalette p = b->palette();
        p.setColor(QPalette::Button, QColor(0xE0, 0xE0, 0xE0));
        b->setPalette(p);
        const int top = (i == 10) ? 1905 : kTop[i % 4];
        b->setGeometry(twipsToPx(kLeft[i / 4]), twipsToPx(top), twipsToPx(1005), twipsToPx(825));
        const QString key = QStringLiteral("程序%1").arg(i);
        const QString caption = ini_read(QStringLiteral("名称"), key, ini);
        b->setText(caption == QLatin1String("-1") ? QStringLiteral("程序") : caption);
        b->setProperty(kPathProperty, ini_read(QStringLiteral("路径"), key, ini));
        const QIcon icon(appPath(QStringLiteral("set_info/tools_ico/%1.ico").arg(i)));
        if (!icon.availableSizes().isEmpty()) {
            b->setIcon(icon);
            b->setIconSize(QSize(32, 32));
        }
        connect(b, &QToolButton::clicked, this, [this, i] { cmd_tool_Click(i); });
        cmd_tool[size_t(i)] = b;
    }
    // Numbered down the columns; Tab reads the rows.
    setReadingTabOrder(this);
}

QString w_tools::toolPath(int i) const
{
    return cmd_tool[size_t(i)]->property(kPathProperty).toString();
}

void w_tools::cmd_tool_Click(int i)
{
    QString path = toolPath(i);
    // A relative path means the station folder, where such tools are installed.
    if (!path.isEmpty() && QFileInfo(path).isRelative())
        path = appPath(path);
    if (path.isEmpty() || toolPath(i) == QLatin1String("-1") || !QFileInfo(path).isFile()) {
        msgbox(QStringLiteral("未发现相应的程序!"), MB_OK, MB_NOICON, windowTitle(), this);
        return;
    }
    // No arguments and no shell: the path names the program itself. A start that fails is
    // not reported, the operator sees that nothing opened.
    startStationProgram(path);
}
