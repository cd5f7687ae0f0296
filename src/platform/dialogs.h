#pragma once
// The one seam through which every message box, question, input prompt and common dialog
// passes. In a run it shows the real dialog; in tests (DialogSeam::setScripted(true)) it
// never blocks: it records what was asked and returns the queued answer.
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

class QInputDialog;
class QMessageBox;
class QPrinter;
class QWidget;

enum MsgButtons { MB_OK = 0, MB_OKCANCEL = 1, MB_YESNOCANCEL = 3, MB_YESNO = 4, MB_RETRYCANCEL = 5 };
enum MsgIcon { MB_NOICON = 0, MB_CRITICAL = 16, MB_QUESTION = 32, MB_EXCLAMATION = 48, MB_INFORMATION = 64 };
// Answers keep the numbers of the classic message-box results.
enum MsgAnswer { ID_OK = 1, ID_CANCEL = 2, ID_RETRY = 4, ID_YES = 6, ID_NO = 7 };

// Shows a message box; returns one of MsgAnswer.
int msgbox(const QString &text, int buttons = MB_OK, int icon = MB_NOICON,
           const QString &title = QString(), QWidget *parent = nullptr);

// The box msgbox shows in a run, made and not shown: wide enough for its whole title, and
// placed over its parent's window when it shows, kept above it by the window manager. Without a
// parent, or with one whose window is not on the screen (hidden, minimised), over the window in
// front: the active one, else the main window. The caller owns it.
QMessageBox *makeMessageBox(const QString &text, int buttons = MB_OK, int icon = MB_NOICON,
                            const QString &title = QString(), QWidget *parent = nullptr);

// A message that does not wait for its answer (OK button, warning icon): shown and left open
// while the station goes on; about a window not shown yet (the main window at the start), shown
// once that window is, over it. Tests read it among the messages.
void notice(const QString &text, const QString &title = QString(), QWidget *parent = nullptr);

// Makes the platform's own notices (a failed settings write, the database gone, a missing
// right) message boxes of this seam like every other. Called at start and by test fixtures;
// before it they are only logged.
void showPlatformNotices();

// The title of a message box that names none: the station's title once the start has set it.
void setMessageTitle(const QString &title);

// Text prompt; returns the typed text, or an empty text with *ok = false when cancelled.
QString inputbox(const QString &prompt, const QString &title = QString(),
                 const QString &defaultText = QString(), bool *ok = nullptr,
                 bool password = false, QWidget *parent = nullptr);

// The prompt inputbox shows in a run, made and not shown; placed over its parent's window when
// it shows, as every dialog with a parent is (platform/screenfit). The caller owns it.
QInputDialog *makeInputDialog(const QString &prompt, const QString &title, const QString &defaultText,
                              bool password, QWidget *parent);

// The choice inputitem shows in a run, made and not shown, as wide as its title, like the prompt.
QInputDialog *makeItemDialog(const QString &prompt, const QString &title, const QStringList &items, int current,
                             QWidget *parent);

// Choice from a fixed list; returns the chosen item, or an empty text with *ok = false when
// cancelled. Scripted answers are queued with queueText (an item not in the list cancels).
QString inputitem(const QString &prompt, const QString &title, const QStringList &items, int current = 0,
                  bool *ok = nullptr, QWidget *parent = nullptr);

// Common dialogs. An empty path means the operator cancelled.
QString dlgOpenFile(const QString &caption, const QString &dir, const QString &filter,
                    QWidget *parent = nullptr);
QString dlgSaveFile(const QString &caption, const QString &dir, const QString &filter,
                    QWidget *parent = nullptr);
bool dlgFont(QFont &font, QWidget *parent = nullptr);
bool dlgColor(QColor &color, QWidget *parent = nullptr);
bool dlgPrint(QPrinter *printer, QWidget *parent = nullptr);

// Qt's own texts (dialog buttons, file, colour and font dialogs) in Chinese, from the
// translations Qt installs (qt6-translations-l10n). Call once at start; false when they are
// missing, and those texts then stay English.
bool loadQtTranslations();

// How many of the seam's message boxes and dialogs are open at this moment (a question waiting
// for its answer); input that must not run inside a question checks it.
int dialogsOpen();
// When the outermost came up, on keyClockNow's clock (0 while none is open): input before it, or
// too soon after to have seen it, was no answer. A message box comes up when it is first drawn
// (until then every input is before it); any other dialog when it is asked for.
qint64 dialogsOpenedAt();
// When the outermost question that stood at `pressedAt` (keyClockNow's clock) came up, if it has
// been answered since; -1 when none stood then. A key reader held up hands a key over only after
// the answer: such a key is judged by the question it was pressed under, not by what stands now.
qint64 questionAnsweredSinceAt(qint64 pressedAt);
// Whether a hot key (its name as GlobalKeys::keyName gives it, and its key event's stamp) was
// the answer to one of the seam's questions: pressed in its window, it closed it (Esc for 取消).
// Such a key was meant for the question only, not for the station. True once for a key.
bool dialogsTookKey(const QString &name, qint64 eventStamp);

// Test control of the seam.
namespace DialogSeam {
struct Asked {
    QString kind;   // "msgbox", "notice", "input", "item", "open", "save", "font", "color", "print"
    QString text;   // message or prompt or caption
    QString title;
    int buttons = 0;
    int icon = 0;
    // The window the dialog is about (its parent's, else the one in front: the active one, or
    // the main window between two windows) and that window's outer rectangle when it was
    // asked: empty while it had no place yet.
    QPointer<QWidget> owner;
    QRect ownerPlace;
};
void setScripted(bool on);
// Answers are taken in order; when the queue is empty a message box answers its first
// button (OK or Yes), an input or file dialog answers "cancelled".
void queueAnswer(int answer);
void queueText(const QString &text);          // for inputbox and the file dialogs
void queueAccept(bool accepted);              // for font, colour and print dialogs
// Runs hook once, inside the next question or dialog asked, while it counts as open (what an
// operator does while a question waits).
void whileNextAsked(std::function<void()> hook);
void reset();                                 // clears the queues, the hook and the record
const QVector<Asked> &asked();
QStringList messages();                       // texts of the message boxes and notices so far
}
