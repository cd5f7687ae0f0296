/*
 * Freezes one frame of the capture window on its edit canvas so the operator can place the crop
 * shape on it, and keeps that shape, the negative flag and special capture in step with the
 * application state, scheme files and set.ini. toggle builds a single editor held in a weak
 * pointer. The constructor's form_load reads the stored scheme and freezes the frame. After that,
 * hiding, showing and closing swap the capture window between the frozen frame and the live
 * picture. form_unload runs once, from close or destruction, writes the special-capture keys and
 * returns the capture window to live video.
 */
#include "capture/w_videoset.h"

#include "capture/capturecontrols.h"
#include "capture/capturescheme.h"
#include "capture/capturewindow.h"
#include "model/appstate.h"
#include "widgets/stationwindows.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/screenfit.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHideEvent>
#include <QShowEvent>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Weak pointer: WA_DeleteOnClose deletes the editor on close and this becomes null, so the next
// toggle builds a fresh editor and form_load reads the stored scheme again.
QPointer<w_videoset> s_editor;

QString capsizeDir()
{
    return appPath(QStringLiteral("set_info/capsize/"));
}

const QString kFilter = QStringLiteral("Book Index (*.ini)");

// The scheme name of a file: its name less the ".ini".
QString schemeNameOf(const QString &path)
{
    QString name = QFileInfo(path).fileName();
    // Case is ignored: "Chest.INI" gives "Chest"; a name without the extension comes back whole.
    if (name.endsWith(QLatin1String(".ini"), Qt::CaseInsensitive))
        name.chop(4);
    return name;
}

void setCanvasPicture(QWidget *canvas, const QImage &picture)
{
    QPalette pal = canvas->palette();
    // A null picture leaves a plain fill, so the previous frozen frame does not stay on the
    // canvas.
    if (picture.isNull())
        pal.setColor(QPalette::Window, QColor(255, 0, 255));
    else
        pal.setBrush(QPalette::Window, QBrush(QPixmap::fromImage(picture)));
    canvas->setPalette(pal);
}

} // namespace

void w_videoset::toggle(QWidget *from)
{
    CaptureWindow *cw = stationWindows().g_capture_window;
    if (!cw)
        return;
    // A placement edit under way ends first: the editor and the edit exclude each other.
    if (cw->frm_videoshow->isVisibleTo(cw))
        cw->set_over();
    // On first use the constructor has already frozen the frame, so the showEvent that follows
    // finds the canvas visible and does not freeze it twice.
    if (!s_editor) {
        s_editor = new w_videoset(cw, from ? from->window() : nullptr);
        // Beside the pane whose command opened it, where the operator looks (on a large screen
        // the frozen frame, in the top left corner, lies far from it), and off the frame.
        if (from)
            screenfit::placeBeside(s_editor, from);
        s_editor->show();
    } else {
        s_editor->setVisible(!s_editor->isVisible());
    }
    if (s_editor->isVisible()) {
        s_editor->raise();
        // Only a visible editor raises itself and sets the capture window's selection mode; hiding
        // leaves the mode as it was.
        cw->setselcut(QStringLiteral("cut"));
    }
}

w_videoset *w_videoset::current()
{
    return s_editor;
}

w_videoset::w_videoset(CaptureWindow *cw, QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                         | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
    , m_cw(cw)
{
    setObjectName(QStringLiteral("w_videoset"));
    setWindowTitle(QStringLiteral("视频采集设置"));
    // Closing deletes the editor: closeEvent runs form_unload first, and the destructor's own call
    // then returns at once.
    setAttribute(Qt::WA_DeleteOnClose);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x00, 0xBF, 0xF3));   // &H00F3BF00&
    setPalette(pal);

    ck_tscap = new QCheckBox(QStringLiteral("使用特殊采集方案"), this);
    ck_tscap->setObjectName(QStringLiteral("ck_tscap"));
    frm_fangan = new QGroupBox(this);
    frm_fangan->setObjectName(QStringLiteral("frm_fangan"));
    ck_invert = new QCheckBox(QStringLiteral("采集负像"), frm_fangan);
    ck_invert->setObjectName(QStringLiteral("ck_invert"));
    rd_round = new QRadioButton(QStringLiteral("圆形截取"), frm_fangan);
    rd_round->setObjectName(QStringLiteral("rd_round"));
    rd_rect = new QRadioButton(QStringLiteral("距形截取"), frm_fangan);
    rd_rect->setObjectName(QStringLiteral("rd_rect"));
    rd_rect->setChecked(true);
    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, frm_fangan);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    Command1 = button("Command1", QStringLiteral("自匹配位置"));
    cmd_open = button("cmd_open", QStringLiteral("打开方案"));
    cmd_save = button("cmd_save", QStringLiteral("保存方案"));
    cmd_saveas = button("cmd_saveas", QStringLiteral("另存方案"));

    auto *inner = new QVBoxLayout(frm_fangan);
    for (QWidget *w : std::initializer_list<QWidget *>{ck_invert, rd_round, rd_rect, Command1, cmd_open, cmd_save, cmd_saveas})
        inner->addWidget(w);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(ck_tscap);
    outer->addWidget(frm_fangan);
    outer->addStretch();

    connect(ck_tscap, &QCheckBox::clicked, this, &w_videoset::ck_tscap_Click);
    connect(rd_rect, &QRadioButton::clicked, this, &w_videoset::rd_rect_Click);
    connect(rd_round, &QRadioButton::clicked, this, &w_videoset::rd_round_Click);
    connect(ck_invert, &QCheckBox::clicked, this, &w_videoset::ck_invert_Click);
    connect(Command1, &QPushButton::clicked, this, &w_videoset::Command1_Click);
    connect(cmd_open, &QPushButton::clicked, this, &w_videoset::cmd_open_Click);
    connect(cmd_save, &QPushButton::clicked, this, &w_videoset::cmd_save_Click);
    connect(cmd_saveas, &QPushButton::clicked, this, &w_videoset::cmd_saveas_Click);

    // Runs after every control exists, because it sets titles, checks and visibility on them and
    // freezes the frame.
    form_load();
    // Wide enough for its whole title.
    setMinimumWidth(screenfit::titleWidth(this));
}

w_videoset::~w_videoset()
{
    form_unload();
}

void w_videoset::form_load()
{
    QDir().mkpath(capsizeDir());
    AppState &s = appState();
    // A stored name of "-1", or one isSchemeName rejects, leaves the title empty, and then no
    // scheme file is loaded.
    if (s.g_special_capture) {
        const QString name = ini_read(QStringLiteral("采图方案"), QStringLiteral("value"), setIniPath());
        if (name != QLatin1String("-1") && isSchemeName(name))
            frm_fangan->setTitle(name);
        ck_tscap->setChecked(true);
        frm_fangan->show();
        if (!frm_fangan->title().isEmpty())
            load_scheme_file(schemeFilePath(frm_fangan->title()));
    } else {
        ck_tscap->setChecked(false);
        frm_fangan->hide();
    }
    // The shape and negative in force show whatever was loaded.
    rd_round->setChecked(s.g_cap_shape == QLatin1String("round"));
    rd_rect->setChecked(s.g_cap_shape != QLatin1String("round"));
    ck_invert->setChecked(s.g_cap_negative);
    // m_cw is a weak pointer; once the capture window is gone only the editor's own controls
    // change.
    if (m_cw)
        m_cw->sp_size->setShape(rd_round->isChecked() ? CropShape::Oval : CropShape::Rectangle);
    freeze_frame_for_cut();
}

void w_videoset::freeze_frame_for_cut()
{
    if (!m_cw)
        return;
    // cap_get first puts the newest frame into pic_temp1; a backend that is not active leaves
    // whatever pic_temp1 already held.
    m_cw->cap_get();
    const QImage frame = m_cw->pic_temp1->picture();
    QWidget *canvas = m_cw->pic_videosize;
    setCanvasPicture(canvas, frame);
    // A null frame keeps the canvas at its previous size.
    if (!frame.isNull())
        canvas->resize(frame.size());
    // The live control is hidden before the canvas is shown and raised; cmd_vset is raised last so
    // it stays above the canvas and can still be clicked.
    m_cw->Cam->hide();
    canvas->move(10, 10);
    m_cw->sp_size->show();
    m_cw->pic_vs->hide();
    canvas->show();
    canvas->raise();
    m_cw->cmd_vset->raise();
}

void w_videoset::load_scheme_file(const QString &path)
{
    if (!m_cw)
        return;
    CaptureScheme scheme;
    // On a failed read nothing changes: the controls and the crop shape keep their current state.
    if (!readSchemeFile(path, m_cw->pic_videosize->geometry(), &scheme))
        return;
    ck_invert->setChecked(scheme.negative);
    rd_round->setChecked(scheme.round);
    rd_rect->setChecked(!scheme.round);
    m_cw->sp_size->setShape(scheme.round ? CropShape::Oval : CropShape::Rectangle);
    m_cw->sp_size->setGeometry(scheme.region);
    setActiveScheme(scheme);
}

void w_videoset::save_scheme_file(const QString &path)
{
    if (!m_cw)
        return;
    CaptureScheme scheme;
    scheme.negative = ck_invert->isChecked();
    scheme.round = rd_round->isChecked();
    scheme.region = m_cw->sp_size->geometry();
    // The scheme in force is set from the controls before writing, so the file and the running
    // capture agree even if the write fails.
    setActiveScheme(scheme);
    // The folder is made again here because it may have been removed since form_load.
    QDir().mkpath(capsizeDir());
    writeSchemeFile(path, scheme);
}

void w_videoset::ck_tscap_Click()
{
    // The application state changes at once; set.ini is written only in form_unload.
    appState().g_special_capture = ck_tscap->isChecked();
    frm_fangan->setVisible(ck_tscap->isChecked());
}

void w_videoset::rd_rect_Click()
{
    if (m_cw)
        m_cw->sp_size->setShape(CropShape::Rectangle);
    appState().g_cap_shape = QStringLiteral("rect");
}

void w_videoset::rd_round_Click()
{
    if (m_cw)
        m_cw->sp_size->setShape(CropShape::Oval);
    appState().g_cap_shape = QStringLiteral("round");
}

void w_videoset::ck_invert_Click()
{
    appState().g_cap_negative = ck_invert->isChecked();
}

void w_videoset::Command1_Click()
{
    if (!m_cw)
        return;
    const QSize canvas = m_cw->pic_videosize->size();
    // Fills the canvas with a small margin: a 768×576 canvas gives a crop at (2, 2) of 762×570.
    m_cw->sp_size->setGeometry(2, 2, canvas.width() - 6, canvas.height() - 6);
}

void w_videoset::cmd_open_Click()
{
    const QString path = dlgOpenFile(QStringLiteral("打开截取模式文件"), capsizeDir(), kFilter, this);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    load_scheme_file(path);
    if (m_cw)
        m_cw->ShowHandles(false);
    frm_fangan->setTitle(schemeNameOf(path));
}

void w_videoset::cmd_save_Click()
{
    // An unnamed scheme is saved as 临时方案, the same name form_unload falls back to.
    if (frm_fangan->title().isEmpty())
        frm_fangan->setTitle(QStringLiteral("临时方案"));
    save_scheme_file(schemeFilePath(frm_fangan->title()));
}

void w_videoset::cmd_saveas_Click()
{
    const QString path = dlgSaveFile(QStringLiteral("保存截取模式文件"), capsizeDir(), kFilter, this);
    if (path.isEmpty())
        return;
    // Schemes live only in the scheme folder, where the next start looks for them: a file
    // chosen elsewhere is saved there under its name.
    const QString name = schemeNameOf(path);
    if (!isSchemeName(name)) {
        msgbox(QStringLiteral("方案名称无效！"), MB_OK, MB_INFORMATION, windowTitle(), this);
        return;
    }
    save_scheme_file(schemeFilePath(name));
    frm_fangan->setTitle(name);
}

void w_videoset::showLivePicture()
{
    if (!m_cw)
        return;
    m_cw->pic_videosize->hide();
    setCanvasPicture(m_cw->pic_videosize, QImage());
    m_cw->s_read_videoini();
    m_cw->Cam->show();
}

void w_videoset::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    // Shown again after hiding: the frozen frame comes back in place of the live picture.
    if (m_cw && !m_cw->pic_videosize->isVisibleTo(m_cw) && !m_unloaded)
        freeze_frame_for_cut();
}

void w_videoset::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    // Hidden, the editor never leaves the capture window on a frozen frame.
    if (!m_unloaded)
        showLivePicture();
}

void w_videoset::form_unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    // Without a capture window the flag is still set but set.ini is not written.
    if (!m_cw)
        return;
    AppState &s = appState();
    const QString ini = setIniPath();
    if (s.g_special_capture) {
        ini_write(QStringLiteral("特殊采图"), QStringLiteral("value"), QStringLiteral("ture"), ini);
        // With no title, the name stored in set.ini and the file saved under it are both 临时方案, so
        // the next form_load finds a file for the stored name.
        if (!frm_fangan->title().isEmpty()) {
            ini_write(QStringLiteral("采图方案"), QStringLiteral("value"), frm_fangan->title(), ini);
        } else {
            ini_write(QStringLiteral("采图方案"), QStringLiteral("value"), QStringLiteral("临时方案"), ini);
            save_scheme_file(schemeFilePath(QStringLiteral("临时方案")));
        }
    } else {
        ini_write(QStringLiteral("特殊采图"), QStringLiteral("value"), QStringLiteral("-1"), ini);
    }
    showLivePicture();
}

void w_videoset::closeEvent(QCloseEvent *event)
{
    // Runs before the base closeEvent so m_unloaded is already true when the close hides the
    // window.
    form_unload();
    QWidget::closeEvent(event);
}
