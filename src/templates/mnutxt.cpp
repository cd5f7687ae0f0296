/*
 * Provides the right-click menu of the report's rich text bodies. Each command resolves its body
 * through target(): the body the menu last popped up for, or else the focused body of the active
 * report. Font-size items set the whole body and record the size in the settings; the refresh item
 * reapplies the body's current size the same way. Two items append a text file left in the
 * application directory, read through the pane's hidden staging box. A static QPointer records the
 * menu made last so others can reach it.
 */
#include "templates/mnutxt.h"

#include "model/appstate.h"
#include "platform/ini.h"
#include "platform/rtf/richtextbox.h"
#include "platform/textpaste.h"
#include "templates/formparts.h"
#include "report/w_rpt.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Adds a menu item with an object name equal to its member's name.
QAction *item(QMenu *menu, const QString &caption, const char *name)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

// Each new menu overwrites it; it turns null when that menu is destroyed.
QPointer<ReportTextMenu> &latestMenu()
{
    static QPointer<ReportTextMenu> menu;
    return menu;
}

} // namespace

ReportTextMenu::ReportTextMenu(RichTextBox *staging, QWidget *parent)
    : QMenu(parent)
    , m_staging(staging)
{
    // The menu made last replaces any earlier one as latest().
    latestMenu() = this;
    setObjectName(QStringLiteral("mnuTxt"));
    menu_copy = item(this, QStringLiteral("复制"), "menu_copy");
    menu_paste = item(this, QStringLiteral("粘贴"), "menu_paste");
    mnurefrech = item(this, QStringLiteral("刷新"), "mnurefrech");
    addSeparator();
    menu_tktext = item(this, QStringLiteral("图库诊断描述"), "menu_tktext");
    mnuxbjg = item(this, QStringLiteral("细胞分析结果"), "mnuxbjg");
    addSeparator();
    mnuXFont = item(this, QStringLiteral("字体"), "mnuXFont");
    // The other font items stay visible; this one stays hidden until shown from outside.
    mnuXFont->setVisible(false);   // the settings dialog shows it with its box-font option
    mnuFont5 = item(this, QStringLiteral("五号字体"), "mnuFont5");
    mnuFontx4 = item(this, QStringLiteral("小四字体"), "mnuFontx4");
    mnuFont4 = item(this, QStringLiteral("四号字体"), "mnuFont4");
    mnuFont3 = item(this, QStringLiteral("三号字体"), "mnuFont3");

    connect(menu_copy, &QAction::triggered, this, &ReportTextMenu::menu_copy_Click);
    connect(menu_paste, &QAction::triggered, this, &ReportTextMenu::menu_paste_Click);
    connect(mnurefrech, &QAction::triggered, this, &ReportTextMenu::mnurefrech_Click);
    connect(menu_tktext, &QAction::triggered, this, &ReportTextMenu::menu_tktext_Click);
    connect(mnuxbjg, &QAction::triggered, this, &ReportTextMenu::mnuxbjg_Click);
    connect(mnuXFont, &QAction::triggered, this, &ReportTextMenu::mnuXFont_Click);
    connect(mnuFont5, &QAction::triggered, this, [this] { setBoxFontSize(10.5); });
    connect(mnuFontx4, &QAction::triggered, this, [this] { setBoxFontSize(12); });
    connect(mnuFont4, &QAction::triggered, this, [this] { setBoxFontSize(14); });
    connect(mnuFont3, &QAction::triggered, this, [this] { setBoxFontSize(16); });
}

ReportTextMenu *ReportTextMenu::latest()
{
    return latestMenu().data();
}

void ReportTextMenu::popupFor(w_rpt *report, int body, const QPoint &globalPos, bool canCopy,
                              bool canPaste)
{
    // Held in a QPointer, so if the report closes before a command runs, target() falls back to
    // the active report. The pair also stays after the menu closes and keeps steering later
    // commands while that report exists.
    m_report = report;
    m_body = body;
    menu_copy->setEnabled(canCopy);
    menu_paste->setEnabled(canPaste);
    popup(globalPos);
}

ReportTextMenu::Target ReportTextMenu::target() const
{
    // Example: a menu popped up for body 2 of a report with two bodies is out of range, so the
    // focused body of the active report is used instead.
    if (m_report && m_body >= 0 && m_body < m_report->bodyCount())
        return {m_report.data(), m_body};
    const AppState &s = appState();
    w_rpt *report = activeReport();
    if (report && s.g_focus_text_index >= 0 && s.g_focus_text_index < report->bodyCount())
        return {report, s.g_focus_text_index};
    return {};
}

void ReportTextMenu::menu_copy_Click()
{
    const Target t = target();
    if (t.report)
        copyText(t.report->bodySelection(t.body));
}

void ReportTextMenu::menu_paste_Click()
{
    const Target t = target();
    // The body must take the focus first; if it cannot, nothing is pasted.
    if (!t.report || !t.report->focusBody(t.body))
        return;
    // The body's own paste, from a copy read once: an undo takes back the paste alone, not
    // the typing before it.
    textpaste::pasteInto(t.report->body(t.body), QClipboard::Clipboard);
}

void ReportTextMenu::mnurefrech_Click()
{
    const Target t = target();
    // Reapplies the body's own size through setBoxFontSize, which stores it again; a body with no
    // known size does nothing.
    if (const auto size = t.report ? t.report->bodyFontSize(t.body) : std::nullopt)
        setBoxFontSize(*size);
}

void ReportTextMenu::setBoxFontSize(double points)
{
    const Target t = target();
    // The setting is written only when the report accepted the new size.
    if (!t.report || !t.report->setBodyFontSize(t.body, points))
        return;
    ini_write(QStringLiteral("诊断框字体"), QStringLiteral("value"), QString::number(points),
              setIniPath());
}

bool ReportTextMenu::appendFileText(const QString &fileName)
{
    const Target t = target();
    const QString path = appState().g_app_dir + fileName;
    // Fails without a target, when the file is missing or when it cannot be loaded; the staging
    // box is then left as it was.
    if (!t.report || !QFileInfo(path).isFile() || !m_staging->LoadFile(path))
        return false;
    // The file's text goes after the body's text on a new line.
    t.report->setBodyText(t.body, t.report->examination().bodyText(t.body) + QStringLiteral("\r\n")
                                      + m_staging->Text());
    // Emptied after each use so the next file starts from a clear box.
    m_staging->clear();
    return true;
}

void ReportTextMenu::menu_tktext_Click()
{
    // The image library leaves one text per hand-over: once appended it is used up. A file
    // that could not be read stays for another try.
    if (appendFileText(QStringLiteral("tknote.rtf")))
        QFile::remove(appState().g_app_dir + QStringLiteral("tknote.rtf"));
}

void ReportTextMenu::mnuxbjg_Click()
{
    // Unlike the image-library text, this file is kept, so it can be appended again.
    appendFileText(QStringLiteral("xbfxjg.rtf"));
}

void ReportTextMenu::mnuXFont_Click()
{
    const Target t = target();
    if (t.report)
        t.report->pickSelectionFont(t.body);
}
