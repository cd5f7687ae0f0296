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
#include "report/examlifecycle.h"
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

bool isStandardLayout() { return appState().g_layout_path.contains(QStringLiteral("标准")); }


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
    setWindowTitle(QStringLiteral("书写报告"));
    resize(1000, 700);
    m_editor = new ReportEditor(this);
    m_view = new ReportPageView(this);
    buildWindow();
    buildAids();
    buildAnnotationEditor();
    m_view->buildFooter();
    pageViewResize();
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

// The unsaved badge, and every member the page has so far and makes later given its behaviour.
void w_rpt::buildWindow()
{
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

    Timer2 = new QTimer(this);
    Timer2->setObjectName(QStringLiteral("Timer2"));
    Timer2->setInterval(1000);
    connect(Timer2, &QTimer::timeout, this, &w_rpt::Timer2_Timer);
    Timer2->start();

    for (const auto *array : {&labels(), &fieldCaptions(), &stillSlots(), &lines(), &annotationLabels()})
        wireMember(array->first());
    wireMember(boxes().first());
    wireMember(bodies().first());
    wireMember(fieldBoxes().first());
    annotationPicture()->installEventFilter(this);
    connect(m_view, &ReportPageView::memberMade, this, &w_rpt::wireMember);
}

void w_rpt::wireMember(QWidget *member)
{
    const QString kind = member->objectName();
    if (kind == QLatin1String("c_dan")) {
        auto *box = static_cast<QLineEdit *>(member);
        connect(box, &QLineEdit::textChanged, this, [this, box] { c_dan_Change(int(boxes().indexOf(box))); });
    } else if (kind == QLatin1String("t_field")) {
        auto *box = static_cast<QLineEdit *>(member);
        connect(box, &QLineEdit::textChanged, this, [this, box] { t_field_Change(int(fieldBoxes().indexOf(box))); });
    } else if (kind == QLatin1String("c_text")) {
        auto *box = static_cast<RichTextBox *>(member);
        connect(box, &QTextEdit::textChanged, this, [this, box] { c_text_Change(int(bodies().indexOf(box))); });
    } else if (kind == QLatin1String("c_image")) {
        member->setAcceptDrops(true);
        member->installEventFilter(this);
        return;
    } else if (kind == QLatin1String("c_line") || kind == QLatin1String("lb_hint")) {
        member->installEventFilter(this);
        return;
    }
    // Boxes, bodies, labels and captions take the operator's input through the editor.
    m_editor->watch(member);
}

namespace {
// The writing aids are drawn in a light cyan (the annotation list in a light yellow).
void aidPalette(QWidget *w, const QColor &c)
{
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, c);
    p.setColor(QPalette::Base, c);
    w->setPalette(p);
}
const QColor kAidBack(128, 255, 255);
const QColor kAnnotationBack(0xFF, 0xFF, 0xC0);

QStringList numbers(int from, int to)
{
    QStringList l;
    for (int i = from; i <= to; ++i)
        l << QString::number(i);
    return l;
}

QComboBox *numberCombo(QWidget *parent, const char *name, int from, int to)
{
    auto *c = new QComboBox(parent);
    c->setObjectName(QLatin1String(name));
    c->addItems(numbers(from, to));
    return c;
}

QFont aidFont()
{
    QFont f(QStringLiteral("宋体"), 10);
    f.setPointSizeF(10.5);
    return f;
}
} // namespace

// Writing aids: the controls are here; the editor and the aids give them their behaviour.
void w_rpt::buildAids()
{
    QWidget *page = pageWidget();
    ls_list = new QListWidget(page);
    ls_list->setObjectName(QStringLiteral("ls_list"));
    ls_list->setFont(aidFont());
    ls_list->setToolTip(QStringLiteral("单击选中后，右键可以添加多个内容"));
    aidPalette(ls_list, kAidBack);
    ls_list->setGeometry(0, 0, 200, 156);
    ls_list->hide();

    ls_hint = new QListWidget(page);
    ls_hint->setObjectName(QStringLiteral("ls_hint"));
    ls_hint->setFont(aidFont());
    aidPalette(ls_hint, kAnnotationBack);
    ls_hint->setGeometry(0, 0, 160, 156);
    ls_hint->hide();
    connect(ls_hint, &QListWidget::itemDoubleClicked, this, &w_rpt::ls_hint_DblClick);

    buildDueDateAid();
    buildDatePicker();

    cmd_listset = new QFrame(page);
    cmd_listset->setObjectName(QStringLiteral("cmd_listset"));
    Label3 = new QLabel(cmd_listset);
    Label3->setObjectName(QStringLiteral("Label3"));
    QPalette hintPal = Label3->palette();
    hintPal.setColor(QPalette::WindowText, QColor(192, 192, 0));
    Label3->setPalette(hintPal);
    Label3->setGeometry(2, 2, 300, 18);
    cmd_listset->resize(304, 22);
    cmd_listset->hide();
}

// 末次月经: the last period's date, from which 计算 gives the due date.
void w_rpt::buildDueDateAid()
{
    fmyj = new QGroupBox(QStringLiteral("末次月经:"), pageWidget());
    fmyj->setObjectName(QStringLiteral("fmyj"));
    aidPalette(fmyj, kAidBack);
    // The year of the last period: ten years back to two ahead of this one, or typed.
    const int thisYear = QDate::currentDate().year();
    Combo1 = numberCombo(fmyj, "Combo1", thisYear - 10, thisYear + 2);
    Combo1->setEditable(true);
    Combo1->setCompleter(nullptr);
    Combo2 = numberCombo(fmyj, "Combo2", 1, 12);
    Combo3 = numberCombo(fmyj, "Combo3", 1, 31);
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
}

// 选择日期: the date picker of date columns, with the time while it is open.
void w_rpt::buildDatePicker()
{
    fmrq = new QGroupBox(QStringLiteral("选择日期"), pageWidget());
    fmrq->setObjectName(QStringLiteral("fmrq"));
    aidPalette(fmrq, kAidBack);
    Combo4 = numberCombo(fmrq, "Combo4", 2010, 2030);
    Combo4->setEditable(true);
    Combo4->setCompleter(nullptr);   // a typed year stays as typed
    Combo5 = numberCombo(fmrq, "Combo5", 1, 12);
    Combo6 = numberCombo(fmrq, "Combo6", 1, 31);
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
}

// The annotation library's editor: its text, and 关闭 that saves it.
void w_rpt::buildAnnotationEditor()
{
    pic_hintbox = new QFrame(this);
    pic_hintbox->setObjectName(QStringLiteral("pic_hintbox"));
    aidPalette(pic_hintbox, kAnnotationBack);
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
}

void w_rpt::form_load()
{
    // Size of the first body's font from the template panel's setting.
    const QString size = ini_read(QStringLiteral("诊断框字体"), QStringLiteral("value"), setIniPath());
    RichTextBox *first = body(0);
    QFont f = first->font();
    const auto pt = layoutNumber(size);
    f.setPointSizeF(size == QLatin1String("-1") || !pt || *pt <= 0 ? 12.0 : *pt);
    first->setFont(f);

    qApp->installEventFilter(new WheelFilter(this, verticalBar()));
    m_view->loadFooter();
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
    for (QWidget *w : {static_cast<QWidget *>(this), viewport()}) {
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
    m_view->fit(contentsRect());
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
    auto *picture = qobject_cast<QLabel *>(watched);
    if (!picture)
        return QWidget::eventFilter(watched, event);
    if (const int si = int(stillSlots().indexOf(picture)); si >= 0)
        return slotEvent(picture, si, event) || QWidget::eventFilter(watched, event);
    const int li = int(lines().indexOf(picture));
    if (li >= 0 && event->type() == QEvent::MouseButtonRelease)
        emit lineClicked(li);
    if (picture == annotationPicture() && event->type() == QEvent::MouseButtonPress) {
        auto *press = static_cast<QMouseEvent *>(event);
        c_hint_MouseDown(press->button(), press->modifiers(), press->position());
        return true;
    }
    if (event->type() == QEvent::MouseButtonPress && annotationLabels().contains(picture)
        && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
        // Hidden labels are not saved; member 0 is the one used again.
        picture->hide();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Right button, double click and the drag of a still on slot index; true when taken.
bool w_rpt::slotEvent(QLabel *slot, int index, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(event)->button() != Qt::RightButton)
            return false;
        c_image_RightClick(index);
        return true;
    case QEvent::MouseButtonDblClick:
        emit slotDoubleClicked(index);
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
    case QEvent::Drop:
        return dropOnSlot(slot, static_cast<QDropEvent *>(event));
    default:
        return false;
    }
}

// Only the image list's own drag, and the still it names: a slot keeps a file name of this
// report's image folder, so a still of another folder is refused.
bool w_rpt::dropOnSlot(QLabel *slot, QDropEvent *drop)
{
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
    examlifecycle::pictureEdited(examination());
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
    const QLabel *hint = annotationPicture();
    ls_hint->move(hint->x() + int(pos.x()) + 5, hint->y() + int(pos.y()) + 5);
    ls_hint->raise();
    ls_hint->show();
}

void w_rpt::ls_hint_DblClick()
{
    const QListWidgetItem *item = ls_hint->currentItem();
    if (!item)
        return;
    QLabel *label = m_view->newAnnotationLabel();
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
    examlifecycle::pageTyped();
}

void w_rpt::c_label_Change(int) { markModified(); }

void w_rpt::t_field_Change(int index)
{
    if (fields_filling || index < 0 || index >= fieldBoxes().size() || index >= fieldCaptions().size())
        return;
    panelFieldFromReport(fieldCaptions()[index]->text(), fieldBoxes()[index]->text());
}

void w_rpt::c_dan_Change(int) { markModified(); }
void w_rpt::c_text_Change(int index)
{
    bodyEdited(index);
    markModified();
}

void w_rpt::bodyEdited(int index)
{
    if (const RichTextBox *box = body(index))
        examination().setBody(index, writeRtf(box->document()), box->Text());
}

void w_rpt::showBodies(const PageSource &src)
{
    // The bodies the page laid out are the examination's: a saved report's come from its
    // files, and each box shows what its body holds.
    ExamDocument &exam = examination();
    QStringList names;
    for (const RichTextBox *b : bodies()) {
        if (!b->isHidden())
            names << b->toolTip();
    }
    exam.setBodies(names);
    if (src.opened)
        exam.loadStoredBodies(src.examDir, src.templ);
    for (int i = 0; i < exam.bodyCount(); ++i) {
        const QByteArray stored = exam.bodyRtf(i);
        if (!stored.isNull())
            body(i)->setTextRTF(stored);
        bodyEdited(i);
    }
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

void w_rpt::fillFieldsFromPanel()
{
    const QVector<QLineEdit *> &values = fieldBoxes();
    for (int i = 0; i < fieldCaptions().size() && i < values.size(); ++i) {
        const QString v = panelValueForReport(fieldCaptions()[i]->text());
        if (!v.isNull() && values[i]->text() != v)
            values[i]->setText(v);
    }
}

// ---- Building the page -----------------------------------------------------------------------

void w_rpt::s_loadrpt()
{
    loadPage(examlifecycle::shownLayout());
}

void w_rpt::loadPage(const PageSource &src)
{
    AppState &s = appState();
    s.g_fields_loading = true;
    // The record fields a build fills are not the operator's edits.
    fields_filling = true;
    m_view->load(src);
    fields_filling = false;
    showBodies(src);
    if (!src.printOnly)
        fillFieldsFromPanel();
    s.g_fields_loading = false;
}

void w_rpt::showInstitutionName()
{
    m_view->showInstitutionName();
}

// ---- New examination ------------------------------------------------------------------------

bool w_rpt::s_new()
{
    return examlifecycle::startNew(*this);
}

bool w_rpt::saveFiles(SavedFiles *files, QString *error) const
{
    return examlifecycle::savedFiles(*this, files, error);
}


ReportLayout w_rpt::currentLayout() const
{
    return m_view->currentLayout();
}

// ---- Slot row of a standard template ---------------------------------------------------------

void w_rpt::add_imgbz()
{
    m_view->addSlot();
}

namespace {
// The place the template of the report shown gives a single slot.
TemplateSlot templateSingleSlot()
{
    const QString templ = shownDocument().templ;
    const QString file = appState().g_app_dir + QStringLiteral("rpt_template/") + templ + QStringLiteral(".ini");
    auto number = [&](const char *key) {
        return layoutNumber(ini_read(QStringLiteral("image"), QLatin1String(key), file));
    };
    auto px = [](double v) { return int(std::lround(v)); };
    TemplateSlot single;
    single.left = px(number("LEFT1").value_or(-1));
    single.top = px(number("TOP1").value_or(-1));
    if (const auto v = number("WIDTH1"); v && *v > 0) single.width = px(*v);
    if (const auto v = number("HEIGHT1"); v && *v > 0) single.height = px(*v);
    return single;
}
} // namespace

void w_rpt::c_image_RightClick(int index)
{
    if (index < 0 || index >= stillSlots().size())
        return;
    if (isStandardLayout() && stillSlots().size() > 1)
        m_view->removeSlot(index, templateSingleSlot());
    else
        m_view->emptySlot(index);
    examlifecycle::slotChanged();
}

QString w_rpt::slotFile(int index) const
{
    return ctlTag(stillSlots().value(index));
}
