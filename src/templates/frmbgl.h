#pragma once
// The template manager: edits one template class at a time (its tree of entries and the two
// parts of the selected entry), creates classes, copies the texts of the report shown into
// the parts, and opens the converter of the old template folders and the help file.
// One window for the run: closing hides it, so its state (the flags, the stamps) lives on;
// every opening reads the pane's current class again.
#include <QDateTime>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QTreeWidget>
#include <QWidget>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class RichTextBox;

// The manager's tree: an entry dropped on another becomes its last child.
class TemplateManagerTree : public QTreeWidget {
    Q_OBJECT
public:
    using QTreeWidget::QTreeWidget;
    QPersistentModelIndex persistentIndexOf(QTreeWidgetItem *item) const
    {
        return QPersistentModelIndex(indexFromItem(item));
    }
    QTreeWidgetItem *itemOf(const QPersistentModelIndex &index) const
    {
        return index.isValid() ? itemFromIndex(index) : nullptr;
    }
    std::function<void()> dragStarted;
    std::function<void(QTreeWidgetItem *target)> dropped;

protected:
    void startDrag(Qt::DropActions actions) override;
    void dropEvent(QDropEvent *event) override;
    Qt::DropActions supportedDropActions() const override;
};

class frmbgl : public QWidget {
    Q_OBJECT
public:
    static frmbgl *instance(QWidget *owner = nullptr);
    static frmbgl *loaded();
    // Loads the pane's current class and shows the window (only raises it when it is shown).
    void open();

    // Fills the class list; selects the open class, else the first.
    void search_class();
    // Writes the whole tree as the open class's index (only the first top-level entry is
    // a valid start). False when it could not be written.
    bool writemod(int nodeIndex = 0);

    // Operations, public so that the pane, the converter and tests can drive them.
    void open_template_class(const QString &cls);
    void load_template_class();
    void tvMain_NodeClick(QTreeWidgetItem *item);
    void add_sibling_template();
    void add_child_template();
    void delete_template();
    void start_label_edit(QTreeWidgetItem *item);
    void label_edit_ended(QTreeWidgetItem *item);
    // Moves drag_node with its subtree to be the last child of target; refused onto itself
    // or one of its descendants.
    void tvMain_DragDrop(QTreeWidgetItem *target);
    bool save_template_class();
    bool save_template_content();
    void new_template_class();
    void exbt_in_Click();
    void exbt_help_Click();
    void exbt_c_Click();
    void exbt_zhuan_Click();
    void m_copy_Click();
    void m_paste_Click();

    // ---- Controls ------------------------------------------------------------------------
    QPushButton *exbt_add = nullptr;
    QPushButton *exbt_addsub = nullptr;
    QPushButton *exbt_delmo = nullptr;
    QPushButton *exbt_save = nullptr;
    QPushButton *exbt_in = nullptr;
    QPushButton *exbt_help = nullptr;
    QPushButton *exbt_exit = nullptr;
    QPushButton *exbt_c = nullptr;
    QPushButton *exbt_zhuan = nullptr;
    QCheckBox *ck_tuo = nullptr;
    QLabel *Label4 = nullptr;
    TemplateManagerTree *tvMain = nullptr;
    QLabel *Label1 = nullptr;
    RichTextBox *rchsj = nullptr;
    QLabel *Label2 = nullptr;
    RichTextBox *rchms = nullptr;
    QGroupBox *fmc = nullptr;
    QListWidget *list_c = nullptr;
    QPushButton *exbt_newclass = nullptr;
    QPushButton *ExBtn1 = nullptr;
    QLabel *Label3 = nullptr;
    QMenu *m_mo = nullptr;
    QAction *m_copy = nullptr;
    QAction *m_paste = nullptr;

    // ---- State ---------------------------------------------------------------------------
    QString open_class;
    bool content_changed = false;
    bool tree_changed = false;
    bool loading_parts = false;
    int line_counter = 0;
    bool in_drag = false;
    QTreeWidgetItem *drag_node = nullptr;
    RichTextBox *sel_motxt = nullptr;

    // Where the stamps take the time from (tests fix it).
    static std::function<QDateTime()> &clock();
    // How the help file and the symbol table are opened in the desktop's program; outcome says
    // whether one took the file (tests record the path instead).
    static std::function<void(const QString &path, std::function<void(bool opened)> outcome)> &openDocument();
    // Opens path so; when nothing opened it, the operator is told over teller.
    static void openDocumentOrSay(const QString &path, QWidget *teller);

protected:
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit frmbgl(QWidget *owner);
    void buildDesign();
    void Form_Load();
    void showCaption();
    void setBoxTags(const QString &tag);
    QString newTag();
    void loadParts(const QString &tag);
    void clearParts();
    // The question before the parts shown are left: Yes saves them, No drops the edits.
    void askToSaveContent();
    // Adds "新建模板" after the selected entry or as its last child.
    void addEntry(bool child);
    void popupTextMenu(RichTextBox *box, const QPoint &globalPos);

    QString m_editOldText;
    QPersistentModelIndex m_editIndex;   // the entry whose label is being edited
};
