#pragma once
// The lock screen: a black full-screen window with a moving star field over the whole
// station until the logged-in user's password is typed. It stays on top and holds keyboard
// and mouse; appState().g_screen_locked tells the rest of the station that it is up.
#include "platform/password.h"

#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <random>

class QLabel;

class w_lock : public QWidget {
    Q_OBJECT
public:
    // Opens the one lock screen (or returns the one that is up).
    static w_lock *lockScreen(PasswordBackoff::Clock clock = {});
    static w_lock *existing();
    ~w_lock() override;

    // Asks for the password; true when it was right and the screen is gone.
    bool ask_unlock();

    struct Particle {
        double x = 0;
        int y = 0, dx = 0, dy = 0;
    };
    static constexpr int kParticles = 150;
    const std::array<Particle, kParticles + 1> &particles() const { return m_p; }
    // One step of the animation (the timer's tick).
    void Timer1_Timer();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit w_lock(PasswordBackoff::Clock clock);
    void init_particles();
    void restart(Particle &p);
    void grabInput(bool on);

    std::array<Particle, kParticles + 1> m_p;
    QImage m_canvas;
    int m_w = 0, m_h = 0;
    QTimer Timer1;
    QLabel *Label1 = nullptr;
    PasswordBackoff m_backoff;
    bool m_unlocked = false;
    bool m_asking = false;
    std::mt19937 m_rng;
    static QPointer<w_lock> s_instance;
};
