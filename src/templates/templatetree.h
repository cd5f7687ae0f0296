#pragma once
// The tree of a template class shown in a QTreeWidget (the pane's and the manager's tree).
// An item's tag is kept in its data under TagRole.
#include "model/templatestore.h"

#include <Qt>

class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

constexpr int TemplateTagRole = Qt::UserRole + 1;

QString templateItemTag(const QTreeWidgetItem *item);
// Appends the records read from an index as items, in file order. A record whose parent was
// not read is skipped. Entries with children get the folder pictures (open when selected).
void appendTemplateRecords(QTreeWidget *tree, const QList<TemplateRecord> &records);
// Puts a class read from its index into the tree: cleared and filled when the file could be
// opened; when the read succeeded, an empty tree gets the one entry "模板" and the first entry
// is expanded and selected. Returns that first entry, null when the read failed.
QTreeWidgetItem *fillTemplateTree(QTreeWidget *tree, const TemplateIndex &index);
// The tree of the widget, for writing it back.
TemplateTree templateTreeOf(const QTreeWidget *tree);
// Tells the operator why a store operation was not done; returns whether it was done.
bool tellStoreOutcome(const StoreOutcome &outcome, QWidget *parent);
// Reads a class's index; a failed read is told.
TemplateIndex readClassTold(const TemplateStore &store, const QString &cls, QWidget *parent);
// Gives the folder pictures to every item with children, takes them from the others.
void refreshTemplateIcons(QTreeWidget *tree);
