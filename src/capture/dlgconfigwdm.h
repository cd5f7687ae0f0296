#pragma once
// The WDM settings dialog "视频设置": opens the capture control's source and format dialogs.
#include <QDialog>
#include <QPointer>

class QPushButton;
class w_videowdm;

class dlgconfigwdm : public QDialog {
    Q_OBJECT
public:
    // Shows the dialog modeless, owned by the main window (the capture window's top level).
    static dlgconfigwdm *showFor(w_videowdm *capture);

    QPushButton *vs = nullptr;    // 视频源
    QPushButton *vf = nullptr;    // 视频格式

    void vs_Click();
    void vf_MouseDown(Qt::MouseButton button);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    dlgconfigwdm(w_videowdm *capture, QWidget *owner);
    QPointer<w_videowdm> m_capture;
};
