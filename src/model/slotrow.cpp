/*
 * Lays out a row of two to four picture slots at fixed places on the design page. It moves the
 * rules and the first text below that row as slots are added or removed. It also places the
 * viewport and scroll bars of the page view. Adding and removing both rebuild the whole row
 * through layoutImageRow. When text0 is visible, both then shift the lines and text0 that the
 * row's new height would overlap.
 */
#include "model/slotrow.h"

#include <algorithm>

bool slotRowLayout(int n, QVector<int> *lefts, QSize *size)
{
    switch (n) {
    // The lefts and sizes are fixed design-page pixels; any other count is refused and leaves a
    // row unchanged.
    case 2: *lefts = {80, 400}; *size = QSize(270, 210); return true;
    case 3: *lefts = {54, 270, 486}; *size = QSize(213, 168); return true;
    case 4: *lefts = {54, 216, 378, 540}; *size = QSize(159, 135); return true;
    default: return false;
    }
}

void layoutImageRow(QVector<QRect> &cells)
{
    QVector<int> lefts;
    QSize size;
    if (!slotRowLayout(int(cells.size()), &lefts, &size))
        return;
    // The whole row takes the first cell's top, so slots only move sideways and change size.
    const int top = cells[0].y();
    for (int i = 0; i < cells.size(); ++i)
        cells[i] = QRect(QPoint(lefts[i], top), size);
}

void slotRowAdd(SlotRowPage &page)
{
    if (page.cells.isEmpty())
        return;
    // The new cell starts as a copy of the first, so it has a top before the row is rebuilt.
    page.cells.append(page.cells[0]);
    layoutImageRow(page.cells);
    if (!page.text0Visible)
        return;
    const int rowBottom = page.cells[0].y() + page.cells[0].height();
    for (QRect &line : page.lines)
        if (rowBottom < line.y() && line.y() < page.text0.y())
            line.moveTop(rowBottom + 10);
    // text0's bottom stays where it was, so moving its top down shrinks it. For example, a top of
    // 300 and height of 500 with the row ending at 350 become a top of 370 and a height of 430.
    const int bottom = page.text0.y() + page.text0.height();
    if (rowBottom < page.text0.y())
        page.text0.moveTop(rowBottom + 20);
    page.text0.setHeight(std::max(0, bottom - page.text0.y()));
}

void slotRowRemoveLast(SlotRowPage &page, const TemplateSlot &single)
{
    if (page.cells.size() < 2)
        return;
    page.cells.removeLast();
    layoutImageRow(page.cells);
    if (page.cells.size() == 1) {
        QRect &s = page.cells[0];
        // Back to one slot, the cell returns to the template's own place, and to its size where
        // the template gives a positive one.
        s.moveTo(single.left, single.top);
        if (single.width && *single.width > 0)
            s.setWidth(*single.width);
        if (single.height && *single.height > 0)
            s.setHeight(*single.height);
    }
    if (!page.text0Visible)
        return;
    const int rowTop = page.cells[0].y();
    const int rowBottom = rowTop + page.cells[0].height();
    for (QRect &line : page.lines)
        if (rowTop < line.y() && line.y() < rowBottom)
            line.moveTop(rowBottom + 10);
    const int bottom = page.text0.y() + page.text0.height();
    if (rowTop < page.text0.y() && page.text0.y() < rowBottom + 10)
        page.text0.moveTop(rowBottom + 20);
    page.text0.setHeight(std::max(0, bottom - page.text0.y()));
}

PageViewGeometry pageViewGeometry(const QSize &inner, const QSize &page, int vsWidth, int hsHeight)
{
    PageViewGeometry g;
    // A window narrower than the page keeps the viewport at its left edge, so that the
    // horizontal bar can bring every part of the page into view.
    const int left = std::max(0, (inner.width() - page.width()) / 2);
    // For example, with an inner width of 1000 and a page width of 753, left is 123 and the
    // viewport is 883 wide.
    const int vpWidth = inner.width() - left + 6;
    const int vpHeight = inner.height();
    g.viewport = QRect(left, 0, vpWidth, vpHeight);
    g.vs = QRect(vpWidth - vsWidth - 6, 0, vsWidth, vpHeight);
    g.hs = QRect(0, vpHeight - hsHeight - 4, vpWidth - vsWidth - 5, hsHeight);
    // When the page fits beside the vertical bar, the horizontal bar is hidden and the whole
    // viewport height counts.
    if (vpWidth - vsWidth >= page.width()) {
        g.hsVisible = false;
        g.vsMax = page.height() - vpHeight;
    } else {
        g.hsVisible = true;
        // What lies left of the vertical bar and above the horizontal bar is in view.
        g.hsMax = page.width() - g.vs.x();
        g.vsMax = page.height() - g.hs.y();
    }
    // A window taller than the page has nothing to scroll.
    g.vsMax = std::max(0, g.vsMax);
    g.hsMax = std::max(0, g.hsMax);
    return g;
}
