#pragma once
// The tab bar across the top of the main window: the three view tabs, the report buttons, the
// right-hand group (case management, options, exit, help, user), the lock button, the
// station title and the pre-capture indicator. It marks tabs and forwards commands; the main
// window switches the views. It is a part of the main window, not a window of its own, so
// that any window manager keeps it in front with the window it belongs to.
#include <QPixmap>
#include <QString>
#include <QVector>
#include <QWidget>

#include "widgets/shell.h"

class ClickLabel;
class QLabel;
class QPushButton;

class w_pkvkey : public QWidget, public TabShell {
    Q_OBJECT
public:
    // The one tab bar, made on first use in the main window's title strip.
    static w_pkvkey *instance();
    static w_pkvkey *existing();

    // Marks tab index (0 video, 1 current report, 2 opened report); switches no view.
    void tab_sel(int index) override;
    // The 《 mark, the selected report tab (unless the video is shown) and the commands
    // follow the report in front.
    void followReportInFront(bool opened, bool videoShown);
    void showtab() override;
    void hidetab() override;
    void dangqianbg() override;
    void nameOpenedTab(const QString &name) override;
    QWidget *shellWidget() const override { return const_cast<w_pkvkey *>(this); }
    void wblgl();

    void setBackColor(qint64 colour);
    qint64 backColor() const { return m_backColor; }

    QWidget *pictab = nullptr;
    QVector<ClickLabel *> imtab;
    QLabel *imt1 = nullptr;
    QLabel *imt2 = nullptr;
    QPushButton *pkv_new = nullptr;
    QPushButton *pkv_save = nullptr;
    QPushButton *pkv_print = nullptr;
    QPushButton *pkv_cj = nullptr;
    QWidget *Picture1 = nullptr;
    QPushButton *exbt_blgl = nullptr;
    QPushButton *exbt_tools = nullptr;
    QPushButton *exbt_exit = nullptr;
    ClickLabel *img_help = nullptr;
    QLabel *lb_user = nullptr;
    ClickLabel *bt_lock = nullptr;
    QLabel *lb_kvname = nullptr;
    ClickLabel *lb_yc = nullptr;
    QLabel *img_logo = nullptr;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    explicit w_pkvkey(QWidget *parent);
    void buildControls();
    void buildTabs();
    void buildCloseBox();
    void buildCommands();
    void buildTitleRow();
    void Form_Load();
    void imtab_Click(int index);
    void exbt_tools_Click();
    void exbt_exit_Click();
    void tclose_Click();
    void bt_lock_Click();
    void img_help_Click();
    void lb_yc_Click();
    void markReportTab(int tab, bool on);
    void fitOpenedTab();
    void layOutStrip();

    qint64 m_backColor = 0;
};
