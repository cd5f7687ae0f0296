/*
 * Shows the symbol palette as a tool window whose buttons are filled from the 字符 section of the
 * table file; a click copies the symbol and writes it into the active report's remembered body.
 * Construction writes a default table when the file is absent, restores the saved place, then
 * builds the buttons. Closing clears g_symbols_open, stores the place and deletes the window, so
 * the next instance() builds it afresh and rereads the table. While g_symbols_open is set, an
 * event filter makes the palette hide and show with its owner.
 */
#include "templates/w_zifu.h"

#include "model/appstate.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "report/w_rpt.h"
#include "templates/frmbgl.h"
#include "templates/windowplace.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFileInfo>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QString kPosition = QStringLiteral("常用字符位置");
const QString kSection = QStringLiteral("字符");

// Size of one button and the gap between buttons, in pixels.
constexpr int kLeft = 3, kTop = 3, kWidth = 25, kHeight = 24, kGap = 2;
// Rows the area shows before it scrolls.
constexpr int kShownRows = 14;
// More buttons than this is a broken table, not a palette.
constexpr int kMaxButtons = 2000;

// A QPointer turns null when the palette is deleted on close, so loaded() then returns null and
// instance() makes a new one.
QPointer<w_zifu> &thePalette()
{
    static QPointer<w_zifu> palette;
    return palette;
}

// The table written when the station has none, in key order.
QStringList defaultSymbols()
{
    QStringList symbols = {QStringLiteral("cm"), QStringLiteral("mm"), QStringLiteral("+"),
                           QStringLiteral("-"), QStringLiteral("×"), QStringLiteral("＝"),
                           QStringLiteral("√"), QStringLiteral("±")};
    for (char16_t c = u'㈠'; c <= u'㈩'; ++c)
        symbols << QString(QChar(c));
    for (char16_t c = 0x2160; c <= 0x2169; ++c)
        symbols << QString(QChar(c));
    symbols << QStringLiteral("%") << QStringLiteral("◇") << QStringLiteral("◆") << QStringLiteral("☆")
            << QStringLiteral("★") << QStringLiteral("→") << QStringLiteral("←") << QStringLiteral("↑")
            << QStringLiteral("↓") << QStringLiteral("‰") << QStringLiteral("℃") << QStringLiteral("＃")
            << QStringLiteral("【") << QStringLiteral("】") << QStringLiteral("〖") << QStringLiteral("〗");
    // d % 10 gives 1 through 9 and then 0, so ten digit keys end the table.
    for (int d = 1; d <= 10; ++d)
        symbols << QString::number(d % 10);
    return symbols;
}

} // namespace

w_zifu *w_zifu::instance(QWidget *owner)
{
    QPointer<w_zifu> &palette = thePalette();
    if (!palette)
        palette = new w_zifu(owner);
    return palette;
}

w_zifu *w_zifu::loaded()
{
    return thePalette();
}

QString w_zifu::tablePath()
{
    return appPath(QStringLiteral("set_info/zifu.INI"));
}

w_zifu::w_zifu(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                  | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("w_zifu"));
    setAttribute(Qt::WA_DeleteOnClose);
    buildDesign();
    // An existing table, edited or not, is never overwritten here.
    if (!QFileInfo::exists(tablePath()))
        write_default_symbols();
    load_palette_position();
    load_symbol_buttons();
    // Hidden and shown with the template pane that owns it.
    if (owner)
        owner->installEventFilter(this);
}

void w_zifu::buildDesign()
{
    setWindowTitle(QStringLiteral("常用字符"));
    pic_box = new QScrollArea(this);
    pic_box->setObjectName(QStringLiteral("pic_box"));
    pic_box->setWidgetResizable(false);
    pic_box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    pic_box->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    pic_dsgn = new QWidget;
    pic_dsgn->setObjectName(QStringLiteral("pic_dsgn"));
    pic_dsgn->setAutoFillBackground(true);
    QPalette white = pic_dsgn->palette();
    white.setColor(QPalette::Window, Qt::white);
    pic_dsgn->setPalette(white);
    pic_box->setPalette(white);

    // This first button survives every reload, and load_symbol_buttons takes its position and font
    // for all the others.
    auto *first = new QPushButton(pic_dsgn);
    first->setObjectName(QStringLiteral("C_String"));
    first->setGeometry(kLeft, kTop, kWidth, kHeight);
    QFont font(QStringLiteral("宋体"));
    font.setPointSize(12);
    first->setFont(font);
    C_String << first;
    connect(first, &QPushButton::clicked, this, [this] { C_String_Click(0); });
    pic_box->setWidget(pic_dsgn);

    // The viewport fits four columns and kShownRows rows, 3 + 4×27 + 3 = 114 by 3 + 14×26 + 3 =
    // 370 pixels. The vertical scroll bar's width and both frame sides are added to that.
    const int areaWidth = kLeft + 4 * (kWidth + kGap) + kLeft;
    const int areaHeight = kTop + kShownRows * (kHeight + kGap) + kTop;
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    pic_box->setFixedSize(areaWidth + scrollBar + 2 * pic_box->frameWidth(),
                          areaHeight + 2 * pic_box->frameWidth());

    cmd_zfset = new QPushButton(QStringLiteral("设置常用字符按键"), this);
    cmd_zfset->setObjectName(QStringLiteral("cmd_zfset"));
    connect(cmd_zfset, &QPushButton::clicked, this, &w_zifu::cmd_zfset_Click);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pic_box);
    layout->addWidget(cmd_zfset);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void w_zifu::write_default_symbols()
{
    // Key by key, as a failed key says so and the next is still tried.
    const QString file = tablePath();
    // COUNT is written as 55, one more than the 54 defaults, because load_symbol_buttons makes
    // COUNT buttons and labels the first COUNT−1.
    ini_write(kSection, QStringLiteral("COUNT"), QStringLiteral("55"), file);
    const QStringList symbols = defaultSymbols();
    for (int i = 0; i < symbols.size(); ++i)
        ini_write(kSection, QStringLiteral("zifu%1").arg(i + 1), symbols[i], file);
}

void w_zifu::load_symbol_buttons()
{
    // Every button but the one buildDesign made is dropped before rebuilding.
    while (C_String.size() > 1)
        delete C_String.takeLast();
    const QString file = tablePath();
    const int n = ini_read_int(kSection, QStringLiteral("COUNT"), file).toInt();
    QPushButton *first = C_String[0];
    bool broken = false;
    // Button i is created while button i−1 gets key zifu i. With COUNT n, buttons 0 to n−1 exist,
    // 0 to n−2 show zifu1 to zifu(n−1), and the last stays hidden. A COUNT of 1 or less adds
    // nothing.
    for (int i = 1; i <= n - 1; ++i) {
        // At kMaxButtons the loop stops with 2000 buttons, and the message follows after layout.
        if (i >= kMaxButtons) {
            broken = true;
            break;
        }
        auto *button = new QPushButton(pic_dsgn);
        button->setObjectName(QStringLiteral("C_String"));
        button->setFont(first->font());
        button->hide();
        C_String << button;
        connect(button, &QPushButton::clicked, this, [this, i] { C_String_Click(i); });
        C_String[i - 1]->setText(ini_read(kSection, QStringLiteral("zifu%1").arg(i), file));
        C_String[i - 1]->show();
    }
    for (int i = 1; i < C_String.size(); ++i) {
        QPushButton *b = C_String[i];
        // Later rows reuse the x of the button four places back. For i = 5: y = 3 + (5/4)×26 = 29,
        // and x equals button 1's, 3 + 27 = 30.
        const int left = i < 4 ? C_String[i - 1]->x() + kWidth + kGap : C_String[i - 4]->x();
        b->setGeometry(left, first->y() + (i / 4) * (kHeight + kGap), kWidth, kHeight);
    }
    // Rows round up: 55 buttons give 14 rows, 3 + 14×26 + 3 = 370 pixels, exactly the viewport's
    // height; a 57th button adds a row.
    const int rows = (C_String.size() + 3) / 4;
    pic_dsgn->resize(kLeft + 4 * (kWidth + kGap) + kLeft, kTop + rows * (kHeight + kGap) + kTop);
    if (broken)
        msgbox(QStringLiteral("字符集有误，不能正常读取！"));
}

void w_zifu::C_String_Click(int index)
{
    if (index < 0 || index >= C_String.size())
        return;
    const QString symbol = C_String[index]->text();
    QClipboard *clipboard = QApplication::clipboard();
    clipboard->clear();
    clipboard->setText(symbol);
    // Always the body clicked last, whatever box had the focus later.
    const AppState &s = appState();
    // Writing happens only when a report is active and focusBody accepts the remembered index
    // g_focus_text_index.
    w_rpt *report = activeReport();
    if (report && report->focusBody(s.g_focus_text_index))
        report->writeIntoBody(s.g_focus_text_index, symbol);
}

void w_zifu::cmd_zfset_Click()
{
    msgbox(QStringLiteral("【修改前郑重提示】：仅可修改随后出现的窗口中“=”号后面的字符，修改后保存文件即可！"));
    // close() runs closeEvent and, through WA_DeleteOnClose, deletes the palette, so the edited
    // table is read when instance() next builds it.
    frmbgl::openDocumentOrSay(tablePath(), this);
    close();
}

void w_zifu::load_palette_position()
{
    restoreWindowPlace(this, kPosition);
}

void w_zifu::save_palette_position()
{
    storeWindowPlace(this, kPosition);
}

bool w_zifu::eventFilter(QObject *watched, QEvent *event)
{
    // Only the owner's events count, and the event is always passed on, never consumed.
    if (watched == parent() && appState().g_symbols_open) {
        if (event->type() == QEvent::Hide)
            hide();
        else if (event->type() == QEvent::Show)
            show();
    }
    return QWidget::eventFilter(watched, event);
}

void w_zifu::closeEvent(QCloseEvent *event)
{
    // Once this flag is cleared, the event filter no longer follows the owner's Hide and Show.
    appState().g_symbols_open = false;
    save_palette_position();
    QWidget::closeEvent(event);
}
