#pragma once
// A scrolled grid of equally sized thumbnails, each showing a whole still stretched to the
// thumbnail size and tagged with the still's file name. A thumbnail keeps only a picture of
// its own size (read at that size, or reduced from the captured frame); whoever needs the
// still itself reads its file (stillPicture). The widget itself is the grid's frame
// (picFrame); inside it stand the scroll bar and the slide that holds the thumbnails.
#include <QFrame>
#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QVector>
#include <functional>

class QLabel;
class QScrollBar;
class QMimeData;

class ThumbnailGrid : public QFrame {
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 151;    // pixels
    static constexpr int kDesignHeight = 133;

    explicit ThumbnailGrid(QWidget *parent = nullptr);

    // Parts of the grid (controls of the host window).
    QScrollBar *vsbSlide = nullptr;
    QWidget *picSlide = nullptr;
    QFrame *shpSel = nullptr;                   // selection frame, green, 2 pixels
    QVector<QLabel *> img_image;                // thumbnail 0 always exists
    QPointer<QLabel> countLabel;                // optional: shows the number of thumbnails

    // Rebuilds the grid from the stills "<n>.bmp" of path in numeric order (or what lister
    // lists, when set). A missing folder gives an empty grid. The selection is cleared.
    void CreateThumbs(const QString &path);
    // The file names of a folder that CreateThumbs shows, in order.
    std::function<QStringList(const QString &folder)> lister;
    // Empties the grid (one thumbnail without picture and name) and lays it out.
    void clear_image();
    // Lays the thumbnails out in as many columns as fit; does not reload pictures.
    void change_size();
    // Adds one still at the end (capture, frame grab); scrollToEnd shows the last row. The
    // thumbnail keeps a copy of the picture reduced to the thumbnail size.
    void appendThumb(const QImage &picture, const QString &fileName, bool scrollToEnd = false);
    // The same with the thumbnail's picture made beforehand by thumbPicture.
    void appendThumbPicture(const QPixmap &thumb, const QString &fileName, bool scrollToEnd = false);
    // appendThumbPicture in two steps: makeRoom adds an empty hidden thumbnail at the end (none
    // when the grid is empty: thumbnail 0 takes the still), fillRoom gives it its picture and name.
    QLabel *makeRoom(bool scrollToEnd);
    void fillRoom(QLabel *room, const QPixmap &thumb, const QString &fileName);
    // The picture a thumbnail shows, reduced to the thumbnail size (at most: never enlarged).
    QPixmap thumbPicture(const QImage &picture) const;
    // The size thumbPicture reduces a picture of that size to: shrinkForThumb to it on any
    // thread makes the same picture.
    QSize thumbPixelsFor(const QSize &picture) const;
    // The full still behind a thumbnail of a grid, read from its file; the thumbnail's own
    // picture when the file cannot be read or the label is no grid's thumbnail.
    static QPixmap stillPicture(const QLabel *thumb);

    // One thumbnail and no picture.
    bool isEmpty() const;
    int count() const { return int(img_image.size()); }
    QString fileName(int index) const;
    QString folder() const { return m_folder; }
    // The folder of the stills appended from here on, without reading it.
    void setFolder(const QString &path);

    // Thumbnail size in pixels (a size of 0 is laid out as 1).
    void setThumbSize(int width, int height);
    QSize thumbSize() const;
    // Applies set.ini [图片框大小] height and width where they are set.
    void readThumbSize();

    // When on, a left drag of a thumbnail that shows a picture carries the still's MIME data.
    void setDragEnabled(bool on) { m_dragEnabled = on; }
    // When off, a pressed thumbnail gets no selection frame (a grid that only shows stills).
    void setSelectionMarked(bool on) { m_markSelection = on; }

    int selectedIndex() const { return m_selected; }
    void clearSelection();
    // Shows the selection frame on thumbnail index.
    void showSelection(int index);

Q_SIGNALS:
    void thumbPressed(int index, Qt::MouseButton button, const QPoint &globalPos);
    void thumbDoubleClicked(int index);
    // After CreateThumbs or clear_image: indices taken before no longer mean the same still.
    void gridReset();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QLabel *makeThumb(int index);
    int columns() const;          // thumbnails side by side beside the scroll bar, at least 1
    void placeThumb(int index);   // moves thumbnail index to its row and column
    void fitSlide();              // the slide's size and the scroll bar's range for the count
    QSize thumbPixels() const;   // a thumbnail's inside (within its frame), every side at least 1
    void startDrag(int index);

    QString m_folder;
    bool m_building = false;
    bool m_pending = false;
    QString m_pendingPath;
    int m_selected = -1;
    bool m_dragEnabled = false;
    bool m_markSelection = true;
    int m_pressIndex = -1;
    QPoint m_pressPos;
};
