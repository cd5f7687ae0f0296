#pragma once
// The stored look of a browsing grid (font, text and back colour, column widths) and the
// window's default view range and sort column, kept key by key in an INI file under
// set_info/. The case browser, the quick-search pane and the specimen library each own one,
// configured with their own file and sections.
#include <QFont>
#include <QImage>
#include <QObject>
#include <QString>

class QAbstractItemView;
class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QTableView;
class QWidget;

class GridStyle {
public:
    struct Names {
        QString file;      // relative to the application folder
        QString style;     // font and colours
        QString width;     // width0, width1 …
        QString view;      // value: view-range position
        QString sort;      // value: sort position; empty when the window has no sort list
    };
    explicit GridStyle(Names names) : m_names(std::move(names)) {}
    static GridStyle caseBrowser();
    static GridStyle quickSearch();
    static GridStyle specimenLibrary();
    const Names &names() const { return m_names; }
    QString filePath() const;

    // The factory look: 宋体 9 points regular, black on white, columns 70 pixels wide (a date
    // column wider, see factoryWidth).
    static constexpr int FactoryWidth = 70;
    static constexpr qint64 FactoryFore = 0;
    static constexpr qint64 FactoryBack = 16777215;
    static constexpr int FactoryView = 7;
    static QFont factoryFont();
    static void applyFactoryLook(QAbstractItemView *grid);
    // The width a column gets when none is stored: the factory width, or what a date of a
    // date column needs when that is more (a save date is cut at 70 pixels).
    static int factoryWidth(const QTableView *grid, int column);

    // Colours as &HBBGGRR numbers (negative: a system colour).
    static qint64 foreColor(const QAbstractItemView *grid);
    static qint64 backColor(const QAbstractItemView *grid);
    static void setForeColor(QAbstractItemView *grid, qint64 colour);
    static void setBackColor(QAbstractItemView *grid, qint64 colour);

    // Each key is applied by itself; a value that cannot be applied (a missing key among
    // them) leaves that property as it was.
    void s_loadgridstyle(QAbstractItemView *grid) const;
    void s_savegridstyle(const QAbstractItemView *grid) const;
    // "-1" gives the factory width; a width that is no number ends the loading at that column.
    void s_loadcolwidth(QTableView *grid) const;
    void s_savecolwidth(const QTableView *grid) const;
    // Selects the stored sort entry ("-1": the first) and view entry ("-1": 全部); a value
    // that is no whole number or lies outside its list ends the loading there. sort may be
    // null (no sort list). Returns false when the loading ended early.
    bool s_loadview(QComboBox *sort, QComboBox *view) const;
    void s_saveview(const QComboBox *sort, const QComboBox *view) const;
    // Copies the factory grid's font and colours to the grid and gives every column its factory
    // width (a date column the width its date needs).
    static void restoreFactory(QTableView *grid, const QAbstractItemView *factory);

    // Value forms of the file.
    static QString formatSize(double points);   // "9", "10.5": up to four decimals
    static QString formatWidth(double px);       // up to seven significant digits
    static QString formatBool(bool on);          // "True" / "False"
    static bool parseBool(const QString &text, bool *ok);

private:
    Names m_names;
};

// The style panel of a window: the button "表格样式", the grey panel with its four buttons,
// the colour palette and the hidden factory grid. Controls are children of the window and
// named as the window names them.
class GridStylePanel : public QObject {
    Q_OBJECT
public:
    // Places are pixels in the window. palettePos is where the palette opens.
    GridStylePanel(QWidget *window, QTableView *grid, GridStyle style, QPoint buttonPos, QSize buttonSize,
                   QPoint panelPos, QPoint palettePos);

    QPushButton *exbt_bgset = nullptr;
    QFrame *pic_bgys = nullptr;
    QPushButton *exbt_bgfont = nullptr;
    QPushButton *exbt_bgcolor = nullptr;
    QPushButton *exbt_bgshow = nullptr;
    QPushButton *exbt_moren = nullptr;
    QLabel *Pic_color = nullptr;
    QTableView *dgd_bgys = nullptr;

    const GridStyle &style() const { return m_style; }
    // Hides the palette and the panel (a click on the window or into the grid).
    void hideAll();
    // The palette picture: 16 × 8 swatches of 11 × 11 pixels on light grey.
    static QImage paletteImage();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void exbt_bgset_Click();
    void exbt_bgfont_Click();
    void exbt_bgcolor_Click();
    void exbt_bgshow_Click();
    void exbt_moren_Click();

    QTableView *m_grid;
    GridStyle m_style;
};
