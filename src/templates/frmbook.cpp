/*
 * Builds the template pane, which exists once per run, reads its check options and the chosen
 * class from the settings file, and fills the tree with that class's entries. A single click on an
 * entry loads its findings and description files into two hidden staging boxes. It then hands the
 * text either to the template selector or to the active report's focused body, replacing or
 * appending according to ck_zj. With ck_dot checked, single clicks do nothing; a double click
 * copies the entry's label to the clipboard and writes it into the focused body. The class chooser
 * fmc floats over the tree, and layoutPane reruns whenever fmc is shown or hidden.
 */
#include "templates/frmbook.h"

#include "model/appstate.h"
#include "model/templatestore.h"
#include "platform/db.h"
#include "platform/ini.h"
#include "platform/rtf/richtextbox.h"
#include "platform/util.h"
#include "report/w_rpt.h"
#include "templates/composition.h"
#include "templates/formparts.h"
#include "templates/frmbgl.h"
#include "templates/frmbook_sel.h"
#include "templates/mnutxt.h"
#include "templates/templatetree.h"
#include "templates/w_hxjs.h"
#include "templates/w_zifu.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Serves both as the chooser's group title and as the prefix of the window title, so after loading
// the title reads this prefix followed by the class name.
const QString kCaptionPrefix = QStringLiteral("模板类库：");

// Sets the palette's Button role and turns on background filling; used for the two small square
// buttons 字 and 公.
void squareButtonColour(QPushButton *b)
{
    QPalette pal = b->palette();
    pal.setColor(QPalette::Button, vbColor(0xF2C859));
    b->setPalette(pal);
    b->setAutoFillBackground(true);
}

// A function-local static QPointer, which turns null by itself when the pane is deleted, so the
// next instance() call makes a fresh pane.
QPointer<frmBook> &theInstance()
{
    static QPointer<frmBook> pane;
    return pane;
}

} // namespace

// Creates the pane without a parent; whoever docks it gives it one later.
frmBook *frmBook::instance()
{
    QPointer<frmBook> &pane = theInstance();
    if (!pane)
        pane = new frmBook;
    return pane;
}

frmBook::frmBook(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("frmBook"));
    // The first pane made is the pane of the run, also when it was not made by instance().
    if (!theInstance())
        theInstance() = this;
    // The controls must exist before Form_Load, which sets the check boxes, the menu's item
    // visibility and the tree.
    buildDesign();
    Form_Load();
}

frmBook::~frmBook() = default;

void frmBook::buildDesign()
{
    setWindowTitle(QStringLiteral("模板/词库"));
    resize(twipsToPx(4380), twipsToPx(7320));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, vbColor(0xF8ECD3));
    setPalette(pal);
    setAutoFillBackground(true);

    exbt_c = named(new QPushButton(QStringLiteral("类库选择"), this), "exbt_c");
    placeTwips(exbt_c, 45, 45, 1050, 465);
    exbt_mbgl = named(new QPushButton(QStringLiteral("模板管理"), this), "exbt_mbgl");
    placeTwips(exbt_mbgl, 1170, 45, 1050, 465);
    ck_sel = named(new QCheckBox(QStringLiteral("选择器"), this), "ck_sel");
    placeTwips(ck_sel, 2340, 45, 1050, 240);
    ck_zj = named(new QCheckBox(QStringLiteral("追加选入"), this), "ck_zj");
    placeTwips(ck_zj, 2340, 315, 1050, 240);

    tvMain = named(new QTreeWidget(this), "tvMain");
    tvMain->setHeaderHidden(true);
    tvMain->setColumnCount(1);
    placeTwips(tvMain, 45, 630, 3585, 4680);

    // The class chooser lies over the top of the tree while it is shown.
    fmc = named(new QGroupBox(kCaptionPrefix, this), "fmc");
    placeTwips(fmc, 90, 585, 3345, 645);
    list_c = named(new QComboBox(fmc), "list_c");
    list_c->setEditable(false);
    placeTwips(list_c, 135, 225, 2130, 300);
    ExBtn1 = named(new QPushButton(QStringLiteral("打开"), fmc), "ExBtn1");
    placeTwips(ExBtn1, 2340, 225, 780, 330);
    Label3 = named(new QLabel(QStringLiteral("X"), fmc), "Label3");
    Label3->setFrameShape(QFrame::Box);
    QFont xFont(QStringLiteral("宋体"));
    xFont.setPointSizeF(12);
    xFont.setBold(true);
    Label3->setFont(xFont);
    Label3->adjustSize();
    Label3->installEventFilter(this);
    // Starts hidden; exbt_c toggles it, and a press on Label3 or on the pane's own background
    // hides it again.
    fmc->hide();
    fmc->raise();
    // Shown and hidden from several places; the tree makes room for it each time.
    fmc->installEventFilter(this);

    fmkong = named(new QFrame(this), "fmkong");
    placeTwips(fmkong, 90, 5355, 3705, 600);
    cmd_zf = named(new QPushButton(QStringLiteral("字"), fmkong), "cmd_zf");
    placeTwips(cmd_zf, 90, 135, 330, 330);
    squareButtonColour(cmd_zf);
    cmd_gs = named(new QPushButton(QStringLiteral("公"), fmkong), "cmd_gs");
    placeTwips(cmd_gs, 495, 135, 330, 330);
    squareButtonColour(cmd_gs);
    // Hidden by default; Form_Load shows it only for the "hx" edition.
    cmd_gs->hide();
    ck_dot = named(new QCheckBox(QStringLiteral("选词（双击）"), fmkong), "ck_dot");
    placeTwips(ck_dot, 990, 225, 1500, 240);
    QPalette dotPal = ck_dot->palette();
    dotPal.setColor(QPalette::WindowText, vbColor(0x0040C0));
    ck_dot->setPalette(dotPal);
    ck_dot->setToolTip(QStringLiteral("勾选此项后，双击上表条目，可以将条目名称加入报告单，而不再添加其内容"));

    // Never shown; holds the class name read from the settings so search_class can pick the
    // matching list entry.
    txt_geshi = named(new QLineEdit(this), "txt_geshi");
    txt_geshi->hide();
    // Two hidden staging boxes, tagged with index 0 and 1, into which tvMain_NodeClick loads an
    // entry's findings and description files before reading their text.
    for (int i = 0; i < 2; ++i) {
        auto *box = new RichTextBox(this);
        box->setObjectName(QStringLiteral("c_text"));
        box->setProperty("index", i);
        box->hide();
        c_text.append(box);
    }
    txt_temp = named(new RichTextBox(this), "txt_temp");
    txt_temp->hide();
    // The menu keeps txt_temp as its staging box for files left by external programs; the pane
    // parents both, so they share its lifetime.
    mnuTxt = new ReportTextMenu(txt_temp, this);

    connect(exbt_c, &QPushButton::clicked, this, &frmBook::exbt_c_Click);
    connect(exbt_mbgl, &QPushButton::clicked, this, &frmBook::exbt_mbgl_Click);
    connect(ExBtn1, &QPushButton::clicked, this, &frmBook::ExBtn1_Click);
    connect(cmd_zf, &QPushButton::clicked, this, &frmBook::cmd_zf_Click);
    connect(cmd_gs, &QPushButton::clicked, this, &frmBook::cmd_gs_Click);
    // A double click is preceded by a click: with ck_dot unchecked the click writes the entry and
    // the double-click handler returns at once; with it checked only the double click acts.
    connect(tvMain, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { tvMain_NodeClick(item); });
    connect(tvMain, &QTreeWidget::itemDoubleClicked, this, [this] { tvMain_DblClick(); });
}

void frmBook::Form_Load()
{
    mnuTxt->mnuxbjg->setVisible(appState().g_edition_code == QLatin1String("qy"));
    // The store must exist before search_class lists its classes and Loadmod reads one.
    TemplateStore(appState().g_app_dir).ensure();
    ck_zj->setChecked(optionOn(QStringLiteral("diejia"), QStringLiteral("value")));
    ck_dot->setChecked(optionOn(QStringLiteral("xuanci"), QStringLiteral("value")));
    ck_sel->setChecked(optionOn(QStringLiteral("选择器"), QStringLiteral("sel")));
    // search_class sets g_template_class before Loadmod reads it; the caption comes after Loadmod
    // because Loadmod may fall back to the default class.
    search_class();
    Loadmod();
    showCaption();
    cmd_gs->setVisible(appState().g_edition_code == QLatin1String("hx"));
}

void frmBook::showCaption()
{
    setWindowTitle(kCaptionPrefix + g_template_class);
}

void frmBook::saveset()
{
    const QString file = setIniPath();
    // Same sections and keys that Form_Load reads back, so the three check boxes survive a
    // restart.
    ini_write(QStringLiteral("diejia"), QStringLiteral("value"), checkValue(ck_zj), file);
    ini_write(QStringLiteral("xuanci"), QStringLiteral("value"), checkValue(ck_dot), file);
    ini_write(QStringLiteral("选择器"), QStringLiteral("sel"), checkValue(ck_sel), file);
}

// Example: stored "B" with classes {A, B, C} selects index 1. Stored "Z", which is not listed,
// selects index 0 while g_template_class stays "Z", and Loadmod then falls back to the default
// class because "Z" does not exist.
void frmBook::search_class()
{
    list_c->clear();
    const QString stored = ini_read(QStringLiteral("选中模版"), QStringLiteral("sel"), setIniPath());
    // "-1" is treated as no stored class; txt_geshi is then left as it was, so on a first load no
    // name matches and the first class is selected.
    if (stored == QLatin1String("-1")) {
        g_template_class = TemplateStore::defaultClass();
    } else {
        txt_geshi->setText(stored);
        g_template_class = stored;
    }
    const QStringList names = TemplateStore(appState().g_app_dir).classes();
    int chosen = -1;
    for (int i = 0; i < names.size(); ++i) {
        list_c->addItem(names[i]);
        // Only the first match counts, so of duplicate names the earliest is selected.
        if (chosen < 0 && names[i] == txt_geshi->text())
            chosen = i;
    }
    if (!names.isEmpty())
        list_c->setCurrentIndex(chosen >= 0 ? chosen : 0);
}

bool frmBook::Loadmod()
{
    // Raised before reading so no click handled during the rebuild writes into a report.
    tree_loading = true;
    const TemplateStore store(appState().g_app_dir);
    if (!store.classExists(g_template_class))
        g_template_class = TemplateStore::defaultClass();
    // readClassTold gets the pane as parent for whatever it shows the operator when the index
    // cannot be read.
    const TemplateIndex index = readClassTold(store, g_template_class, this);
    QTreeWidgetItem *first = fillTemplateTree(tvMain, index);
    // After a failed read the clicks stay off: the tree may not belong to the current class.
    if (!first)
        return false;
    tvMain_NodeClick(first);   // writes nothing while loading
    tree_loading = false;
    return true;
}

void frmBook::exbt_c_Click()
{
    // Toggles the chooser; the show or hide reaches eventFilter, which relays the pane so the tree
    // moves below or back up.
    fmc->setVisible(fmc->isHidden());
    if (fmc->isVisible())
        fmc->raise();
}

void frmBook::ExBtn1_Click()
{
    g_template_class = list_c->currentText();
    // Writing the settings after Loadmod stores the class actually read, which is the default
    // class when the chosen one does not exist; the caption shows the same value.
    Loadmod();
    fmc->hide();
    ini_write(QStringLiteral("选中模版"), QStringLiteral("sel"), g_template_class, setIniPath());
    showCaption();
}

void frmBook::exbt_mbgl_Click()
{
    // Without the template right the manager is not opened at all.
    if (!appState().g_right_templates) {
        show_no_right();
        return;
    }
    frmbgl::instance(this)->open();
}

void frmBook::cmd_zf_Click()
{
    // The flag is set before the palette window is shown.
    appState().g_symbols_open = true;
    w_zifu *palette = w_zifu::instance(this);
    palette->show();
    palette->raise();
}

void frmBook::cmd_gs_Click()
{
    w_hxjs *calculator = w_hxjs::instance(this);
    calculator->show();
    calculator->raise();
}

// Clears the box when the path is empty, is not a file or fails to load, so text from the
// previously clicked entry never carries over into this one.
void frmBook::loadPart(const QString &path, RichTextBox *box)
{
    if (path.isEmpty() || !QFileInfo(path).isFile() || !box->LoadFile(path))
        box->clear();
}

void frmBook::tvMain_NodeClick(QTreeWidgetItem *item)
{
    // Returns during loading, in word mode (ck_dot), and for a null item.
    if (tree_loading || ck_dot->isChecked() || !item)
        return;
    const QString tag = templateItemTag(item);
    // Items without a tag carry no template files, so nothing is loaded for them.
    if (tag.isEmpty())
        return;
    const TemplateStore store(appState().g_app_dir);
    loadPart(store.findingsPath(g_template_class, tag), c_text[0]);
    loadPart(store.descriptionPath(g_template_class, tag), c_text[1]);
    const QString findings = c_text[0]->Text();
    const QString description = c_text[1]->Text();

    if (ck_sel->isChecked()) {
        // Entries go to the template selector; the report is left alone.
        frmbook_sel *selector = frmbook_sel::instance();
        selector->show();
        selector->raise();
        // One append flag governs both boxes, so findings and description are either both added to
        // or both replaced.
        const bool append = ck_zj->isChecked();
        selector->c_text[0]->setText(composeSelectorBox(selector->c_text[0]->Text(), findings, append));
        selector->c_text[1]->setText(composeSelectorBox(selector->c_text[1]->Text(), description, append));
        return;
    }
    w_rpt *report = activeReport();
    const int index = appState().g_focus_text_index;
    if (!report)
        return;
    // The body at the focused index is rebuilt from its current text plus both parts; a missing
    // report leaves the staging boxes loaded but writes nothing.
    report->setBodyText(index, composeBody(report->examination().bodyText(index), findings, description,
                                           ck_zj->isChecked()));
}

void frmBook::tvMain_DblClick()
{
    if (!ck_dot->isChecked())
        return;
    AppState &s = appState();
    w_rpt *report = activeReport();
    // The report's list is hidden before the focus moves back to it.
    if (report)
        report->hidelist();
    QTreeWidgetItem *item = tvMain->currentItem();
    const QString label = item ? item->text(0) : QString();
    // The label goes to the clipboard even when no report is active; a tree without a current item
    // puts an empty string there.
    if (QClipboard *clip = QApplication::clipboard()) {
        clip->clear();
        clip->setText(label);
    }
    if (!report)
        return;

    // The box that had the focus takes it back (a date field would open its picker); the
    // label goes into the body clicked last.
    const int box = s.g_focus_box_index;
    // The kind of the box clicked last chooses how the focus is restored: "dan" gets its box back,
    // "field" gets its field unless that field holds a date, and any other kind gets the body.
    if (s.g_focus_kind == QLatin1String("dan")) {
        report->focusBox(box);
    } else if (s.g_focus_kind == QLatin1String("field")) {
        if (const QString column = report->fieldColumn(box); !column.isNull()) {
            // A field counts as a date when its column is 预产期 or when the open recordset types
            // that column as Date; a column missing from the recordset gets index -1 and counts
            // only by name.
            bool dateField = column == QStringLiteral("预产期");
            if (g_db_recordset) {
                const int col = g_db_recordset->fieldIndex(column);
                if (col >= 0 && g_db_recordset->field(col).kind == FieldKind::Date)
                    dateField = true;
            }
            if (!dateField)
                report->focusField(box);
        }
    } else {
        report->focusBody(s.g_focus_text_index);
    }
    report->writeIntoBody(s.g_focus_text_index, label);
}

void frmBook::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutPane();
}

void frmBook::layoutPane()
{
    // Margins in twips: 300 off the width and 1600 off the height. Example: a pane of 4380 by 7320
    // twips gives a tree of 4080 by 5720 twips at (100, 630).
    const int width = pxToTwips(this->width()) - 300;
    const int height = pxToTwips(this->height()) - 1600;
    // Too small a pane leaves every control where it was.
    if (width <= 0 || height <= 0)
        return;
    const QRect tree(twipsToPx(100), twipsToPx(630), twipsToPx(width), twipsToPx(height));
    // The class chooser spans the tree's width with 打开 and its close mark at its right end,
    // inside the pane however narrow it is docked.
    fmc->setGeometry(tree.x(), fmc->y(), tree.width(), fmc->height());
    // The close mark sits flush at the chooser's right edge, 打开 sits 2 px to its left, and the
    // combo fills the rest up to 5 px before 打开, never below zero width.
    Label3->move(fmc->width() - Label3->width() - 1, 0);
    ExBtn1->move(Label3->x() - 2 - ExBtn1->width(), ExBtn1->y());
    list_c->resize(qMax(0, ExBtn1->x() - 5 - list_c->x()), list_c->height());
    // While the chooser is shown the tree begins below it, so no row of it is hidden.
    QRect shown = tree;
    // isVisibleTo is used so the check holds even while the pane itself is hidden.
    if (fmc->isVisibleTo(this))
        shown.setTop(fmc->geometry().bottom() + 3);
    tvMain->setGeometry(shown);
    // The bottom bar follows the full tree rectangle, not the shortened one, so it does not jump
    // when the chooser opens.
    fmkong->move(fmkong->x(), tree.bottom() + 1 + twipsToPx(20));
}

void frmBook::mousePressEvent(QMouseEvent *event)
{
    // Only presses that reach the pane itself, such as on its background, land here and close the
    // chooser.
    fmc->hide();
    QWidget::mousePressEvent(event);
}

bool frmBook::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Label3 && event->type() == QEvent::MouseButtonPress)
        fmc->hide();
    if (watched == fmc && (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        layoutPane();
    // The event is never consumed here, so Label3 and fmc still get it after the filter acts.
    return QWidget::eventFilter(watched, event);
}
