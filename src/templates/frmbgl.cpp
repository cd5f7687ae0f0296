/*
 * Runs the template manager: one window, kept in a function-local guarded pointer, that edits the
 * entry tree of one template class and the two rich-text parts of the selected entry. buildDesign
 * places every control in twips and wires the buttons, the class list, the tree's callbacks and
 * the text menu to the operations below. Three flags coordinate the work: loading_parts keeps
 * loads from counting as edits, content_changed marks unsaved parts, and tree_changed marks an
 * unsaved index. Saving writes the parts first and the index second. Closing asks about unsaved
 * work and then refreshes the frmBook pane.
 */
#include "templates/frmbgl.h"

#include "model/appstate.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/processes.h"
#include "platform/rtf/richtextbox.h"
#include "platform/util.h"
#include "report/editor.h"
#include "report/w_rpt.h"
#include "templates/formparts.h"
#include "templates/frmbook.h"
#include "templates/mozhuan.h"
#include "templates/oldtemplates.h"
#include "widgets/controls.h"
#include "model/templatestore.h"
#include "templates/templatetree.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDropEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>

namespace {

// Used both as the class list's group title and as the window caption, followed by the open
// class's name.
const QString kCaptionPrefix = QStringLiteral("模板类库：");
const QString kAskTitle = QStringLiteral("提示：");
// Asked by open_template_class and askToSaveContent; kClassChanged is asked when a new class is
// made and when the window closes.
const QString kEntryChanged = QStringLiteral("模板已修改，是否保存？");
const QString kClassChanged = QStringLiteral("当前模板已修改，是否保存？");

// The guarded pointer turns null if the window is deleted, so instance() then builds a new one.
QPointer<frmbgl> &theManager()
{
    static QPointer<frmbgl> manager;
    return manager;
}

// Every entry this file creates can be renamed; the caller owns the item until it is inserted into
// the tree.
QTreeWidgetItem *newItem(const QString &text)
{
    auto *item = new QTreeWidgetItem;
    item->setText(0, text);
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    return item;
}

// Walks up the parents from item, so an item counts as within itself: for A > B > C, isWithin(C,
// A) and isWithin(A, A) are true, and isWithin(A, C) is false.
bool isWithin(const QTreeWidgetItem *item, const QTreeWidgetItem *ancestor)
{
    for (const QTreeWidgetItem *p = item; p; p = p->parent()) {
        if (p == ancestor)
            return true;
    }
    return false;
}

// Applied to each loaded top-level entry so that labels at any depth can be edited.
void makeEditable(QTreeWidgetItem *item)
{
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    for (int i = 0; i < item->childCount(); ++i)
        makeEditable(item->child(i));
}

} // namespace

// ---- Tree ---------------------------------------------------------------------------------------

void TemplateManagerTree::startDrag(Qt::DropActions actions)
{
    // The callback runs before the base class starts the drag, so in_drag is already set when the
    // drop arrives during that drag.
    if (dragStarted)
        dragStarted();
    QTreeWidget::startDrag(actions);
}

Qt::DropActions TemplateManagerTree::supportedDropActions() const
{
    // A copy action keeps the view from removing the dragged rows itself after the drop.
    return Qt::CopyAction;
}

void TemplateManagerTree::dropEvent(QDropEvent *event)
{
    // Only moves inside this tree are taken; drops from other widgets are refused.
    if (event->source() != this) {
        event->ignore();
        return;
    }
    // Null when the drop lands on empty space, and tvMain_DragDrop then refuses the move.
    QTreeWidgetItem *target = itemAt(event->position().toPoint());
    // The base dropEvent is not called, so the view inserts nothing itself; the move is made only
    // through the dropped callback.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    if (dropped)
        dropped(target);
}

// ---- Window -------------------------------------------------------------------------------------

std::function<QDateTime()> &frmbgl::clock()
{
    // Defaults to the current local time; tests put a fixed time in its place.
    static std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    return now;
}

std::function<void(const QString &, std::function<void(bool)>)> &frmbgl::openDocument()
{
    // Defaults to openWithDesktop; tests put a recorder in its place.
    static std::function<void(const QString &, std::function<void(bool)>)> open = openWithDesktop;
    return open;
}

void frmbgl::openDocumentOrSay(const QString &path, QWidget *teller)
{
    // The outcome may arrive after teller is gone; the guarded pointer then gives msgbox a null
    // parent instead of a dangling one.
    QPointer<QWidget> over(teller);
    openDocument()(path, [path, over](bool opened) {
        if (!opened)
            msgbox(QStringLiteral("没有找到可以打开 %1 的程序。").arg(QDir::toNativeSeparators(path)), MB_OK,
                   MB_EXCLAMATION, QString(), over.data());
    });
}

frmbgl *frmbgl::instance(QWidget *owner)
{
    // The owner only counts on the first call; later calls return the existing window whatever
    // owner they pass.
    QPointer<frmbgl> &manager = theManager();
    if (!manager)
        manager = new frmbgl(owner);
    return manager;
}

frmbgl *frmbgl::loaded()
{
    return theManager();
}

frmbgl::frmbgl(QWidget *owner)
    : QWidget(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                  | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmbgl"));
    buildDesign();
}

void frmbgl::buildDesign()
{
    setWindowTitle(QStringLiteral("模板管理"));
    // 13620 by 9045 twips, converted to pixels; the window cannot be resized.
    setFixedSize(twipsToPx(13620), twipsToPx(9045));

    // The top button row: every button sits 120 twips from the top and is 450 twips high, with the
    // left edge and width given per button.
    const struct {
        QPushButton **button;
        const char *name;
        const char *caption;
        int left;
        int width;
    } buttons[] = {
        {&exbt_c, "exbt_c", "模板类库", 120, 1200},
        {&exbt_add, "exbt_add", "添加同级模板", 1400, 1500},
        {&exbt_addsub, "exbt_addsub", "添加子级模板", 2980, 1500},
        {&exbt_delmo, "exbt_delmo", "删除选中", 4560, 1200},
        {&exbt_save, "exbt_save", "保存", 5840, 1000},
        {&exbt_in, "exbt_in", "读入当前报告内容", 6920, 2000},
        {&exbt_help, "exbt_help", "帮助", 9000, 1000},
        {&exbt_exit, "exbt_exit", "退出", 10080, 1000},
    };
    for (const auto &b : buttons) {
        *b.button = new QPushButton(QString::fromUtf8(b.caption), this);
        (*b.button)->setObjectName(QString::fromLatin1(b.name));
        placeTwips(*b.button, b.left, 120, b.width, 450);
    }
    QPalette green = exbt_in->palette();
    green.setColor(QPalette::ButtonText, QColor(0, 128, 0));
    exbt_in->setPalette(green);

    // Stays hidden unless Form_Load finds old-format templates waiting in the application folder.
    exbt_zhuan = named(new QPushButton(QStringLiteral("本机有老格式模板，转换成新格式模板"), this),
                       "exbt_zhuan");
    placeTwips(exbt_zhuan, 120, 8400, 4800, 450);
    QPalette red = exbt_zhuan->palette();
    red.setColor(QPalette::ButtonText, Qt::red);
    exbt_zhuan->setPalette(red);
    exbt_zhuan->hide();

    ck_tuo = named(new QCheckBox(QStringLiteral("允许拖动改变模板位置"), this), "ck_tuo");
    placeTwips(ck_tuo, 11200, 180, 2300, 330);

    Label4 = named(new QLabel(QStringLiteral("模板内容："), this), "Label4");
    placeTwips(Label4, 120, 720, 3000, 300);
    tvMain = named(new TemplateManagerTree(this), "tvMain");
    tvMain->setHeaderHidden(true);
    tvMain->setColumnCount(1);
    // Labels are edited only through start_label_edit, on a double click or a new entry, because
    // that path records the old text for a refused name.
    tvMain->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab in a name being edited ends that edit, checked, and opens no other item's.
    tabLeaves(tvMain);
    // Dragging stays off until ck_tuo is checked.
    tvMain->setDragDropMode(QAbstractItemView::NoDragDrop);
    tvMain->setDefaultDropAction(Qt::CopyAction);
    placeTwips(tvMain, 120, 1050, 4800, 7200);

    Label1 = named(new QLabel(QStringLiteral("所见："), this), "Label1");
    placeTwips(Label1, 5100, 720, 3000, 300);
    rchsj = named(new RichTextBox(this), "rchsj");
    placeTwips(rchsj, 5100, 1050, 8300, 4200);
    Label2 = named(new QLabel(QStringLiteral("描述："), this), "Label2");
    placeTwips(Label2, 5100, 5400, 3000, 300);
    rchms = named(new RichTextBox(this), "rchms");
    placeTwips(rchms, 5100, 5730, 8300, 2520);

    // Hidden until exbt_c shows it; when shown it covers the tree's heading and top part.
    fmc = named(new QGroupBox(kCaptionPrefix, this), "fmc");
    placeTwips(fmc, 120, 600, 4800, 3600);
    // Shown over the heading and the top of the tree: it paints its own ground, so neither
    // shows through it.
    fmc->setAutoFillBackground(true);
    list_c = named(new QListWidget(fmc), "list_c");
    placeTwips(list_c, 120, 300, 3600, 3150);
    exbt_newclass = named(new QPushButton(QStringLiteral("新建"), fmc), "exbt_newclass");
    placeTwips(exbt_newclass, 3800, 900, 900, 400);
    ExBtn1 = named(new QPushButton(QStringLiteral("打开"), fmc), "ExBtn1");
    placeTwips(ExBtn1, 3800, 1400, 900, 400);
    Label3 = named(new QLabel(QStringLiteral("X"), fmc), "Label3");
    Label3->setFrameShape(QFrame::Box);
    // The "X" at 4500 twips acts as the group's close button: a press on it, caught in
    // eventFilter, hides fmc.
    Label3->move(twipsToPx(4500), 0);
    Label3->installEventFilter(this);
    fmc->hide();

    m_mo = named(new QMenu(this), "m_mo");
    m_copy = m_mo->addAction(QStringLiteral("复制"));
    m_copy->setObjectName(QStringLiteral("m_copy"));
    m_paste = m_mo->addAction(QStringLiteral("粘贴"));
    m_paste->setObjectName(QStringLiteral("m_paste"));
    // The boxes get no built-in context menu; a right press on either viewport is caught in
    // eventFilter and shows m_mo instead.
    for (RichTextBox *box : {rchsj, rchms}) {
        // Tab goes on to the next control, as on the report page; a TAB typed into a
        // template's text would push its line and count as an edit.
        tabLeaves(box);
        box->setContextMenuPolicy(Qt::NoContextMenu);
        box->viewport()->installEventFilter(this);
        // Loading or clearing parts sets loading_parts, so only the operator's typing marks the
        // parts as changed.
        connect(box, &QTextEdit::textChanged, this, [this] {
            if (!loading_parts)
                content_changed = true;
        });
    }

    connect(exbt_add, &QPushButton::clicked, this, &frmbgl::add_sibling_template);
    connect(exbt_addsub, &QPushButton::clicked, this, &frmbgl::add_child_template);
    connect(exbt_delmo, &QPushButton::clicked, this, &frmbgl::delete_template);
    connect(exbt_save, &QPushButton::clicked, this, &frmbgl::save_template_class);
    connect(exbt_in, &QPushButton::clicked, this, &frmbgl::exbt_in_Click);
    connect(exbt_help, &QPushButton::clicked, this, &frmbgl::exbt_help_Click);
    connect(exbt_exit, &QPushButton::clicked, this, &QWidget::close);
    connect(exbt_c, &QPushButton::clicked, this, &frmbgl::exbt_c_Click);
    connect(exbt_zhuan, &QPushButton::clicked, this, &frmbgl::exbt_zhuan_Click);
    connect(exbt_newclass, &QPushButton::clicked, this, &frmbgl::new_template_class);
    // With no class selected in the list the button does nothing.
    connect(ExBtn1, &QPushButton::clicked, this, [this] {
        if (QListWidgetItem *item = list_c->currentItem())
            open_template_class(item->text());
    });
    connect(list_c, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem *item) { open_template_class(item->text()); });
    // Checking turns dragging and dropping on together; unchecking turns both off.
    connect(ck_tuo, &QCheckBox::toggled, this, [this](bool on) {
        tvMain->setDragEnabled(on);
        tvMain->setAcceptDrops(on);
        tvMain->setDragDropMode(on ? QAbstractItemView::DragDrop : QAbstractItemView::NoDragDrop);
    });
    connect(tvMain, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { tvMain_NodeClick(item); });
    connect(tvMain, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem *item) { start_label_edit(item); });
    // The pressed entry becomes the one that a later drop moves; it is recorded only while
    // dragging is allowed.
    connect(tvMain, &QTreeWidget::itemPressed, this, [this](QTreeWidgetItem *item) {
        if (ck_tuo->isChecked())
            drag_node = item;
    });
    // The persistent index follows the entry if rows move and turns invalid if it is deleted, in
    // which case itemOf gives null and label_edit_ended does nothing. It is cleared first, so a
    // later editor close cannot reuse it.
    connect(tvMain->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        QTreeWidgetItem *edited = tvMain->itemOf(m_editIndex);
        m_editIndex = QPersistentModelIndex();
        label_edit_ended(edited);
    });
    // Set when a drag starts and cleared by tvMain_DragDrop.
    tvMain->dragStarted = [this] { in_drag = true; };
    tvMain->dropped = [this](QTreeWidgetItem *target) { tvMain_DragDrop(target); };
    connect(m_copy, &QAction::triggered, this, &frmbgl::m_copy_Click);
    connect(m_paste, &QAction::triggered, this, &frmbgl::m_paste_Click);
}

void frmbgl::open()
{
    // Shown again while open, the window keeps its class and its edits.
    if (isVisible()) {
        raise();
        return;
    }
    // Each new showing reads the pane's current class and reloads the tree.
    Form_Load();
    if (const QScreen *screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    show();
    raise();
}

void frmbgl::Form_Load()
{
    const QString zdfont = ini_read(QStringLiteral("zdfont"), QStringLiteral("value"), setIniPath());
    // Only the exact value "-1" turns the box font option off; any other value turns it on.
    appState().g_box_font_option = zdfont != QLatin1String("-1");
    exbt_zhuan->setVisible(oldTemplatesWaiting(appState().g_app_dir));
    open_class = frmBook::instance()->g_template_class;
    search_class();
    load_template_class();
    showCaption();
}

void frmbgl::showCaption()
{
    setWindowTitle(kCaptionPrefix + open_class);
}

void frmbgl::search_class()
{
    list_c->clear();
    const QStringList names = TemplateStore(appState().g_app_dir).classes();
    list_c->addItems(names);
    // -1 when the open class is not listed, and the first row is selected instead; an empty list
    // leaves nothing selected.
    const int at = int(names.indexOf(open_class));
    if (!names.isEmpty())
        list_c->setCurrentRow(at >= 0 ? at : 0);
}

void frmbgl::open_template_class(const QString &cls)
{
    // Cancel keeps the current class and only hides the list. Yes saves, whatever the outcome; No
    // drops just the content flag, because load_template_class clears tree_changed anyway.
    if (content_changed || tree_changed) {
        const int answer = msgbox(kEntryChanged, MB_YESNOCANCEL, MB_QUESTION, kAskTitle, this);
        if (answer == ID_CANCEL) {
            fmc->hide();
            return;
        }
        if (answer == ID_YES)
            save_template_class();
        else
            content_changed = false;
    }
    open_class = cls;
    load_template_class();
    fmc->hide();
    showCaption();
}

void frmbgl::load_template_class()
{
    tree_changed = false;
    // When the index cannot be opened, the tree and drag_node stay as they were and no entry is
    // selected.
    const TemplateIndex index = readClassTold(TemplateStore(appState().g_app_dir), open_class, this);
    QTreeWidgetItem *first = nullptr;
    if (index.opened) {
        drag_node = nullptr;
        first = fillTemplateTree(tvMain, index);
    }
    for (int i = 0; i < tvMain->topLevelItemCount(); ++i)
        makeEditable(tvMain->topLevelItem(i));
    // Selecting the first entry loads its parts into the boxes.
    if (first)
        tvMain_NodeClick(first);
}

void frmbgl::setBoxTags(const QString &tag)
{
    // The tag rides on both boxes as a property; save_template_content reads it back from rchsj to
    // know which entry the parts belong to.
    rchsj->setProperty("Tag", tag);
    rchms->setProperty("Tag", tag);
}

QString frmbgl::newTag()
{
    // A tag is the stamp templateStamps gives for the clock's time, with ".rtf" appended.
    return templateStamps().give(clock()()) + QStringLiteral(".rtf");
}

void frmbgl::clearParts()
{
    // The outer value is restored, so a clear made while a load is already running does not end
    // that load's guard early.
    const bool was = loading_parts;
    loading_parts = true;
    rchsj->clear();
    rchms->clear();
    loading_parts = was;
    content_changed = false;
}

void frmbgl::loadParts(const QString &tag)
{
    const TemplateStore store(appState().g_app_dir);
    const struct {
        RichTextBox *box;
        QString path;
    } parts[] = {{rchsj, store.findingsPath(open_class, tag)},
                 {rchms, store.descriptionPath(open_class, tag)}};
    for (const auto &p : parts) {
        // A missing path, a path that is not a file, or a failed load all leave the box empty, so
        // an entry without saved parts shows blank.
        if (p.path.isEmpty() || !QFileInfo(p.path).isFile() || !p.box->LoadFile(p.path))
            p.box->clear();
    }
}

void frmbgl::askToSaveContent()
{
    // Only Yes saves. After No the flag stays set, and the callers reset it once the boxes are
    // reloaded or cleared.
    if (!content_changed)
        return;
    if (msgbox(kEntryChanged, MB_YESNO, MB_QUESTION, kAskTitle, this) == ID_YES)
        save_template_content();
}

void frmbgl::tvMain_NodeClick(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // Raised before the question, so neither saving nor loading marks the boxes as edited.
    loading_parts = true;
    askToSaveContent();
    const QString tag = templateItemTag(item);
    // An entry with no tag never had parts; it is given a fresh tag and shown empty.
    if (!tag.isEmpty()) {
        setBoxTags(tag);
        loadParts(tag);
    } else {
        rchsj->clear();
        rchms->clear();
        const QString given = newTag();
        item->setData(0, TemplateTagRole, given);
        setBoxTags(given);
        // The index must name the new tag, or parts saved under it would be lost to it.
        tree_changed = true;
    }
    content_changed = false;
    loading_parts = false;
}

void frmbgl::add_sibling_template()
{
    addEntry(false);
}

void frmbgl::add_child_template()
{
    addEntry(true);
}

// Four cases: an empty tree gets the default entry at the top level; no selection appends at the
// top level; child appends as the selected entry's last child and expands it; otherwise the entry
// goes right after the selected one under the same parent.
void frmbgl::addEntry(bool child)
{
    askToSaveContent();
    clearParts();
    QTreeWidgetItem *selected = tvMain->currentItem();
    QTreeWidgetItem *item = nullptr;
    if (tvMain->topLevelItemCount() == 0) {
        item = newItem(TemplateStore::defaultEntryText());
        tvMain->addTopLevelItem(item);
    } else if (!selected) {
        item = newItem(QStringLiteral("新建模板"));
        tvMain->addTopLevelItem(item);
    } else if (child) {
        item = newItem(QStringLiteral("新建模板"));
        selected->addChild(item);
        selected->setExpanded(true);
    } else {
        item = newItem(QStringLiteral("新建模板"));
        if (QTreeWidgetItem *parent = selected->parent())
            parent->insertChild(parent->indexOfChild(selected) + 1, item);
        else
            tvMain->insertTopLevelItem(tvMain->indexOfTopLevelItem(selected) + 1, item);
    }
    const QString tag = newTag();
    item->setData(0, TemplateTagRole, tag);
    setBoxTags(tag);
    // Icons are refreshed after every change to the tree's shape.
    refreshTemplateIcons(tvMain);
    tvMain->scrollToItem(item);
    tvMain->setCurrentItem(item);
    // The new entry's label is opened for editing at once, so it can be named.
    start_label_edit(item);
    tree_changed = true;
}

void frmbgl::delete_template()
{
    QTreeWidgetItem *selected = tvMain->currentItem();
    // With nothing selected there is nothing to delete.
    if (tvMain->topLevelItemCount() == 0 || !selected)
        return;
    const QString question = selected->childCount() > 0
        ? QStringLiteral("真的要删除此模板及其下属的所有子模板？")
        : QStringLiteral("真的要删除该模板吗？");
    if (msgbox(question, MB_OKCANCEL, MB_QUESTION, QStringLiteral("请求确认"), this) != ID_OK)
        return;
    // If the remembered drag entry is inside the subtree being deleted, it is forgotten so that no
    // dangling pointer is kept.
    if (drag_node && isWithin(drag_node, selected))
        drag_node = nullptr;
    // Deleting the item removes it and its whole subtree from the tree.
    delete selected;
    // Unsaved edits to the parts of a deleted entry are dropped without asking.
    content_changed = false;
    refreshTemplateIcons(tvMain);
    if (tvMain->topLevelItemCount() > 0) {
        // The view may already have chosen a new current entry; without one, the first top-level
        // entry is shown.
        QTreeWidgetItem *next = tvMain->currentItem();
        if (!next)
            next = tvMain->topLevelItem(0);
        tvMain->setCurrentItem(next);
        tvMain_NodeClick(next);
    }
    tree_changed = true;
}

void frmbgl::start_label_edit(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // Kept so that a refused label can be put back.
    m_editOldText = item->text(0);
    m_editIndex = tvMain->persistentIndexOf(item);
    tvMain->editItem(item, 0);
}

void frmbgl::label_edit_ended(QTreeWidgetItem *item)
{
    if (!item)
        return;
    // The index has no escape: a label it cannot hold goes back to what it was.
    const QString problem = TemplateStore::fieldProblem(item->text(0));
    if (!problem.isEmpty()) {
        msgbox(QStringLiteral("模板名称") + problem, MB_OK, MB_EXCLAMATION, QString(), this);
        item->setText(0, m_editOldText);
    }
    // Set after any finished edit, even one that left the label unchanged.
    tree_changed = true;
}

void frmbgl::tvMain_DragDrop(QTreeWidgetItem *target)
{
    QTreeWidgetItem *moving = drag_node;
    in_drag = false;
    // Refused when the drop hit empty space, when nothing was pressed, or when the target is the
    // moving entry or lies below it, so dragging A onto its own grandchild does nothing.
    if (!target || !moving || isWithin(target, moving))
        return;
    QTreeWidgetItem *oldParent = moving->parent();
    // Taken out without being deleted, so the moved entry keeps its whole subtree.
    if (oldParent)
        oldParent->removeChild(moving);
    else
        tvMain->takeTopLevelItem(tvMain->indexOfTopLevelItem(moving));
    target->addChild(moving);
    refreshTemplateIcons(tvMain);
    drag_node = nullptr;
    tree_changed = true;
}

bool frmbgl::writemod(int nodeIndex)
{
    // Any start other than 0 writes nothing and reports failure.
    if (nodeIndex != 0)
        return false;
    // An empty tree gets the default entry first, so the written index never has zero entries.
    if (tvMain->topLevelItemCount() == 0) {
        QTreeWidgetItem *only = newItem(TemplateStore::defaultEntryText());
        tvMain->addTopLevelItem(only);
    }
    const TemplateTree tree = templateTreeOf(tvMain);
    if (!tellStoreOutcome(TemplateStore(appState().g_app_dir).writeClass(open_class, tree), this))
        return false;
    // The count of entries at every depth, taken from the flattened tree that was written.
    line_counter = int(TemplateStore::flatten(tree).size());
    return true;
}

bool frmbgl::save_template_class()
{
    // The parts are written before the index; if they fail, the index is not written and
    // tree_changed stays set.
    if (content_changed && !save_template_content())
        return false;
    // With an unchanged tree, nothing is written and saving counts as done.
    if (!tree_changed)
        return true;
    if (!writemod(0))
        return false;
    tree_changed = false;
    return true;
}

bool frmbgl::save_template_content()
{
    const QString tag = rchsj->property("Tag").toString();
    const TemplateStore store(appState().g_app_dir);
    // Both boxes' RTF is converted to Latin-1 bytes and stored under the open class and the tag.
    if (!tellStoreOutcome(store.saveParts(open_class, tag, rchsj->TextRTF().toLatin1(), rchms->TextRTF().toLatin1()),
                          this))
        return false;
    content_changed = false;
    return true;
}

void frmbgl::new_template_class()
{
    if (content_changed || tree_changed) {
        const int answer = msgbox(kClassChanged, MB_YESNOCANCEL, MB_QUESTION, kAskTitle, this);
        // Unlike opening a class, Cancel here leaves the class list as it is.
        if (answer == ID_CANCEL)
            return;
        if (answer == ID_YES)
            save_template_class();
        else
            content_changed = false;
    }
    const TemplateStore store(appState().g_app_dir);
    QString name;
    // Asks again after a name that already exists or is not valid; Cancel or an empty name stops
    // without creating anything.
    for (;;) {
        bool ok = false;
        name = inputbox(QStringLiteral("\n请输入新的模板库文件名称："), QStringLiteral("保存"),
                        QString(), &ok, false, this);
        if (!ok || name.isEmpty())
            return;
        if (QFileInfo::exists(store.indexPath(name))) {
            msgbox(QStringLiteral("该名称的文件已经存在，请换其他名称！"), MB_OK, MB_INFORMATION,
                   QString(), this);
            continue;
        }
        const QString problem = TemplateStore::classNameProblem(name);
        if (!problem.isEmpty()) {
            msgbox(problem, MB_OK, MB_INFORMATION, QString(), this);
            continue;
        }
        break;
    }
    // The same stamp names the new class on creation and becomes its first entry's tag, and it is
    // recorded as the stamps' last stamp.
    const QString stamp = TemplateStamps::plain(clock()());
    if (!tellStoreOutcome(store.createClass(name, stamp), this))
        return;
    templateStamps().last_stamp = stamp;
    const QString tag = stamp + QStringLiteral(".rtf");
    open_class = name;
    tvMain->clear();
    drag_node = nullptr;
    QTreeWidgetItem *first = newItem(TemplateStore::defaultEntryText());
    first->setData(0, TemplateTagRole, tag);
    tvMain->addTopLevelItem(first);
    tvMain->setCurrentItem(first);
    setBoxTags(tag);
    tvMain->setFocus();
    tvMain_NodeClick(first);
    // Cleared after the first entry is selected, so the fresh single-entry tree does not count as
    // an unsaved change.
    tree_changed = false;
    search_class();
    showCaption();
}

void frmbgl::exbt_in_Click()
{
    // Without an active report there is nothing to copy in.
    const w_rpt *report = activeReport();
    if (!report)
        return;
    // A page without bodies empties the findings box; the description box keeps its text.
    const ExamDocument &exam = report->examination();
    // setText runs while loading_parts is off, so the copied texts count as edits waiting to be
    // saved.
    rchsj->setText(exam.bodyText(0));
    if (exam.bodyCount() >= 2)
        rchms->setText(exam.bodyText(1));
}

void frmbgl::exbt_help_Click()
{
    const QString app = appState().g_app_dir;
    // The names are tried in this order and the first one found is opened; each is appended
    // straight onto g_app_dir.
    for (const char *name : {"mhelp.doc", "mhelp.mht", "mhelp.htm", "mhelp.hlp"}) {
        const QString path = app + QString::fromLatin1(name);
        if (QFileInfo::exists(path)) {
            openDocumentOrSay(path, this);
            return;
        }
    }
    msgbox(QStringLiteral("未找到相应的帮助文件!"), MB_OK, MB_NOICON, QString(), this);
}

void frmbgl::exbt_c_Click()
{
    // Each click toggles the class list.
    fmc->setVisible(fmc->isHidden());
    if (fmc->isVisible())
        fmc->raise();
}

void frmbgl::exbt_zhuan_Click()
{
    mozhuan *converter = mozhuan::instance(this);
    converter->show();
    converter->raise();
}

void frmbgl::popupTextMenu(RichTextBox *box, const QPoint &globalPos)
{
    // Remembered so that the menu's copy and paste act on the box that was right-clicked.
    sel_motxt = box;
    // Copy is enabled only when the box has a selection.
    m_copy->setEnabled(box->textCursor().hasSelection());
    m_paste->setEnabled(true);   // the paste asks the clipboard's owner, not the menu
    m_mo->popup(globalPos);
}

void frmbgl::m_copy_Click()
{
    copySelectionAsText(sel_motxt);
}

void frmbgl::m_paste_Click()
{
    pasteTextInto(sel_motxt);
}

void frmbgl::closeEvent(QCloseEvent *event)
{
    bool stay = false;
    // Yes saves and closes even if the save fails; No discards both kinds of edits; Cancel or
    // dismissing the question keeps the window open.
    if (content_changed || tree_changed) {
        const int answer = msgbox(kClassChanged, MB_YESNOCANCEL, MB_QUESTION, kAskTitle, this);
        if (answer == ID_YES) {
            save_template_class();
        } else if (answer == ID_NO) {
            content_changed = false;
            tree_changed = false;
        } else {
            stay = true;
        }
    }
    // The pane shows what the manager changed, also when the manager stays open.
    frmBook *pane = frmBook::instance();
    pane->search_class();
    pane->Loadmod();
    if (stay) {
        event->ignore();
        return;
    }
    // The class list is hidden only on a real close, so it is not showing when the window opens
    // again.
    fmc->hide();
    QWidget::closeEvent(event);
    // The keyboard goes back to the page in front, as after the station's other dialogs, not
    // to the pane's button that opened the manager.
    keyboardToPageInFront();
}

void frmbgl::mousePressEvent(QMouseEvent *event)
{
    // A press on the window's own background hides the class list.
    fmc->hide();
    QWidget::mousePressEvent(event);
}

bool frmbgl::eventFilter(QObject *watched, QEvent *event)
{
    // A press on the "X" hides the class list and still reaches the label.
    if (watched == Label3 && event->type() == QEvent::MouseButtonPress) {
        fmc->hide();
    } else if (event->type() == QEvent::MouseButtonPress
               && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
        for (RichTextBox *box : {rchsj, rchms}) {
            if (watched == box->viewport()) {
                // The press is consumed, so the box neither moves its cursor nor reacts to it in
                // any other way.
                popupTextMenu(box, static_cast<QMouseEvent *>(event)->globalPosition().toPoint());
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}
