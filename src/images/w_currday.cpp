/*
 * Implements the holding area for stills captured before they go into a report. Each list entry is
 * an item made from a column of table zhu and a value, with its own folder under
 * precapture::root(). Starting capture on an item puts the item and its folder into the shared
 * AppState, and Timer1 then blinks the status line until capture stops. Hiding the window keeps
 * capture running and reports it through the indicator hook instead. Importing hands an item's
 * stills to precapture::importItem for the active image directory and refreshes the image list; it
 * runs from the window's button or from the static enterImport and newExamImport.
 */
#include "images/w_currday.h"
#include "widgets/ownedwindow.h"

#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/examdocument.h"
#include "model/imagestore.h"
#include "images/precapture.h"
#include "images/thumbgrid/thumbnailgrid.h"
#include "images/w_imglist.h"
#include "platform/bounded.h"
#include "model/reportinfront.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/screenfit.h"
#include "records/w_fieldwrite.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// This idle status text also serves as a test: Timer1_Timer and setMinimised compare the status
// label against it to tell whether capture is running.
const QString kIdle = QStringLiteral("未开始采图");
const QString kAttention = QStringLiteral("注意:");
// A started item shows green, then Timer1 switches it between cyan and red.
const QColor kGreen(0, 192, 0), kRed(255, 0, 0), kCyan(0, 255, 255);

// Null until instance() makes the window. Closing only hides the window, because WA_DeleteOnClose
// is not set.
QPointer<w_currday> s_instance;

bool ask(const QString &text, QWidget *parent = nullptr)
{
    // Returns true only for the Yes answer.
    return msgbox(text, MB_YESNO, MB_QUESTION, kAttention, parent) == ID_YES;
}

void tell(const QString &text, QWidget *parent = nullptr)
{
    msgbox(text, MB_OK, MB_NOICON, QString(), parent);
}

QLabel *blackLabel(QWidget *parent, const char *name, const QString &text)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QLatin1String(name));
    l->setAutoFillBackground(true);
    QPalette p = l->palette();
    p.setColor(QPalette::Window, Qt::black);
    p.setColor(QPalette::WindowText, kRed);
    l->setPalette(p);
    return l;
}

} // namespace

PrecaptureHooks &precaptureHooks()
{
    // There is one shared set of hooks, and every use checks a hook before calling it, so an unset
    // hook does nothing.
    static PrecaptureHooks hooks;
    return hooks;
}

w_currday *w_currday::existing()
{
    return s_instance;
}

w_currday *w_currday::instance(QWidget *owner)
{
    // The window is made on the first call only; a later owner is not applied here.
    if (!s_instance)
        s_instance = new w_currday(owner);
    return s_instance;
}

w_currday::w_currday(QWidget *owner)
    : QWidget(owner, ownedwindow::flags(Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint))
{
    // Minimised, the area folds away (pre-capture goes on; the tab bar's indicator brings it
    // back).
    ownedwindow::foldInsteadOfMinimising(this, [this] { setMinimised(true); });
    setObjectName(QStringLiteral("w_currday"));
    setWindowTitle(QStringLiteral("暂存图像区"));
    // 3810 × 7995 twips at 15 per pixel gives 254 × 533.
    resize(3810 / 15, 7995 / 15);

    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    v->setSpacing(3);
    Label2 = new QLabel(QStringLiteral("暂存列表：（双击开始采图/单击停止）"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    v->addWidget(Label2);
    file_yc = new QListWidget(this);
    file_yc->setObjectName(QStringLiteral("file_yc"));
    file_yc->setContextMenuPolicy(Qt::CustomContextMenu);
    v->addWidget(file_yc, 2);

    auto *fieldRow = new QHBoxLayout;
    exbt_bhset = new QPushButton(QStringLiteral("设"), this);
    exbt_bhset->setObjectName(QStringLiteral("exbt_bhset"));
    exbt_bhset->setFixedWidth(26);
    lb_bh = new QLabel(QStringLiteral("无项目"), this);
    lb_bh->setObjectName(QStringLiteral("lb_bh"));
    Label3 = new QLabel(QStringLiteral("="), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    txt_value = new QLineEdit(this);
    txt_value->setObjectName(QStringLiteral("txt_value"));
    fieldRow->addWidget(exbt_bhset);
    fieldRow->addWidget(lb_bh);
    fieldRow->addWidget(Label3);
    fieldRow->addWidget(txt_value, 1);
    v->addLayout(fieldRow);
    // The column chooser stays hidden until 设 toggles it; choosing a column copies its name to
    // lb_bh and hides the chooser again.
    cb_name = new QComboBox(this);
    cb_name->setObjectName(QStringLiteral("cb_name"));
    cb_name->hide();
    v->addWidget(cb_name);

    exbt_pp = new QPushButton(QStringLiteral("添加暂存"), this);
    exbt_pp->setObjectName(QStringLiteral("exbt_pp"));
    exbt_cap = new QPushButton(QStringLiteral("采图"), this);
    exbt_cap->setObjectName(QStringLiteral("exbt_cap"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(exbt_pp);
    buttons->addWidget(exbt_cap);
    v->addLayout(buttons);
    exbt_ycin = new QPushButton(QStringLiteral("暂存图像导入当前报告"), this);
    exbt_ycin->setObjectName(QStringLiteral("exbt_ycin"));
    v->addWidget(exbt_ycin);

    Label1 = blackLabel(this, "Label1", QString());
    lb_ycshow = blackLabel(this, "lb_ycshow", kIdle);
    auto *status = new QHBoxLayout;
    status->setSpacing(0);
    status->addWidget(Label1);
    status->addWidget(lb_ycshow, 1);
    v->addLayout(status);
    m_statusColour = kRed;

    grid = new ThumbnailGrid(this);
    // The held stills by their own names ("3t.bmp"), in the order they were captured.
    grid->lister = [](const QString &folder) { return precapture::heldStills(folder); };
    v->addWidget(grid, 3);

    menu_pop = new QMenu(this);
    m_del = menu_pop->addAction(QStringLiteral("删除"));
    m_del->setObjectName(QStringLiteral("m_del"));

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // This is the blink period of the status line.
    Timer1->setInterval(400);

    connect(exbt_bhset, &QPushButton::clicked, this, &w_currday::exbt_bhset_Click);
    connect(cb_name, qOverload<int>(&QComboBox::activated), this, [this] { cb_name_Click(); });
    connect(exbt_pp, &QPushButton::clicked, this, &w_currday::exbt_pp_Click);
    // Pressing Enter in the value field acts like 添加暂存.
    connect(txt_value, &QLineEdit::returnPressed, this, &w_currday::exbt_pp_Click);
    connect(exbt_cap, &QPushButton::clicked, this, &w_currday::exbt_cap_Click);
    connect(exbt_ycin, &QPushButton::clicked, this, &w_currday::exbt_ycin_Click);
    connect(m_del, &QAction::triggered, this, &w_currday::m_del_Click);
    connect(file_yc, &QListWidget::itemClicked, this, [this] { file_yc_Click(); });
    connect(file_yc, &QListWidget::itemDoubleClicked, this, [this] { file_yc_DblClick(); });
    connect(file_yc, &QListWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // A right press on an entry makes it current first, so 删除 acts on that entry; over empty
        // space the current entry stays.
        if (QListWidgetItem *it = file_yc->itemAt(pos))
            file_yc->setCurrentItem(it);
        menu_pop->popup(file_yc->viewport()->mapToGlobal(pos));
    });
    connect(Timer1, &QTimer::timeout, this, &w_currday::Timer1_Timer);

    refreshList();
    applyPosition();
}

QString w_currday::selectedItem() const
{
    const QListWidgetItem *it = file_yc->currentItem();
    // A current item that is not selected counts as none, so callers get an empty name.
    return it && it->isSelected() ? it->text() : QString();
}

bool w_currday::selectItem(const QString &item)
{
    const auto found = file_yc->findItems(item, Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    file_yc->setCurrentItem(found.first());
    return true;
}

void w_currday::refreshList()
{
    // The selection is carried over by its text; an item gone after the rebuild leaves nothing
    // selected.
    const QString sel = selectedItem();
    file_yc->clear();
    file_yc->addItems(precapture::items());
    if (!sel.isEmpty())
        selectItem(sel);
}

void w_currday::setStatus(const QString &text, const QColor &colour)
{
    lb_ycshow->setText(text);
    // The colour is kept because Timer1_Timer switches from it and indicator falls back to it.
    m_statusColour = colour;
    QPalette p = lb_ycshow->palette();
    p.setColor(QPalette::WindowText, colour);
    lb_ycshow->setPalette(p);
}

void w_currday::indicator(bool shown, const QColor &colour)
{
    if (!precaptureHooks().indicator)
        return;
    // The message quotes the status text; an invalid colour falls back to the status colour.
    precaptureHooks().indicator(shown, QStringLiteral("当前为“%1”采集图像......").arg(lb_ycshow->text()),
                                colour.isValid() ? colour : m_statusColour);
}

// ---- Operations ---------------------------------------------------------------------------------

void w_currday::start_yc()
{
    const QString item = selectedItem();
    // Capture needs a selected item that has a folder; without one the capture state stays as it
    // was.
    if (item.isEmpty() || precapture::itemFolder(item).isEmpty())
        return;
    AppState &s = appState();
    s.g_yc_active = true;
    s.g_yc_item = item;
    s.g_yc_path = precapture::itemFolder(item);
    setStatus(item, kGreen);
    Label1->setText(QStringLiteral("当前暂存："));
    Timer1->start();
    if (isMinimised())
        indicator(true);
}

void w_currday::stop_yc()
{
    // Only the active flag is cleared here; the item and folder stay in AppState until formint or
    // closeEvent clears them.
    appState().g_yc_active = false;
    setStatus(kIdle, kRed);
    Label1->clear();
    Timer1->stop();
    indicator(false);
}

void w_currday::Timer1_Timer()
{
    if (lb_ycshow->text() == kIdle) {
        Label1->clear();
        return;
    }
    // Green at the start turns cyan on the first tick, then red and cyan alternate every 400 ms.
    setStatus(lb_ycshow->text(), m_statusColour == kCyan ? kRed : kCyan);
    if (isMinimised())
        indicator(true);
    Label1->setText(QStringLiteral("当前暂存图："));
}

void w_currday::applyPosition()
{
    // A place beyond any screen is damaged and left as if never stored.
    auto twips = [](const char *key) {
        return iniBoundedNumber(QStringLiteral("预采图窗口位置"), QLatin1String(key), setIniPath(), bounds::kScreenTwips);
    };
    QPoint at = pos();
    // Stored left and top are in twips, and dividing by 15 truncates, so 1520 gives 101. A missing
    // or out-of-range entry keeps the current coordinate.
    if (const auto left = twips("left"))
        at.setX(int(*left / 15));
    if (const auto top = twips("top"))
        at.setY(int(*top / 15));
    screenfit::moveFrameTo(this, at);
}

void w_currday::formint()
{
    Timer1->stop();
    if (!isMinimised())
        applyPosition();
    grid->readThumbSize();
    // Creates the holding root folder if it is missing.
    QDir().mkpath(precapture::root());
    refreshList();
    // Each column once, however often the window is prepared.
    cb_name->clear();
    // Takes every column of table zhu except the two named here.
    for (const FieldInfo &c : db_table_columns(QStringLiteral("zhu"), g_db_connection())) {
        if (c.name != QStringLiteral("报告日期") && c.name != QStringLiteral("标识号") && cb_name->findText(c.name) < 0)
            cb_name->addItem(c.name);
    }
    const QString stored = setIni("ycmoren", "value");
    // "-1" selects the first column, and any other text selects the column of that name. Text that
    // is not found gives -1, so nothing is chosen and lb_bh keeps its text.
    const int index = stored == QLatin1String("-1") ? 0 : cb_name->findText(stored);
    if (index >= 0 && index < cb_name->count()) {
        cb_name->setCurrentIndex(index);
        cb_name_Click();
    }
    // Each preparation ends idle, with no item or folder left in AppState.
    stop_yc();
    appState().g_yc_item.clear();
    appState().g_yc_path.clear();
}

void w_currday::openFromImageList(QWidget *owner)
{
    // Reparenting passes the current window flags along so the window keeps them.
    if (owner && parentWidget() != owner)
        setParent(owner, windowFlags());
    // formint runs on every call, so each press also stops any running capture.
    formint();
    m_open = true;
    // An empty value is prefilled with the number after the field panel's value for the chosen
    // field, so 41 gives 42. A value that is not a whole number, or is 0, leaves the field empty.
    if (txt_value->text().isEmpty()) {
        if (w_fieldwrite *panel = w_fieldwrite::loaded()) {
            bool ok = false;
            const qlonglong n = panel->fieldText(lb_bh->text()).trimmed().toLongLong(&ok);
            if (ok && n != 0)
                txt_value->setText(QString::number(n + 1));
        }
    }
    // The same call shows a hidden window and hides a shown one.
    toggleMinimised();
}

void w_currday::toggleMinimised()
{
    setMinimised(!m_minimised);
}

void w_currday::setMinimised(bool minimised)
{
    m_minimised = minimised;
    if (minimised) {
        hide();
        // If capture is running while the window is hidden, the indicator takes over the status.
        if (lb_ycshow->text() != kIdle)
            indicator(true);
        return;
    }
    show();
    raise();
    activateWindow();
    indicator(false);
    // The grid is laid out again now that it is visible; change_size skips it while the window is
    // hidden.
    change_size();
}

void w_currday::clear_image()
{
    grid->clear_image();
}

void w_currday::CreateThumbs(const QString &path)
{
    grid->CreateThumbs(path);
}

void w_currday::change_size()
{
    if (!isMinimised())
        grid->change_size();
}

// ---- Handlers ---------------------------------------------------------------------------------

void w_currday::exbt_bhset_Click()
{
    cb_name->setVisible(!cb_name->isVisible());
}

void w_currday::cb_name_Click()
{
    lb_bh->setText(cb_name->currentText());
    cb_name->hide();
}

void w_currday::exbt_pp_Click()
{
    const QString field = cb_name->currentText();
    if (txt_value->text().isEmpty()) {
        tell(QStringLiteral("请首先输入“%1”的值，才能为其采图！").arg(field), this);
        txt_value->setFocus();
        return;
    }
    // Trailing blanks are cut. itemName returns an empty name and a reason when the value cannot
    // make an item.
    const QString value = precapture::cutTrailingBlanks(txt_value->text());
    QString why;
    const QString item = precapture::itemName(field, value, &why);
    if (item.isEmpty()) {
        tell(why, this);
        txt_value->setFocus();
        return;
    }
    // An existing item is not added again, and capture starts on the list's selection, which is
    // what start_yc always uses.
    if (precapture::exists(item)) {
        tell(QStringLiteral("%1已经存在，在列表中双击相应条目可以追加采图！").arg(item), this);
        txt_value->setFocus();
        start_yc();
        return;
    }
    // An existing folder without its marker is taken up again with what it holds.
    if (!precapture::addItem(item)) {
        tell(QStringLiteral("暂存条目“%1”无法建立，请检查文件夹 %2 。").arg(item, QDir::toNativeSeparators(precapture::root())), this);
        return;
    }
    txt_value->setText(value);
    refreshList();
    // Any running capture stops before the new item is selected, and file_yc_Click shows whatever
    // stills its folder already holds.
    stop_yc();
    if (selectItem(item))
        file_yc_Click();
    // Lets the list and grid repaint before the next value is filled in.
    QCoreApplication::processEvents();
    // The field gets the next value, and capture starts on the new item.
    txt_value->setText(precapture::nextValue(value));
    txt_value->setFocus();
    txt_value->end(false);
    start_yc();
}

void w_currday::exbt_cap_Click()
{
    // While capture is running no selection is needed; the capture hook is called whether capture
    // was already running or was just started here.
    if (selectedItem().isEmpty() && !appState().g_yc_active) {
        tell(QStringLiteral("请在列表中选择将要采图的条目！"), this);
        return;
    }
    if (!appState().g_yc_active)
        start_yc();
    if (precaptureHooks().capture)
        precaptureHooks().capture();
}

void w_currday::file_yc_Click()
{
    // A single click always stops capture, then shows the item's stills, or clears the grid when
    // the item has no folder.
    stop_yc();
    const QString folder = precapture::itemFolder(selectedItem());
    if (folder.isEmpty())
        clear_image();
    else
        CreateThumbs(folder);
}

void w_currday::file_yc_DblClick()
{
    start_yc();
}

void w_currday::m_del_Click()
{
    const QString item = selectedItem();
    if (item.isEmpty()) {
        tell(QStringLiteral("请在列表中选择将要删除的条目！"), this);
        return;
    }
    if (!ask(QStringLiteral("该操作将会删除“%1”的记录！真的要继续吗？").arg(item), this))
        return;
    // Capture stops only when the deleted item is the one being captured.
    if (item == appState().g_yc_item)
        stop_yc();
    precapture::removeItem(item);
    refreshList();
    clear_image();
    change_size();
}

bool w_currday::importToShown(const QString &item)
{
    const precapture::ImportResult r = precapture::importItem(item, ImageStore::activeImageDir());
    if (!r.ok) {
        // The message is parented to the holding window, which may be null because this also runs
        // from the static entry points.
        msgbox(r.error, MB_OK, MB_EXCLAMATION, QString(), s_instance);
        return false;
    }
    // The image list is rebuilt from the active image directory so the imported stills show.
    w_imglist::instance()->CreateThumbs(ImageStore::activeImageDir());
    return true;
}

void w_currday::exbt_ycin_Click()
{
    const QString item = selectedItem();
    if (item.isEmpty()) {
        tell(QStringLiteral("请在列表中选择将要导入的条目！"), this);
        return;
    }
    if (!ask(QStringLiteral("确实要将“%1”的图像导入当前报告吗！").arg(item), this))
        return;
    const bool opened = reportInFront().opened();
    // The stills go to the opened report when one is in front, otherwise to the current one.
    ExamDocument &exam = opened ? openedDocument() : currentDocument();
    // A report that already took held stills asks once more.
    if (exam.precaptureImported() && !ask(QStringLiteral("当前报告已经导入过一次图片，仍然要继续导入吗！"), this))
        return;
    stop_yc();
    if (!importToShown(item))
        return;
    exam.setPrecaptureImported(true);
    if (!opened) {
        // The item's value goes into the current panel's field of that name.
        const int eq = int(item.indexOf(QLatin1Char('=')));
        if (w_fieldwrite *panel = w_fieldwrite::loaded()) {
            const QString field = item.left(eq), value = item.mid(eq + 1);
            for (int i = 0; i < panel->fieldCount(); ++i)
                if (panel->fieldCaption(i) == field)
                    panel->setFieldText(i, value);
        }
        currentDocument().setModified(true);
    }
    refreshList();
    clear_image();
    // Sets the grid's scroll range back to zero to match the cleared grid.
    grid->vsbSlide->setMaximum(0);
}

void w_currday::afterOutsideImport(const QString &item)
{
    const QString sel = selectedItem();
    refreshList();
    // If the imported item was on show, capture stops and its grid is emptied.
    if (sel == item) {
        stop_yc();
        clear_image();
        change_size();
    } else if (appState().g_yc_active && selectItem(sel)) {
        start_yc();
    }
}

// The item that a field's value names, when it exists and the operator wants it imported.
static QString offeredItem(const QString &column, const QString &value, bool nameInQuestion)
{
    // A value that cannot name an item names none: nothing is asked.
    const QString item = precapture::itemName(column, value);
    // Nothing is asked unless the item already exists.
    if (item.isEmpty() || !precapture::exists(item))
        return QString();
    const QString question = QStringLiteral("有已经采集好的图片，需要导入吗！");
    // With nameInQuestion, the item's name starts the question.
    return ask(nameInQuestion ? item + question : question) ? item : QString();
}

bool w_currday::enterImport(const QString &column, const QString &value)
{
    const QString item = offeredItem(column, value, false);
    // Returns false only when the operator declines a second import; every other case, including a
    // failed import, returns true.
    if (item.isEmpty())
        return true;
    ExamDocument &exam = shownDocument();
    if (exam.precaptureImported() && !ask(QStringLiteral("该报告已经导入过一次图片，仍然要继续导入吗！")))
        return false;
    if (importToShown(item)) {
        exam.setPrecaptureImported(true);
        // The holding window is refreshed only while it is open.
        if (s_instance && s_instance->isOpen())
            s_instance->afterOutsideImport(item);
    }
    return true;
}

void w_currday::newExamImport(const QString &column, const QString &value)
{
    const QString item = offeredItem(column, value, true);
    // Unlike enterImport, there is no check for an earlier import here.
    if (item.isEmpty() || !importToShown(item))
        return;
    if (s_instance && s_instance->isOpen())
        s_instance->afterOutsideImport(item);
    // The current document is marked modified only when no report is opened in front.
    if (!reportInFront().opened())
        currentDocument().setModified(true);
}

// ---- Window -----------------------------------------------------------------------------------

void w_currday::closeEvent(QCloseEvent *event)
{
    AppState &s = appState();
    // Closing during capture asks first, and answering No keeps the window open and capturing.
    if (s.g_yc_active
        && !ask(QStringLiteral("当前正为“%1”采集图像，退出后将会停止，如不想停止可将窗口最小化！真的要退出吗？").arg(s.g_yc_item), this)) {
        event->ignore();
        return;
    }
    stop_yc();
    s.g_yc_item.clear();
    // The place is stored only while the window is showing.
    if (!isMinimised()) {
        ini_write(QStringLiteral("预采图窗口位置"), QStringLiteral("left"), QString::number(x() * 15), setIniPath());
        ini_write(QStringLiteral("预采图窗口位置"), QStringLiteral("top"), QString::number(y() * 15), setIniPath());
    }
    // The chosen column is stored so formint selects it next time.
    ini_write(QStringLiteral("ycmoren"), QStringLiteral("value"), cb_name->currentText(), setIniPath());
    event->accept();
    // Closed is as newly loaded: the next press of the image list's button shows it again.
    m_open = false;
    m_minimised = true;
}

void w_currday::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The grid is laid out again to follow the window's size.
    change_size();
}
