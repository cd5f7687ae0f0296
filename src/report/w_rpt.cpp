#include "report/w_rpt.h"

#include "images/stilldrop.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/examdocument.h"
#include "model/phraselibrary.h"
#include "model/slotrow.h"
#include "platform/clock.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/rtf/richtextbox.h"
#include "platform/rtf/rtfwriter.h"
#include "platform/savefile.h"
#include "platform/util.h"
#include "records/patientpanel.h"
#include "report/editor.h"
#include "report/pickaids.h"
#include "report/examnumber.h"
#include "widgets/shell.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>

namespace {

const char *kTagProp = "tag";
const char *kHelpProp = "helpContextID";
const char *kColorProp = "colorNumber";
// The font name a body's layout gave: the box draws in the application's font (the look of
// its text comes from its body file), but the saved layout keeps the name it was given.
const char *kLayoutFontNameProp = "layoutFontName";

// The mouse wheel anywhere over a report window scrolls its page (the classic window took
// every wheel message of its thread).
class WheelFilter : public QObject {
public:
    WheelFilter(QWidget *window, QScrollBar *bar) : QObject(window), m_window(window), m_bar(bar) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        auto *w = qobject_cast<QWidget *>(watched);
        if (!w || (w != m_window && !m_window->isAncestorOf(w)))
            return false;
        // A notch moves 24; one that would pass an end is refused, the page stays.
        const int next = m_bar->value() - static_cast<QWheelEvent *>(event)->angleDelta().y() / 5;
        if (next >= m_bar->minimum() && next <= m_bar->maximum())
            m_bar->setValue(next);
        return true;
    }

private:
    QWidget *m_window;
    QScrollBar *m_bar;
};

QHash<QString, QPointer<w_rpt>> &windows()
{
    static QHash<QString, QPointer<w_rpt>> all;
    return all;
}

int px(double v) { return int(std::lround(v)); }

void setForeColor(QWidget *w, const QString &raw, QPalette::ColorRole role)
{
    const auto c = layoutColor(raw);
    if (!c)
        return;
    QPalette p = w->palette();
    p.setColor(role, *c);
    if (role == QPalette::Text)
        p.setColor(QPalette::WindowText, *c);
    w->setPalette(p);
    w->setProperty(kColorProp, layoutNumber(raw).value());
}

// The colour number a control is written with: the number it was given when it still shows
// that colour (system colours stay system colours), otherwise its colour as &HBBGGRR.
QString colorText(const QWidget *w, const QColor &shown)
{
    const QVariant v = w->property(kColorProp);
    if (v.isValid()) {
        const auto c = layoutColor(QString::number(qint64(v.toDouble())));
        if (c && *c == shown)
            return QString::number(qint64(v.toDouble()));
    }
    return formatColor(shown);
}

LayoutFont fontKeys(const QFont &f, const QString &color)
{
    LayoutFont lf;
    lf.name = f.family();
    lf.italic = formatBool(f.italic());
    lf.size = formatNumber(f.pointSizeF());
    lf.strike = formatBool(f.strikeOut());
    lf.bold = formatBool(f.bold());
    lf.underline = formatBool(f.underline());
    lf.color = color;
    return lf;
}

// The institution label and its hint share one rule; set.ini is read once per label.
QString institutionName()
{
    return ini_read(QStringLiteral("医院名称"), QStringLiteral("value"), setIniPath());
}

bool isStandardLayout() { return appState().g_layout_path.contains(QStringLiteral("标准")); }

void removeFiles(const QString &dir, const QStringList &filters)
{
    QDir d(dir);
    if (!d.exists())
        return;
    for (const QString &f : d.entryList(filters, QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(d.filePath(f));
}

} // namespace

QString ctlTag(const QObject *c) { return c ? c->property(kTagProp).toString() : QString(); }
void setCtlTag(QObject *c, const QString &tag) { if (c) c->setProperty(kTagProp, tag); }
int ctlHelpContext(const QObject *c) { return c ? c->property(kHelpProp).toInt() : 0; }
void setCtlHelpContext(QObject *c, int n) { if (c) c->setProperty(kHelpProp, n); }

// ---- Window ---------------------------------------------------------------------------------

w_rpt *w_rpt::byTag(const QString &tag)
{
    return windows().value(tag).data();
}

w_rpt *w_rpt::create(const QString &tag, QWidget *parent)
{
    if (w_rpt *w = byTag(tag))
        return w;
    return new w_rpt(tag, parent);
}

w_rpt::w_rpt(const QString &tag, QWidget *parent)
    : QWidget(parent), m_tag(tag)
{
    setObjectName(QStringLiteral("w_rpt"));
    setProperty(kTagProp, tag);
    windows().insert(tag, this);
    m_editor = new ReportEditor(this);
    buildDesign();
    m_aids = new PickAids(this);
    form_load();
}

w_rpt::~w_rpt()
{
    // The members are gone before the widget hides its children; the editor must not see that.
    delete m_editor;
    m_editor = nullptr;
    delete m_aids;
    m_aids = nullptr;
    if (windows().value(m_tag) == this)
        windows().remove(m_tag);
}

void w_rpt::buildDesign()
{
    setWindowTitle(QStringLiteral("书写报告"));
    resize(1000, 700);

    pic_box = new QWidget(this);
    pic_box->setObjectName(QStringLiteral("pic_box"));
    pic_box->setAutoFillBackground(true);

    pic_dsgn = new QWidget(pic_box);
    pic_dsgn->setObjectName(QStringLiteral("pic_dsgn"));
    pic_dsgn->setFixedSize(PageWidth, PageHeight);
    pic_dsgn->setAutoFillBackground(true);
    QPalette pagePal = pic_dsgn->palette();
    pagePal.setColor(QPalette::Window, Qt::white);
    pic_dsgn->setPalette(pagePal);

    VS1 = new QScrollBar(Qt::Vertical, pic_box);
    VS1->setObjectName(QStringLiteral("VS1"));
    HS1 = new QScrollBar(Qt::Horizontal, pic_box);
    HS1->setObjectName(QStringLiteral("HS1"));
    for (QScrollBar *b : {VS1, HS1}) {
        b->setSingleStep(500);
        b->setPageStep(500);
        b->setMinimum(0);
    }
    HS1->hide();
    connect(VS1, &QScrollBar::valueChanged, this, [this](int v) { pic_dsgn->move(pic_dsgn->x(), -v); });
    connect(HS1, &QScrollBar::valueChanged, this, [this](int v) { pic_dsgn->move(-v, pic_dsgn->y()); });

    f_xx = new QFrame(this);
    f_xx->setObjectName(QStringLiteral("f_xx"));
    f_xx->setAutoFillBackground(true);
    QPalette badgePal = f_xx->palette();
    badgePal.setColor(QPalette::Window, Qt::white);
    badgePal.setColor(QPalette::WindowText, QColor(0x40, 0x40, 0x40));
    f_xx->setPalette(badgePal);
    lb_xx = new QLabel(QStringLiteral("当前报告状态：未保存"), f_xx);
    lb_xx->setObjectName(QStringLiteral("lb_xx"));
    lb_xx->move(4, 2);
    lb_xx->adjustSize();
    f_xx->resize(lb_xx->width() + 8, lb_xx->height() + 4);
    f_xx->hide();

    // Member 0 of every array comes with the window, hidden.
    const QFont base(QStringLiteral("宋体"), 10);
    QFont base105 = base;
    base105.setPointSizeF(10.5);

    auto *lab = new QLabel(pic_dsgn);
    lab->setObjectName(QStringLiteral("c_label"));
    lab->setFont(base105);
    lab->hide();
    c_label = {lab};
    m_editor->watch(lab);

    auto *dan = new QLineEdit(pic_dsgn);
    dan->setObjectName(QStringLiteral("c_dan"));
    dan->setFrame(false);
    dan->setFont(base105);
    dan->setGeometry(0, 0, 100, 21);
    dan->hide();
    c_dan = {dan};
    wireDan(dan);

    auto *body = new RichTextBox(pic_dsgn);
    body->setObjectName(QStringLiteral("c_text"));
    body->setFrameShape(QFrame::NoFrame);
    body->setGeometry(0, 0, 300, 100);
    body->hide();
    c_text = {body};
    wireText(body);

    auto *slot = new QLabel(pic_dsgn);
    slot->setObjectName(QStringLiteral("c_image"));
    slot->setScaledContents(true);
    slot->setFrameShape(QFrame::Box);
    slot->setLineWidth(1);
    slot->setToolTip(QStringLiteral("双击放大，右击清除"));
    slot->setGeometry(0, 0, 320, 240);
    slot->hide();
    c_image = {slot};
    wireSlot(slot);

    auto *line = new QLabel(pic_dsgn);
    line->setObjectName(QStringLiteral("c_line"));
    line->setScaledContents(true);
    line->setGeometry(0, 0, 100, 2);
    line->installEventFilter(this);
    line->hide();
    c_line = {line};

    auto *cap = new QLabel(pic_dsgn);
    cap->setObjectName(QStringLiteral("c_field"));
    cap->setFont(base105);
    cap->hide();
    c_field = {cap};
    m_editor->watch(cap);

    auto *val = new QLineEdit(pic_dsgn);
    val->setObjectName(QStringLiteral("t_field"));
    val->setFrame(false);
    val->setFont(base105);
    val->setGeometry(0, 0, 100, 20);
    val->setAutoFillBackground(true);
    QPalette valPal = val->palette();
    valPal.setColor(QPalette::Base, QColor(0xE0, 0xE0, 0xE0));
    val->setPalette(valPal);
    val->hide();
    t_field = {val};
    wireField(val);

    c_ico = new QLabel(pic_dsgn);
    c_ico->setObjectName(QStringLiteral("c_ico"));
    c_ico->setScaledContents(true);
    c_ico->setGeometry(0, 0, 64, 64);
    c_ico->hide();

    c_hint = new QLabel(pic_dsgn);
    c_hint->setObjectName(QStringLiteral("c_hint"));
    c_hint->setScaledContents(true);
    c_hint->setToolTip(QStringLiteral("左单击加标注,右单击删标注,按住CTRL左单击修改标注库"));
    c_hint->setGeometry(0, 0, 140, 140);
    c_hint->hide();

    auto *note = new QLabel(QStringLiteral("标注"), c_hint);
    note->setObjectName(QStringLiteral("lb_hint"));
    QFont noteFont(QStringLiteral("宋体"));
    noteFont.setPointSizeF(10.5);
    noteFont.setBold(true);
    note->setFont(noteFont);
    note->setAutoFillBackground(true);
    QPalette notePal = note->palette();
    notePal.setColor(QPalette::Window, QColor(0, 0, 0xFF));
    notePal.setColor(QPalette::WindowText, QColor(0xFF, 0xFF, 0));
    note->setPalette(notePal);
    note->adjustSize();
    note->hide();
    note->installEventFilter(this);
    lb_hint = {note};
    c_hint->installEventFilter(this);

    Label4 = new QLabel(QStringLiteral("温馨提示:医院名称可到“选项-系统设置”里修改"), pic_dsgn);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->adjustSize();
    Label4->hide();

    // Writing aids: the controls are here; the editor gives them their behaviour.
    const QColor aidBack(128, 255, 255);
    auto aidPalette = [&](QWidget *w, const QColor &c) {
        w->setAutoFillBackground(true);
        QPalette p = w->palette();
        p.setColor(QPalette::Window, c);
        p.setColor(QPalette::Base, c);
        w->setPalette(p);
    };

    ls_list = new QListWidget(pic_dsgn);
    ls_list->setObjectName(QStringLiteral("ls_list"));
    ls_list->setFont(base105);
    ls_list->setToolTip(QStringLiteral("单击选中后，右键可以添加多个内容"));
    aidPalette(ls_list, aidBack);
    ls_list->setGeometry(0, 0, 200, 156);
    ls_list->hide();

    ls_hint = new QListWidget(pic_dsgn);
    ls_hint->setObjectName(QStringLiteral("ls_hint"));
    ls_hint->setFont(base105);
    aidPalette(ls_hint, QColor(0xFF, 0xFF, 0xC0));
    ls_hint->setGeometry(0, 0, 160, 156);
    ls_hint->hide();
    connect(ls_hint, &QListWidget::itemDoubleClicked, this, &w_rpt::ls_hint_DblClick);

    auto numbers = [](int from, int to) {
        QStringList l;
        for (int i = from; i <= to; ++i)
            l << QString::number(i);
        return l;
    };

    fmyj = new QGroupBox(QStringLiteral("末次月经:"), pic_dsgn);
    fmyj->setObjectName(QStringLiteral("fmyj"));
    aidPalette(fmyj, aidBack);
    // The year of the last period: ten years back to two ahead of this one, or typed.
    Combo1 = new QComboBox(fmyj);
    Combo1->setObjectName(QStringLiteral("Combo1"));
    Combo1->setEditable(true);
    Combo1->setCompleter(nullptr);
    const int thisYear = QDate::currentDate().year();
    Combo1->addItems(numbers(thisYear - 10, thisYear + 2));
    Combo2 = new QComboBox(fmyj);
    Combo2->setObjectName(QStringLiteral("Combo2"));
    Combo2->addItems(numbers(1, 12));
    Combo3 = new QComboBox(fmyj);
    Combo3->setObjectName(QStringLiteral("Combo3"));
    Combo3->addItems(numbers(1, 31));
    // Nothing is chosen until the operator chooses; the choice is kept for the next use.
    for (QComboBox *c : {Combo1, Combo2, Combo3})
        c->setCurrentIndex(-1);
    Label2 = new QLabel(QStringLiteral("按月份加9或减3，日子+7计算"), fmyj);
    Label2->setObjectName(QStringLiteral("Label2"));
    Command1 = new QPushButton(QStringLiteral("计算"), fmyj);
    Command1->setObjectName(QStringLiteral("Command1"));
    Combo1->setGeometry(6, 20, 64, 22);
    Combo2->setGeometry(74, 20, 48, 22);
    Combo3->setGeometry(126, 20, 48, 22);
    Label2->setGeometry(6, 46, 180, 18);
    Command1->setGeometry(180, 20, 50, 22);
    fmyj->resize(240, 70);
    fmyj->hide();

    fmrq = new QGroupBox(QStringLiteral("选择日期"), pic_dsgn);
    fmrq->setObjectName(QStringLiteral("fmrq"));
    aidPalette(fmrq, aidBack);
    Combo4 = new QComboBox(fmrq);
    Combo4->setObjectName(QStringLiteral("Combo4"));
    Combo4->setEditable(true);
    Combo4->setCompleter(nullptr);   // a typed year stays as typed
    Combo4->addItems(numbers(2010, 2030));
    Combo5 = new QComboBox(fmrq);
    Combo5->setObjectName(QStringLiteral("Combo5"));
    Combo5->addItems(numbers(1, 12));
    Combo6 = new QComboBox(fmrq);
    Combo6->setObjectName(QStringLiteral("Combo6"));
    Combo6->addItems(numbers(1, 31));
    ck_dateonly = new QCheckBox(QStringLiteral("不含时间"), fmrq);
    ck_dateonly->setObjectName(QStringLiteral("ck_dateonly"));
    ck_dateonly->setChecked(true);
    lb_time = new QLabel(fmrq);
    lb_time->setObjectName(QStringLiteral("lb_time"));
    Command2 = new QPushButton(QStringLiteral("OK"), fmrq);
    Command2->setObjectName(QStringLiteral("Command2"));
    Combo4->setGeometry(6, 20, 64, 22);
    Combo5->setGeometry(74, 20, 48, 22);
    Combo6->setGeometry(126, 20, 48, 22);
    ck_dateonly->setGeometry(6, 46, 90, 20);
    lb_time->setGeometry(100, 46, 80, 20);
    Command2->setGeometry(180, 20, 50, 22);
    fmrq->resize(240, 72);
    fmrq->hide();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &w_rpt::Timer1_Timer);
    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(1000);
    connect(Timer2, &QTimer::timeout, this, &w_rpt::Timer2_Timer);
    Timer2->start();

    cmd_listset = new QFrame(pic_dsgn);
    cmd_listset->setObjectName(QStringLiteral("cmd_listset"));
    Label3 = new QLabel(cmd_listset);
    Label3->setObjectName(QStringLiteral("Label3"));
    QPalette hintPal = Label3->palette();
    hintPal.setColor(QPalette::WindowText, QColor(192, 192, 0));
    Label3->setPalette(hintPal);
    Label3->setGeometry(2, 2, 300, 18);
    cmd_listset->resize(304, 22);
    cmd_listset->hide();

    pic_hintbox = new QFrame(this);
    pic_hintbox->setObjectName(QStringLiteral("pic_hintbox"));
    aidPalette(pic_hintbox, QColor(0xFF, 0xFF, 0xC0));
    auto *libCaption = new QLabel(QStringLiteral("标注库:"), pic_hintbox);
    libCaption->move(6, 6);
    rch_hint = new RichTextBox(pic_hintbox);
    rch_hint->setObjectName(QStringLiteral("rch_hint"));
    rch_hint->setGeometry(6, 26, 220, 240);
    cmd_hint = new QPushButton(QStringLiteral("关闭"), pic_hintbox);
    cmd_hint->setObjectName(QStringLiteral("cmd_hint"));
    cmd_hint->setGeometry(150, 272, 76, 24);
    pic_hintbox->resize(232, 302);
    pic_hintbox->hide();
    connect(cmd_hint, &QPushButton::clicked, this, &w_rpt::cmd_hint_Click);

    lb_cpinfo = new QLabel(pic_dsgn);
    lb_cpinfo->setObjectName(QStringLiteral("lb_cpinfo"));
    lb_cpinfo->move(40, 1060);
    rtxt = new RichTextBox(this);
    rtxt->setObjectName(QStringLiteral("rtxt"));
    rtxt->hide();

    pageViewResize();
}

void w_rpt::form_load()
{
    // Size of the first body's font from the template panel's setting.
    const QString size = ini_read(QStringLiteral("诊断框字体"), QStringLiteral("value"), setIniPath());
    QFont f = c_text[0]->font();
    const auto pt = layoutNumber(size);
    f.setPointSizeF(size == QLatin1String("-1") || !pt || *pt <= 0 ? 12.0 : *pt);
    c_text[0]->setFont(f);

    qApp->installEventFilter(new WheelFilter(this, VS1));

    const QString footer = appPath(QStringLiteral("set_info/cp.txt"));
    if (QFileInfo::exists(footer) && rtxt->LoadFile(footer)) {
        lb_cpinfo->setText(rtxt->Text());
        lb_cpinfo->adjustSize();
    }
}

bool w_rpt::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate || event->type() == QEvent::Show)
        Form_Activate();
    return QWidget::event(event);
}

void w_rpt::Form_Activate()
{
    const QString colour = appState().g_interface_color;
    if (colour.trimmed().isEmpty())
        return;
    const QColor c = vbColor(qint64(vbVal(colour)));
    for (QWidget *w : {static_cast<QWidget *>(this), pic_box}) {
        QPalette p = w->palette();
        p.setColor(QPalette::Window, c);
        w->setPalette(p);
        w->setAutoFillBackground(true);
    }
}

// ---- Page view ---------------------------------------------------------------------------------

void w_rpt::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    pageViewResize();
}

void w_rpt::pageViewResize()
{
    const PageViewGeometry g = pageViewGeometry(contentsRect().size(), QSize(PageWidth, PageHeight),
                                                VS1->sizeHint().width(), HS1->sizeHint().height());
    pic_box->setGeometry(g.viewport);
    VS1->setGeometry(g.vs);
    HS1->setGeometry(g.hs);
    HS1->setVisible(g.hsVisible);
    VS1->setMaximum(g.vsMax);
    HS1->setMaximum(g.hsMax);
    if (!g.hsVisible)
        HS1->setValue(0);
    VS1->raise();
    HS1->raise();
    f_xx->raise();
}

void w_rpt::Timer1_Timer()
{
    lb_time->setText(QTime::currentTime().toString(QStringLiteral("H:mm:ss")));
}

void w_rpt::Timer2_Timer()
{
    const AppState &s = appState();
    f_xx->setVisible(currentDocument().modified() && !s.g_opened_report);
    if (f_xx->isVisible())
        f_xx->raise();
}

bool w_rpt::eventFilter(QObject *watched, QEvent *event)
{
    auto *slot = qobject_cast<QLabel *>(watched);
    if (!slot)
        return QWidget::eventFilter(watched, event);
    const int si = int(c_image.indexOf(slot));
    if (si >= 0) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
                c_image_RightClick(si);
                return true;
            }
            break;
        case QEvent::MouseButtonDblClick:
            emit slotDoubleClicked(si);
            return true;
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto *drag = static_cast<QDropEvent *>(event);
            if (acceptsStill(drag->mimeData()))
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        case QEvent::Drop: {
            // Only the image list's own drag, and the still it names: a slot keeps a file name
            // of this report's image folder, so a still of another folder is refused.
            auto *drop = static_cast<QDropEvent *>(event);
            QString dir, name;
            if (!acceptsStill(drop->mimeData()) || !stillFromMime(drop->mimeData(), &dir, &name)) {
                drop->ignore();
                return true;
            }
            drop->acceptProposedAction();
            if (dropStillOnSlot(slot, dir, name))
                pictureEdited();
            return true;
        }
        default:
            break;
        }
        return QWidget::eventFilter(watched, event);
    }
    const int li = int(c_line.indexOf(slot));
    if (li >= 0 && event->type() == QEvent::MouseButtonRelease)
        emit lineClicked(li);
    if (slot == c_hint && event->type() == QEvent::MouseButtonPress) {
        auto *press = static_cast<QMouseEvent *>(event);
        c_hint_MouseDown(press->button(), press->modifiers(), press->position());
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress && lb_hint.contains(slot)
        && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
        // Hidden labels are not saved; member 0 is the one used again.
        slot->hide();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool w_rpt::acceptsStill(const QMimeData *mime) const
{
    QString dir, name;
    if (!stillFromMime(mime, &dir, &name) || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name == QLatin1String("..") || name == QLatin1String("."))
        return false;
    const QString own = examination().imageDir;
    return !own.isEmpty() && QDir::cleanPath(own) == QDir::cleanPath(dir);
}

ExamDocument &w_rpt::examination() const
{
    return m_tag == QLatin1String("rpt_open") ? openedDocument() : currentDocument();
}

void w_rpt::pictureEdited()
{
    // Each report window marks its own examination: an edit of the opened report is asked
    // about when it closes, never counted against the current one.
    examination().setModified(true);
}

// ---- Annotations -------------------------------------------------------------------------------

QString w_rpt::hintLibraryPath()
{
    return appPath(QStringLiteral("set_info/hint.hlt"));
}

void w_rpt::load_hint_library()
{
    ls_hint->clear();
    ls_hint->addItems(readPhraseLibrary(hintLibraryPath()));
}

void w_rpt::c_hint_MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, const QPointF &pos)
{
    if (button != Qt::LeftButton)
        return;
    ls_hint->hide();
    const Qt::KeyboardModifiers held = modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (held == Qt::ControlModifier) {
        rch_hint->setText(phraseLibraryText(hintLibraryPath()));
        pic_hintbox->move(qMax(0, (width() - pic_hintbox->width()) / 2),
                          qMax(0, (height() - pic_hintbox->height()) / 2));
        pic_hintbox->show();
        pic_hintbox->raise();
        return;
    }
    hint_point = pos;
    if (ls_hint->count() == 0)
        load_hint_library();
    if (ls_hint->count() == 0)
        return;
    ls_hint->move(c_hint->x() + int(pos.x()) + 5, c_hint->y() + int(pos.y()) + 5);
    ls_hint->raise();
    ls_hint->show();
}

void w_rpt::ls_hint_DblClick()
{
    const QListWidgetItem *item = ls_hint->currentItem();
    if (!item)
        return;
    QLabel *label = lb_hint[0];
    if (!label->isHidden())
        label = newLabel(lb_hint, c_hint);
    label->setText(item->text());
    label->adjustSize();
    label->move(int(hint_point.x()) - 3, int(hint_point.y()) - 3);
    label->show();
    label->raise();
    pictureEdited();
    ls_hint->hide();
}

void w_rpt::cmd_hint_Click()
{
    // The typed library stays in the editor when it cannot be written.
    if (!writePhraseLibrary(hintLibraryPath(), rch_hint->Text())) {
        msgbox(QStringLiteral("写出错！"), MB_OK, MB_EXCLAMATION, QString(), this);
        return;
    }
    pic_hintbox->hide();
    load_hint_library();
}

// ---- Change handlers ---------------------------------------------------------------------------

void w_rpt::markModified()
{
    AppState &s = appState();
    if (!s.g_fields_loading && !s.g_opened_report)
        currentDocument().setModified(true);
}

void w_rpt::c_label_Change(int) { markModified(); }

void w_rpt::t_field_Change(int index)
{
    if (fields_filling || index < 0 || index >= t_field.size() || index >= c_field.size())
        return;
    panelFieldFromReport(c_field[index]->text(), t_field[index]->text());
}

void w_rpt::c_dan_Change(int) { markModified(); }
void w_rpt::c_text_Change(int) { markModified(); }

void w_rpt::wireDan(QLineEdit *box)
{
    connect(box, &QLineEdit::textChanged, this, [this, box] { c_dan_Change(int(c_dan.indexOf(box))); });
    m_editor->watch(box);
}

void w_rpt::wireText(RichTextBox *box)
{
    connect(box, &QTextEdit::textChanged, this, [this, box] { c_text_Change(int(c_text.indexOf(box))); });
    m_editor->watch(box);
}

void w_rpt::wireField(QLineEdit *box)
{
    connect(box, &QLineEdit::textChanged, this, [this, box] { t_field_Change(int(t_field.indexOf(box))); });
    m_editor->watch(box);
}

void w_rpt::wireSlot(QLabel *slot)
{
    slot->setAcceptDrops(true);
    slot->installEventFilter(this);
}

void w_rpt::init_text()
{
    m_editor->init_text();
}

void w_rpt::hidelist()
{
    ls_list->hide();
    fmyj->hide();
    fmrq->hide();
    ls_hint->hide();
}

// ---- Members of a build ----------------------------------------------------------------------

QLabel *w_rpt::newLabel(QVector<QLabel *> &array, QWidget *parent)
{
    QLabel *m0 = array[0];
    auto *l = new QLabel(parent);
    l->setObjectName(m0->objectName());
    l->setFont(m0->font());
    l->setPalette(m0->palette());
    l->setAutoFillBackground(m0->autoFillBackground());
    l->setText(m0->text());
    l->setGeometry(m0->geometry());
    l->setProperty(kColorProp, m0->property(kColorProp));
    l->hide();
    array.append(l);
    if (&array == &c_field || &array == &c_label)
        m_editor->watch(l);
    if (&array == &lb_hint)
        l->installEventFilter(this);
    return l;
}

QLineEdit *w_rpt::newLineEdit(QVector<QLineEdit *> &array)
{
    QLineEdit *m0 = array[0];
    auto *e = new QLineEdit(pic_dsgn);
    e->setObjectName(m0->objectName());
    e->setFrame(m0->hasFrame());
    e->setFont(m0->font());
    e->setPalette(m0->palette());
    e->setAutoFillBackground(m0->autoFillBackground());
    e->setGeometry(m0->geometry());
    e->setProperty(kColorProp, m0->property(kColorProp));
    e->hide();
    array.append(e);
    if (&array == &c_dan)
        wireDan(e);
    else
        wireField(e);
    return e;
}

RichTextBox *w_rpt::newTextBox()
{
    RichTextBox *m0 = c_text[0];
    auto *b = new RichTextBox(pic_dsgn);
    b->setObjectName(m0->objectName());
    b->setFrameShape(m0->frameShape());
    b->setFont(m0->font());
    b->setPalette(m0->palette());
    b->setGeometry(m0->geometry());
    b->hide();
    c_text.append(b);
    wireText(b);
    return b;
}

QLabel *w_rpt::newPicture(QVector<QLabel *> &array)
{
    QLabel *m0 = array[0];
    auto *p = new QLabel(pic_dsgn);
    p->setObjectName(m0->objectName());
    p->setScaledContents(true);
    p->setFrameShape(m0->frameShape());
    p->setLineWidth(m0->lineWidth());
    p->setToolTip(m0->toolTip());
    p->setGeometry(m0->geometry());
    if (!m0->pixmap().isNull())
        p->setPixmap(m0->pixmap());
    setCtlTag(p, ctlTag(m0));
    p->hide();
    array.append(p);
    if (&array == &c_image)
        wireSlot(p);
    else
        p->installEventFilter(this);
    return p;
}

template <typename T>
void w_rpt::dropMembers(QVector<T *> &array)
{
    while (array.size() > 1) {
        T *m = array.takeLast();
        m->hide();
        m->setParent(nullptr);
        m->deleteLater();
    }
}

void w_rpt::clear_report_layout()
{
    dropMembers(lb_hint);
    lb_hint[0]->hide();

    dropMembers(c_dan);
    c_dan[0]->hide();
    setCtlTag(c_dan[0], QString());

    dropMembers(c_label);
    c_label[0]->hide();
    setCtlTag(c_label[0], QString());

    dropMembers(c_text);
    c_text[0]->hide();
    c_text[0]->clear();
    c_text[0]->setToolTip(QString());

    for (QLabel *s : c_image)
        setCtlTag(s, QString());
    dropMembers(c_image);
    c_image[0]->hide();
    c_image[0]->clear();

    dropMembers(c_line);
    c_line[0]->hide();

    dropMembers(c_field);
    dropMembers(t_field);
    c_field[0]->hide();
    t_field[0]->hide();
    QPalette p = t_field[0]->palette();
    p.setColor(QPalette::Base, QColor(0xE0, 0xE0, 0xE0));
    t_field[0]->setPalette(p);
    setCtlTag(t_field[0], QString());
    setCtlHelpContext(t_field[0], 0);

    c_ico->hide();
    c_hint->hide();
}

// ---- Applying the keys of one element ------------------------------------------------------------

void w_rpt::showText(QLabel *label, const PageText &t, const QString &rawColor)
{
    label->setText(t.text);
    label->setFont(t.font);
    setForeColor(label, rawColor, QPalette::WindowText);
    label->setGeometry(t.rect);
    label->show();
}

void w_rpt::showBox(QLineEdit *box, const PageText &t, const QString &rawColor)
{
    box->setText(t.text);
    box->setFont(t.font);
    setForeColor(box, rawColor, QPalette::Text);
    box->setGeometry(t.rect);
    box->show();
}

void w_rpt::showPicture(QLabel *picture, const PagePicture &p)
{
    picture->setGeometry(p.rect);
    picture->show();
}

void w_rpt::applyInstitutionName(QLabel *label)
{
    const QString name = institutionName();
    if (name != QLatin1String("-1")) {
        label->setText(name);
        label->adjustSize();
    }
    if (label->text() == QStringLiteral("某某医院")) {
        Label4->move(label->x(), label->y() + label->height());
        Label4->show();
        Label4->raise();
    }
}

void w_rpt::showInstitutionName()
{
    Label4->hide();
    for (QLabel *l : std::as_const(c_label))
        if (ctlTag(l) == QLatin1String("yymc"))
            applyInstitutionName(l);
}

void w_rpt::fillFieldsFromPanel()
{
    for (int i = 0; i < c_field.size() && i < t_field.size(); ++i) {
        const QString v = panelValueForReport(c_field[i]->text());
        if (!v.isNull() && t_field[i]->text() != v)
            t_field[i]->setText(v);
    }
}

// ---- Building the page -----------------------------------------------------------------------

void w_rpt::s_loadrpt()
{
    const AppState &s = appState();
    PageSource src;
    src.layoutPath = s.g_layout_path;
    src.opened = s.g_opened_report;
    src.examDir = openedDocument().dir;
    src.imageDir = openedDocument().imageDir;
    src.templ = openedDocument().templ;
    loadPage(src);
}

void w_rpt::loadPage(const PageSource &src)
{
    AppState &s = appState();
    Label4->hide();
    s.g_fields_loading = true;
    clear_report_layout();

    const QString path = src.layoutPath;
    ReportLayout l;
    readReportLayout(path, &l);
    if (!src.printOnly)
        resetMissingPhraseTags(&l, path, s.g_app_dir);
    // Places, fonts, texts and pictures come from the page the layout describes; the window
    // adds what only it keeps (tags, Enter order, colour numbers, the body files' formatting).
    const ReportPage page = buildReportPage(l, src, design(), s.g_app_dir);

    for (int i = 0; i < l.label.size(); ++i) {
        QLabel *m = i == 0 ? c_label[0] : newLabel(c_label, pic_dsgn);
        const LayoutElement &e = l.label[i];
        showText(m, page.labels[i], e.font.color);
        if (!isMinusOne(e.tag))
            setCtlTag(m, e.tag);
        if (ctlTag(m) == QLatin1String("yymc") && !src.printOnly)
            applyInstitutionName(m);
        m->raise();
    }

    for (int i = 0; i < l.dan.size(); ++i) {
        QLineEdit *m = i == 0 ? c_dan[0] : newLineEdit(c_dan);
        if (i > 0) {
            setCtlTag(m, QString());
            setCtlHelpContext(m, 0);
        }
        const LayoutElement &e = l.dan[i];
        showBox(m, page.dans[i], e.font.color);
        if (!isMinusOne(e.tabIndex))
            if (const auto v = layoutNumber(e.tabIndex)) setCtlHelpContext(m, px(*v));
        if (!isMinusOne(e.tag))
            setCtlTag(m, e.tag);     // tags without a phrase file were reset above
        m->raise();
    }

    for (int i = 0; i < l.text.size(); ++i) {
        RichTextBox *m = i == 0 ? c_text[0] : newTextBox();
        if (i > 0)
            m->setToolTip(QString());
        const LayoutElement &e = l.text[i];
        const QRect r = page.bodies[i].rect;
        m->setGeometry(r);
        m->setRightMargin(std::max(0, r.width() - 30));
        const QString fontName = e.font.name.trimmed();
        m->setProperty(kLayoutFontNameProp, isMinusOne(fontName) || fontName.isEmpty() ? QVariant() : QVariant(fontName));
        m->show();
        if (!isMinusOne(e.tag))
            m->setToolTip(e.tag);
        m->clear();
        if (src.opened) {
            const QString body = existingBodyFile(src.examDir, src.templ, i);
            if (!body.isEmpty())
                m->LoadFile(body);
        }
        m->raise();
    }

    c_image[0]->clear();
    setCtlTag(c_image[0], QString());
    for (int i = 0; i < l.image.size(); ++i) {
        QLabel *m = i == 0 ? c_image[0] : newPicture(c_image);
        m->clear();
        setCtlTag(m, QString());
        const PagePicture &p = page.stills[i];
        showPicture(m, p);
        if (!p.picture.isNull()) {
            m->setPixmap(p.picture);
            setCtlTag(m, p.file);
        }
    }

    for (int i = 0; i < l.line.size(); ++i) {
        QLabel *m = i == 0 ? c_line[0] : newPicture(c_line);
        // Nothing of the layout shown before stays on a line.
        m->clear();
        setCtlTag(m, QString());
        const PagePicture &p = page.lines[i];
        showPicture(m, p);
        if (!p.picture.isNull())
            m->setPixmap(p.picture);
        // A picture that cannot be shown keeps its reference: the save keeps naming it,
        // and a signature line stays one that a signature can be chosen for.
        if (!p.file.isEmpty())
            setCtlTag(m, p.file);
        m->lower();
    }

    fields_filling = true;
    for (int i = 0; i < l.field.size(); ++i) {
        QLabel *cap = i == 0 ? c_field[0] : newLabel(c_field, pic_dsgn);
        QLineEdit *val = i == 0 ? t_field[0] : newLineEdit(t_field);
        if (i > 0) {
            setCtlTag(val, QString());
            setCtlHelpContext(val, 0);
        }
        const LayoutElement &e = l.field[i];
        showText(cap, page.fieldCaptions[i], e.font.color);
        showBox(val, page.fieldValues[i], e.valueFont.color);
        if (!isMinusOne(e.tabIndex))
            if (const auto v = layoutNumber(e.tabIndex)) setCtlHelpContext(val, px(*v));
        if (!isMinusOne(e.tag))
            setCtlTag(val, e.tag);
        cap->raise();
        val->raise();
    }
    fields_filling = false;

    if (page.logo.visible)
        showPicture(c_ico, page.logo);

    if (page.hint.visible) {
        showPicture(c_hint, page.hint);
        c_hint->clear();
        if (!page.hint.picture.isNull())
            c_hint->setPixmap(page.hint.picture);
        // A diagram that cannot be shown keeps its reference, so the save still names it.
        if (!page.hint.file.isEmpty())
            setCtlTag(c_hint, page.hint.file);
    }

    for (int i = 0; i < page.hintLabels.size(); ++i) {
        QLabel *m = i == 0 ? lb_hint[0] : newLabel(lb_hint, c_hint);
        // The labels sit in their picture.
        PageText t = page.hintLabels[i];
        t.rect.translate(-page.hint.rect.topLeft());
        showText(m, t, l.lbHint[i].font.color);
    }

    if (!src.printOnly)
        fillFieldsFromPanel();
    s.g_fields_loading = false;
}

// ---- New examination ------------------------------------------------------------------------

bool w_rpt::s_new()
{
    AppState &s = appState();
    ExamDocument &cur = currentDocument();
    const QString month = monthFolder(stationToday(), s.g_app_dir);
    QDir().mkpath(month);

    // A number that was saved already is never emptied: the new examination takes the
    // next number that holds no saved examination. When none can be chosen (none left, or
    // the table cannot be read) nothing starts and nothing is emptied: the examination
    // shown stays as it is.
    const examnumber::Choice counter = examnumber::settleCounter(month);
    if (counter.number.isEmpty()) {
        msgbox(counter.notice, MB_OK, MB_EXCLAMATION, QStringLiteral("注意:"), this);
        return false;
    }
    if (!counter.notice.isEmpty())
        msgbox(counter.notice, MB_OK, MB_EXCLAMATION, QStringLiteral("注意:"), this);
    cur.savedOnce = false;
    cur.monthDir = month;
    const QString number = counter.number;
    cur.id = number;

    const QString folder = month + number;
    QDir dir(folder);
    if (!dir.exists()) {
        QDir().mkpath(folder);
        dir.mkdir(QStringLiteral("image"));
        dir.mkdir(QStringLiteral("avi"));
    } else {
        removeFiles(folder + QStringLiteral("/image"), {});
        removeFiles(folder, {});
        removeFiles(folder + QStringLiteral("/avi"), {QStringLiteral("*.avi")});
    }
    cur.dir = folder + QLatin1Char('/');
    cur.imageDir = cur.dir + QStringLiteral("image/");

    QString templ;
    if (MainShell *mdi = MainShell::existing(); mdi && mdi->cb_rptlist)
        templ = mdi->cb_rptlist->currentText();
    else
        templ = cur.templ;
    s.g_layout_path = s.g_app_dir + QStringLiteral("rpt_template/") + templ + QStringLiteral(".ini");

    s_loadrpt();
    for (RichTextBox *b : c_text)
        b->clear();
    ls_list->hide();
    ls_hint->hide();
    fmyj->hide();
    fmrq->hide();
    cur.setModified(false);
    return true;
}

// ---- Saving ------------------------------------------------------------------------------------

ReportLayout w_rpt::currentLayout() const
{
    ReportLayout l;
    auto geometry = [](const QWidget *w, LayoutElement &e) {
        e.left = formatNumber(w->x());
        e.top = formatNumber(w->y());
        e.width = formatNumber(w->width());
        e.height = formatNumber(w->height());
    };
    auto labelKeys = [](const QLabel *w, const QString &name) {
        LayoutElement e;
        e.name = name;
        e.left = formatNumber(w->x());
        e.top = formatNumber(w->y());
        const QColor c = w->palette().color(QPalette::WindowText);
        e.font = fontKeys(w->font(), colorText(w, c));
        return e;
    };

    for (const QLabel *w : c_label) {
        if (w->isHidden())
            continue;
        LayoutElement e = labelKeys(w, w->text());
        e.tag = ctlTag(w);
        l.label.append(e);
    }
    for (const QLineEdit *w : c_dan) {
        if (w->isHidden())
            continue;
        LayoutElement e;
        e.name = w->text();
        geometry(w, e);
        e.font = fontKeys(w->font(), colorText(w, w->palette().color(QPalette::Text)));
        e.tabIndex = QString::number(ctlHelpContext(w));
        e.tag = ctlTag(w);
        l.dan.append(e);
    }
    for (const RichTextBox *w : c_text) {
        if (w->isHidden())
            continue;
        LayoutElement e;
        geometry(w, e);
        // A selection of several colours has none of its own: the box's text colour stands in.
        const QColor c = w->SelColor().value_or(w->palette().color(QPalette::Text));
        e.font = fontKeys(w->font(), formatColor(c));
        if (const QVariant name = w->property(kLayoutFontNameProp); name.isValid())
            e.font.name = name.toString();
        e.tag = w->toolTip();
        l.text.append(e);
    }
    for (const QLabel *w : c_image) {
        if (w->isHidden())
            continue;
        LayoutElement e;
        geometry(w, e);
        e.picture = ctlTag(w);
        l.image.append(e);
    }
    for (const QLabel *w : c_line) {
        if (w->isHidden())
            continue;
        LayoutElement e;
        geometry(w, e);
        e.picture = ctlTag(w);
        l.line.append(e);
    }
    for (int i = 0; i < c_field.size(); ++i) {
        const QLabel *cap = c_field[i];
        if (cap->isHidden())
            continue;
        QString name = cap->text();
        if (name.endsWith(QStringLiteral("：")))
            name.chop(1);
        LayoutElement e = labelKeys(cap, name);
        if (i < t_field.size()) {
            const QLineEdit *val = t_field[i];
            e.valueFont = fontKeys(val->font(), colorText(val, val->palette().color(QPalette::Text)));
            e.fieldValue = val->text();
            e.tabIndex = QString::number(ctlHelpContext(val));
            e.tag = ctlTag(val);
            e.width = formatNumber(cap->width() + val->width());
        } else {
            e.width = formatNumber(cap->width());
        }
        l.field.append(e);
    }
    auto single = [](const QLabel *w, LayoutSingle &s) {
        s.visible = w->isHidden() ? QStringLiteral("false") : QStringLiteral("true");
        s.left = formatNumber(w->x());
        s.top = formatNumber(w->y());
        s.width = formatNumber(w->width());
        s.height = formatNumber(w->height());
    };
    single(c_ico, l.ico);
    single(c_hint, l.hint);
    l.hint.picture = ctlTag(c_hint);
    for (const QLabel *w : lb_hint) {
        if (w->isHidden())
            continue;
        l.lbHint.append(labelKeys(w, w->text()));
    }
    return l;
}

bool w_rpt::saveFiles(SavedFiles *files, QString *error) const
{
    const AppState &s = appState();
    const bool opened = s.g_opened_report;
    const QString folder = opened ? openedDocument().dir : currentDocument().dir;
    const QString templ = opened ? openedDocument().templ : currentDocument().templ;
    files->clear();
    // Bodies carry the number of their element, so a hidden box cannot shift a body into
    // its neighbour's place when the report is opened again.
    int n = 0;
    for (const RichTextBox *b : c_text) {
        if (b->isHidden())
            continue;
        files->append({bodyFilePath(folder, templ, n++), writeRtf(b->document())});
    }
    const QString layoutPath = savedLayoutPath(folder, templ);
    QByteArray layout;
    if (!reportLayoutBytes(layoutPath, currentLayout(), &layout, error))
        return false;
    files->append({layoutPath, layout});
    return true;
}

// ---- Slot row of a standard template ---------------------------------------------------------

void w_rpt::layout_image_row(int n)
{
    QVector<QRect> cells;
    for (int i = 0; i < n && i < c_image.size(); ++i)
        cells.append(c_image[i]->geometry());
    layoutImageRow(cells);
    for (int i = 0; i < cells.size(); ++i)
        c_image[i]->setGeometry(cells[i]);
}

namespace {
// The page as the slot-row rules see it; the same order is used to put the result back.
SlotRowPage slotRowPage(const w_rpt *w, QVector<QLabel *> *lines)
{
    SlotRowPage page;
    for (QLabel *s : w->stillSlots())
        page.cells.append(s->geometry());
    for (QLabel *l : w->lines())
        if (!l->isHidden()) {
            lines->append(l);
            page.lines.append(l->geometry());
        }
    page.text0Visible = !w->body(0)->isHidden();
    page.text0 = w->body(0)->geometry();
    return page;
}
} // namespace

void w_rpt::add_imgbz()
{
    QVector<QLabel *> lines;
    SlotRowPage page = slotRowPage(this, &lines);
    QLabel *slot = newPicture(c_image);
    slot->clear();
    setCtlTag(slot, QString());
    slot->show();
    slotRowAdd(page);
    for (int i = 0; i < c_image.size(); ++i)
        c_image[i]->setGeometry(page.cells[i]);
    for (int i = 0; i < lines.size(); ++i)
        lines[i]->setGeometry(page.lines[i]);
    c_text[0]->setGeometry(page.text0);
}

void w_rpt::c_image_RightClick(int index)
{
    AppState &s = appState();
    if (index < 0 || index >= c_image.size())
        return;
    if (isStandardLayout() && c_image.size() > 1) {
        for (int i = index; i < c_image.size() - 1; ++i) {
            c_image[i]->setPixmap(c_image[i + 1]->pixmap());
            if (c_image[i + 1]->pixmap().isNull())
                c_image[i]->clear();
            setCtlTag(c_image[i], ctlTag(c_image[i + 1]));
        }
        QVector<QLabel *> lines;
        SlotRowPage page = slotRowPage(this, &lines);
        // The single slot goes back to the place the template of the report shown gives it.
        const QString templ = shownDocument().templ;
        const QString file = s.g_app_dir + QStringLiteral("rpt_template/") + templ + QStringLiteral(".ini");
        TemplateSlot single;
        auto number = [&](const char *key) {
            return layoutNumber(ini_read(QStringLiteral("image"), QLatin1String(key), file));
        };
        single.left = px(number("LEFT1").value_or(-1));
        single.top = px(number("TOP1").value_or(-1));
        if (const auto v = number("WIDTH1"); v && *v > 0) single.width = px(*v);
        if (const auto v = number("HEIGHT1"); v && *v > 0) single.height = px(*v);
        slotRowRemoveLast(page, single);

        QLabel *last = c_image.takeLast();
        setCtlTag(last, QString());
        last->hide();
        last->setParent(nullptr);
        last->deleteLater();     // it may be the slot whose event is being handled
        for (int i = 0; i < c_image.size(); ++i)
            c_image[i]->setGeometry(page.cells[i]);
        for (int i = 0; i < lines.size(); ++i)
            lines[i]->setGeometry(page.lines[i]);
        c_text[0]->setGeometry(page.text0);
    } else {
        c_image[index]->clear();
        setCtlTag(c_image[index], QString());
    }
    if (!s.g_opened_report)
        currentDocument().setModified(true);
}

QString w_rpt::slotFile(int index) const
{
    return ctlTag(c_image.value(index));
}
