#pragma once
// The image editor "图像截取/标注/测量" on one still of the examination shown: crop to a frame,
// labels picked from the phrase library imghint.hlt, measuring (angle, distance, perimeter,
// area) scaled by the current ruler, negative and undo; the result is saved as a new still or
// over the file the editor opened.
//
// The picture exists twice: the measuring canvas Pic_Scale is the master copy (it carries the
// measurements and every save starts from it); the editing canvas c_hint takes it over when
// the crop or the annotate tool is pressed and at each save, and carries the labels.
#include "images/editor/measure.h"

#include <QDateTime>
#include <QImage>
#include <QPointer>
#include <QVector>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class SizingFrame;
class StillCanvas;
class w_biaochi;

class w_imghint : public QWidget {
    Q_OBJECT
public:
    // The still the editor is bound to: its folder and file name, and the picture to edit.
    struct Still {
        QString imageDir;          // ends with "/"
        QString fileName;          // "<n>.bmp"
        QImage picture;
        bool opened = false;       // a stored (opened) examination's still
    };
    // Unloads the editor open now (it asks about unsaved changes; when the operator keeps
    // it, that editor is returned) and shows a fresh one on still, owned by owner.
    static w_imghint *open(const Still &still, QWidget *owner);
    static w_imghint *loaded();

    explicit w_imghint(const Still &still, QWidget *owner = nullptr);
    ~w_imghint() override;

    // ---- Operations -----------------------------------------------------------------------------
    // Saves by the chosen save option; false when nothing was saved (refused or failed; the
    // operator has been told).
    bool save();
    void undo();
    void negative();
    // A label with caption at point (c_hint pixels), as a double click in the pick list does.
    void placeHint(const QString &caption, const QPoint &point);
    bool hasUnsavedChanges() const;
    QString boundFile() const { return m_still.imageDir + m_still.fileName; }

    // ---- Controls -----------------------------------------------------------------------------
    QScrollArea *areaView = nullptr;              // the picture's part of the window
    QWidget *area = nullptr;                      // the picture itself, in areaView
    StillCanvas *c_hint = nullptr;                // editing canvas
    StillCanvas *Pic_Scale = nullptr;             // measuring canvas (master copy)
    QFrame *sp_size = nullptr;                    // crop frame
    QVector<QLabel *> lb_hint;                    // annotation labels (element 0 always exists)
    QListWidget *ls_hint = nullptr;               // phrase pick list
    QFrame *pic_hintbox = nullptr;                // phrase editor
    QPlainTextEdit *rch_hint = nullptr;
    QPushButton *cmd_hint = nullptr;              // 关闭

    QVector<QPushButton *> op;                    // 截取 标注 测量
    QButtonGroup *opGroup = nullptr;
    QGroupBox *frm_bz = nullptr;
    QPushButton *Command3 = nullptr;              // 标注字体
    QCheckBox *Check1 = nullptr;                  // 不透明
    QLabel *Label2 = nullptr;
    QGroupBox *frm_cl = nullptr;
    QRadioButton *op_j = nullptr, *Op_Dist = nullptr, *Op_Length = nullptr, *Op_Amas = nullptr;
    QPushButton *comd1 = nullptr;                 // 定标
    QComboBox *Combo1 = nullptr;                  // 单位
    QPlainTextEdit *T_Dist = nullptr, *T_Length = nullptr, *T_Amas = nullptr;
    QPushButton *Command1 = nullptr;              // 负像
    QRadioButton *op_a = nullptr;                 // 保存成新图
    QRadioButton *op_b = nullptr;                 // 覆盖原图
    QPushButton *cmd_save = nullptr, *cmd_undo = nullptr, *cmd_close = nullptr;

    SizingFrame *sizing = nullptr;
    QPointer<w_biaochi> biaochi;

    // ---- State ----------------------------------------------------------------------------------
    bool crop_chosen = false;
    QPoint hint_point;
    int angle_clicks = 0;
    bool dist_second = false;

    // A rubber line: a control over the measuring canvas, never part of the picture.
    struct RubberLine {
        QPoint a, b;
        bool visible = false;
    };
    RubberLine Line1, Line2, Line8;

    // ---- Handlers (callable by name) ------------------------------------------------------------
    void op_Click(int index);
    void Command3_Click();
    void Check1_Click();
    void cmd_hint_Click();
    void comd1_Click();
    void cmd_close_Click();
    void hintPress(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPoint &pos);
    void scalePress(Qt::MouseButton button, const QPoint &pos);
    void scaleMove(Qt::MouseButtons buttons, const QPoint &pos);
    void scaleRelease(const QPoint &pos);

protected:
    void closeEvent(QCloseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildToolbar();
    void form_load();
    void load_cut_frame();
    void save_cut_frame();
    void load_hint_font();
    void save_hint_font();
    void load_image_hint_phrases();
    void burn_hint_label(QImage &image, QLabel *label);
    void clear_hint_labels();
    void draw_measure_text(const QString &text, const QPoint &at);
    void drawScaleLine(const QPoint &a, const QPoint &b);
    bool saveAsNew(const QImage &result);
    bool overwrite(const QImage &result);
    // Why an overwrite is refused now ("" when it may go ahead).
    QString overwriteRefusal() const;
    void stampBoundFile();
    void fitWindow();
    QString unitText() const;
    bool scaleReady() const { return m_scaleSet; }

    Still m_still;
    QImage m_original;                            // as opened, or as the last overwrite left it
    QDateTime m_fileTime;
    qint64 m_fileSize = -1;
    bool m_dirty = false;
    bool m_closing = false;
    double m_scale = 0;
    bool m_scaleSet = false;
    measure::PathLength m_path;
    measure::OutlineArea m_outline;
    bool m_freehand = false;                      // a perimeter or area press is under way
};
