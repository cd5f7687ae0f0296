/*
 * Builds the 设置 dialog, fills it from set.ini and the running station, and on close writes back
 * and applies only what the operator changed. The constructor builds the three tabs and then calls
 * load(), which sets every control and records the result through shown() in m_shown. closeEvent
 * runs writeBack, which checks the name, stores a picked colour, then lets writePorts and
 * writeOptions compare the current controls with m_shown before m_shown is renewed. eventFilter
 * turns presses on the swatch, Label2 and lb_sysint into actions and keeps typed letters out of
 * the port lists. pickColour recolours the station at once, but the colour reaches set.ini only at
 * the next accepted close.
 */
#include "frame/settings/w_looks.h"

#include "capture/w_vqkset.h"
#include "frame/backup/quit.h"
#include "frame/input/stationinput.h"
#include "frame/mainwindow/dockhost.h"
#include "frame/mainwindow/w_mdi.h"
#include "frame/settings/lookskeys.h"
#include "model/appstate.h"
#include "widgets/controls.h"
#include "widgets/stationwindows.h"
#include "frame/tabbar/w_pkvkey.h"
#include "platform/dialogs.h"
#include "platform/gbk.h"
#include "platform/ini.h"
#include "platform/util.h"
#include "report/w_rpt.h"
#include "templates/frmbook.h"
#include "templates/mnutxt.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

namespace {
// The text the report's yymc label shows while no name is set; load() never copies it into the
// name box.
const QString kPlaceholder = QStringLiteral("某某医院(可到“选项”->“系统设置”里修改)");

// Reads one key, "value" unless another is given, of a set.ini section; section names may be
// Chinese, so they are passed as UTF-8.
QString iniValue(const char *section, const char *key = "value")
{
    return ini_read(QString::fromUtf8(section), QString::fromUtf8(key), setIniPath());
}

// The position is in twips and converted to pixels; the box keeps the size its text gives it.
QCheckBox *check(QWidget *parent, const char *name, const QString &text, int x, int y)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(QString::fromLatin1(name));
    c->move(twipsToPx(x), twipsToPx(y));
    return c;
}

// Holds com1 to com6, with the no-foot-switch entry first when withNone. Because the list cannot
// be edited, setCurrentText with a caption such as "com7" matches no item, and the box keeps the
// entry it already shows.
QComboBox *portList(QWidget *parent, const char *name, bool withNone = false)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    if (withNone)
        c->addItem(looks::noPortCaption());
    for (int i = 1; i <= 6; ++i)
        c->addItem(QStringLiteral("com%1").arg(i));
    c->setEditable(false);   // a port is chosen from the list, never typed
    return c;
}

// A 12 by 6 grid. The top five rows step the hue by 30 degrees, with saturation 60 + 45r (60 to
// 240) and value 255 - 25r (255 to 155). The last row runs from white to black. Each cell is one
// pixel wider and taller so integer division leaves no gaps: at width 203, cell 11 starts at 186
// and is 17 wide, ending at 203.
QImage swatchImage(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    const int cols = 12, rows = 6;
    QPainter p(&img);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            const QColor col = r == rows - 1 ? QColor::fromHsv(0, 0, 255 - c * 255 / (cols - 1))
                                             : QColor::fromHsv(c * 360 / cols, 60 + r * 45, 255 - r * 25);
            p.fillRect(QRect(c * size.width() / cols, r * size.height() / rows,
                             size.width() / cols + 1, size.height() / rows + 1), col);
        }
    return img;
}

// Finds a child by object name in the docked w_kuaisu panel. It gives null when there is no main
// window, dock, panel or child, and callers then fall back to set.ini or skip the part.
QWidget *quickSearchPart(const char *name)
{
    W_MDI *mdi = W_MDI::existing();
    QWidget *pane = mdi && mdi->dock ? mdi->dock->panel(QStringLiteral("w_kuaisu")) : nullptr;
    return pane ? pane->findChild<QWidget *>(QString::fromLatin1(name)) : nullptr;
}
}

// A close that writeBack refuses leaves the dialog alive; an accepted close deletes it.
w_looks::w_looks(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                         | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("w_looks"));
    setWindowTitle(QStringLiteral("设置"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(twipsToPx(6450), twipsToPx(5055));

    tabs = new QTabWidget(this);
    tabs->setGeometry(twipsToPx(90), twipsToPx(135), twipsToPx(6090), twipsToPx(4335));

    tabs->addTab(buildGeneralTab(), QStringLiteral("常规"));
    tabs->addTab(buildLooksTab(), QStringLiteral("界面"));
    tabs->addTab(buildAdvancedTab(), QStringLiteral("高级"));
    tabs->setCurrentIndex(0);

    xp1 = new QPushButton(QStringLiteral("关闭"), this);
    xp1->setObjectName(QStringLiteral("xp1"));
    xp1->setGeometry(twipsToPx(5130), twipsToPx(4545), twipsToPx(1140), twipsToPx(420));
    connect(xp1, &QPushButton::clicked, this, &QWidget::close);
    // A label without text that is only a hidden spot for the initialisation gesture.
    lb_sysint = new QLabel(this);
    lb_sysint->setObjectName(QStringLiteral("lb_sysint"));
    lb_sysint->setGeometry(twipsToPx(45), twipsToPx(4635), twipsToPx(285), twipsToPx(240));
    lb_sysint->installEventFilter(this);
    // A small label without text: any press on it shows or hides Check2.
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(twipsToPx(5895), twipsToPx(3735), twipsToPx(150), twipsToPx(195));
    Label2->installEventFilter(this);

    // Runs last because it fills controls that the tab builders create.
    load();
}

// 常规: the hospital name, the paper, the ports of the foot switch and the camera, the hints.
QWidget *w_looks::buildGeneralTab()
{
    auto *general = new QWidget;
    auto *gHos = new QGroupBox(QStringLiteral("医院名称"), general);
    gHos->setGeometry(twipsToPx(120), twipsToPx(120), twipsToPx(5700), twipsToPx(700));
    txt_hos = new QLineEdit(QStringLiteral("  某某医院"), gHos);
    txt_hos->setObjectName(QStringLiteral("txt_hos"));
    txt_hos->setGeometry(twipsToPx(120), twipsToPx(280), twipsToPx(5400), twipsToPx(330));
    auto *gZhi = new QGroupBox(QStringLiteral("打印纸张"), general);
    gZhi->setGeometry(twipsToPx(120), twipsToPx(900), twipsToPx(2700), twipsToPx(1300));
    const QString papers[3] = {QStringLiteral("A4"), QStringLiteral("B5"), QStringLiteral("系统默认")};
    // The button index is the stored zhi value: 0 A4, 1 B5, 2 system default.
    for (int i = 0; i < 3; ++i) {
        op_zhi[i] = new QRadioButton(papers[i], gZhi);
        op_zhi[i]->setObjectName(QStringLiteral("op_zhi_%1").arg(i));
        op_zhi[i]->move(twipsToPx(150), twipsToPx(280 + i * 320));
    }
    auto *gPort = new QGroupBox(QStringLiteral("接口"), general);
    gPort->setGeometry(twipsToPx(3000), twipsToPx(900), twipsToPx(2820), twipsToPx(1300));
    auto *lb1 = new QLabel(QStringLiteral("脚踏开关"), gPort);
    lb1->move(twipsToPx(150), twipsToPx(330));
    cb1 = portList(gPort, "cb1", true);
    cb1->move(twipsToPx(1200), twipsToPx(280));
    lb2 = new QLabel(QStringLiteral("数码相机"), gPort);
    lb2->setObjectName(QStringLiteral("lb2"));
    lb2->move(twipsToPx(150), twipsToPx(780));
    cb2 = portList(gPort, "cb2");
    cb2->move(twipsToPx(1200), twipsToPx(730));
    // The filter swallows printable keys so that typing cannot pick a port.
    cb1->installEventFilter(this);
    cb2->installEventFilter(this);
    Check1 = check(general, "Check1", QStringLiteral("项目内容设置 温馨提示"), 150, 2400);
    Check2 = check(general, "Check2", QStringLiteral("诊断框字体(仅适用A4纸张)"), 150, 2800);
    // Stays hidden until a press on Label2.
    Check2->hide();
    return general;
}

// 界面: the colour swatch.
QWidget *w_looks::buildLooksTab()
{
    auto *looksTab = new QWidget;
    auto *gColour = new QGroupBox(QStringLiteral("界面颜色"), looksTab);
    gColour->setGeometry(twipsToPx(120), twipsToPx(120), twipsToPx(3300), twipsToPx(1900));
    Pic_color = new QLabel(gColour);
    Pic_color->setObjectName(QStringLiteral("Pic_color"));
    Pic_color->setGeometry(twipsToPx(120), twipsToPx(250), twipsToPx(3045), twipsToPx(1590));
    // The pixmap has the label's size, so a press point is also the pixel that pickColour reads.
    Pic_color->setPixmap(QPixmap::fromImage(swatchImage(Pic_color->size())));
    Pic_color->installEventFilter(this);
    return looksTab;
}

// 高级: Twain, barcode, network report and registration, the report time.
QWidget *w_looks::buildAdvancedTab()
{
    auto *advanced = new QWidget;
    ck_tw = check(advanced, "ck_tw", QStringLiteral("Twain接口"), 150, 200);
    ck_tm = check(advanced, "ck_tm", QStringLiteral("条形码功能"), 150, 600);
    ck_netrp = check(advanced, "ck_netrp", QString(), 150, 1000);
    {
        // The folder the network report is written to, shortened in the middle when the
        // station lies deep; the whole path is the tip.
        const QString folder = QDir::toNativeSeparators(appPath(QStringLiteral("report/")));
        const QString frame = QStringLiteral("生成网络报告（位置：%1）");
        const QFontMetrics fm(ck_netrp->font());
        // The room left is the tab width less a 300-twip margin, 24 px for the box, and the
        // caption without the path; it never drops below 40 px.
        const int room = twipsToPx(6090 - 300) - 24 - fm.horizontalAdvance(frame.arg(QString()));
        ck_netrp->setText(frame.arg(fm.elidedText(folder, Qt::ElideMiddle, qMax(room, 40))));
        ck_netrp->setToolTip(folder);
    }
    ck_netlu = check(advanced, "ck_netlu", QStringLiteral("网络登记"), 150, 1400);
    ck_ptime = check(advanced, "ck_ptime", QStringLiteral("报告时间=打印时间（不勾则为新建时的时间）"), 150, 1800);
    return advanced;
}

void w_looks::load()
{
    const AppState &s = appState();
    cb1->setCurrentText(looks::footPortCaption(iniValue("comset", "jiao")));
    // A missing camera key shows com2.
    cb2->setCurrentText(looks::portCaption(iniValue("comset", "shu"), QStringLiteral("com2")));
    // The camera port is hidden outside the vqk edition but is still compared and written on
    // close.
    const bool vqk = s.g_edition_code == QLatin1String("vqk");
    lb2->setVisible(vqk);
    cb2->setVisible(vqk);

    // When set.ini holds "-1", the name comes from the active report's yymc label, unless that
    // label still shows the placeholder.
    const QString hos = iniValue("医院名称");
    if (hos != QLatin1String("-1")) {
        txt_hos->setText(hos);
    } else if (w_rpt *r = activeReport()) {
        for (QLabel *l : r->findChildren<QLabel *>()) {
            if (ctlTag(l) != QLatin1String("yymc"))
                continue;
            if (l->text() != kPlaceholder)
                txt_hos->setText(l->text());
            break;
        }
    }

    W_MDI *mdi = W_MDI::existing();
    Check1->setChecked(s.g_field_hints_on);
    Check2->setChecked(s.g_box_font_option);
    // These boxes show what the station shows now: Twain and network registration follow their
    // main-window buttons, and with no main window they are unchecked. Barcode follows the quick
    // search button and reads set.ini only when that panel part is missing.
    ck_tw->setChecked(mdi && !mdi->cmd_cam->isHidden());
    QWidget *btTm = quickSearchPart("bt_tm");
    ck_tm->setChecked(btTm ? !btTm->isHidden() : iniValue("tm") != QLatin1String("-1"));
    ck_netrp->setChecked(s.g_network_report_on);
    ck_netlu->setChecked(mdi && !mdi->cmd_netlu->isHidden());
    ck_ptime->setChecked(s.g_report_time_is_print_time);

    bool ok = false;
    const int zhi = iniValue("zhi").toInt(&ok);
    // Text that is not a number, or a number outside 0 to 2, selects system default; "5" selects
    // index 2.
    op_zhi[ok && zhi >= 0 && zhi <= 2 ? zhi : 2]->setChecked(true);

    m_upTag = iniValue("looks", "lk_upbmp");
    m_downTag = iniValue("looks", "lk_downbmp");
    // The baseline for the close: only what differs from it is written.
    m_shown = shown();
}

// paper stays -1 when no paper button is checked. The order of checks fixes the indexes that
// writeOptions' changed() uses.
w_looks::Shown w_looks::shown() const
{
    Shown now;
    now.hos = txt_hos->text();
    now.foot = cb1->currentText();
    now.camera = cb2->currentText();
    for (int i = 0; i < 3; ++i)
        if (op_zhi[i]->isChecked()) {
            now.paper = i;
            break;
        }
    for (const QCheckBox *c : {Check1, Check2, ck_tw, ck_tm, ck_netrp, ck_netlu, ck_ptime})
        now.checks << c->isChecked();
    return now;
}

// An invalid name keeps the dialog open and leaves the name unwritten; the colour, ports and
// options are still written.
bool w_looks::writeBack()
{
    AppState &s = appState();
    const QString ini = setIniPath();
    auto w = [&](const char *section, const char *key, const QString &v) {
        ini_write(QString::fromUtf8(section), QString::fromUtf8(key), v, ini);
    };
    W_MDI *mdi = W_MDI::existing();
    const Shown now = shown();

    bool keepOpen = false;
    // The text is not trimmed, so spaces alone count as a name.
    if (txt_hos->text().isEmpty()) {
        msgbox(QStringLiteral("医院名称不能为空！"), MB_OK, MB_NOICON, windowTitle(), this);
        keepOpen = true;
    } else if (!gbkCanEncode(txt_hos->text())) {
        // set.ini would keep "?" for the character: the name is refused like an empty one.
        msgbox(QStringLiteral("医院名称") + gbkLossWords(), MB_OK, MB_NOICON, windowTitle(), this);
        keepOpen = true;
    }

    // Only a picked colour is stored: the strip's design colour written as lk_color would
    // recolour the whole station at the next start. The title font keys are never edited
    // here, so they stay as stored.
    if (mdi && m_colourPicked) {
        // pickColour's apply_main_color has already painted the top strip, so its window colour is
        // the colour picked.
        const QString colour =
            QString::number(toVbColor(mdi->pic_uplook->palette().color(QPalette::Window)));
        w("looks", "lk_color", colour);
        s.g_interface_color = colour;
        w("looks", "lk_upbmp", m_upTag);
        w("looks", "lk_downbmp", m_downTag);
    }

    // Runs before the name check result is used, so port changes are saved even on a refused
    // close.
    writePorts(now);

    if (!keepOpen && now.hos != m_shown.hos) {
        w("医院名称", "value", txt_hos->text());
        // Both reports take the new name where they show it, the opened one as the current
        // one; laying a report out again would empty what is typed on it.
        for (const QString &tag : {QStringLiteral("rpt_cur"), QStringLiteral("rpt_open")})
            if (w_rpt *report = w_rpt::byTag(tag))
                report->showInstitutionName();
    }

    writeOptions(now);

    // What is stored now counts as shown: a close refused for the name writes the
    // same options only once. The stored name has not changed.
    const QString storedHos = m_shown.hos;
    m_shown = now;
    if (keepOpen)
        m_shown.hos = storedHos;
    m_colourPicked = false;
    return !keepOpen;
}

// A port that was changed is reopened at once: the foot switch's closed, the camera
// control's (vqk edition only) closed and reopened, then the foot switch's reopened.
void w_looks::writePorts(const Shown &now)
{
    // Closing the foot switch first and reopening it last means that when the two swap ports, for
    // example foot com1 to com2 and camera com2 to com1, each port is released before the other
    // device opens it.
    W_MDI *mdi = W_MDI::existing();
    const bool footChanged = now.foot != m_shown.foot;
    const bool cameraChanged = now.camera != m_shown.camera;
    // The stored value is the port number alone: "com3" is written as "3".
    if (footChanged)
        ini_write(QStringLiteral("comset"), QStringLiteral("jiao"), looks::portValue(cb1->currentText()), setIniPath());
    if (cameraChanged)
        ini_write(QStringLiteral("comset"), QStringLiteral("shu"), looks::portValue(cb2->currentText()), setIniPath());
    // With no main window the port is written but not reopened.
    if (mdi && footChanged)
        StationInput::instance()->closecom();
    if (cameraChanged && appState().g_edition_code == QLatin1String("vqk")) {
        w_vqkset *cam = w_vqkset::instance(mdi);
        cam->closecom();
        cam->comset();
    }
    if (mdi && footChanged)
        StationInput::instance()->comset();
}

// The on/off options and the paper: each one changed is stored and takes effect at once.
void w_looks::writeOptions(const Shown &now)
{
    AppState &s = appState();
    const QString ini = setIniPath();
    W_MDI *mdi = W_MDI::existing();
    // Index i follows the order that shown() uses when it fills checks.
    auto changed = [&](int i) { return now.checks[i] != m_shown.checks[i]; };
    if (changed(0)) {
        looks::writeOnOff(looks::kHints, Check1->isChecked(), ini);
        s.g_field_hints_on = Check1->isChecked();
    }
    if (changed(1)) {
        looks::writeOnOff(looks::kBoxFont, Check2->isChecked(), ini);
        s.g_box_font_option = Check2->isChecked();
        // The box-font menu entry is shown only while the option is on.
        if (frmBook *book = frmBook::instance(); book && book->mnuTxt)
            book->mnuTxt->mnuXFont->setVisible(Check2->isChecked());
    }
    if (changed(2)) {
        looks::writeOnOff(looks::kTwain, ck_tw->isChecked(), ini);
        if (mdi) {
            mdi->cmd_cam->setVisible(ck_tw->isChecked());
            mdi->cmd_camsel->setVisible(ck_tw->isChecked());
        }
    }
    if (changed(3)) {
        looks::writeOnOff(looks::kBarcode, ck_tm->isChecked(), ini);
        // The barcode button and field are shown or hidden together.
        for (const char *name : {"bt_tm", "txt_tm"})
            if (QWidget *part = quickSearchPart(name))
                part->setVisible(ck_tm->isChecked());
    }
    if (changed(4)) {
        looks::writeOnOff(looks::kNetReport, ck_netrp->isChecked(), ini);
        s.g_network_report_on = ck_netrp->isChecked();
    }
    if (changed(5)) {
        looks::writeOnOff(looks::kNetLu, ck_netlu->isChecked(), ini);
        if (mdi)
            mdi->setNetRegistration(ck_netlu->isChecked());
    }

    // A paper of -1, with no button checked, is never written.
    if (now.paper >= 0 && now.paper != m_shown.paper)
        ini_write(QStringLiteral("zhi"), QStringLiteral("value"), QString::number(now.paper), ini);

    if (changed(6)) {
        looks::writeOnOff(looks::kPrintTime, ck_ptime->isChecked(), ini);
        s.g_report_time_is_print_time = ck_ptime->isChecked();
    }
}

// Both xp1 and the title bar's close button end here; ignoring the event keeps the dialog and its
// entries.
void w_looks::closeEvent(QCloseEvent *e)
{
    if (writeBack())
        e->accept();
    else
        e->ignore();
}

// A point outside the swatch does nothing. The colour goes through toVbColor and vbColor and is
// applied at once to the main window, the tab bar and the active report; m_colourPicked lets the
// next accepted close store it. Both strip tags become "-1", and writeBack writes them with the
// colour.
void w_looks::pickColour(const QPoint &at)
{
    const QImage img = Pic_color->pixmap().toImage();
    if (!img.rect().contains(at))
        return;
    const qint64 colour = toVbColor(img.pixelColor(at));
    const QColor c = vbColor(colour);
    if (W_MDI *mdi = W_MDI::existing())
        mdi->apply_main_color(colour);   // capture window, image list, top and bottom strips
    m_upTag = m_downTag = QStringLiteral("-1");
    m_colourPicked = true;
    if (w_pkvkey *bar = w_pkvkey::existing())
        bar->setBackColor(colour);
    if (w_rpt *r = activeReport()) {
        setBackground(r, c);
        setBackground(r->viewport(), c);
    }
}

// Keys with empty or non-printable text, such as the arrows, still reach the port lists.
bool w_looks::eventFilter(QObject *watched, QEvent *e)
{
    // Typed characters would pick a port by its first letters: a port is chosen from the list.
    if (e->type() == QEvent::KeyPress && (watched == cb1 || watched == cb2)
        && !static_cast<QKeyEvent *>(e)->text().isEmpty()
        && static_cast<QKeyEvent *>(e)->text().front().isPrint())
        return true;
    if (e->type() == QEvent::MouseButtonPress) {
        auto *me = static_cast<QMouseEvent *>(e);
        // Any mouse button picks a colour.
        if (watched == Pic_color) {
            pickColour(me->position().toPoint());
            return true;
        }
        if (watched == Label2) {
            Check2->setVisible(Check2->isHidden());
            return true;
        }
        // The modifiers must be Ctrl and nothing else; Ctrl+Shift does not count.
        if (watched == lb_sysint && me->button() == Qt::RightButton
            && me->modifiers() == Qt::ControlModifier) {
            runSysInit();
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

void w_looks::runSysInit()
{
    // Everything examined here is deleted: the delete right and a typed word first.
    if (!appState().g_right_delete) {
        show_no_right();
        return;
    }
    bool ok = false;
    const QString typed = inputbox(
        QStringLiteral("系统初始化将删除全部检查记录和数据库备份（先在 save 文件夹保留一份快照）。\n"
                       "确认请输入“%1”：").arg(looks::sysInitConfirmWord()),
        windowTitle(), QString(), &ok, false, this);
    // Spaces around the typed word are accepted; a cancelled box does nothing.
    if (!ok || typed.trimmed() != looks::sysInitConfirmWord())
        return;
    QString snapshot;
    const QStringList failed = looks::runSystemInit(appState().g_app_dir, &snapshot, this);
    // An empty snapshot means runSystemInit stopped before changing anything.
    if (snapshot.isEmpty()) {
        // copy_file_shell has said why; nothing was changed.
        msgbox(QStringLiteral("数据库快照未能保存，系统未初始化。"), MB_OK, MB_EXCLAMATION, windowTitle(), this);
        return;
    }
    if (failed.isEmpty())
        msgbox(QStringLiteral("系统初始化成功！退出系统即可生效，点击确定退出！"), MB_OK, MB_NOICON,
               windowTitle(), this);
    else
        msgbox(QStringLiteral("系统初始化未全部完成：\n%1\n数据库快照：%2\n点击确定退出！")
                   .arg(failed.join(QLatin1Char('\n')), QDir::toNativeSeparators(snapshot)),
               MB_OK, MB_EXCLAMATION, windowTitle(), this);
    // The station ends the ordinary way (windows closed, event loop left) so that the next start
    // reads the defaults.
    backup::endProcess();
}
