#pragma once
// The print window of the statistics "打印报表": a white sheet showing the first page of the
// printed table (title, date line, rules, headings and up to 40 rows) in a scrolled frame,
// and the printout of every page. It reads the shared statistics result; once shown it lives
// apart from the statistics window until "返回".
#include <QPointer>
#include <QVariant>
#include <QVector>
#include <QWidget>

class QLabel;
class QPainter;
class QPushButton;
class QScrollArea;
class QScrollBar;

class w_tongji_prt : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSheetWidth = 759;
    static constexpr int kSheetHeight = 1097;

    // Shows the print window (a loaded one is only brought up).
    static w_tongji_prt *showWindow();
    static w_tongji_prt *loaded();
    ~w_tongji_prt() override;

    // The captions the statistics window sets: title N + " 统计报表", the date line, and the
    // headings N, "病人数", C + "合计".
    void setCaptions(const QString &group, const QString &dateLine, const QString &content);
    void setChartPicture(const QPixmap &picture);

    // The printer dialog, then the printout unless it was cancelled.
    void prt_dlg();
    // Prints every page of the result; false when nothing could be printed.
    bool prints();

    // The rows the sheet shows (taken from the result when the window loaded): up to 40 rows
    // of two or three texts.
    QVector<QStringList> previewRows() const { return m_preview; }

    // ---- Controls -------------------------------------------------------------------------------
    QScrollArea *pic_box = nullptr;
    QWidget *pic_dsgn = nullptr;
    QScrollBar *VS1 = nullptr;
    QScrollBar *HS1 = nullptr;
    QVector<QLabel *> c_label;     // 0-2 headings, 3 date line, 4 title
    QVector<QLabel *> c_line;      // 0 top rule, 1 bottom rule
    QVector<QLabel *> c_image;     // 0 the chart's picture, hidden
    QPushButton *Command1 = nullptr;   // 打印
    QPushButton *Command2 = nullptr;   // 返回

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    w_tongji_prt();
    void Form_Load();
    // The rows of one page onto a painter: rows[first .. first+39], the separator of
    // dashes hyphens, scaled by sx horizontally (and vertically: the width ratio).
    void s_printrows(QPainter &p, const QVector<QStringList> &rows, int first, int dashes, double sx) const;
    void s_printlabel(QPainter &p, const QLabel *label, int shift, double sx, double sy, double fontScale) const;
    void s_printline(QPainter &p, const QLabel *rule, double sx, double sy) const;
    // Every row of the shared result as texts.
    static QVector<QStringList> resultRows();
    int baseLine() const;

    QVector<QStringList> m_preview;
    QString m_chosenPdf;   // the file the printer dialog settled on, for the next prints
    static QPointer<w_tongji_prt> s_instance;
    friend class PrtSheet;
};
