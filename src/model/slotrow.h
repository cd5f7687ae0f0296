#pragma once
// Geometry of the picture-slot row of a standard template and of the report page view,
// kept apart from the widgets so that the rules can be checked as tables.
#include <QRect>
#include <QSize>
#include <QVector>
#include <optional>

// What the slot row moves: the cells in index order, the visible lines, the first body.
struct SlotRowPage {
    QVector<QRect> cells;
    QVector<QRect> lines;
    bool text0Visible = false;
    QRect text0;
};

// Lefts and common size of a row of n cells; false (nothing to change) outside 2 to 4.
bool slotRowLayout(int n, QVector<int> *lefts, QSize *size);
// Applies the row layout for the number of cells in the vector; every top becomes slot 0's.
void layoutImageRow(QVector<QRect> &cells);

// One slot appended (a copy of slot 0), the row laid out, lines and body 0 pulled up.
void slotRowAdd(SlotRowPage &page);

// The place a single remaining slot takes from the template: [image] LEFT1, TOP1 (-1 when
// absent, as the key reads) and WIDTH1, HEIGHT1 (absent or invalid: the slot keeps its size).
struct TemplateSlot {
    int left = -1, top = -1;
    std::optional<int> width, height;
};
// The last slot removed (the caller has moved the pictures down), the row laid out, and what
// the row now covers pushed below it. Needs at least two cells.
void slotRowRemoveLast(SlotRowPage &page, const TemplateSlot &single);

// Placement of the page view inside the report window (pixels).
struct PageViewGeometry {
    QRect viewport;     // pic_box in the window
    QRect vs;           // VS1 in the viewport
    QRect hs;           // HS1 in the viewport
    bool hsVisible = false;
    int vsMax = 0;
    int hsMax = 0;
};
PageViewGeometry pageViewGeometry(const QSize &inner, const QSize &page, int vsWidth, int hsHeight);
