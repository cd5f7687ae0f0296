// Template class indexes (mo/class/<class>.boi): any file reads without a fault, and a tree
// read into the panels' tree view, written and read again is the same tree of the same kind.
#include "fuzzsupport.h"

#include "model/templatestore.h"
#include "templates/templatetree.h"

#include <QTreeWidget>

namespace {

TemplateTree shownTree(const QList<TemplateRecord> &records)
{
    QTreeWidget view;
    appendTemplateRecords(&view, records);
    return templateTreeOf(&view);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const TemplateIndex first = TemplateStore::parseIndex(fuzz::bytes(data, size));
    if (!first.ok)
        return 0;
    const TemplateTree tree = shownTree(first.records);
    // The writer refuses what the format cannot hold; the rest must come back.
    for (const TemplateRecord &r : first.records)
        if (!TemplateStore::fieldProblem(r.text).isEmpty() || !TemplateStore::fieldProblem(r.tag).isEmpty())
            return 0;
    const TemplateIndex again = TemplateStore::parseIndex(TemplateStore::formatRecords(TemplateStore::flatten(tree)));
    fuzz::check(again.ok, "a written index does not read");
    fuzz::check(again.phraseClass == first.phraseClass, "the class changed its kind");
    fuzz::check(shownTree(again.records) == tree, "the tree changed");
    return 0;
}
