#pragma once
// A still reduced to a thumbnail's size, cheaply enough to run on the window thread at every
// capture. No widgets here.
#include <QImage>
#include <QSize>

// picture scaled to size (ignoring its aspect ratio). A picture at least twice the size each
// way is thinned out by picking pixels to twice the size and each 2 × 2 block is averaged:
// what a smooth scale of the thinned picture gives, without Qt's general transform. Other
// pictures and formats go through Qt's smooth scale.
QImage shrinkForThumb(const QImage &picture, const QSize &size);
