#pragma once
// "图片框大小设置": the operator drags the outline of one thumbnail to a new size; the size
// goes to set.ini [图片框大小] and the image list is rebuilt at it when the dialog closes.
#include <QDialog>

class QFrame;
class SizingFrame;

class w_imgsize_set : public QDialog {
    Q_OBJECT
public:
    static constexpr int kDesignWidth = 160;     // pixels of sp_size
    static constexpr int kDesignHeight = 142;

    explicit w_imgsize_set(QWidget *owner = nullptr);
    ~w_imgsize_set() override;

    QWidget *pic_videosize = nullptr;            // canvas
    QFrame *sp_size = nullptr;                   // the thumbnail's outline
    SizingFrame *sizing = nullptr;

    // Writes the outline's size as [图片框大小] height and width.
    void save_thumb_size();

public Q_SLOTS:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
};
