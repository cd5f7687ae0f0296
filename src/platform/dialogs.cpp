#include "platform/dialogs.h"

#include "platform/dbcopy.h"
#include "platform/globalkeys.h"
#include "platform/log.h"
#include "platform/notice.h"
#include "platform/screenfit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLayout>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPointer>
#include <QPrinter>
#include <QQueue>
#include <QShowEvent>
#include <QTimer>
#include <QTranslator>

#include <functional>
#include <limits>

namespace {
struct SeamState {
    bool scripted = false;
    QQueue<int> answers;
    QQueue<QString> texts;
    QQueue<bool> accepts;
    QVector<DialogSeam::Asked> asked;
    int open = 0;
    qint64 openedAt = 0;   // keyClockNow's clock: when the outermost one came up
    bool notYetDrawn = false;   // the outermost is a box not drawn yet: it has not come up
    // The latest outermost questions answered: when each came up and when it was answered.
    struct Span {
        qint64 cameUp;
        qint64 answered;
    };
    QVector<Span> answered;
    std::function<void()> whileAsked;
};
SeamState &seam()
{
    static SeamState s;
    return s;
}
// A window a question can stand over: shown, not minimised, not a menu or a tip.
bool canOwn(const QWidget *window)
{
    if (!window || !window->isVisible() || window->isMinimized())
        return false;
    const Qt::WindowType type = window->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen && type != Qt::Desktop;
}
// The window a question is about: its parent's where that is on the screen; else the window the
// operator is in (a modal dialog first); else, between two windows (one closed, the next not yet
// activated by the window manager), the largest window shown: the main window. Null before any.
// The question is made that window's child, so the window manager keeps it over that window: a
// question for a hidden window, or for none, would lie under the window in front.
QWidget *questionOwner(QWidget *parent)
{
    if (parent && canOwn(parent->window()))
        return parent->window();
    for (QWidget *w : {QApplication::activeModalWidget(), QApplication::activeWindow()})
        if (w && canOwn(w->window()))
            return w->window();
    QWidget *largest = nullptr;
    const auto area = [](const QWidget *w) { return qint64(w->width()) * w->height(); };
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->windowType() == Qt::Window && canOwn(w) && (!largest || area(w) > area(largest)))
            largest = w;
    return largest;
}
// The widget a question is made the child of: the parent asked for where its window is the owner.
QWidget *questionParent(QWidget *parent)
{
    QWidget *owner = questionOwner(parent);
    return parent && parent->window() == owner ? parent : owner;
}
void record(const QString &kind, const QString &text, const QString &title = QString(),
            int buttons = 0, int icon = 0, QWidget *parent = nullptr)
{
    DialogSeam::Asked asked{kind, text, title, buttons, icon};
    // The window a dialog is about, and where that window stood then (a dialog for a window not
    // on the screen lies over the window in front instead: questionOwner).
    asked.owner = parent ? parent->window() : questionOwner(nullptr);
    if (asked.owner && screenfit::placed(asked.owner))
        asked.ownerPlace = screenfit::outerRect(asked.owner);
    seam().asked.push_back(asked);
    if (seam().whileAsked) {
        // Taken out first: what the hook does may ask again.
        const std::function<void()> hook = std::move(seam().whileAsked);
        seam().whileAsked = nullptr;
        hook();
    }
}
// Counts a dialog as open for as long as the function that shows it runs.
struct OpenGuard {
    OpenGuard()
    {
        if (seam().open++ == 0)
            seam().openedAt = keyClockNow();
    }
    ~OpenGuard()
    {
        if (--seam().open > 0)
            return;
        // A box never drawn never came up: no key was pressed under it.
        if (!seam().notYetDrawn) {
            // A few are enough: a key reader is held up by seconds, not by many questions.
            if (seam().answered.size() == 8)
                seam().answered.removeFirst();
            seam().answered.append({seam().openedAt, keyClockNow()});
        }
        seam().notYetDrawn = false;
    }
    OpenGuard(const OpenGuard &) = delete;
    OpenGuard &operator=(const OpenGuard &) = delete;
};
int firstButton(int buttons)
{
    switch (buttons) {
    case MB_YESNO:
    case MB_YESNOCANCEL: return ID_YES;
    case MB_RETRYCANCEL: return ID_RETRY;
    default: return ID_OK;
    }
}
}

int dialogsOpen()
{
    return seam().open;
}

qint64 dialogsOpenedAt()
{
    if (seam().open == 0)
        return 0;
    return seam().notYetDrawn ? std::numeric_limits<qint64>::max() : seam().openedAt;
}

qint64 questionAnsweredSinceAt(qint64 pressedAt)
{
    for (const SeamState::Span &span : std::as_const(seam().answered))
        if (span.cameUp <= pressedAt && pressedAt <= span.answered)
            return span.cameUp;
    return -1;
}

namespace {
// The outermost question comes up when the operator can first see it: its first drawing, some
// window-manager turns after it was asked for.
class FirstDrawing : public QObject {
public:
    explicit FirstDrawing(QWidget *box) : QObject(box)
    {
        seam().notYetDrawn = true;
        box->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && seam().notYetDrawn) {
            seam().openedAt = keyClockNow();
            seam().notYetDrawn = false;
            watched->removeEventFilter(this);
        }
        return false;
    }
};
} // namespace

namespace {
// The hot keys that answered a question: pressed in a dialog's window while the seam has one
// open, they closed that dialog while they were delivered (Esc on a box: 取消). The station's
// key reader sees the same key, before or after: told here, it does not carry it out too.
class AnsweringKeys : public QObject {
public:
    using QObject::QObject;

    bool take(const QString &name, qint64 stamp)
    {
        for (qsizetype i = 0; i < m_taken.size(); ++i) {
            if (m_taken[i].name == name && m_taken[i].stamp == stamp) {
                m_taken.remove(i);
                return true;
            }
        }
        return false;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            break;
        case QEvent::KeyRelease:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            // Input after the key, handled in the same turn of the event loop: a dialog closed
            // from here on (a click on 取消) was not closed by the key.
            m_dialog = nullptr;
            return false;
        default:
            return false;
        }
        if (seam().open == 0 || !watched->isWidgetType())
            return false;
        const auto *k = static_cast<QKeyEvent *>(event);
        const QString name = GlobalKeys::keyName(k->key());
        auto *dialog = qobject_cast<QDialog *>(static_cast<QWidget *>(watched)->window());
        if (name.isEmpty() || !dialog)
            return false;
        // The focused button first, then the dialog it passes the key on to: one key.
        m_delivered = {name, qint64(k->timestamp())};
        m_dialog = dialog;
        connect(dialog, &QDialog::finished, this, &AnsweringKeys::closed, Qt::UniqueConnection);
        // Its delivery is over once the event loop runs again: a dialog closed later was not
        // closed by it.
        QMetaObject::invokeMethod(this, [this] { m_dialog = nullptr; }, Qt::QueuedConnection);
        return false;
    }

private:
    struct Key {
        QString name;
        qint64 stamp = -1;
    };
    void closed()
    {
        if (!m_dialog || sender() != m_dialog)
            return;
        m_dialog = nullptr;
        m_taken.append(m_delivered);
        // A key the reader never brings (it does not run) is not kept for ever.
        if (m_taken.size() > 8)
            m_taken.removeFirst();
    }

    Key m_delivered;
    QPointer<QDialog> m_dialog;   // the dialog m_delivered is being delivered to
    QVector<Key> m_taken;
};

QPointer<AnsweringKeys> &answeringKeys()
{
    static QPointer<AnsweringKeys> keys;
    return keys;
}

// Watching from the application's start: a filter installed while an event goes through the
// application's filters makes Qt hand that event to the next filter twice.
void watchAnsweringKeys()
{
    answeringKeys() = new AnsweringKeys(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(answeringKeys());
}
} // namespace
Q_COREAPP_STARTUP_FUNCTION(watchAnsweringKeys)

bool dialogsTookKey(const QString &name, qint64 eventStamp)
{
    return eventStamp >= 0 && answeringKeys() && answeringKeys()->take(name, eventStamp);
}

namespace DialogSeam {
void setScripted(bool on) { seam().scripted = on; }
void queueAnswer(int answer) { seam().answers.enqueue(answer); }
void queueText(const QString &text) { seam().texts.enqueue(text); }
void queueAccept(bool accepted) { seam().accepts.enqueue(accepted); }
void whileNextAsked(std::function<void()> hook) { seam().whileAsked = std::move(hook); }
void reset()
{
    seam().whileAsked = nullptr;
    seam().answers.clear();
    seam().texts.clear();
    seam().accepts.clear();
    seam().asked.clear();
    seam().answered.clear();
}
const QVector<Asked> &asked() { return seam().asked; }
QStringList messages()
{
    QStringList out;
    for (const auto &a : seam().asked)
        if (a.kind == QLatin1String("msgbox") || a.kind == QLatin1String("notice"))
            out << a.text;
    return out;
}
}

namespace {
QString &messageTitle()
{
    static QString t;
    return t;
}
QString titleOr(const QString &title)
{
    if (!title.isEmpty())
        return title;
    return messageTitle().isEmpty() ? QCoreApplication::applicationName() : messageTitle();
}
}

void setMessageTitle(const QString &title)
{
    messageTitle() = title;
}

namespace {
// Qt sizes a dialog for its text and buttons and reckons too little for the title bar: the
// window manager would cut the title. The button row spans the dialog, so its width is the
// dialog's; a minimum set on the dialog itself its layout replaces when it shows.
void makeRoomForTitle(QDialog *dialog)
{
    if (auto *row = dialog->findChild<QDialogButtonBox *>()) {
        const QMargins margins = dialog->layout() ? dialog->layout()->contentsMargins() : QMargins();
        row->setMinimumWidth(screenfit::titleWidth(dialog) - margins.left() - margins.right());
    }
}

// An input dialog lays itself out when first asked for its size: its button row exists after.
void makeRoomForTitle(QInputDialog *dialog)
{
    (void)dialog->minimumSizeHint();
    makeRoomForTitle(static_cast<QDialog *>(dialog));
}

struct ButtonText {
    QMessageBox::StandardButton standard;
    int id;
    const char16_t *caption;
};
QVector<ButtonText> buttonTexts(int buttons)
{
    switch (buttons) {
    case MB_OKCANCEL: return {{QMessageBox::Ok, ID_OK, u"确定"}, {QMessageBox::Cancel, ID_CANCEL, u"取消"}};
    case MB_YESNOCANCEL:
        return {{QMessageBox::Yes, ID_YES, u"是"}, {QMessageBox::No, ID_NO, u"否"}, {QMessageBox::Cancel, ID_CANCEL, u"取消"}};
    case MB_YESNO: return {{QMessageBox::Yes, ID_YES, u"是"}, {QMessageBox::No, ID_NO, u"否"}};
    case MB_RETRYCANCEL: return {{QMessageBox::Retry, ID_RETRY, u"重试"}, {QMessageBox::Cancel, ID_CANCEL, u"取消"}};
    default: return {{QMessageBox::Ok, ID_OK, u"确定"}};
    }
}

// Shown over the window it speaks for: Qt centres a box without a parent on the screen.
class StationMessageBox : public QMessageBox {
public:
    explicit StationMessageBox(QWidget *parent)
        : QMessageBox(questionParent(parent))
        , m_owner(parentWidget() ? parentWidget()->window() : nullptr)
    {
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);   // gives the box its size
        if (!event->spontaneous())
            screenfit::placeOver(this, m_owner);
    }

private:
    QPointer<QWidget> m_owner;
};
} // namespace

QMessageBox *makeMessageBox(const QString &text, int buttons, int icon, const QString &title, QWidget *parent)
{
    auto *box = new StationMessageBox(parent);
    box->setText(text);
    box->setWindowTitle(titleOr(title));
    switch (icon) {
    case MB_CRITICAL: box->setIcon(QMessageBox::Critical); break;
    case MB_QUESTION: box->setIcon(QMessageBox::Question); break;
    case MB_EXCLAMATION: box->setIcon(QMessageBox::Warning); break;
    case MB_INFORMATION: box->setIcon(QMessageBox::Information); break;
    default: box->setIcon(QMessageBox::NoIcon); break;
    }
    const QVector<ButtonText> texts = buttonTexts(buttons);
    QMessageBox::StandardButtons all;
    for (const ButtonText &b : texts)
        all |= b.standard;
    box->setStandardButtons(all);
    for (const ButtonText &b : texts)
        box->button(b.standard)->setText(QString::fromUtf16(b.caption));
    makeRoomForTitle(box);
    return box;
}

void showPlatformNotices()
{
    setPlatformNoticeShower([](const QString &text, int icon) { msgbox(text, MB_OK, icon); });
    db_show_progress();
}

namespace {
void showNotice(const QString &text, const QString &title, QWidget *parent);

// A notice about a window still to be shown (the main window while the station starts): shown
// over that window once it shows. Shown before it, the window would come up over the notice.
class NoticeAfterShow : public QObject {
public:
    NoticeAfterShow(QWidget *window, const QString &text, const QString &title)
        : QObject(window), m_text(text), m_title(title)
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            // Once the window manager has framed the window (it may maximise it meanwhile): the
            // notice is centred over the window's place and kept above it.
            m_window = static_cast<QWidget *>(watched);
            m_deadline = QDeadlineTimer(kFrameWait);
            connect(&m_poll, &QTimer::timeout, this, &NoticeAfterShow::showWhenFramed);
            m_poll.start(20);
        }
        return false;
    }

private:
    static constexpr int kFrameWait = 3000;   // ms; without a window manager no frame comes
    void showWhenFramed()
    {
        if (m_window && !screenfit::framed(m_window) && !m_deadline.hasExpired())
            return;
        m_poll.stop();
        if (m_window)
            showNotice(m_text, m_title, m_window);
        deleteLater();
    }

    QString m_text, m_title;
    QPointer<QWidget> m_window;
    QTimer m_poll;
    QDeadlineTimer m_deadline;
};
} // namespace

void notice(const QString &text, const QString &title, QWidget *parent)
{
    qCWarning(lcDialogs).noquote() << title << text;
    if (seam().scripted) {
        record(QStringLiteral("notice"), text, titleOr(title), MB_OK, MB_EXCLAMATION, parent);
        return;
    }
    if (QWidget *window = parent ? parent->window() : nullptr;
        window && !window->isVisible() && !window->testAttribute(Qt::WA_WState_ExplicitShowHide)) {
        new NoticeAfterShow(window, text, title);
        return;
    }
    showNotice(text, title, parent);
}

namespace {
void showNotice(const QString &text, const QString &title, QWidget *parent)
{
    QMessageBox *box = makeMessageBox(text, MB_OK, MB_EXCLAMATION, title, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}
} // namespace

int msgbox(const QString &text, int buttons, int icon, const QString &title, QWidget *parent)
{
    const OpenGuard open;
    // What the operator is warned about is kept, so it can be traced afterwards.
    if (icon == MB_CRITICAL || icon == MB_EXCLAMATION)
        qCWarning(lcDialogs).noquote() << title << text;
    if (seam().scripted) {
        record(QStringLiteral("msgbox"), text, titleOr(title), buttons, icon, parent);
        return seam().answers.isEmpty() ? firstButton(buttons) : seam().answers.dequeue();
    }
    // Watched: a parent deleted while the box waits deletes the box with it.
    QPointer<QMessageBox> box = makeMessageBox(text, buttons, icon, title, parent);
    if (seam().open == 1)
        new FirstDrawing(box);
    const auto chosen = QMessageBox::StandardButton(box->exec());
    delete box.data();
    for (const ButtonText &b : buttonTexts(buttons))
        if (b.standard == chosen)
            return b.id;
    // Closing the box with Esc or its close button answers like Cancel or No.
    if (buttons == MB_YESNO) return ID_NO;
    return buttons == MB_OK ? ID_OK : ID_CANCEL;
}

QString inputbox(const QString &prompt, const QString &title, const QString &defaultText, bool *ok,
                 bool password, QWidget *parent)
{
    const OpenGuard open;
    if (seam().scripted) {
        record(QStringLiteral("input"), prompt, title, 0, 0, parent);
        const bool has = !seam().texts.isEmpty();
        if (ok) *ok = has;
        return has ? seam().texts.dequeue() : QString();
    }
    // Watched: a parent deleted while the prompt waits deletes the prompt with it.
    QPointer<QInputDialog> dialog = makeInputDialog(prompt, title, defaultText, password, parent);
    const bool accepted = dialog->exec() == QDialog::Accepted && dialog;
    const QString t = accepted ? dialog->textValue() : QString();
    delete dialog.data();
    if (ok) *ok = accepted;
    return t;
}

QInputDialog *makeInputDialog(const QString &prompt, const QString &title, const QString &defaultText,
                              bool password, QWidget *parent)
{
    auto *dialog = new QInputDialog(questionParent(parent));
    dialog->setWindowTitle(titleOr(title));
    dialog->setLabelText(prompt);
    dialog->setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
    dialog->setTextValue(defaultText);
    // Wide enough for its whole title, as a message box is.
    makeRoomForTitle(dialog);
    return dialog;
}

QInputDialog *makeItemDialog(const QString &prompt, const QString &title, const QStringList &items, int current,
                             QWidget *parent)
{
    auto *dialog = new QInputDialog(questionParent(parent));
    dialog->setWindowTitle(titleOr(title));
    dialog->setLabelText(prompt);
    dialog->setComboBoxItems(items);
    dialog->setComboBoxEditable(false);
    dialog->setTextValue(items.value(qMax(0, current)));
    makeRoomForTitle(dialog);
    return dialog;
}

QString inputitem(const QString &prompt, const QString &title, const QStringList &items, int current,
                  bool *ok, QWidget *parent)
{
    const OpenGuard open;
    if (seam().scripted) {
        record(QStringLiteral("item"), prompt, title, 0, 0, parent);
        const bool has = !seam().texts.isEmpty();
        const QString t = has ? seam().texts.dequeue() : QString();
        if (ok) *ok = has && items.contains(t);
        return has && items.contains(t) ? t : QString();
    }
    // Watched: a parent deleted while the choice waits deletes the dialog with it.
    QPointer<QInputDialog> dialog = makeItemDialog(prompt, title, items, current, parent);
    const bool accepted = dialog->exec() == QDialog::Accepted && dialog;
    const QString t = accepted ? dialog->textValue() : QString();
    delete dialog.data();
    if (ok) *ok = accepted;
    return t;
}

static QString scriptedPath(const QString &kind, const QString &caption)
{
    record(kind, caption);
    return seam().texts.isEmpty() ? QString() : seam().texts.dequeue();
}

QString dlgOpenFile(const QString &caption, const QString &dir, const QString &filter, QWidget *parent)
{
    const OpenGuard open;
    if (seam().scripted) return scriptedPath(QStringLiteral("open"), caption);
    return QFileDialog::getOpenFileName(questionParent(parent), caption, dir, filter);
}

QString dlgSaveFile(const QString &caption, const QString &dir, const QString &filter, QWidget *parent)
{
    const OpenGuard open;
    if (seam().scripted) return scriptedPath(QStringLiteral("save"), caption);
    return QFileDialog::getSaveFileName(questionParent(parent), caption, dir, filter);
}

static bool scriptedAccept(const QString &kind)
{
    record(kind, QString());
    return seam().accepts.isEmpty() ? false : seam().accepts.dequeue();
}

bool dlgFont(QFont &font, QWidget *parent)
{
    const OpenGuard open;
    if (seam().scripted) return scriptedAccept(QStringLiteral("font"));
    bool ok = false;
    const QFont f = QFontDialog::getFont(&ok, font, questionParent(parent));
    if (ok) font = f;
    return ok;
}

bool dlgColor(QColor &color, QWidget *parent)
{
    const OpenGuard open;
    if (seam().scripted) return scriptedAccept(QStringLiteral("color"));
    const QColor c = QColorDialog::getColor(color, questionParent(parent));
    if (!c.isValid()) return false;
    color = c;
    return true;
}

bool dlgPrint(QPrinter *printer, QWidget *parent)
{
    const OpenGuard open;
    if (seam().scripted) return scriptedAccept(QStringLiteral("print"));
    QPrintDialog d(printer, questionParent(parent));
    return d.exec() == QDialog::Accepted;
}

bool loadQtTranslations()
{
    static QTranslator *translator = nullptr;
    if (translator)
        return true;
    auto *t = new QTranslator(QCoreApplication::instance());
    if (!t->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        || !QCoreApplication::installTranslator(t)) {
        delete t;
        return false;
    }
    translator = t;
    return true;
}
