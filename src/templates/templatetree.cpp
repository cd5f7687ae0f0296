/*
 * Helpers that move a template class between TemplateIndex records and a QTreeWidget. Records
 * become items carrying their tag under TemplateTagRole, the tree is read back into nested
 * TemplateEntry values for writing, and folder icons follow whether an item has children.
 * fillTemplateTree combines clearing, appending and a default entry. The last two functions show a
 * message box when a store operation or an index read fails.
 */
#include "templates/templatetree.h"

#include "platform/dialogs.h"

#include <QApplication>
#include <QIcon>
#include <QStyle>
#include <QTreeWidget>
#include <functional>

namespace {

// The closed folder is used for Normal and the open folder for Selected, both at 16 pixels. With
// no application style, an empty icon is returned.
QIcon folderIcon()
{
    QStyle *style = QApplication::style();
    QIcon icon;
    if (!style)
        return icon;
    icon.addPixmap(style->standardIcon(QStyle::SP_DirClosedIcon).pixmap(16, 16), QIcon::Normal);
    icon.addPixmap(style->standardIcon(QStyle::SP_DirOpenIcon).pixmap(16, 16), QIcon::Selected);
    return icon;
}

void refreshIcons(QTreeWidgetItem *item, const QIcon &icon)
{
    // A leaf gets an empty icon, so an item that lost its last child loses the folder picture on
    // the next refresh.
    item->setIcon(0, item->childCount() > 0 ? icon : QIcon());
    for (int i = 0; i < item->childCount(); ++i)
        refreshIcons(item->child(i), icon);
}

// Depth-first copy of column 0 text, tag and all children, keeping the tree order.
TemplateEntry entryOf(const QTreeWidgetItem *item)
{
    TemplateEntry e;
    e.text = item->text(0);
    e.tag = templateItemTag(item);
    for (int i = 0; i < item->childCount(); ++i)
        e.children.append(entryOf(item->child(i)));
    return e;
}

} // namespace

QString templateItemTag(const QTreeWidgetItem *item)
{
    return item ? item->data(0, TemplateTagRole).toString() : QString();
}

void appendTemplateRecords(QTreeWidget *tree, const QList<TemplateRecord> &records)
{
    QList<QTreeWidgetItem *> made;   // item of every record, null when skipped
    made.reserve(records.size());
    for (int i = 0; i < records.size(); ++i) {
        const TemplateRecord &r = records[i];
        // r.parent is a 1-based number of an earlier record. A value of 0 or below makes a
        // top-level item. Example: for records A(0), B(1), C(5), at i=2 the parent 5 is greater
        // than 2, so C is skipped. A child of a skipped record is skipped too, because its entry
        // in made is null.
        QTreeWidgetItem *parent = (r.parent > 0 && r.parent <= i) ? made[r.parent - 1] : nullptr;
        if (r.parent > 0 && !parent) {
            // The null keeps made aligned with the record numbers, so later parent numbers still
            // point to the right item.
            made.append(nullptr);
            continue;
        }
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
        item->setText(0, r.text);
        item->setData(0, TemplateTagRole, r.tag);
        made.append(item);
    }
    refreshTemplateIcons(tree);
}

QTreeWidgetItem *fillTemplateTree(QTreeWidget *tree, const TemplateIndex &index)
{
    // When the file opened but the read failed, the tree shows what was read and null is returned.
    // When the file did not open, the tree is left untouched.
    if (index.opened) {
        tree->clear();
        appendTemplateRecords(tree, index.records);
    }
    if (!index.ok)
        return nullptr;
    if (tree->topLevelItemCount() == 0) {
        TemplateRecord only;
        only.text = TemplateStore::defaultEntryText();
        appendTemplateRecords(tree, {only});
    }
    // Never null here, because an empty tree has just been given its one default entry.
    QTreeWidgetItem *first = tree->topLevelItem(0);
    first->setExpanded(true);
    tree->setCurrentItem(first);
    return first;
}

TemplateTree templateTreeOf(const QTreeWidget *tree)
{
    TemplateTree entries;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        entries.append(entryOf(tree->topLevelItem(i)));
    return entries;
}

void refreshTemplateIcons(QTreeWidget *tree)
{
    const QIcon icon = folderIcon();
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        refreshIcons(tree->topLevelItem(i), icon);
}

bool tellStoreOutcome(const StoreOutcome &outcome, QWidget *parent)
{
    if (!outcome)
        msgbox(outcome.message, MB_OK, outcome.warning ? MB_EXCLAMATION : MB_NOICON, QString(), parent);
    // A StoreOutcome counts as done when it converts to true. Only a failure shows its message, as
    // a warning when flagged.
    return bool(outcome);
}

TemplateIndex readClassTold(const TemplateStore &store, const QString &cls, QWidget *parent)
{
    TemplateIndex index = store.readIndex(cls);
    if (!index.ok)
        msgbox(TemplateStore::readErrorText(), MB_OK, MB_NOICON, QString(), parent);
    return index;
}
