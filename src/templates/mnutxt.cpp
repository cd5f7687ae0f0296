#include "templates/mnutxt.h"

#include "model/appstate.h"
#include "widgets/stationwindows.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/rtf/richtextbox.h"
#include "templates/formparts.h"
#include "report/w_rpt.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>

namespace {

QAction *item(QMenu *menu, const QString &caption, const char *name)
{
    QAction *a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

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
    m_report = report;
    m_body = body;
    menu_copy->setEnabled(canCopy);
    menu_paste->setEnabled(canPaste);
    popup(globalPos);
}

RichTextBox *ReportTextMenu::target() const
{
    if (m_report && m_body >= 0 && m_body < m_report->bodyCount())
        return m_report->body(m_body);
    const AppState &s = appState();
    w_rpt *report = stationWindows().g_active_report;
    if (report && s.g_focus_text_index >= 0 && s.g_focus_text_index < report->bodyCount())
        return report->body(s.g_focus_text_index);
    return nullptr;
}

void ReportTextMenu::menu_copy_Click()
{
    copySelectionAsText(target());
}

void ReportTextMenu::menu_paste_Click()
{
    pasteTextInto(target());
}

void ReportTextMenu::apply_box_font_size()
{
    RichTextBox *b = target();
    if (!b)
        return;
    const int caret = b->SelStart();
    const double size = b->font().pointSizeF();
    b->setSelStart(0);
    b->setSelLength(int(b->Text().size()));
    b->setSelFontSize(size);
    b->setSelStart(caret);
    ini_write(QStringLiteral("诊断框字体"), QStringLiteral("value"), QString::number(size),
              setIniPath());
}

void ReportTextMenu::mnurefrech_Click()
{
    apply_box_font_size();
}

void ReportTextMenu::setBoxFontSize(double points)
{
    RichTextBox *b = target();
    if (!b)
        return;
    QFont f = b->font();
    f.setPointSizeF(points);
    b->setFont(f);
    apply_box_font_size();
}

bool ReportTextMenu::appendFileText(const QString &fileName)
{
    RichTextBox *b = target();
    const QString path = appState().g_app_dir + fileName;
    if (!b || !QFileInfo(path).isFile() || !m_staging->LoadFile(path))
        return false;
    b->setText(b->Text() + QStringLiteral("\r\n") + m_staging->Text());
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
    appendFileText(QStringLiteral("xbfxjg.rtf"));
}

void ReportTextMenu::mnuXFont_Click()
{
    RichTextBox *b = target();
    if (!b)
        return;
    QFont font = b->font();
    if (const auto name = b->SelFontName())
        font.setFamily(*name);
    if (const auto size = b->SelFontSize())
        font.setPointSizeF(*size);
    if (const auto bold = b->SelBold())
        font.setBold(*bold);
    if (const auto italic = b->SelItalic())
        font.setItalic(*italic);
    if (const auto strike = b->SelStrikeThru())
        font.setStrikeOut(*strike);
    if (const auto underline = b->SelUnderline())
        font.setUnderline(*underline);
    if (!dlgFont(font, b))
        return;
    b->setSelFontName(font.family());
    b->setSelFontSize(font.pointSizeF());
    b->setSelBold(font.bold());
    b->setSelItalic(font.italic());
    b->setSelStrikeThru(font.strikeOut());
    b->setSelUnderline(font.underline());
}
