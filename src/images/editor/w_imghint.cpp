/*
 * Runs the still-picture editor with three tools chosen by the op buttons: a crop frame over the
 * editing canvas c_hint, text labels placed on it, and measuring on a second canvas, Pic_Scale,
 * shown over it. Both canvases start from m_original. The negative and the measuring drawings
 * change Pic_Scale, and choosing crop or annotation copies Pic_Scale's image onto c_hint. save()
 * draws the visible labels into the image, crops it when the crop tool was chosen, and then either
 * overwrites the bound file after checks or stores a new still. open() keeps at most one editor
 * through s_editor.
 */
#include "images/editor/w_imghint.h"

#include "images/imageactions.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "images/editor/rulers.h"
#include "images/editor/w_biaochi.h"
#include "model/imagestore.h"
#include "images/sizing/sizingframe.h"
#include "images/stilldrop.h"
#include "model/phraselibrary.h"
#include "images/viewer/stillcanvas.h"
#include "images/w_imglist.h"
#include "platform/bounded.h"
#include "model/reportinfront.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/savefile.h"
#include "platform/util.h"
#include "platform/screenfit.h"
#include "widgets/controls.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// As a QPointer, this becomes null once the editor is deleted, for example through
// WA_DeleteOnClose.
QPointer<w_imghint> s_editor;

constexpr int kDesignWidth = 792;                 // 11880 x 10035 twips
constexpr int kDesignHeight = 669;
// fitWindow takes this strip off the window height for the toolbar.
constexpr int kToolbarHeight = 128;
const QPoint kCanvasAt(3, 0);
const QColor kListBack(0xC0, 0xC0, 0xFF);         // &H00FFC0C0&
const QString kFrameSection = QStringLiteral("截取框大小");
const QString kFontSection = QStringLiteral("图象标注");

QString hintIniPath()
{
    return appPath(QStringLiteral("set_info/image_hint.ini"));
}

QString phrasePath()
{
    return appPath(QStringLiteral("set_info/imghint.hlt"));
}

// A stored flag: "True"/"False" in any case, or a number (not 0 is true); false when unreadable.
bool readFlag(const QString &text, bool *value)
{
    const QString t = text.trimmed();
    // The case-insensitive compare accepts "TRUE", "True" and "true" alike.
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        *value = true;
        return true;
    }
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        *value = false;
        return true;
    }
    // As numbers, "-1" reads true and "0" reads false. Text such as "abc" returns false and leaves
    // value untouched.
    bool ok = false;
    const double n = t.toDouble(&ok);
    if (ok)
        *value = n != 0;
    return ok;
}

QString flagText(bool on)
{
    // These are the words readFlag reads back.
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

void appendLine(QPlainTextEdit *box, const QString &line)
{
    // Moving to the end first appends the line even after the operator has clicked inside the box.
    box->moveCursor(QTextCursor::End);
    box->insertPlainText(line + QLatin1Char('\n'));
}

QImage rgb(const QImage &image)
{
    // One 32-bit format lets invertPixels and QPainter work the same on every picture; a null
    // image passes through unchanged.
    return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

} // namespace

// ---- Opening ----------------------------------------------------------------------------------

w_imghint *w_imghint::open(const Still &still, QWidget *owner)
{
    // An editor that is already open is closed first, and that close may ask to save.
    if (s_editor) {
        w_imghint *old = s_editor;
        // close() returns false when closeEvent ignored the close, so the old editor stays and is
        // returned.
        if (!old->close())
            return old;                            // the operator kept the unsaved one
        // The old window is destroyed here rather than later, before the new one sets s_editor.
        delete old;
    }
    auto *editor = new w_imghint(still, owner);
    editor->show();
    editor->c_hint->setFocus();
    return editor;
}

w_imghint *w_imghint::loaded()
{
    return s_editor;
}

w_imghint::w_imghint(const Still &still, QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
    , m_still(still)
    , m_original(rgb(still.picture))
{
    // loaded() and open() find the editor through this pointer.
    s_editor = this;
    setObjectName(QStringLiteral("w_imghint"));
    setWindowTitle(QStringLiteral("图像截取/标注/测量"));
    setAttribute(Qt::WA_DeleteOnClose);
    move(10, 29);                                 // 150, 435 twips

    // The picture's part scrolls where the screen is too small for the whole still and the
    // buttons below it.
    areaView = new QScrollArea(this);
    areaView->setObjectName(QStringLiteral("areaView"));
    areaView->setFrameShape(QFrame::NoFrame);
    area = new QWidget;
    area->setObjectName(QStringLiteral("area"));
    areaView->setWidget(area);

    c_hint = new StillCanvas(area);
    c_hint->setObjectName(QStringLiteral("c_hint"));
    c_hint->move(kCanvasAt);
    c_hint->setCursor(Qt::IBeamCursor);
    c_hint->setFocusPolicy(Qt::StrongFocus);

    // As a child of c_hint, the frame's geometry is in canvas coordinates, which is what save()
    // crops by.
    sp_size = new QFrame(c_hint);
    sp_size->setObjectName(QStringLiteral("sp_size"));
    sp_size->setStyleSheet(QStringLiteral("QFrame#sp_size { border: 3px solid #00ff00; background: transparent; }"));
    // Presses go through the frame to the canvas and the sizing frame.
    sp_size->setAttribute(Qt::WA_TransparentForMouseEvents);
    // This is the starting frame; load_cut_frame overrides it from stored values.
    sp_size->setGeometry(6, 6, 46, 37);

    auto *label0 = new QLabel(QStringLiteral("标注"), c_hint);
    label0->setObjectName(QStringLiteral("lb_hint"));
    QFont hintFont(QStringLiteral("宋体"));
    hintFont.setPointSizeF(18);
    hintFont.setBold(true);
    label0->setFont(hintFont);
    QPalette lp = label0->palette();
    lp.setColor(QPalette::Window, vbColor(0x00FFFF));       // yellow
    lp.setColor(QPalette::WindowText, vbColor(0x0000FF));   // red
    label0->setPalette(lp);
    label0->setAutoFillBackground(true);
    label0->adjustSize();
    label0->installEventFilter(this);
    // Label 0 is the template: it stays in lb_hint and is hidden until the first caption is
    // placed.
    label0->hide();
    lb_hint << label0;

    Pic_Scale = new StillCanvas(area);
    Pic_Scale->setObjectName(QStringLiteral("Pic_Scale"));
    Pic_Scale->move(kCanvasAt);
    // Tracking delivers moves without a pressed button, so the angle and distance rubber lines
    // follow the pointer between clicks.
    Pic_Scale->setMouseTracking(true);
    Pic_Scale->installEventFilter(this);
    Pic_Scale->hide();
    // The rubber lines are painted over the canvas and not into its image; drawScaleLine draws the
    // final lines into the image.
    Pic_Scale->overlay = [this](QPainter &p) {
        p.setPen(QPen(QColor(0, 255, 0), 2));
        for (const RubberLine *l : {&Line1, &Line2, &Line8})
            if (l->visible)
                p.drawLine(l->a, l->b);
    };

    pic_hintbox = new QFrame(area);
    pic_hintbox->setObjectName(QStringLiteral("pic_hintbox"));
    pic_hintbox->setAutoFillBackground(true);
    QPalette bp = pic_hintbox->palette();
    bp.setColor(QPalette::Window, kListBack);
    pic_hintbox->setPalette(bp);
    pic_hintbox->setGeometry(507, 141, 260, 300);          // 7605, 2115 twips
    auto *boxLayout = new QVBoxLayout(pic_hintbox);
    boxLayout->addWidget(new QLabel(QStringLiteral("标注库:"), pic_hintbox));
    rch_hint = new QPlainTextEdit(pic_hintbox);
    rch_hint->setObjectName(QStringLiteral("rch_hint"));
    tabLeaves(rch_hint);
    boxLayout->addWidget(rch_hint);
    cmd_hint = new QPushButton(QStringLiteral("关闭"), pic_hintbox);
    cmd_hint->setObjectName(QStringLiteral("cmd_hint"));
    boxLayout->addWidget(cmd_hint);
    connect(cmd_hint, &QPushButton::clicked, this, &w_imghint::cmd_hint_Click);
    pic_hintbox->hide();

    ls_hint = new QListWidget(area);
    ls_hint->setObjectName(QStringLiteral("ls_hint"));
    QPalette listPalette = ls_hint->palette();
    listPalette.setColor(QPalette::Base, kListBack);
    ls_hint->setPalette(listPalette);
    QFont listFont(QStringLiteral("宋体"));
    listFont.setPointSizeF(10.5);
    ls_hint->setFont(listFont);
    ls_hint->resize(180, 200);
    ls_hint->hide();
    // A double-click places the phrase at the point of the last left press on the canvas.
    connect(ls_hint, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *item) {
        placeHint(item->text(), hint_point);
    });

    // The crop frame: the shared sizing frame over the editing canvas, taken before this
    // window's own filter so that the annotation sees the canvas's presses first.
    sizing = new SizingFrame(c_hint, this);
    sizing->setEditable(sp_size);
    // Each change of the frame is stored at once and marks the picture changed.
    sizing->on_frame_changed = [this] {
        save_cut_frame();
        m_dirty = true;
    };
    c_hint->installEventFilter(this);

    buildToolbar();
    c_hint->setImage(m_original);
    Pic_Scale->setImage(m_original);
    // The file's time and size at opening are what overwriteRefusal later compares against.
    stampBoundFile();
    form_load();
    // This runs after the images are set, because fitWindow reads m_original's size.
    fitWindow();
}

w_imghint::~w_imghint()
{
    // biaochi is a QPointer, so a ruler window that has already closed and deleted itself is
    // skipped.
    if (biaochi)
        delete biaochi.data();
}

void w_imghint::buildToolbar()
{
    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("toolbar"));
    bar->setFrameShape(QFrame::StyledPanel);
    auto *rows = new QVBoxLayout(bar);
    rows->setContentsMargins(4, 2, 4, 2);
    rows->setSpacing(2);
    auto *top = new QHBoxLayout;
    auto *bottom = new QHBoxLayout;
    rows->addLayout(top);
    rows->addLayout(bottom);

    opGroup = new QButtonGroup(this);
    // The ids 0, 1 and 2 (crop, annotation, measure) are what op_Click and eventFilter switch on.
    opGroup->setExclusive(true);
    const QStringList tools{QStringLiteral("截取"), QStringLiteral("标注"), QStringLiteral("测量")};
    auto *toolBox = new QVBoxLayout;
    for (int i = 0; i < tools.size(); ++i) {
        auto *b = new QPushButton(tools[i], bar);
        b->setObjectName(QStringLiteral("op"));
        b->setCheckable(true);
        // The buttons take no focus, so the canvas keeps keyboard focus.
        b->setFocusPolicy(Qt::NoFocus);
        opGroup->addButton(b, i);
        op << b;
        toolBox->addWidget(b);
    }
    connect(opGroup, &QButtonGroup::idClicked, this, &w_imghint::op_Click);
    top->addLayout(toolBox);
    // The tools keep their size when neither tool frame stands beside them (crop mode).
    top->setAlignment(toolBox, Qt::AlignLeft);

    frm_bz = new QGroupBox(bar);
    frm_bz->setObjectName(QStringLiteral("frm_bz"));
    auto *bz = new QHBoxLayout(frm_bz);
    Command3 = new QPushButton(QStringLiteral("标注字体"), frm_bz);
    Command3->setObjectName(QStringLiteral("Command3"));
    Check1 = new QCheckBox(QStringLiteral("不透明"), frm_bz);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check1->setChecked(true);
    Label2 = new QLabel(QStringLiteral("左单击进行标注，Ctrl+左键修改标注内容"), frm_bz);
    Label2->setObjectName(QStringLiteral("Label2"));
    bz->addWidget(Command3);
    bz->addWidget(Check1);
    bz->addWidget(Label2, 1);
    connect(Command3, &QPushButton::clicked, this, &w_imghint::Command3_Click);
    connect(Check1, &QCheckBox::clicked, this, &w_imghint::Check1_Click);
    top->addWidget(frm_bz, 1);

    frm_cl = new QGroupBox(bar);
    frm_cl->setObjectName(QStringLiteral("frm_cl"));
    auto *cl = new QHBoxLayout(frm_cl);
    auto *toolsCol = new QVBoxLayout;
    const QString blue = QStringLiteral("color: #0000ff;");
    auto radio = [&](const char *name, const QString &caption) {
        auto *r = new QRadioButton(caption, frm_cl);
        r->setObjectName(QLatin1String(name));
        r->setStyleSheet(blue);
        return r;
    };
    op_j = radio("op_j", QStringLiteral("角度"));
    Op_Dist = radio("Op_Dist", QStringLiteral("距离"));
    Op_Length = radio("Op_Length", QStringLiteral("周长"));
    Op_Amas = radio("Op_Amas", QStringLiteral("面积"));
    auto *measureTools = new QButtonGroup(this);
    for (QRadioButton *r : {op_j, Op_Dist, Op_Length, Op_Amas})
        measureTools->addButton(r);
    // Distance is the measuring tool at start.
    Op_Dist->setChecked(true);
    auto *grid1 = new QHBoxLayout;
    grid1->addWidget(op_j);
    grid1->addWidget(Op_Dist);
    auto *grid2 = new QHBoxLayout;
    grid2->addWidget(Op_Length);
    grid2->addWidget(Op_Amas);
    toolsCol->addLayout(grid1);
    toolsCol->addLayout(grid2);
    auto *unitRow = new QHBoxLayout;
    comd1 = new QPushButton(QStringLiteral("定标"), frm_cl);
    comd1->setObjectName(QStringLiteral("comd1"));
    Combo1 = new QComboBox(frm_cl);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->addItems({QStringLiteral("厘米"), QStringLiteral("毫米"), QStringLiteral("微米")});
    Combo1->setCurrentIndex(1);
    unitRow->addWidget(comd1);
    unitRow->addWidget(new QLabel(QStringLiteral("单位："), frm_cl));
    unitRow->addWidget(Combo1);
    toolsCol->addLayout(unitRow);
    cl->addLayout(toolsCol);
    auto results = [&](const char *name) {
        auto *t = new QPlainTextEdit(frm_cl);
        t->setObjectName(QLatin1String(name));
        t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        t->setFixedHeight(66);
        cl->addWidget(t);
        return t;
    };
    T_Dist = results("T_Dist");
    T_Length = results("T_Length");
    T_Amas = results("T_Amas");
    // Picking distance again restarts the line, so the next click is a first point.
    connect(Op_Dist, &QRadioButton::clicked, this, [this] { dist_second = false; });
    connect(comd1, &QPushButton::clicked, this, &w_imghint::comd1_Click);
    top->addWidget(frm_cl, 1);
    frm_cl->hide();

    Command1 = new QPushButton(QStringLiteral("负像"), bar);
    Command1->setObjectName(QStringLiteral("Command1"));
    op_a = new QRadioButton(QStringLiteral("保存成新图"), bar);
    op_a->setObjectName(QStringLiteral("op_a"));
    // Saving as a new still is the default; op_b must be chosen to overwrite.
    op_a->setChecked(true);
    op_b = new QRadioButton(QStringLiteral("覆盖原图"), bar);
    op_b->setObjectName(QStringLiteral("op_b"));
    auto *saveChoice = new QButtonGroup(this);
    saveChoice->addButton(op_a);
    saveChoice->addButton(op_b);
    cmd_save = new QPushButton(QStringLiteral("保存"), bar);
    cmd_save->setObjectName(QStringLiteral("cmd_save"));
    cmd_undo = new QPushButton(QStringLiteral("撤消"), bar);
    cmd_undo->setObjectName(QStringLiteral("cmd_undo"));
    cmd_close = new QPushButton(QStringLiteral("退出"), bar);
    cmd_close->setObjectName(QStringLiteral("cmd_close"));
    bottom->addWidget(op_a);
    bottom->addWidget(op_b);
    bottom->addStretch(1);
    bottom->addWidget(Command1);
    bottom->addWidget(cmd_save);
    bottom->addWidget(cmd_undo);
    bottom->addWidget(cmd_close);
    connect(Command1, &QPushButton::clicked, this, &w_imghint::negative);
    connect(cmd_save, &QPushButton::clicked, this, [this] { save(); });
    connect(cmd_undo, &QPushButton::clicked, this, &w_imghint::undo);
    connect(cmd_close, &QPushButton::clicked, this, &w_imghint::cmd_close_Click);
}

void w_imghint::fitWindow()
{
    const QSize pic = m_original.size();
    // The window is at least its designed size and grows with the picture. For a 1024 x 768
    // picture, w = 3 + 1024 + 3 = 1030 and the area height is max(541, 771) = 771.
    const int w = qMax(kDesignWidth, kCanvasAt.x() + pic.width() + 3);
    const int areaHeight = qMax(kDesignHeight - kToolbarHeight, kCanvasAt.y() + pic.height() + 3);
    area->setFixedSize(w, areaHeight);
    const QSize room = screenfit::availableArea(this).size().shrunkBy(screenfit::frameMargins(this));
    // The window is limited to the screen, and the area scrolls inside it. Continuing the example
    // in a 1000 x 700 room, the window is 1000 x 700 and the area view is 572 pixels high.
    const QSize shown = QSize(w, areaHeight + kToolbarHeight).boundedTo(room);
    const int shownArea = shown.height() - kToolbarHeight;
    areaView->setGeometry(0, 0, shown.width(), shownArea);
    // The toolbar is found by the object name buildToolbar gave it.
    if (QWidget *bar = findChild<QWidget *>(QStringLiteral("toolbar")))
        bar->setGeometry(0, shownArea, shown.width(), kToolbarHeight);
    setFixedSize(shown);
}

// ---- Load and unload --------------------------------------------------------------------------

void w_imghint::form_load()
{
    sizing->init_size_handles(7, QColor(255, 128, 0));
    load_cut_frame();
    double x = 0, s = 0;
    // The stored current ruler replaces the state only when both of its lengths are above 0.
    if (rulers::readCurrent(rulers::rularIniPath(), &x, &s)) {
        appState().g_ruler_pixels = x;
        appState().g_ruler_length = s;
    }
    load_hint_font();
    sp_size->hide();
    sizing->ShowHandles(false);
    // The annotation frame shows, but no tool button is checked yet, so eventFilter swallows
    // canvas presses until a tool is picked.
    frm_bz->show();
    // Until the crop tool is chosen, save keeps the whole picture.
    crop_chosen = false;
}

void w_imghint::load_cut_frame()
{
    // Starting from the current geometry means each missing or out-of-range key keeps its present
    // value.
    QRect r = sp_size->geometry();
    const char *keys[] = {"left", "top", "height", "width"};
    for (const char *key : keys) {
        // Beyond any screen it is damaged and left as if never stored.
        const auto v = iniBoundedNumber(kFrameSection, QLatin1String(key), setIniPath(), bounds::kScreenPixels);
        if (!v)
            continue;
        // Stored values may be fractional, so they are rounded to whole pixels.
        const int n = qRound(*v);
        // left and top move the frame without resizing it, while a negative stored height or width
        // becomes 0.
        if (qstrcmp(key, "left") == 0)
            r.moveLeft(n);
        else if (qstrcmp(key, "top") == 0)
            r.moveTop(n);
        else if (qstrcmp(key, "height") == 0)
            r.setHeight(qMax(0, n));
        else
            r.setWidth(qMax(0, n));
    }
    sp_size->setGeometry(r);
}

void w_imghint::save_cut_frame()
{
    const QRect r = sp_size->geometry();
    const QString ini = setIniPath();
    // These are the four keys load_cut_frame reads back.
    ini_write(kFrameSection, QStringLiteral("left"), QString::number(r.left()), ini);
    ini_write(kFrameSection, QStringLiteral("top"), QString::number(r.top()), ini);
    ini_write(kFrameSection, QStringLiteral("height"), QString::number(r.height()), ini);
    ini_write(kFrameSection, QStringLiteral("width"), QString::number(r.width()), ini);
}

void w_imghint::load_hint_font()
{
    // A missing file or key keeps the designed font: only stored values change it.
    const QString ini = hintIniPath();
    auto value = [&](const char *key, QString *text) {
        *text = ini_read(kFontSection, QString::fromUtf8(key), ini);
        // A value of "-1" counts as no value, and the font keeps that part.
        return *text != QLatin1String("-1");
    };
    QLabel *l0 = lb_hint[0];
    QFont f = l0->font();
    QString t;
    bool flag = false;
    // A blank font name is ignored.
    if (value("FONTNAME", &t) && !t.trimmed().isEmpty())
        f.setFamily(t.trimmed());
    if (value("FONTITALIC", &t) && readFlag(t, &flag))
        f.setItalic(flag);
    // The size must lie within bounds::kFontPoints and be above 0.
    if (const auto size = iniBoundedNumber(kFontSection, QStringLiteral("FONTSIZE"), ini, bounds::kFontPoints);
        size && *size > 0)
        f.setPointSizeF(*size);
    if (value("FONTSTRIKETHRU", &t) && readFlag(t, &flag))
        f.setStrikeOut(flag);
    if (value("FONTBOLD", &t) && readFlag(t, &flag))
        f.setBold(flag);
    if (value("FONTUNDERLINE", &t) && readFlag(t, &flag))
        f.setUnderline(flag);
    l0->setFont(f);
    if (value("FORECOLOR", &t)) {
        bool ok = false;
        // FORECOLOR holds the integer form that toVbColor writes and vbColor reads.
        const qint64 c = t.trimmed().toLongLong(&ok);
        if (ok) {
            QPalette p = l0->palette();
            p.setColor(QPalette::WindowText, vbColor(c));
            l0->setPalette(p);
        }
    }
    if (value("透明", &t)) {
        bool ok = false;
        const int n = t.trimmed().toInt(&ok);
        // Only 1 (check) or 0 (uncheck) change Check1; any other text leaves it as it is.
        if (ok && (n == 0 || n == 1))
            Check1->setChecked(n == 1);
    }
    l0->adjustSize();
    // The loaded fill choice is applied to every label.
    Check1_Click();
}

void w_imghint::save_hint_font()
{
    const QString ini = hintIniPath();
    const QLabel *l0 = lb_hint[0];
    const QFont f = l0->font();
    ini_write(kFontSection, QStringLiteral("FONTNAME"), f.family(), ini);
    ini_write(kFontSection, QStringLiteral("FONTITALIC"), flagText(f.italic()), ini);
    ini_write(kFontSection, QStringLiteral("FONTSIZE"), QString::number(f.pointSizeF()), ini);
    ini_write(kFontSection, QStringLiteral("FONTSTRIKETHRU"), flagText(f.strikeOut()), ini);
    ini_write(kFontSection, QStringLiteral("FONTBOLD"), flagText(f.bold()), ini);
    ini_write(kFontSection, QStringLiteral("FONTUNDERLINE"), flagText(f.underline()), ini);
    ini_write(kFontSection, QStringLiteral("FORECOLOR"),
              QString::number(toVbColor(l0->palette().color(QPalette::WindowText))), ini);
    // This is the 0/1 form load_hint_font accepts.
    ini_write(kFontSection, QStringLiteral("透明"), Check1->isChecked() ? QStringLiteral("1") : QStringLiteral("0"), ini);
}

bool w_imghint::hasUnsavedChanges() const
{
    // Choosing crop, moving the frame, the negative and measuring drawings all set m_dirty.
    if (m_dirty)
        return true;
    // Placed labels are only drawn into the picture by save, so any that are still visible count
    // as changes.
    for (const QLabel *l : lb_hint)
        if (l->isVisibleTo(c_hint))
            return true;
    return false;
}

void w_imghint::cmd_close_Click()
{
    close();
}

void w_imghint::closeEvent(QCloseEvent *event)
{
    // m_closing stops the question from being asked again once a close has gone through.
    if (!m_closing && hasUnsavedChanges()) {
        const int answer = msgbox(QStringLiteral("图片已做过修改,是否保存?"), MB_YESNOCANCEL, MB_QUESTION,
                                  QString(), this);
        // Cancel, or Yes followed by a failed save, keeps the window open; No closes without
        // saving.
        if (answer == ID_CANCEL || (answer == ID_YES && !save())) {
            event->ignore();
            return;
        }
    }
    m_closing = true;
    crop_chosen = false;
    // The frame and the label font are stored on every close, including after No.
    save_cut_frame();
    save_hint_font();
    if (biaochi)
        biaochi->close();
    QWidget::closeEvent(event);
}

// ---- Tools --------------------------------------------------------------------------------------

void w_imghint::op_Click(int index)
{
    // An id outside the three tools is ignored.
    if (index < 0 || index >= op.size())
        return;
    op[index]->setChecked(true);
    switch (index) {
    case 0:
        // Choosing crop counts as a change before the frame moves, so closing asks to save the
        // crop.
        crop_chosen = true;
        m_dirty = true;
        sp_size->show();
        sizing->setSelectedControl(sp_size);
        sizing->ShowHandles(true);
        ls_hint->hide();
        frm_bz->hide();
        frm_cl->hide();
        Pic_Scale->hide();
        // Copying Pic_Scale's image carries the negative and the measuring drawings onto the
        // canvas that crop and annotation work on.
        c_hint->setImage(Pic_Scale->image());
        break;
    case 1:
        sp_size->hide();
        sizing->ShowHandles(false);
        frm_bz->show();
        frm_cl->hide();
        Pic_Scale->hide();
        c_hint->setImage(Pic_Scale->image());
        break;
    default:
        sp_size->hide();
        sizing->ShowHandles(false);
        ls_hint->hide();
        frm_bz->hide();
        frm_cl->show();
        Pic_Scale->show();
        // Pic_Scale goes over c_hint, and the pop-ups are raised again so they stay above it.
        Pic_Scale->raise();
        pic_hintbox->raise();
        ls_hint->raise();
        break;
    }
}

void w_imghint::mousePressEvent(QMouseEvent *event)
{
    // A press on the window itself closes the phrase list.
    ls_hint->hide();
    QWidget::mousePressEvent(event);
}

// ---- Annotation ----------------------------------------------------------------------------------

void w_imghint::load_image_hint_phrases()
{
    ls_hint->clear();
    ls_hint->addItems(readPhraseLibrary(phrasePath()));
}

void w_imghint::hintPress(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos)
{
    if (button == Qt::LeftButton) {
        // Only Ctrl on its own opens the phrase-library editor; Ctrl with Shift or Alt is taken as
        // a plain click.
        if ((modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier)) == Qt::ControlModifier) {
            ls_hint->hide();
            // Without a library file, the box keeps whatever text it already held.
            if (QFileInfo::exists(phrasePath()))
                rch_hint->setPlainText(phraseLibraryText(phrasePath()));
            pic_hintbox->show();
            pic_hintbox->raise();
            return;
        }
        // hint_point is where a double-clicked phrase will be placed.
        hint_point = pos;
        ls_hint->hide();
        // The phrases are read on first use; cmd_hint_Click reloads them after an edit.
        if (ls_hint->count() == 0)
            load_image_hint_phrases();
        // pos is in canvas coordinates, and the list lives in area, so the point is mapped; the
        // 5-pixel offset sets the list beside the pointer.
        ls_hint->move(c_hint->mapTo(area, pos) + QPoint(5, 5));
        ls_hint->show();
        ls_hint->raise();
        return;
    }
    if (button == Qt::RightButton) {
        // Saving and closing: an overwrite of the original is confirmed first.
        if (op_b->isChecked()
            && msgbox(QStringLiteral("确定要覆盖原图吗？"), MB_YESNO, MB_QUESTION, QString(), this) != ID_YES)
            return;
        // The window closes only when the save succeeded.
        if (save())
            close();
    }
}

void w_imghint::placeHint(const QString &caption, const QPoint &point)
{
    QLabel *label0 = lb_hint[0];
    QLabel *label = label0;
    // The template label is used while it is hidden. Once it is shown, each new caption gets a new
    // label that copies its font, palette and fill.
    if (label0->isVisibleTo(c_hint)) {
        label = new QLabel(c_hint);
        label->setObjectName(QStringLiteral("lb_hint"));
        label->setFont(label0->font());
        label->setPalette(label0->palette());
        label->setAutoFillBackground(label0->autoFillBackground());
        // The filter lets a right-press hide this label.
        label->installEventFilter(this);
        lb_hint << label;
    }
    label->setText(caption);
    label->adjustSize();
    label->move(point);
    label->show();
    label->raise();
    ls_hint->hide();
}

void w_imghint::cmd_hint_Click()
{
    // A failed write still hides the box and reloads the list from the file.
    if (!writePhraseLibrary(phrasePath(), rch_hint->toPlainText()))
        msgbox(QStringLiteral("写出错！"), MB_OK, MB_EXCLAMATION, QString(), this);
    pic_hintbox->hide();
    load_image_hint_phrases();
}

void w_imghint::Command3_Click()
{
    QLabel *l0 = lb_hint[0];
    QFont f = l0->font();
    // Each dialog applies only when accepted. Only label 0 changes, and labels placed later copy
    // its font and colours.
    if (dlgFont(f, this))
        l0->setFont(f);
    QColor c = l0->palette().color(QPalette::WindowText);
    if (dlgColor(c, this)) {
        QPalette p = l0->palette();
        p.setColor(QPalette::WindowText, c);
        l0->setPalette(p);
    }
    l0->adjustSize();
}

void w_imghint::Check1_Click()
{
    // Every label shares the single fill choice.
    for (QLabel *l : lb_hint)
        l->setAutoFillBackground(Check1->isChecked());
}

void w_imghint::burn_hint_label(QImage &image, QLabel *label)
{
    // The label is drawn into the picture as it is shown: same place, font, colours and box.
    QPainter p(&image);
    QWidget::RenderFlags flags = QWidget::DrawChildren;
    // The background is drawn only when the label fills it, so a label without fill puts only its
    // text into the picture.
    if (label->autoFillBackground())
        flags |= QWidget::DrawWindowBackground;
    label->render(&p, label->pos(), QRegion(), flags);
}

void w_imghint::clear_hint_labels()
{
    // The template stays, hidden; every other label is deleted.
    lb_hint[0]->hide();
    while (lb_hint.size() > 1)
        delete lb_hint.takeLast();
}

// ---- Negative, undo, save -------------------------------------------------------------------------

void w_imghint::negative()
{
    for (StillCanvas *canvas : {c_hint, Pic_Scale}) {
        // Each canvas is inverted from its own image, so they can differ if one holds drawings the
        // other lacks.
        QImage image = rgb(canvas->image());
        image.invertPixels();
        canvas->setImage(image);
    }
    m_dirty = true;
}

void w_imghint::undo()
{
    // Labels and the crop choice stay; the rubber lines are hidden with the drawings.
    c_hint->setImage(m_original);
    Pic_Scale->setImage(m_original);
    Line1.visible = Line2.visible = Line8.visible = false;
    // Visible labels still make hasUnsavedChanges true after this.
    m_dirty = false;
}

bool w_imghint::save()
{
    const bool over = op_b->isChecked();
    if (over) {
        // Overwriting a still of an opened report needs the g_right_modify_report permission.
        if (m_still.opened && !appState().g_right_modify_report) {
            show_no_right();
            return false;
        }
        // An empty text means the overwrite may go ahead.
        const QString why = overwriteRefusal();
        if (!why.isEmpty()) {
            msgbox(why, MB_OK, MB_EXCLAMATION, QString(), this);
            return false;
        }
    }
    // Pic_Scale holds the latest picture, with the negative and the measuring drawings.
    QImage canvas = Pic_Scale->image();
    c_hint->setImage(canvas);
    for (QLabel *l : lb_hint)
        if (l->isVisibleTo(c_hint))
            burn_hint_label(canvas, l);
    // The canvas now shows the labels drawn in, and the label widgets are then removed so they do
    // not appear twice.
    c_hint->setImage(canvas);
    clear_hint_labels();
    // normalized() lets a frame dragged to a negative width or height still crop its area.
    const QImage result = crop_chosen ? canvas.copy(sp_size->geometry().normalized()) : canvas;
    const bool ok = over ? overwrite(result) : saveAsNew(result);
    // A failed save keeps the changes marked.
    if (ok)
        m_dirty = false;
    return ok;
}

QString w_imghint::overwriteRefusal() const
{
    // Comparing cleaned paths stops spellings such as a trailing slash from looking like a
    // different folder.
    if (QDir::cleanPath(ImageStore::activeImageDir()) != QDir::cleanPath(m_still.imageDir))
        return QStringLiteral("显示的检查已经改变，不能覆盖原图，请保存成新图！");
    const QFileInfo fi(boundFile());
    // The file's time and size must both still match the last stamp.
    if (!fi.exists() || fi.lastModified() != m_fileTime || fi.size() != m_fileSize)
        return QStringLiteral("原图已经被改变或删除，不能覆盖原图，请保存成新图！");
    return QString();
}

void w_imghint::stampBoundFile()
{
    const QFileInfo fi(boundFile());
    // A missing file stamps a null time and size -1.
    m_fileTime = fi.exists() ? fi.lastModified() : QDateTime();
    m_fileSize = fi.exists() ? fi.size() : -1;
}

bool w_imghint::overwrite(const QImage &result)
{
    // Never through a link put in place of the examination's folder since the still was opened.
    if (const QString refused = ImageStore(m_still.imageDir).outsideStation(); !refused.isEmpty()) {
        msgbox(refused, MB_OK, MB_EXCLAMATION, QString(), this);
        return false;
    }
    if (!writeImageAside(result, boundFile(), "bmp")) {
        msgbox(QStringLiteral("覆盖原图失败，原图未改变！"), MB_OK, MB_EXCLAMATION, QString(), this);
        return false;
    }
    // Stamping again lets a second overwrite in the same window pass the check.
    stampBoundFile();
    // undo now returns to the written picture.
    m_original = rgb(result);
    // The still's thumbnail shows the new picture; it is found by its name, not its place.
    ThumbnailGrid *grid = w_imglist::instance()->grid;
    // Thumbnails are updated only when the grid shows the still's own folder.
    if (QDir::cleanPath(grid->folder()) == QDir::cleanPath(m_still.imageDir)) {
        for (QLabel *t : grid->img_image)
            if (stillTag(t) == m_still.fileName)
                t->setPixmap(grid->thumbPicture(result));
    }
    return true;
}

bool w_imghint::saveAsNew(const QImage &result)
{
    // When the hook is set and gives a value, that value is the result; an empty optional falls
    // through to storing the still here.
    if (imageListHooks().captureStill) {
        if (const std::optional<bool> stored = imageListHooks().captureStill(result))
            return *stored;
    }
    // No capture window in this run: the still goes the same way into the image store.
    ThumbnailGrid *grid = w_imglist::instance()->grid;
    const ImageStore store = ImageStore::active();
    const bool opened = reportInFront().opened();
    QString refused;
    // A null image is not stored: the empty name leads to the refusal message.
    const QString name = result.isNull() ? QString() : store.storeCapture(result, grid->isEmpty(), opened, &refused);
    if (name.isEmpty()) {
        ImageActions::sayStillNotStored(refused, this);
        return false;
    }
    grid->appendThumb(result, name, false);
    // The current document is marked modified only when no report is open in front.
    if (!opened)
        currentDocument().setModified(true);
    return true;
}

// ---- Measuring ------------------------------------------------------------------------------------

QString w_imghint::unitText() const
{
    // The unit only labels the results; it does not change any number.
    return Combo1->currentText();
}

void w_imghint::comd1_Click()
{
    // The ruler window is filled by the distance tool, so choosing a ruler switches to distance
    // and restarts the line.
    if (!Op_Dist->isChecked()) {
        Op_Dist->setChecked(true);
        dist_second = false;
    }
    // The window deletes itself on close, which clears the QPointer, so it is made again as
    // needed.
    if (!biaochi)
        biaochi = new w_biaochi(this);
    biaochi->show();
    biaochi->raise();
}

void w_imghint::drawScaleLine(const QPoint &a, const QPoint &b)
{
    // The line is drawn into a copy that then replaces the canvas image; with no picture, nothing
    // happens.
    QImage image = rgb(Pic_Scale->image());
    if (image.isNull())
        return;
    QPainter p(&image);
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(a, b);
    p.end();
    Pic_Scale->setImage(image);
    m_dirty = true;
}

void w_imghint::draw_measure_text(const QString &text, const QPoint &at)
{
    QImage image = rgb(Pic_Scale->image());
    if (image.isNull())
        return;
    const QLabel *l0 = lb_hint[0];
    QPainter p(&image);
    p.setFont(l0->font());
    // The box is the text's size in the label font, placed at the click; it is filled only when
    // Check1 is checked, as the labels are.
    const QRect box(at, QFontMetrics(l0->font()).size(0, text));
    if (Check1->isChecked())
        p.fillRect(box, l0->palette().color(QPalette::Window));
    p.setPen(l0->palette().color(QPalette::WindowText));
    p.drawText(box, Qt::AlignLeft | Qt::AlignTop, text);
    p.end();
    Pic_Scale->setImage(image);
    m_dirty = true;
}

void w_imghint::scalePress(Qt::MouseButton button, const QPoint &pos)
{
    Q_UNUSED(button);
    // The angle takes three clicks, with angle_clicks cycling 0, 1, 2: a start, the shared vertex,
    // and an end. It needs no ruler, because it runs before the ruler check.
    if (op_j->isChecked()) {
        if (angle_clicks == 0) {
            Line1 = {pos, pos, true};
        } else if (angle_clicks == 1) {
            Line1.b = pos;
            Line1.visible = false;
            drawScaleLine(Line1.a, pos);
            Line2 = {pos, pos, true};
        } else {
            Line2.b = pos;
            Line2.visible = false;
            drawScaleLine(Line2.a, pos);
            // Points (0,0), (10,0) and (10,10) give slopes 0 and kVertical; line_angle swaps them
            // and returns pi/2 - atan(0), printed as "90.00°".
            const double degrees = measure::angleDegrees(Line1.a, Line1.b, pos);
            draw_measure_text(measure::angleText(degrees), pos);
        }
        angle_clicks = (angle_clicks + 1) % 3;
        Pic_Scale->update();
        return;
    }
    // The other tools scale by the current ruler; without a usable one they stay off.
    double scale = 0;
    // Without a ruler whose lengths are both above 0, presses of the other tools are ignored.
    if (!measure::rulerScale(appState().g_ruler_pixels, appState().g_ruler_length, &scale))
        return;
    m_scale = scale;
    m_scaleSet = true;
    if (Op_Dist->isChecked()) {
        // The first click starts the rubber line, and the second ends it.
        if (!dist_second) {
            Line8 = {pos, pos, true};
            Pic_Scale->setCursor(Qt::CrossCursor);
        } else {
            const QPoint p1 = Line8.a;
            Line8.b = pos;
            // With the ruler window open, the pixel length (scale 1) goes to its display-size box,
            // and nothing is written to T_Dist.
            if (biaochi && biaochi->isVisible()) {
                biaochi->txt_x->setText(measure::fixed2(measure::distance(p1, pos, 1)));
            } else {
                // From (0,0) to (30,40) at scale 0.1, the length is 50 pixels, giving "5.00".
                const QString d = measure::fixed2(measure::distance(p1, pos, m_scale));
                appendLine(T_Dist, d);
                Line8.visible = false;
                draw_measure_text(d + unitText(), pos);
            }
            drawScaleLine(p1, pos);
        }
        // Clicks alternate between starting and ending a line.
        dist_second = !dist_second;
    } else if (Op_Length->isChecked()) {
        // A press starts the path or outline, and each move with the left button held extends it.
        m_path.start(pos);
        m_freehand = true;
    } else if (Op_Amas->isChecked()) {
        m_outline.start(pos);
        m_freehand = true;
    }
    Pic_Scale->update();
}

void w_imghint::scaleMove(Qt::MouseButtons buttons, const QPoint &pos)
{
    if (op_j->isChecked()) {
        // Between clicks, the loose end of the current leg follows the pointer.
        if (angle_clicks == 1)
            Line1.b = pos;
        else if (angle_clicks == 2)
            Line2.b = pos;
        Pic_Scale->update();
        return;
    }
    if (!scaleReady())
        return;
    if (Op_Dist->isChecked()) {
        if (dist_second) {
            Line8.b = pos;
            Pic_Scale->update();
        }
    } else if (m_freehand && buttons == Qt::LeftButton) {
        if (Op_Length->isChecked()) {
            // Each segment is drawn into the picture and added to the sum in real units.
            drawScaleLine(m_path.last().toPoint(), pos);
            m_path.lineTo(pos, m_scale);
        } else if (Op_Amas->isChecked()) {
            drawScaleLine(m_outline.last().toPoint(), pos);
            m_outline.lineTo(pos, m_scale);
        }
    }
}

void w_imghint::scaleRelease(const QPoint &pos)
{
    if (!scaleReady() || !m_freehand)
        return;
    m_freehand = false;
    if (Op_Length->isChecked()) {
        const QString len = measure::fixed2(m_path.length());
        appendLine(T_Length, len);
        draw_measure_text(len + unitText(), pos);
    } else if (Op_Amas->isChecked()) {
        // The closing edge is drawn and then added to the sum before the area is read.
        drawScaleLine(m_outline.first().toPoint(), m_outline.last().toPoint());
        m_outline.close(m_scale);
        const QString a = measure::fixed2(m_outline.area());
        appendLine(T_Amas, a);
        draw_measure_text(a + QStringLiteral("平方") + unitText(), pos);
    }
}

// ---- Events -----------------------------------------------------------------------------------------

bool w_imghint::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type t = event->type();
    // Only press, move and release are handled here; every other event passes on.
    const bool mouse = t == QEvent::MouseButtonPress || t == QEvent::MouseMove || t == QEvent::MouseButtonRelease;
    if (!mouse)
        return QWidget::eventFilter(watched, event);
    auto *me = static_cast<QMouseEvent *>(event);
    const QPoint pos = me->position().toPoint();

    if (watched == c_hint) {
        const int tool = opGroup->checkedId();
        if (tool == 0)
            return false;                          // the crop frame's own handling
        if (t == QEvent::MouseButtonPress && tool == 1)
            hintPress(me->button(), me->modifiers(), pos);
        return true;                               // no tool: presses do nothing
    }
    if (watched == Pic_Scale) {
        if (t == QEvent::MouseButtonPress)
            scalePress(me->button(), pos);
        else if (t == QEvent::MouseMove)
            scaleMove(me->buttons(), pos);
        else
            scaleRelease(pos);
        // Pic_Scale takes all of its mouse events.
        return true;
    }
    auto *label = qobject_cast<QLabel *>(watched);
    // A right-press on a label hides it. A hidden label is not drawn in by save and does not count
    // as a change.
    if (label && lb_hint.contains(label) && t == QEvent::MouseButtonPress && me->button() == Qt::RightButton) {
        label->hide();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
