#include "frame/input/stationinput.h"

#include "frame/input/footswitch.h"
#include "frame/mainwindow/w_mdi.h"
#include "model/appstate.h"
#include "frame/tabbar/w_pkvkey.h"
#include "platform/dialogs.h"
#include "platform/globalkeys.h"
#include "platform/ini.h"
#include "platform/serial/linesource.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QTimer>

Q_LOGGING_CATEGORY(lcInput, "station.input")

namespace {
int g_busy = 0;
QPointer<StationInput> g_input;
} // namespace

StationBusy::StationBusy()
{
    ++g_busy;
}

StationBusy::~StationBusy()
{
    if (--g_busy == 0 && g_input)
        g_input->commandEnded();
}

bool StationBusy::active()
{
    return held() || refusing();
}

bool StationBusy::held()
{
    return g_busy > 0;
}

namespace {
// Pressed before the question that waits came up, or before the operator can have seen it:
// the key was meant for what the station did then, not as an answer. The lock and windows
// outside the dialog seam keep no such time.
bool typedAhead(qint64 pressedAt)
{
    // Subtracted: a box not drawn yet came up at the end of time.
    return dialogsOpen() > 0 && !appState().g_screen_locked
        && pressedAt - StationInput::kReactionNs < dialogsOpenedAt();
}
} // namespace

bool StationBusy::refusing()
{
    // The lock screen holds the station as a question does: no hot key or foot switch acts
    // under it, even one that reaches us past its grab (the system-wide keys).
    return dialogsOpen() > 0 || QApplication::activeModalWidget() || appState().g_screen_locked;
}

InputHooks &inputHooks()
{
    static InputHooks hooks;
    return hooks;
}

StationInput *StationInput::instance()
{
    if (!g_input)
        g_input = new StationInput;
    return g_input;
}

StationInput::StationInput()
{
    setObjectName(QStringLiteral("station_input"));
    m_keys = new GlobalKeys(this);
    connect(m_keys, &GlobalKeys::keyPressed, this, &StationInput::keyPressed);
    // The window timer of the main window when there is one, else one of our own.
    // It goes with the main window, whose timer it uses.
    QTimer *timer = nullptr;
    if (W_MDI *mdi = W_MDI::existing()) {
        setParent(mdi);
        timer = mdi->Timer1;
    }
    if (!timer) {
        timer = new QTimer(this);
        timer->setInterval(600);
    }
    m_ticker = new TimerTicker(timer, this);
    m_foot = new FootSwitch(m_ticker, this);
    connect(m_foot, &FootSwitch::still, this, &StationInput::footStill);
    // A question outside a command ends with no command end to bring what was kept.
    m_answerWait = new QTimer(this);
    m_answerWait->setSingleShot(true);
    m_answerWait->setInterval(100);
    connect(m_answerWait, &QTimer::timeout, this, &StationInput::commandEnded);
}

StationInput::~StationInput()
{
    m_keys->stop();
}

void StationInput::installKeyboardHook()
{
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        QString why;
        if (m_keys->startX11(QByteArray(), &why))
            return;
        qCWarning(lcInput) << "no system-wide hot keys:" << why;
    }
    m_keys->startInApplication();
}

bool StationInput::listenOn(const QByteArray &display, QString *error)
{
    return m_keys->startX11(display, error);
}

void StationInput::keyPressed(const QString &name, bool altHeld, qint64 pressedAt, qint64 eventStamp)
{
    // Alt+F4 belongs to the window manager.
    if (altHeld && name.startsWith(QLatin1Char('F')))
        return;
    if (!name.isEmpty())
        arrived(name, pressedAt < 0 ? keyClockNow() : pressedAt, eventStamp);
}

void StationInput::arrived(const QString &key, qint64 pressedAt, qint64 eventStamp)
{
    // The question's window saw the key before the hook did and answered with it.
    if (!key.isEmpty() && dialogsTookKey(key, eventStamp)) {
        qCInfo(lcInput) << "key that answered a question not carried out:" << key;
        return;
    }
    // Pressed under a question once it could be seen, and read only after its answer: it was
    // no more meant for the station than one read while the question stood.
    if (const qint64 cameUp = questionAnsweredSinceAt(pressedAt);
        cameUp >= 0 && pressedAt - kReactionNs >= cameUp) {
        qCInfo(lcInput) << "key or still pressed under a question, read after its answer, dropped:" << key;
        return;
    }
    const bool refusing = StationBusy::refusing();
    if (refusing && !typedAhead(pressedAt)) {
        qCInfo(lcInput) << "key or still dropped under a question or the lock:" << key;
        return;
    }
    // A command that runs (a save refreshing its lists lets events through) is not
    // interrupted: what comes meanwhile runs after it, in the order it came; so is a question
    // the key was typed ahead of. Nothing runs ahead of what is kept.
    if (refusing || StationBusy::held() || !m_kept.isEmpty()) {
        m_kept.enqueue({key, eventStamp});
        commandEnded();
        return;
    }
    run(key);
}

void StationInput::run(const QString &key)
{
    if (key.isEmpty()) {
        const StationBusy busy;
        if (W_MDI *mdi = W_MDI::existing())
            mdi->captureCapImage();
        return;
    }
    W_MDI *mdi = W_MDI::existing();
    if (!mdi || !mdi->txt_km)
        return;
    mdi->txt_km->setText(key);
    dispatch(mdi->txt_km->text());
}

void StationInput::commandEnded()
{
    // From the event loop, once the command (and any outer one) has returned.
    if (m_kept.isEmpty() || m_runPosted)
        return;
    m_runPosted = true;
    QMetaObject::invokeMethod(this, &StationInput::runKept, Qt::QueuedConnection);
}

void StationInput::runKept()
{
    m_runPosted = false;
    if (m_kept.isEmpty() || StationBusy::held())
        return;     // the end of the command that holds the station asks again
    if (StationBusy::refusing()) {
        // What was kept was typed ahead of the question: it runs once the question is answered.
        if (dialogsOpen() > 0 && !appState().g_screen_locked) {
            m_answerWait->start();
            return;
        }
        // The lock or another window that holds the station came up outside a command: what
        // was kept is not done under it.
        QStringList dropped;
        for (const Kept &k : std::as_const(m_kept))
            dropped << (k.key.isEmpty() ? QStringLiteral("still") : k.key);
        qCWarning(lcInput) << "keys and stills dropped under a question or the lock:" << dropped;
        m_kept.clear();
        return;
    }
    // One at a time: the end of its command brings the next. A key typed ahead of a question
    // that its window then took as the answer was that answer only.
    const Kept next = m_kept.dequeue();
    if (!next.key.isEmpty() && dialogsTookKey(next.key, next.eventStamp))
        qCInfo(lcInput) << "key that answered a question not carried out:" << next.key;
    else
        run(next.key);
    commandEnded();
}

void StationInput::dispatch(const QString &name)
{
    W_MDI *mdi = W_MDI::existing();
    if (!mdi)
        return;
    const StationBusy busy;
    const InputHooks &h = inputHooks();
    if (name == QLatin1String("Esc")) {
        if (h.selectorEscape)
            h.selectorEscape();
    } else if (name == QLatin1String("F4")) {
        mdi->captureCapImage();
    } else if (name == QLatin1String("F5")) {
        if (h.recorderToggle)
            h.recorderToggle();
    } else if (name == QLatin1String("F6")) {
        mdi->new_bg();
    } else if (name == QLatin1String("F7")) {
        mdi->save_bg();
    } else if (name == QLatin1String("F8")) {
        mdi->print_bg();
    } else if (name == QLatin1String("F9")) {
        w_pkvkey::instance()->wblgl();
    }
}

void StationInput::comset()
{
    bool ok = false;
    const QString device = footSwitchDevice(
        ini_read(QStringLiteral("comset"), QStringLiteral("jiao"), setIniPath()), &ok);
    if (ok)
        m_device = device;
    else
        qCWarning(lcInput) << "foot switch setting [comset] jiao not understood; port kept:" << m_device;
    // No port set (or "none"): the station has no foot switch, and nothing is said.
    if (m_device.isEmpty()) {
        m_foot->closeLine();
        return;
    }
    std::unique_ptr<LineSource> line = inputHooks().openLine ? inputHooks().openLine(m_device)
                                                             : std::make_unique<SerialLineSource>(m_device);
    QString why;
    if (m_foot->setLine(std::move(line), &why))
        return;
    qCWarning(lcInput) << "foot switch port" << m_device << "cannot be opened:" << why;
    // Said once for a port, not at every reopening after the settings were saved, and
    // without holding up the start: the station works without its foot switch.
    if (m_reportedDevice == m_device)
        return;
    m_reportedDevice = m_device;
    notice(QStringLiteral("脚踏开关的串口 %1 无法打开，脚踏开关暂不能采图。\n"
                          "请检查脚踏开关的连接，或在“选项”→“系统设置”中选择它所接的串口。")
               .arg(m_device),
           QStringLiteral("注意:"), W_MDI::existing());
}

void StationInput::closecom()
{
    m_foot->closeLine();
}

void StationInput::setFootTicker(Ticker *ticker)
{
    m_foot->closeLine();
    delete m_foot;
    m_ticker = ticker;
    m_foot = new FootSwitch(ticker, this);
    connect(m_foot, &FootSwitch::still, this, &StationInput::footStill);
}

void StationInput::footStill(qint64 pressedAt)
{
    arrived(QString(), pressedAt);
}
