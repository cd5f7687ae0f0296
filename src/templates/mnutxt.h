#pragma once
// The right-click menu of the report's rich text bodies: copy and paste, the font size of a
// whole body, the font of the selection, and the texts left by the image library and the
// cell-analysis program. The template pane owns it; the report pops it up through its editor
// hook (connected in frame/wiring), on the body that was right-pressed.
#include <QMenu>
#include <QPointer>

class QAction;
class RichTextBox;
class w_rpt;

class ReportTextMenu : public QMenu {
    Q_OBJECT
public:
    // staging: the pane's hidden box through which the external programs' files are read.
    ReportTextMenu(RichTextBox *staging, QWidget *parent);

    // The menu made last while it exists: the report's body menu (the template pane's).
    static ReportTextMenu *latest();
    // Pops up for body `body` of `report`, which becomes the target of the commands.
    void popupFor(w_rpt *report, int body, const QPoint &globalPos, bool canCopy, bool canPaste);

    // The body the commands work on: the body the menu was popped up for, else the body of
    // the active report clicked last. No report when there is none.
    struct Target {
        w_rpt *report = nullptr;
        int body = -1;
    };
    Target target() const;

    void menu_copy_Click();
    void menu_paste_Click();
    void mnurefrech_Click();
    void menu_tktext_Click();
    void mnuxbjg_Click();
    void mnuXFont_Click();
    // The four size items: 10.5, 12, 14 or 16 points. The whole target body takes the size,
    // which set.ini keeps for the first body of a page.
    void setBoxFontSize(double points);

    QAction *menu_copy = nullptr;
    QAction *menu_paste = nullptr;
    QAction *mnurefrech = nullptr;
    QAction *menu_tktext = nullptr;
    QAction *mnuxbjg = nullptr;
    QAction *mnuXFont = nullptr;
    QAction *mnuFont5 = nullptr;
    QAction *mnuFontx4 = nullptr;
    QAction *mnuFont4 = nullptr;
    QAction *mnuFont3 = nullptr;

private:
    // Appends the text of an external program's file to the target; true when it was appended.
    bool appendFileText(const QString &fileName);

    RichTextBox *m_staging;
    QPointer<w_rpt> m_report;
    int m_body = -1;
};
