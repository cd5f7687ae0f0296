/*
 * Keeps one registration per shell kind: each constructor sets the pointer existing() returns, and
 * a destructor clears it only while it still names itself, so a newer shell stays registered.
 */
#include "widgets/shell.h"

namespace {
MainShell *g_main = nullptr;
TabShell *g_tabs = nullptr;
} // namespace

MainShell *MainShell::existing() { return g_main; }
MainShell::MainShell() { g_main = this; }
MainShell::~MainShell()
{
    if (g_main == this)
        g_main = nullptr;
}

TabShell *TabShell::existing() { return g_tabs; }
TabShell::TabShell() { g_tabs = this; }
TabShell::~TabShell()
{
    if (g_tabs == this)
        g_tabs = nullptr;
}

QString TabShell::openedCaption(const QString &name)
{
    return name.isEmpty() ? QStringLiteral("打开的报告") : name + QStringLiteral("的报告");
}
