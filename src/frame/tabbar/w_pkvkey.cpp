#include "frame/tabbar/w_pkvkey.h"

#include "cases/openexam.h"
#include "cases/w_kuaisu.h"
#include "cases/w_manage.h"
#include "frame/mainwindow/dockhost.h"
#include "frame/mainwindow/extprogram.h"
#include "frame/mainwindow/w_mdi.h"
#include "frame/users/w_lock.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "images/w_currday.h"
#include "model/reportinfront.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/util.h"
#include "templates/frmbook.h"
#include "widgets/clicklabel.h"
#include "widgets/controls.h"

#include <QComboBox>
#include <QCursor>
#include <QFile>
#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <algorithm>

namespace {

constexpr int tw(int twips) { return twips / 15; }
const QChar kActiveMark(0x300A);   // 《 marks the tab of the active report

QPointer<w_pkvkey> g_instance;

// The bar lies in the main window's styled title strip, where a colour given by the palette
// alone is not drawn: the widget's own style sheet gives it too.
void setTextColour(QWidget *w, const QColor &c)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, c);
    w->setPalette(pal);
    w->setStyleSheet(QStringLiteral("color: %1;").arg(c.name()));
}

// The station ships no tab pictures; these are drawn in the size the bar was laid out for.
QPixmap tabPicture(bool selected)
{
    QPixmap pm(tw(1620), tw(465));
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF r(0.5, 0.5, pm.width() - 1.0, pm.height() + 6.0);
    path.addRoundedRect(r, 6, 6);
    QLinearGradient g(0, 0, 0, pm.height());
    if (selected) {
        g.setColorAt(0, QColor(255, 255, 255));
        g.setColorAt(1, QColor(235, 245, 255));
    } else {
        g.setColorAt(0, QColor(236, 236, 236));
        g.setColorAt(1, QColor(208, 208, 208));
    }
    p.fillPath(path, g);
    p.setPen(QColor(150, 150, 150));
    p.drawPath(path);
    return pm;
}

QPixmap lockPicture()
{
    QPixmap pm(tw(330) - 2, tw(330) - 2);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(90, 90, 90), 2));
    const int w = pm.width();
    p.drawArc(QRectF(w * 0.3, w * 0.1, w * 0.4, w * 0.5), 0, 180 * 16);
    p.fillRect(QRectF(w * 0.2, w * 0.4, w * 0.6, w * 0.45), QColor(200, 150, 40));
    return pm;
}

// The opened report's caption: the label keeps the whole caption, and where the tab cannot
// be as wide as the name it is drawn with the name shortened, "的报告" and the mark kept.
class TabCaption : public ClickLabel {
public:
    using ClickLabel::ClickLabel;

    bool fits() const { return fontMetrics().horizontalAdvance(text()) <= contentsRect().width(); }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        if (fits()) {
            ClickLabel::paintEvent(event);
            return;
        }
        const QFontMetrics fm = fontMetrics();
        const QRect r = contentsRect();
        const QString caption = text();
        const qsizetype cut = caption.lastIndexOf(QStringLiteral("的报告"));
        const QString tail = cut > 0 ? caption.mid(cut) : QString();
        const QString head = caption.left(caption.size() - tail.size());
        const QString shown = fm.elidedText(head, Qt::ElideRight, r.width() - fm.horizontalAdvance(tail)) + tail;
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(r, int(alignment()), fm.elidedText(shown, Qt::ElideRight, r.width()));
    }
};

// The report buttons' design places (twips), which move right as far as the tab strip grows.
constexpr int kStripWidth = 5100;
constexpr int kCommandLeft[4] = {5175, 6765, 8355, 9945};
constexpr int kCommandWidth = 1455;

QPushButton *greenButton(QWidget *parent, const char *name, const QString &caption, int left)
{
    auto *b = button(parent, name, caption, QRect(tw(left), tw(585), tw(1455), tw(465)));
    b->setFont(songti(10.5));
    b->setStyleSheet(QStringLiteral("QPushButton { background-color: #C0FFC0; }"));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QPushButton *groupButton(QWidget *parent, const char *name, const QString &caption, int left, int width)
{
    auto *b = button(parent, name, caption, QRect(tw(left), tw(495), tw(width), tw(420)));
    b->setFont(songti(10.5));
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

w_pkvkey *w_pkvkey::instance()
{
    if (!g_instance) {
        W_MDI *mdi = W_MDI::instance();
        g_instance = new w_pkvkey(mdi->pic_uplook);
        mdi->hostTabBar(g_instance);
    }
    return g_instance;
}

w_pkvkey *w_pkvkey::existing()
{
    return g_instance.data();
}

w_pkvkey::w_pkvkey(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("w_pkvkey"));
    resize(tw(15390), tw(1155));
    setFixedHeight(tw(1155));
    buildControls();
    Form_Load();
}

void w_pkvkey::buildControls()
{
    buildTabs();
    buildCommands();
    buildTitleRow();
}

// The three tabs (视频, 当前报告, the opened report with its close box) on their white strip.
void w_pkvkey::buildTabs()
{
    pictab = new QWidget(this);
    pictab->setObjectName(QStringLiteral("pictab"));
    pictab->setGeometry(0, tw(450), tw(kStripWidth), tw(690));
    pictab->setAutoFillBackground(true);
    QPalette white = pictab->palette();
    white.setColor(QPalette::Window, Qt::white);
    pictab->setPalette(white);
    pictab->setStyleSheet(QStringLiteral("#pictab { background-color: white; }"));   // as setTextColour

    imt1 = new QLabel(this);
    imt1->setObjectName(QStringLiteral("imt1"));
    imt1->setPixmap(tabPicture(false));
    imt1->hide();
    imt2 = new QLabel(this);
    imt2->setObjectName(QStringLiteral("imt2"));
    imt2->setPixmap(tabPicture(true));
    imt2->hide();

    const int tabLeft[3] = {90, 1755, 3465};
    const QPoint labelAt[3] = {{360, 135}, {495, 180}, {180, 180}};
    const QString captions[3] = {QStringLiteral("  视  频"), QStringLiteral("当前报告") + kActiveMark,
                                 QString()};
    for (int i = 0; i < 3; ++i) {
        auto *tab = new ClickLabel(pictab);
        tab->setObjectName(QStringLiteral("imtab"));
        tab->setProperty("index", i);
        tab->setPixmap(i == 0 ? imt2->pixmap() : imt1->pixmap());
        tab->move(tw(tabLeft[i]), tw(225));
        tab->resize(tab->pixmap().size());
        tab->setCursor(Qt::PointingHandCursor);
        imtab << tab;
        auto *label = i == 2 ? new TabCaption(captions[i], tab) : new ClickLabel(captions[i], tab);
        label->setObjectName(QStringLiteral("lbtab"));
        label->setProperty("index", i);
        label->setFont(songti(10.5, true));
        label->move(tw(labelAt[i].x()), tw(labelAt[i].y()));
        label->resize(tab->width() - label->x() - 2, tw(270));
        label->setAttribute(Qt::WA_TranslucentBackground);
        setTextColour(label, vbColor(i == 0 ? 0x0000FF : 0x808080));
        lbtab << label;
        connect(tab, &ClickLabel::clicked, this, [this, i] { imtab_Click(i); });
        connect(label, &ClickLabel::clicked, this, [this, i] { imtab_Click(i); });
    }
    imtab[2]->hide();
    lbtab[2]->hide();

    buildCloseBox();
}

// The close box "X" on the opened report's tab.
void w_pkvkey::buildCloseBox()
{
    tclose = new ClickLabel(QStringLiteral("X"), imtab[2]);
    tclose->setObjectName(QStringLiteral("tclose"));
    QFont arial(QStringLiteral("Arial"));
    arial.setPointSize(9);
    tclose->setFont(arial);
    tclose->move(tw(1395), tw(45));
    tclose->resize(tw(180), tw(225));
    tclose->setAlignment(Qt::AlignCenter);
    tclose->setCursor(Qt::PointingHandCursor);
    tclose->hide();
    connect(tclose, &ClickLabel::clicked, this, &w_pkvkey::tclose_Click);
    connect(tclose, &ClickLabel::pressed, this, [this] { tclose->setFrameStyle(QFrame::Box); });
    connect(tclose, &ClickLabel::released, this, [this] { tclose->setFrameStyle(QFrame::NoFrame); });
}

// The report commands, and the group with 病历管理, 选项, 退出, 帮助 and the user's name.
void w_pkvkey::buildCommands()
{
    pkv_new = greenButton(this, "pkv_new", QStringLiteral("新建报告"), kCommandLeft[0]);
    pkv_save = greenButton(this, "pkv_save", QStringLiteral("保存报告"), kCommandLeft[1]);
    pkv_print = greenButton(this, "pkv_print", QStringLiteral("打印报告"), kCommandLeft[2]);
    pkv_cj = greenButton(this, "pkv_cj", QStringLiteral("采图"), kCommandLeft[3]);
    connect(pkv_new, &QPushButton::clicked, this, [] { W_MDI::instance()->new_bg(); });
    connect(pkv_save, &QPushButton::clicked, this, [] { W_MDI::instance()->save_bg(); });
    connect(pkv_print, &QPushButton::clicked, this, [] { W_MDI::instance()->print_bg(); });
    connect(pkv_cj, &QPushButton::clicked, this, [] { W_MDI::instance()->captureCapImage(); });

    Picture1 = new QWidget(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(tw(9810), tw(45), tw(5595), tw(1125));
    Picture1->hide();
    exbt_blgl = groupButton(Picture1, "exbt_blgl", QStringLiteral("病历管理"), 675, 1275);
    exbt_tools = groupButton(Picture1, "exbt_tools", QStringLiteral("选项"), 1995, 1410);
    exbt_exit = groupButton(Picture1, "exbt_exit", QStringLiteral("退出"), 3450, 1410);
    connect(exbt_blgl, &QPushButton::clicked, this, &w_pkvkey::wblgl);
    connect(exbt_tools, &QPushButton::clicked, this, &w_pkvkey::exbt_tools_Click);
    connect(exbt_exit, &QPushButton::clicked, this, &w_pkvkey::exbt_exit_Click);

    img_help = new ClickLabel(QStringLiteral("帮助"), Picture1);
    img_help->setObjectName(QStringLiteral("img_help"));
    img_help->setGeometry(tw(4455), 0, tw(735), tw(300));
    img_help->setAlignment(Qt::AlignCenter);
    img_help->setCursor(Qt::PointingHandCursor);
    connect(img_help, &ClickLabel::clicked, this, &w_pkvkey::img_help_Click);
    connect(img_help, &ClickLabel::pressed, this, [this] { img_help->setFrameStyle(QFrame::Box); });
    connect(img_help, &ClickLabel::released, this, [this] { img_help->setFrameStyle(QFrame::NoFrame); });

    lb_user = new QLabel(Picture1);
    lb_user->setObjectName(QStringLiteral("lb_user"));
    lb_user->setGeometry(tw(1845), tw(90), tw(2115), tw(210));
    setTextColour(lb_user, vbColor(0x808080));
}

// The lock button, the station's title, the pre-capture indicator and the logo.
void w_pkvkey::buildTitleRow()
{
    bt_lock = new ClickLabel(this);
    bt_lock->setObjectName(QStringLiteral("bt_lock"));
    bt_lock->setGeometry(tw(135), 0, tw(330), tw(330));
    bt_lock->setFrameStyle(QFrame::Box);
    bt_lock->setPixmap(lockPicture());
    bt_lock->setScaledContents(true);
    bt_lock->setCursor(Qt::ArrowCursor);
    bt_lock->setToolTip(QStringLiteral("锁屏"));
    connect(bt_lock, &ClickLabel::clicked, this, &w_pkvkey::bt_lock_Click);
    connect(bt_lock, &ClickLabel::pressed, this,
            [this] { bt_lock->setFrameStyle(QFrame::Panel | QFrame::Sunken); });
    connect(bt_lock, &ClickLabel::released, this, [this] { bt_lock->setFrameStyle(QFrame::Box); });

    lb_kvname = new QLabel(this);
    lb_kvname->setObjectName(QStringLiteral("lb_kvname"));
    lb_kvname->setGeometry(tw(450), tw(45), tw(5715), tw(210));
    lb_kvname->setFont(songti(10.5, true));
    setTextColour(lb_kvname, Qt::blue);

    lb_yc = new ClickLabel(this);
    lb_yc->setObjectName(QStringLiteral("lb_yc"));
    lb_yc->move(tw(5940), 0);
    lb_yc->setFont(songti(15, true));
    lb_yc->setAutoFillBackground(true);
    QPalette yc = lb_yc->palette();
    yc.setColor(QPalette::Window, Qt::black);
    yc.setColor(QPalette::WindowText, Qt::red);
    lb_yc->setPalette(yc);
    lb_yc->setStyleSheet(QStringLiteral("color: red; background-color: black;"));
    lb_yc->hide();
    connect(lb_yc, &ClickLabel::clicked, this, &w_pkvkey::lb_yc_Click);

    img_logo = new QLabel(this);
    img_logo->setObjectName(QStringLiteral("img_logo"));
    img_logo->setGeometry(tw(6300), tw(2655), tw(7080), tw(600));
    img_logo->setScaledContents(true);
}

void w_pkvkey::Form_Load()
{
    AppState &s = appState();
    const QString logo = appPath(QStringLiteral("cbuild.wq"));
    if (QFile::exists(logo))
        img_logo->setPixmap(QPixmap(logo));
    if (!s.g_user_name.isEmpty())
        lb_user->setText(QStringLiteral("当前登陆：") + s.g_user_name);
    else
        lb_user->hide();
    openedDocument().setTemplateIndex(999);
}

void w_pkvkey::paintEvent(QPaintEvent *)
{
    // The back colour, covered by the bar's background picture as on the stations that
    // came with one; the picture is drawn here.
    QPainter p(this);
    p.fillRect(rect(), vbColor(m_backColor));
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(214, 232, 250));
    g.setColorAt(1, QColor(150, 190, 232));
    p.fillRect(rect(), g);
}

void w_pkvkey::setBackColor(qint64 colour)
{
    m_backColor = colour;
    update();
}

void w_pkvkey::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The right-hand group stays at the right end of the bar, whatever the window's width.
    Picture1->move(width() - Picture1->width() - tw(50), Picture1->y());
    if (!imtab[2]->isHidden())
        fitOpenedTab();
}

void w_pkvkey::markReportTab(int tab, bool on)
{
    QLabel *label = lbtab.value(tab);
    if (!label)
        return;
    QString text = label->text();
    if (on && !text.endsWith(kActiveMark))
        label->setText(text + kActiveMark);
    else if (!on && text.endsWith(kActiveMark))
        label->setText(text.left(text.size() - 1));
}

void w_pkvkey::tab_sel(int index)
{
    if (index < 0 || index >= imtab.size())
        return;
    for (int i = 0; i < imtab.size(); ++i) {
        imtab[i]->setPixmap(imt1->pixmap());
        setTextColour(lbtab[i], vbColor(0x808080));
    }
    imtab[index]->setPixmap(imt2->pixmap());
    setTextColour(lbtab[index], vbColor(0x0000FF));

    W_MDI *mdi = W_MDI::instance();
    if (index == 1) {
        pkv_new->show();
        mdi->cmd_psn->setText(QStringLiteral("打印-保存-新建"));
    } else if (index == 2) {
        pkv_new->hide();
        mdi->cmd_psn->setText(QStringLiteral("打印-保存"));
    }
    // The report mark and the template list are not moved here: they follow the report in
    // front (followReportInFront), so a tab marked ahead of a switch never names another.
}

void w_pkvkey::followReportInFront(bool opened, bool videoShown)
{
    markReportTab(opened ? 1 : 2, false);
    markReportTab(opened ? 2 : 1, true);
    if (videoShown) {
        // The video tab stays selected; the commands are those of the report behind it.
        pkv_new->setVisible(!opened);
        W_MDI::instance()->cmd_psn->setText(opened ? QStringLiteral("打印-保存") : QStringLiteral("打印-保存-新建"));
    } else {
        tab_sel(opened ? 2 : 1);
    }
}

void w_pkvkey::imtab_Click(int index)
{
    tab_sel(index);
    W_MDI *mdi = W_MDI::instance();
    switch (index) {
    case 0: mdi->showvideo(); break;
    case 1: mdi->showrpt(); break;
    case 2: mdi->showopenrpt(); break;
    default: break;
    }
}

void w_pkvkey::showtab()
{
    imtab[2]->show();
    lbtab[2]->show();
    tclose->show();
    W_MDI::instance()->cmd_psn->setText(QStringLiteral("打印-保存"));
    markReportTab(2, true);
    fitOpenedTab();
}

void w_pkvkey::fitOpenedTab()
{
    // The opened tab is as wide as its caption and close cross need (at least its designed
    // width), up to the room the bar leaves before its right-hand group; a longer name is
    // shortened. The strip grows to hold it and the report buttons move along, so the cross
    // lies on the strip and on the screen.
    QLabel *caption = lbtab[2];
    const int designed = imt1->pixmap().width();
    const int gap = tw(45);
    const int need = caption->x() + caption->fontMetrics().horizontalAdvance(caption->text()) + 2 * gap
        + tclose->width();
    const int commands = tw(kCommandLeft[3] + kCommandWidth - kCommandLeft[0]);
    const int stripEnd = Picture1->x() + exbt_blgl->x() - tw(90) - commands - tw(kCommandLeft[0] - kStripWidth);
    const int room = stripEnd - tw(90) - imtab[2]->x();
    const int width = std::max(designed, std::min(need, room));
    imtab[2]->setScaledContents(true);
    imtab[2]->resize(width, imtab[2]->height());
    tclose->move(width - gap - tclose->width(), tclose->y());
    caption->resize(tclose->x() - caption->x(), caption->height());
    caption->setToolTip(static_cast<TabCaption *>(caption)->fits() ? QString() : caption->text());
    layOutStrip();
}

void w_pkvkey::layOutStrip()
{
    int strip = tw(kStripWidth);
    if (!imtab[2]->isHidden())
        strip = std::max(strip, imtab[2]->geometry().right() + 1 + tw(90));
    pictab->resize(strip, pictab->height());
    const int shift = strip - tw(kStripWidth);
    const QVector<QPushButton *> commands{pkv_new, pkv_save, pkv_print, pkv_cj};
    for (int i = 0; i < commands.size(); ++i)
        commands[i]->move(tw(kCommandLeft[i]) + shift, commands[i]->y());
}

void w_pkvkey::nameOpenedTab(const QString &name)
{
    QLabel *caption = lbtab[2];
    const bool marked = caption->text().endsWith(kActiveMark);
    caption->setText(openedCaption(name) + (marked ? QString(kActiveMark) : QString()));
    // A tab shown keeps its width (a longer name is shortened in it): the report buttons
    // beside it stay where the operator's next click expects them.
    caption->setToolTip(static_cast<TabCaption *>(caption)->fits() ? QString() : caption->text());
}

void w_pkvkey::hidetab()
{
    imtab[2]->hide();
    lbtab[2]->hide();
    tclose->hide();
    layOutStrip();
    W_MDI::instance()->cmd_psn->setText(QStringLiteral("打印-保存-新建"));
    markReportTab(1, true);
}

void w_pkvkey::dangqianbg()
{
    imtab_Click(1);
}

void w_pkvkey::wblgl()
{
    w_manage::wblgl();
}

void w_pkvkey::exbt_tools_Click()
{
    W_MDI::instance()->menu_tools->popup(QCursor::pos());
}

void w_pkvkey::exbt_exit_Click()
{
    W_MDI *mdi = W_MDI::instance();
    {
        // What the quit keeps of the windows: on a full disk one message names the files,
        // before the quit's questions, not one per key.
        const IniWriteFailures failures;
        frmBook::instance()->saveset();
        const bool paneShown = mdi->dock->isShown(QStringLiteral("w_kuaisu"));
        ini_write(QStringLiteral("kuaisubl"), QStringLiteral("value"),
                  paneShown ? QStringLiteral("yes") : QStringLiteral("no"), setIniPath());
        if (w_kuaisu *pane = w_kuaisu::loaded())
            pane->write_seepx();
    }
    mdi->quit_kv();
}

void w_pkvkey::tclose_Click()
{
    // Typed edits are not dropped by the cross: asked about as before opening another
    // examination. Given up, the examination stays open with its page in front; closed, what
    // the operator was at comes back (the live video a question took away).
    const reportdocs::ShownPage shown;
    if (!cases::settleOpenedEdits(cases::KeptInFront::OpenedPage))
        return;
    W_MDI::instance()->closeopen();
    hidetab();
    shown.restore();
}

void w_pkvkey::bt_lock_Click()
{
    // A run that started with login off has no user whose password could open the lock.
    if (appState().g_login_off || appState().g_user_name.isEmpty()) {
        msgbox(QStringLiteral("用户登录功能已关闭，不能使用锁屏功能，如需开启，请进入[用户管理]，"
                              "使用管理员身份开启登录系统。"),
               MB_OK, MB_NOICON, QString(), this);
        return;
    }
    w_lock::lockScreen();
}

void w_pkvkey::img_help_Click()
{
    const QString help = findStationProgram(QStringLiteral("help/xhelp.exe"));
    if (help.isEmpty()) {
        msgbox(QStringLiteral("找不到帮助文件。"), MB_OK, MB_NOICON, QString(), this);
        return;
    }
    startStationProgram(help);
}

void w_pkvkey::lb_yc_Click()
{
    if (w_currday *area = w_currday::existing())
        area->toggleMinimised();
}
