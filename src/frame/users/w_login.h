#pragma once
// The login dialog of the start: the operator picks a user and types the password; a right
// password puts the user and the rights into the application state. Cancelling ends the start.
#include "platform/password.h"

#include <QDialog>

class ClickLabel;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class w_login : public QDialog {
    Q_OBJECT
public:
    explicit w_login(PasswordBackoff::Clock clock = {}, QWidget *parent = nullptr);

    QComboBox *cb_user = nullptr;
    QLineEdit *txt_pw = nullptr;
    QLabel *Label3 = nullptr;        // the initial-password hint
    QPushButton *cmd_ok = nullptr;
    QPushButton *cmd_exit = nullptr;
    ClickLabel *Label8 = nullptr;    // the close cross

    // Checks the typed password; on success fills the application state and accepts.
    void check_login();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void buildTitle();
    void buildFields();
    void buildCloseMark();
    void Form_Load();
    bool askNewPassword(const QString &name);

    PasswordBackoff m_backoff;
    QPoint m_dragFrom;
};
