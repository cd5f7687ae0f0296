#pragma once
// The thumbnail strip of a browsing window (case browser, specimen library): the stills of
// one image folder, read at thumbnail size, in numeric order, with a popup menu of image
// actions on a right click. It only shows stills: no selection mark, no drag source, and a
// left click does nothing. Every action works on the still the menu was opened on, in the
// folder the strip was built from.
#include "images/thumbgrid/thumbnailgrid.h"

#include <QFlags>

class QAction;
class QMenu;
class QTimer;

class StillStrip : public ThumbnailGrid {
    Q_OBJECT
public:
    enum Action {
        Zoom = 0x1,        // 图像放大
        CellTool = 0x2,    // 细胞分析 (offered only under the edition code "qy")
        ImageTool = 0x4,   // 图像处理
        Delete = 0x8,      // 图像删除
        Export = 0x10,     // 图像导出
    };
    Q_DECLARE_FLAGS(Actions, Action)
    static constexpr Actions AllActions = Actions(Zoom | CellTool | ImageTool | Delete | Export);

    explicit StillStrip(Actions offered, QWidget *parent = nullptr);

    // The stills belong to stored examinations: a deletion then needs the right to modify a
    // stored report and asks first.
    void setStoredExaminations(bool on) { m_stored = on; }

    // ---- Menu "编辑" --------------------------------------------------------------------------
    QMenu *menu_edit = nullptr;
    QAction *menu_zoom = nullptr, *menu_xbfx = nullptr, *menu_dispose = nullptr, *menu_del = nullptr,
            *menu_imageout = nullptr;
    // The thumbnail the menu was opened on last (-1 before the first).
    int img_selindex = -1;
    // Polls for the end of the image tool (1000 ms, off until a hand-over).
    QTimer *Timer1 = nullptr;

    // ---- Operations on the selected still -------------------------------------------------
    void zoomSelected();
    void cellToolSelected();
    void imageToolSelected();
    // Soft-deletes the still ("<n>.bmp" to "<n>.del"); its thumbnail stays, empty.
    void deleteSelected();
    // Writes the still where the save dialog says, in the format of the name's extension.
    void exportSelected();
    void Timer1_Timer();

    // The still file behind the selected thumbnail ("" when none or already deleted).
    QString selectedFile() const;

Q_SIGNALS:
    // A still of folder was soft-deleted through the strip.
    void stillDeleted(const QString &folder, const QString &fileName);

private:
    void onThumbPressed(int index, Qt::MouseButton button, const QPoint &globalPos);
    QImage selectedStill() const;

    bool m_stored = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(StillStrip::Actions)
