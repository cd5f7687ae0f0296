#pragma once
// The pre-capture area "暂存图像区": stills captured for a patient before that patient's
// examination is the one shown, held in items "<field>=<value>" under yucai/ and imported
// into the examination later (from here, or by Enter in a field holding that value, or when a
// new examination's numbered field gets it). While pre-capture runs, the capture window's
// cap_image stores into the running item instead of the examination.
#include <QColor>
#include <QPointer>
#include <QWidget>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QAction;
class QPushButton;
class QTimer;
class ThumbnailGrid;

// Parts of higher layers this window reaches; an unset entry does nothing.
struct PrecaptureHooks {
    std::function<bool()> capture;   // cap_image of the capture window
    // The tab bar's indicator lb_yc: shown or hidden, its caption and its text colour.
    std::function<void(bool shown, const QString &caption, const QColor &colour)> indicator;
};
PrecaptureHooks &precaptureHooks();

class w_currday : public QWidget {
    Q_OBJECT
public:
    // Made on first use, minimised, owned by owner (the main window): a window of its own that
    // the window manager keeps in front of the main window.
    static w_currday *instance(QWidget *owner = nullptr);
    static w_currday *existing();

    // ---- Public operations ------------------------------------------------------------------
    void start_yc();
    void stop_yc();
    void formint();
    void clear_image();
    void CreateThumbs(const QString &path);
    void change_size();

    // The image list's button 暂存图像: prepares, pre-fills the value and opens or folds.
    void openFromImageList(QWidget *owner);
    // The tab bar's indicator: normal when minimised, else minimised.
    void toggleMinimised();
    // Shown by the image list's button and not closed since, minimised or not.
    bool isOpen() const { return m_open; }

    // The imports that start outside this window. enterImport: Enter in a field of a patient
    // panel or the report (false: the Enter handling stops). newExamImport: a new examination's
    // numbered field got its number.
    static bool enterImport(const QString &column, const QString &value);
    static void newExamImport(const QString &column, const QString &value);

    // ---- Controls ---------------------------------------------------------------------------
    QListWidget *file_yc = nullptr;
    QLabel *Label2 = nullptr;
    QPushButton *exbt_bhset = nullptr;    // 设
    QComboBox *cb_name = nullptr;
    QLabel *lb_bh = nullptr;
    QLabel *Label3 = nullptr;
    QLineEdit *txt_value = nullptr;
    QPushButton *exbt_pp = nullptr;       // 添加暂存
    QPushButton *exbt_cap = nullptr;      // 采图
    QPushButton *exbt_ycin = nullptr;     // 暂存图像导入当前报告
    QLabel *lb_ycshow = nullptr;
    QLabel *Label1 = nullptr;
    QMenu *menu_pop = nullptr;
    QAction *m_del = nullptr;             // 删除
    QTimer *Timer1 = nullptr;             // blink, 400 ms
    ThumbnailGrid *grid = nullptr;

    // ---- Handlers (callable by name) ----------------------------------------------------------
    void exbt_bhset_Click();
    void cb_name_Click();
    void exbt_pp_Click();
    void exbt_cap_Click();
    void exbt_ycin_Click();
    void m_del_Click();
    void file_yc_Click();
    void file_yc_DblClick();
    void Timer1_Timer();

    QString selectedItem() const;
    // Selects the first entry of that name; false when there is none.
    bool selectItem(const QString &item);
    bool isMinimised() const { return m_minimised; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    explicit w_currday(QWidget *owner);
    void refreshList();
    void setStatus(const QString &text, const QColor &colour);
    void indicator(bool shown, const QColor &colour = QColor());
    void applyPosition();
    void setMinimised(bool minimised);
    // The import shared by every entry; false when nothing was imported (said).
    static bool importToShown(const QString &item);
    // After an import from outside: the list, and the running pre-capture, follow.
    void afterOutsideImport(const QString &item);

    QColor m_statusColour;
    bool m_minimised = true;
    bool m_open = false;
};
