/*
 * Runs the single recorder window. cmd_luzhi checks the shown examination's clip folder and has
 * the capture window record into the next clip name. endRecording stops the recording and decides
 * whether the clip was put in place, and stoplu then marks that examination modified. The running
 * recording is described by appState().g_recording_flag together with m_recording, m_recordingExam
 * and m_startMs, and endRecording clears them all at once. Timer1 and m_limitTimer both lead into
 * checkLimit. Listing, playing, deleting, saving and clearing work on m_folder and m_selected,
 * which video_refresh keeps in step with the folder.
 */
#include "capture/w_capvideo.h"
#include "platform/savefile.h"

#include "capture/capturecontrols.h"
#include "capture/capturewindow.h"
#include "capture/cliprecorder.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/examfolder.h"
#include "widgets/controls.h"
#include "widgets/stationwindows.h"
#include "images/w_film.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/video/videosource.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// One recorder per run. Being a QPointer, it turns null once the widget is destroyed, and
// instance() then builds a new one.
QPointer<w_capvideo> s_instance;
// When set, nowMs returns this function's value instead of the elapsed clock, so tests can move
// time without waiting.
std::function<qint64()> s_testClock;

qint64 nowMs()
{
    // Started on the first call. Only differences between two calls are used (see recordingMs), so
    // where it starts does not matter.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return s_testClock ? s_testClock() : clock.elapsed();
}

// The capture control when the back-end of this run has one.
CamControl *cam()
{
    const AppState &s = appState();
    // Only the "sdk" and "wdm" back-ends yield a CamControl. With any other interface this returns
    // null, and every encoder operation below does nothing.
    if (s.g_video_interface != QLatin1String("sdk") && s.g_video_interface != QLatin1String("wdm"))
        return nullptr;
    return stationWindows().g_capture_window ? stationWindows().g_capture_window->Cam : nullptr;
}

void info(const QString &text, QWidget *parent)
{
    msgbox(text, MB_OK, MB_INFORMATION, QString(), parent);
}

// A copy written aside and renamed into place: the target is either the old file or the clip.
bool copyClip(const QString &from, const QString &to)
{
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    // The temporary file is made in the target's own folder, so the rename below stays on one file
    // system.
    QTemporaryFile tmp(QFileInfo(to).absolutePath() + QStringLiteral("/.copy-XXXXXX"));
    // Auto-removal is off because the file must outlive close() to be renamed. On any failure it
    // is removed by hand further down.
    tmp.setAutoRemove(false);
    if (!tmp.open())
        return false;
    bool ok = true;
    // Copies in 1 MiB chunks. A short write ends the loop and marks the copy failed.
    while (ok && !in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        ok = tmp.write(chunk) == chunk.size();
    }
    ok = ok && tmp.flush();
    const QString tempPath = tmp.fileName();
    tmp.close();
    // QTemporaryFile creates files readable by the owner only. These permissions give the copy the
    // access of an ordinary file.
    QFile::setPermissions(tempPath, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (ok)
        ok = std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(to).constData()) == 0;
    if (!ok)
        QFile::remove(tempPath);
    return ok;
}

} // namespace

// ---- Compressor dialog --------------------------------------------------------------------------

dlgChooseCompressor::dlgChooseCompressor(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("dlgChooseCompressor"));
    setWindowTitle(QStringLiteral("选择视频压缩算法"));
    // Closing deletes the dialog. compressorDialog is a QPointer, so Command3_Click then builds a
    // fresh one.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *v = new QVBoxLayout(this);
    list = new QListWidget(this);
    list->setObjectName(QStringLiteral("list"));
    v->addWidget(list);
    auto *row = new QHBoxLayout;
    OKButton = button(this, "OKButton", QStringLiteral("确定"));
    CancelButton = button(this, "CancelButton", QStringLiteral("取消"));
    row->addStretch();
    row->addWidget(OKButton);
    row->addWidget(CancelButton);
    v->addLayout(row);
    connect(OKButton, &QPushButton::clicked, this, &dlgChooseCompressor::OKButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::close);
    resize(380, 260);
}

void dlgChooseCompressor::Initialize()
{
    // Rebuilt from the CamControl each time it is shown, so each row index equals the encoder
    // index that ChooseVideoCompressor takes. Without a CamControl the list stays empty.
    list->clear();
    CamControl *c = cam();
    if (!c)
        return;
    const int n = c->VCompCounts();
    for (int i = 0; i < n; ++i)
        list->addItem(VideoSource::encoderDescription(c->GetVCompName(i)));
    // A current index out of range, such as -1 for none, leaves no row selected.
    if (c->CurVComp() >= 0 && c->CurVComp() < n)
        list->setCurrentRow(c->CurVComp());
}

void dlgChooseCompressor::OKButton_Click()
{
    const QListWidgetItem *it = list->currentItem();
    // Only a row that is both current and selected counts; otherwise -1 is used. A stored -1 makes
    // cpssfirst pick the preferred encoder again.
    const int idx = it && it->isSelected() ? list->row(it) : -1;
    if (CamControl *c = cam())
        c->ChooseVideoCompressor(idx);
    // The choice is written even without a CamControl, so it still applies at the next cpssfirst.
    ini_write(QStringLiteral("录制设置"), QStringLiteral("压缩方式"), QString::number(idx), setIniPath());
    close();
}

// ---- Recorder ------------------------------------------------------------------------------------

w_capvideo *w_capvideo::existing()
{
    return s_instance;
}

w_capvideo *w_capvideo::instance(QWidget *owner)
{
    if (!s_instance)
        s_instance = new w_capvideo(owner);
    else if (owner && s_instance->parentWidget() != owner)
        s_instance->setParent(owner, s_instance->windowFlags());
    return s_instance;
}

w_capvideo::w_capvideo(QWidget *owner)
    : QWidget(owner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("w_capvideo"));
    setWindowTitle(QStringLiteral("录像机"));

    cmd_start = button(this, "cmd_start", QStringLiteral("录  制"));
    Command5 = button(this, "Command5", QStringLiteral("停止录制"));
    Command1 = button(this, "Command1", QStringLiteral("播  放"));
    Command4 = button(this, "Command4", QStringLiteral("删  除"));
    Command8 = button(this, "Command8", QStringLiteral("全  删"));
    Command6 = button(this, "Command6", QStringLiteral("另存"));
    Command3 = button(this, "Command3", QStringLiteral("压缩方式"));
    Command7 = button(this, "Command7", QStringLiteral("关  闭"));
    // Lets eventFilter catch right-button presses on the compressor button.
    Command3->installEventFilter(this);

    File1 = new QListWidget(this);
    File1->setObjectName(QStringLiteral("File1"));
    File1->setStyleSheet(QStringLiteral("QListWidget#File1 { background: #c0c0c0; color: #00c000; }"));
    QFont songti(QStringLiteral("宋体"));
    songti.setPointSize(12);
    File1->setFont(songti);

    Combo1 = new QComboBox(this);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    // The combo is editable, so any typed text reaches checkLimit through currentTextChanged.
    // cliprecorder::limitMs decides what that text means.
    Combo1->setEditable(true);
    Combo1->addItems({QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("20"),
                      QStringLiteral("30"), QStringLiteral("40"), QStringLiteral("50"), QStringLiteral("60"),
                      QStringLiteral("90"), QStringLiteral("120"), QStringLiteral("240"), QStringLiteral("360"),
                      QStringLiteral("720")});
    Combo1->setCurrentText(QStringLiteral("60"));
    Combo1->setStyleSheet(QStringLiteral("QComboBox#Combo1 { color: red; }"));
    auto *minutes = new QLabel(QStringLiteral("分钟"), this);

    lb_tishi = new QLabel(this);
    lb_tishi->setObjectName(QStringLiteral("lb_tishi"));
    lb_tishi->setStyleSheet(QStringLiteral("QLabel#lb_tishi { color: red; font-weight: bold; }"));

    auto *grid = new QGridLayout(this);
    grid->addWidget(File1, 0, 0, 6, 1);
    grid->addWidget(cmd_start, 0, 1);
    grid->addWidget(Command5, 0, 2);
    grid->addWidget(Command1, 1, 1);
    grid->addWidget(Command4, 1, 2);
    grid->addWidget(Command8, 2, 1);
    grid->addWidget(Command6, 2, 2);
    grid->addWidget(Command3, 3, 1);
    grid->addWidget(Command7, 3, 2);
    auto *limit = new QHBoxLayout;
    limit->addWidget(Combo1);
    limit->addWidget(minutes);
    grid->addLayout(limit, 4, 1, 1, 2);
    grid->addWidget(lb_tishi, 5, 1, 1, 2);
    setFixedSize(420, 220);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    // The limit is kept to the millisecond on the elapsed clock, not by Timer1's ticks.
    m_limitTimer = new QTimer(this);
    m_limitTimer->setObjectName(QStringLiteral("limitTimer"));
    m_limitTimer->setSingleShot(true);
    m_limitTimer->setTimerType(Qt::PreciseTimer);
    connect(m_limitTimer, &QTimer::timeout, this, [this] { checkLimit(false); });
    // Editing the limit during a recording re-arms m_limitTimer for the new limit, or ends the
    // recording when the new limit has already passed.
    connect(Combo1, &QComboBox::currentTextChanged, this, [this] { checkLimit(false); });

    connect(cmd_start, &QPushButton::clicked, this, [this] { cmd_luzhi(); });
    connect(Command5, &QPushButton::clicked, this, &w_capvideo::stoplu);
    connect(Command1, &QPushButton::clicked, this, &w_capvideo::Command1_Click);
    connect(Command4, &QPushButton::clicked, this, &w_capvideo::Command4_Click);
    connect(Command8, &QPushButton::clicked, this, &w_capvideo::clear_video);
    connect(Command6, &QPushButton::clicked, this, &w_capvideo::Command6_Click);
    connect(Command3, &QPushButton::clicked, this, &w_capvideo::Command3_Click);
    connect(Command7, &QPushButton::clicked, this, &QWidget::close);
    // The selection is kept as the clip's name, not its row, so it survives video_refresh
    // rebuilding the list.
    connect(File1, &QListWidget::itemClicked, this, [this](QListWidgetItem *it) { m_selected = it->text(); });
    connect(Timer1, &QTimer::timeout, this, &w_capvideo::Timer1_Timer);
}

void w_capvideo::video_refresh()
{
    const QString folder = cliprecorder::clipFolder();
    // The folder is created only inside the station's folders. Any other folder is just listed,
    // possibly as empty.
    if (!folder.isEmpty() && examfolder::inStation(folder))
        QDir().mkdir(folder);
    // Another examination's folder: a name chosen in the old one means nothing here.
    if (folder != m_folder)
        m_selected.clear();
    m_folder = folder;
    File1->clear();
    File1->addItems(cliprecorder::clips(folder));
    // Reselects the chosen clip by exact name. If it has gone, the selection is dropped and Play,
    // Delete and Save ask for a new choice.
    if (!m_selected.isEmpty()) {
        const auto found = File1->findItems(m_selected, Qt::MatchExactly);
        if (found.isEmpty())
            m_selected.clear();
        else
            File1->setCurrentItem(found.first());
    }
}

bool w_capvideo::cmd_luzhi()
{
    AppState &s = appState();
    // One recording at a time: a second start would leave the first one unfinished.
    if (s.g_recording_flag)
        return false;
    // The examination shown now receives the clip: its folder, and at the stop its modified
    // flag, whatever report is in front by then.
    ExamDocument &exam = shownDocument();
    const QString folder = cliprecorder::clipFolder(exam);
    if (!folder.isEmpty() && examfolder::inStation(folder))
        QDir().mkdir(folder);
    video_refresh();
    CaptureWindow *cw = stationWindows().g_capture_window;
    // Asked right before the recorder makes its file: never through a link put in place of
    // the examination's folder.
    const QString refused = examfolder::refusal(folder, QStringLiteral("录像不能存放在那里"));
    // Holds the first reason to refuse, checked in this order: folder refused, folder missing, no
    // video device. Once one reason is set, the later checks are skipped.
    QString why;
    if (!refused.isEmpty())
        why = refused;
    else if (folder.isEmpty() || !QFileInfo(folder).isDir())
        why = QStringLiteral("录像文件夹 %1 无法建立。").arg(QDir::toNativeSeparators(folder));
    else if (!cw || !cw->video())
        why = QStringLiteral("没有可用的视频设备。");
    // The name is worked out even on refusal, but it is used only when why stays empty.
    const QString path = folder + cliprecorder::nextClipName(folder);
    if (why.isEmpty()) {
        // Asked again when the recording makes its file and when its clip is put in place.
        cw->video()->setFolderCheck([](const QString &f) { return examfolder::refusal(f, QStringLiteral("录像不能存放在那里")); });
        cw->luzhi(path);
        // Whether recording really started is read back from the device afterwards, and its
        // lastError becomes the message when it did not.
        if (!cw->video()->isRecording())
            why = cw->video()->lastError();
    }
    if (!why.isEmpty()) {
        msgbox(QStringLiteral("录像无法开始：%1").arg(why), MB_OK, MB_EXCLAMATION, QString(), this);
        return false;
    }
    // Where it records, for the start after a kill to find it whatever examination it is in.
    cliprecorder::noteRecording(path);
    // Set only once the device records, so a refused start leaves the flag, m_recording and
    // m_recordingExam as they were.
    s.g_recording_flag = true;
    m_recording = path;
    m_recordingExam = &exam;
    lb_tishi->setText(QStringLiteral("正在录制...."));
    // Timer1_Timer adds one each second, so seconds() shows how many ticks have passed, counting
    // from one.
    m_seconds = 1;
    // Taken before checkLimit so that recordingMs measures from this start.
    m_startMs = nowMs();
    Timer1->start();
    // A limit of no minutes ends it at the first tick, as one that is no number does.
    if (cliprecorder::limitMs(Combo1->currentText()) > 0)
        checkLimit(false);
    return true;
}

void w_capvideo::setClockForTesting(std::function<qint64()> nowMs)
{
    s_testClock = std::move(nowMs);
}

qint64 w_capvideo::recordingMs() const
{
    return m_startMs >= 0 ? nowMs() - m_startMs : m_ranMs;
}

void w_capvideo::checkLimit(bool tick)
{
    // m_limitTimer and edits to Combo1 call this even when nothing records. In that case it only
    // disarms the timer.
    if (!appState().g_recording_flag) {
        m_limitTimer->stop();
        return;
    }
    const qint64 limit = cliprecorder::limitMs(Combo1->currentText());
    // Away from a tick, a negative limit does nothing. Combo edits and the limit timer then leave
    // the recording running until Timer1's next tick ends it.
    if (limit < 0 && !tick)
        return;
    const qint64 left = limit - recordingMs();
    if (limit < 0 || left <= 0)
        endRecording();
    else
        m_limitTimer->start(int(std::min<qint64>(left, 3600000)));
}

bool w_capvideo::endRecording()
{
    AppState &s = appState();
    if (!s.g_recording_flag)
        return false;
    // Cleared before anything else, so a nested call during the stop (events keep running) returns
    // false.
    s.g_recording_flag = false;
    const QString clip = m_recording;
    m_recording.clear();
    m_recordingExam.clear();
    // The timers stop first: events go on while the clip is being finished.
    Timer1->stop();
    m_limitTimer->stop();
    // Taken before m_startMs becomes -1, so recordingMs goes on returning this run's length.
    m_ranMs = recordingMs();
    m_startMs = -1;
    CaptureWindow *cw = stationWindows().g_capture_window;
    // The clip is kept only where the stop put it in place, in the folder it was recorded in.
    // A capture window closed under the recording stopped it as it went: then the clip is in
    // place when a file holds its name and its hidden file is gone.
    const QString recording = cliprecorder::recordingFile(clip);
    const QFileInfo placedClip(clip);
    // With a capture window, stopcap says whether the clip was placed. Without one, the clip's
    // name must be a real file (not a link) and the hidden recording file must be gone.
    const bool placed = cw ? cw->stopcap() : placedClip.isFile() && !placedClip.isSymLink() && !QFileInfo::exists(recording);
    // A recording the stop could not put in place stays noted, so the next start offers it.
    if (placed || !QFileInfo::exists(recording))
        cliprecorder::noteRecording(QString());
    video_refresh();
    lb_tishi->setText(QStringLiteral("已经停止"));
    if (!clip.isEmpty() && !placed) {
        // The device's own error is preferred. Otherwise the message says whether the hidden
        // recording file still exists, and where.
        QString why = cw && cw->video() ? cw->video()->lastError() : QString();
        if (why.isEmpty())
            why = QFileInfo::exists(recording)
                ? QStringLiteral("录制的文件留在 %1").arg(QDir::toNativeSeparators(recording))
                : QStringLiteral("录像文件夹 %1 中没有录制的文件（文件夹在录制时被移走或替换？）")
                      .arg(QDir::toNativeSeparators(QFileInfo(clip).absolutePath()));
        msgbox(QStringLiteral("录像未能保存：%1").arg(why), MB_OK, MB_EXCLAMATION, QString(), this);
    }
    return true;
}

void w_capvideo::stoplu()
{
    // Both values are read before endRecording clears them.
    const QPointer<ExamDocument> exam = m_recordingExam;
    const QString clip = m_recording;
    // Nothing recorded: nothing changes. The examination that received the clip is modified,
    // while it still is the one of that folder (not one opened since in its place).
    if (endRecording() && exam && cliprecorder::clipFolder(*exam) + QFileInfo(clip).fileName() == clip)
        exam->setModified(true);
}

void w_capvideo::Timer1_Timer()
{
    ++m_seconds;
    checkLimit(true);
}

void w_capvideo::clear_video()
{
    // The clip under way belongs to the folder that is emptied: it ends first.
    if (appState().g_recording_flag && cliprecorder::clipFolder() == m_folder)
        endRecording();
    // m_folder is empty until the first video_refresh; the shown examination's folder is used
    // then.
    const QString folder = m_folder.isEmpty() ? cliprecorder::clipFolder() : m_folder;
    for (const QString &clip : cliprecorder::clips(folder))
        QFile::remove(childPath(folder, clip));
    video_refresh();
    m_selected.clear();
}

void w_capvideo::Command1_Click()
{
    video_refresh();
    if (m_selected.isEmpty()) {
        info(QStringLiteral("请选择要播放的文件！"), this);
        return;
    }
    // video_refresh runs first, so a clip deleted elsewhere is not played.
    w_film::play(m_folder, m_selected, true, parentWidget());
}

void w_capvideo::Command4_Click()
{
    if (m_selected.isEmpty()) {
        info(QStringLiteral("请选择要删除的文件！"), this);
        return;
    }
    // Whatever the removal's result, the list is rebuilt from the folder and the selection
    // cleared.
    QFile::remove(childPath(m_folder, m_selected));
    video_refresh();
    m_selected.clear();
}

void w_capvideo::Command6_Click()
{
    if (m_selected.isEmpty()) {
        info(QStringLiteral("请选择要另存的文件！"), this);
        return;
    }
    const QString source = childPath(m_folder, m_selected);
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    QString target = dlgSaveFile(QString(), desktop, QStringLiteral("*.avi (*.avi)"), this);
    if (target.isEmpty())
        return;
    // Choosing the clip's own path as target does nothing and says nothing.
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(source).absoluteFilePath())
        return;
    if (!copyClip(source, target))
        msgbox(QStringLiteral("录像无法另存到 %1").arg(QDir::toNativeSeparators(target)), MB_OK, MB_EXCLAMATION, QString(), this);
}

bool w_capvideo::has_divx_compressor()
{
    return find_divx_compressor() >= 0;
}

int w_capvideo::find_divx_compressor()
{
    // The preferred encoders (MPEG-4 part 2 first, the DivX format) stand first in the list.
    CamControl *c = cam();
    const QStringList preferred = VideoSource::availableEncoders();
    if (!c || preferred.isEmpty())
        return -1;
    // The index follows the CamControl's order: the first of its encoders whose name appears
    // anywhere in preferred is returned, whatever its rank there.
    for (int i = 0; i < c->VCompCounts(); ++i)
        if (preferred.contains(c->GetVCompName(i)))
            return i;
    return -1;
}

void w_capvideo::getcpss(const QString &cpssname)
{
    bool ok = false;
    // Text that is not a whole number leaves the encoder unchanged, as does a missing CamControl.
    const int index = cpssname.trimmed().toInt(&ok);
    if (CamControl *c = cam(); c && ok)
        c->ChooseVideoCompressor(index);
}

void w_capvideo::cpssfirst()
{
    // The stored choice is applied only when a preferred encoder is installed. A stored "-1" is
    // replaced by the index find_divx_compressor gives.
    if (has_divx_compressor()) {
        const QString v = ini_read(QStringLiteral("录制设置"), QStringLiteral("压缩方式"), setIniPath());
        getcpss(v != QLatin1String("-1") ? v : QString::number(find_divx_compressor()));
    }
    video_refresh();
}

void w_capvideo::Command3_Click()
{
    if (!compressorDialog)
        compressorDialog = new dlgChooseCompressor(this);
    compressorDialog->Initialize();
    compressorDialog->show();
    compressorDialog->raise();
}

void w_capvideo::Command3_RightClick()
{
    // Only resets the stored choice to -1, so the next cpssfirst picks the preferred encoder. The
    // CamControl's current encoder stays as it is.
    ini_write(QStringLiteral("录制设置"), QStringLiteral("压缩方式"), QStringLiteral("-1"), setIniPath());
}

bool w_capvideo::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Command3 && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
        Command3_RightClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void w_capvideo::closeEvent(QCloseEvent *event)
{
    // Closing the window ends any running recording through endRecording, with the same clip
    // checks and messages.
    endRecording();
    Timer1->stop();
    if (CaptureWindow *cw = stationWindows().g_capture_window) {
        cw->s_read_videoini();
        cw->set_over();
    }
    event->accept();
}
