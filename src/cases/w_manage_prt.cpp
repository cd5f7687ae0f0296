#include "cases/w_manage_prt.h"
#include "platform/savefile.h"

#include "cases/caselist.h"
#include "model/appstate.h"
#include "model/zhucolumns.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/gbk.h"
#include "platform/pagedquery.h"
#include "platform/util.h"
#include "printing/pagerender.h"
#include "printing/reportprint.h"
#include "widgets/controls.h"
#include "widgets/ownedwindow.h"

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>

QPointer<w_manage_prt> w_manage_prt::s_instance;

namespace {

// Sheet positions of the head (pixels).
constexpr int kHeadTop = 87;         // top of the header labels (L0/T0 of the first one)
constexpr int kHeadHeight = 19;
constexpr int kRuleLeft = 36;
constexpr int kRuleWidth = 1233;


} // namespace

// Where a drawing goes: sheet units times sx across (and, for the rows, down), times sy down
// for the head; label fonts grow by labelScale on paper.
struct w_manage_prt::Target {
    bool printer = false;
    double sx = 1, sy = 1;
    double labelScale = 1;
    int rows = 0;          // rows to draw
};

namespace {
// The form's design, in twips: the whole form, the title at the top, the sheet's frame, and
// the bottom row (the list styles and the print and return buttons) below it.
constexpr int kFormWidth = 15390;
constexpr int kFormHeight = 11500;
constexpr int kTitleLabelLeft = 5895;
constexpr int kTitleLeft = 7110;
constexpr int kSheetFrameWidth = 15270;
constexpr int kSheetFrameHeight = 10050;
constexpr int kStylesTop = 10755;
constexpr int kStylesHeight = 825;
constexpr int kPrintLeft = 11925;
constexpr int kReturnLeft = 13590;
constexpr int kCommandsTop = 10845;
} // namespace

// ---- Instance -----------------------------------------------------------------------------------

w_manage_prt *w_manage_prt::showList(QWidget *owner)
{
    if (!s_instance) {
        s_instance = new w_manage_prt(owner);
        s_instance->Form_Load();
    } else {
        // The rows of this press, not of the first one.
        s_instance->s_search(appState().g_list_query);
        s_instance->fillColumnLists();
        s_instance->redrawPreview();
    }
    s_instance->showMaximized();
    s_instance->raise();
    s_instance->activateWindow();
    return s_instance;
}

w_manage_prt *w_manage_prt::loaded()
{
    return s_instance;
}

w_manage_prt::w_manage_prt(QWidget *owner)
    : QWidget(owner, owner ? ownedwindow::flags() : Qt::WindowFlags(Qt::Window))
{
    // Owned by the case browser it stays in front of it and of the main window.
    if (owner)
        ownedwindow::foldInsteadOfMinimising(this);
    // A frame and a title of its own: a window manager neither maximises nor lets the operator
    // move or switch to a borderless tool window.
    setObjectName(QStringLiteral("w_manage_prt"));
    setWindowTitle(QStringLiteral("病历报表"));
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
}

w_manage_prt::~w_manage_prt()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void w_manage_prt::buildControls()
{
    resize(twipsToPx(kFormWidth), twipsToPx(kFormHeight));
    Label2 = named(new QLabel(QStringLiteral("表头名称："), this), "Label2");
    Label2->setGeometry(twipsToPx(kTitleLabelLeft), twipsToPx(270), 80, 20);
    Text1 = named(new QLineEdit(this), "Text1");
    Text1->setGeometry(twipsToPx(kTitleLeft), twipsToPx(180), twipsToPx(4470), twipsToPx(420));
    Text1->setFont(songti(12, false));
    buildSheet();
    buildStylesAndCommands();
    connectCommands();
}

// The list sheet in its scrolled frame.
void w_manage_prt::buildSheet()
{
    pic_dsgn = named(new QLabel, "pic_dsgn");
    pic_dsgn->setFixedSize(cases::kListSheetWidth, cases::kListSheetHeight);
    pic_dsgn->setAutoFillBackground(true);
    setColour(pic_dsgn, QPalette::Window, Qt::white);
    pic_dsgn->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    pic_box = named(sheetFrame(this, pic_dsgn, QColor(0, 192, 0)), "pic_box");
    pic_box->setGeometry(0, twipsToPx(675), twipsToPx(kSheetFrameWidth), twipsToPx(kSheetFrameHeight));
    buildColumnPlaces();
    buildSheetTexts();
}

// One heading and one choice per column place.
void w_manage_prt::buildColumnPlaces()
{
    for (int i = 0; i < cases::kListPlaces; ++i) {
        const cases::ListPlace place = cases::listPlace(i);
        auto *label = named(new QLabel(cases::emptyListPlace(), pic_dsgn), "c_label");
        label->setProperty("index", i);
        label->setGeometry(place.labelLeft, kHeadTop, place.labelWidth, kHeadHeight);
        label->setFont(songti(7.5, true));
        label->setFrameShape(QFrame::Box);
        label->setAutoFillBackground(true);
        setColour(label, QPalette::WindowText, QColor(0, 0, 255));
        setColour(label, QPalette::Window, QColor(128, 128, 128));
        c_label.append(label);

        auto *box = named(new QComboBox(pic_dsgn), "cb");
        box->setProperty("index", i);
        box->setGeometry(place.boxLeft, 84, place.boxWidth, 22);
        // A place changes by a choice from its list or by a list style, never by typing.
        box->setEditable(true);
        box->lineEdit()->setReadOnly(true);
        box->setFont(songti(10.5, true));
        setColour(box, QPalette::Base, QColor(64, 64, 64));
        setColour(box, QPalette::Text, QColor(0, 255, 0));
        connect(box, &QComboBox::activated, this, [this, i] { cb_Click(i); });
        listFitsItems(box);
        cb.append(box);
    }
}

// The sheet's texts (the cell font, the title, the print date, the page label) and its two rules.
void w_manage_prt::buildSheetTexts()
{
    c_lb.resize(11);
    c_lb[7] = named(new QLabel(pic_dsgn), "c_lb7");
    c_lb[7]->setGeometry(12, 0, 10, 10);
    c_lb[7]->setFont(songti(9, false));
    c_lb[7]->hide();
    c_lb[8] = named(new QLabel(QStringLiteral("病历报表"), pic_dsgn), "c_lb8");
    c_lb[8]->setFont(songti(14.25, true));
    setColour(c_lb[8], QPalette::WindowText, QColor(0, 0, 192));
    c_lb[8]->adjustSize();
    c_lb[8]->move(456, 24);
    c_lb[9] = named(new QLabel(pic_dsgn), "c_lb9");
    c_lb[9]->setFont(songti(9, false));
    c_lb[9]->move(75, 51);
    c_lb[10] = named(new QLabel(pic_dsgn), "c_lb10");
    c_lb[10]->setFont(songti(9, true));
    c_lb[10]->move(651, 720);
    c_lb[10]->hide();
    for (int i = 0; i < 2; ++i) {
        auto *rule = named(new QFrame(pic_dsgn), "c_line");
        rule->setProperty("index", i);
        rule->setGeometry(kRuleLeft, i == 0 ? 72 : 708, kRuleWidth, 2);
        rule->setAutoFillBackground(true);
        setColour(rule, QPalette::Window, Qt::black);
        c_line.append(rule);
    }
}

// 报表样式 (the saved list styles) and the print and return buttons.
void w_manage_prt::buildStylesAndCommands()
{
    Frame1 = named(new QGroupBox(QStringLiteral("报表样式"), this), "Frame1");
    Frame1->setGeometry(twipsToPx(180), twipsToPx(kStylesTop), twipsToPx(5100), twipsToPx(kStylesHeight));
    setColour(Frame1, QPalette::WindowText, QColor(128, 0, 128));
    File1 = named(new QListWidget(Frame1), "File1");
    File1->setGeometry(6, 16, twipsToPx(3400), twipsToPx(825) - 20);
    Command4 = named(new QPushButton(QStringLiteral("保存"), Frame1), "Command4");
    Command4->setGeometry(twipsToPx(3500), 16, 50, 24);
    Command5 = named(new QPushButton(QStringLiteral("删除"), Frame1), "Command5");
    Command5->setGeometry(twipsToPx(3500) + 54, 16, 50, 24);
    Command1 = named(new QPushButton(QStringLiteral("打印"), this), "Command1");
    Command1->setGeometry(twipsToPx(kPrintLeft), twipsToPx(kCommandsTop), twipsToPx(1230), twipsToPx(510));
    Command2 = named(new QPushButton(QStringLiteral("返回"), this), "Command2");
    Command2->setGeometry(twipsToPx(kReturnLeft), twipsToPx(kCommandsTop), twipsToPx(1230), twipsToPx(510));
    for (QPushButton *b : {Command1, Command2})
        setColour(b, QPalette::Button, QColor(0, 255, 255));
}

void w_manage_prt::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    followWindowSize();
}

// The window is maximised, and a screen is seldom the design's size: the sheet's frame, which
// scrolls, takes what the window has beyond the design (or gives up what it lacks, down to
// half its height), the bottom row stays at the bottom with 打印 and 返回 at the right, and
// the title keeps its place over the middle. The design's bottom row (the list styles' frame
// ends at 772 pixels) is lower than a window maximised on a 768-pixel screen reaches.
void w_manage_prt::followWindowSize()
{
    if (!Command2)
        return;   // not built yet
    const QSize frame(twipsToPx(kSheetFrameWidth), twipsToPx(kSheetFrameHeight));
    const int wider = qMax(width() - twipsToPx(kFormWidth), -frame.width() / 2);
    const int taller = qMax(height() - (twipsToPx(kStylesTop + kStylesHeight) + 4), -frame.height() / 2);
    pic_box->resize(frame.width() + wider, frame.height() + taller);
    Label2->move(twipsToPx(kTitleLabelLeft) + wider / 2, Label2->y());
    Text1->move(twipsToPx(kTitleLeft) + wider / 2, Text1->y());
    Frame1->move(Frame1->x(), twipsToPx(kStylesTop) + taller);
    Command1->move(twipsToPx(kPrintLeft) + wider, twipsToPx(kCommandsTop) + taller);
    Command2->move(twipsToPx(kReturnLeft) + wider, twipsToPx(kCommandsTop) + taller);
}

void w_manage_prt::connectCommands()
{
    connect(Text1, &QLineEdit::textChanged, this, &w_manage_prt::Text1_Change);
    connect(File1, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *it) { s_loadstyle(childPath(cases::listStyleFolder(), it->text())); });
    connect(Command4, &QPushButton::clicked, this, &w_manage_prt::Command4_Click);
    connect(Command5, &QPushButton::clicked, this, &w_manage_prt::Command5_Click);
    connect(Command1, &QPushButton::clicked, this, [this] { prints(); });
    connect(Command2, &QPushButton::clicked, this, &QWidget::close);
}

void w_manage_prt::Form_Load()
{
    QDir().mkpath(cases::listStyleFolder());
    s_search(appState().g_list_query);
    // Without a stored interface colour the window keeps its design colours, as the others do
    // (not black, which hid the dark captions).
    const QString back = appState().g_interface_color;
    if (!back.trimmed().isEmpty()) {
        const QColor ground = vbColor(vbColorNumber(back));
        for (QWidget *w : {static_cast<QWidget *>(this), static_cast<QWidget *>(Frame1)}) {
            w->setAutoFillBackground(true);
            setColour(w, QPalette::Window, ground);
        }
    }
    c_lb[9]->setText(QStringLiteral("打印日期：") + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    c_lb[9]->adjustSize();
    fillColumnLists();
    refreshStyles();
    if (File1->count() > 0) {
        File1->setCurrentRow(0);
        s_loadstyle(childPath(cases::listStyleFolder(), File1->item(0)->text()));
    } else {
        redrawPreview();
    }
    for (int i = 0; i < cases::kListPlaces; ++i)
        c_label[i]->setText(cb[i]->currentText());
}

// ---- Rows and column lists ---------------------------------------------------------------------

bool w_manage_prt::s_search(const QString &sql)
{
    delete m_model;
    m_model = new PagedQueryModel(this);
    return m_model->setQuery(sql, g_db_connection());
}

void w_manage_prt::fillColumnLists()
{
    QStringList names{cases::emptyListPlace()};
    if (m_model && m_model->isOpen())
        for (const FieldInfo &f : m_model->fields())
            if (f.name != zhu::kExamId && f.name != zhu::kSaveDate)
                names << f.name;
    for (QComboBox *box : cb) {
        const QString shown = box->currentText().isEmpty() ? cases::emptyListPlace() : box->currentText();
        const QSignalBlocker block(box);
        box->clear();
        box->addItems(names);
        // A place keeps its column, also one the list does not offer.
        box->setCurrentText(shown);
    }
}

void w_manage_prt::refreshStyles()
{
    File1->clear();
    File1->addItems(QDir(cases::listStyleFolder()).entryList({QStringLiteral("*.ini")}, QDir::Files, QDir::Name));
}

void w_manage_prt::cb_Click(int index)
{
    c_label[index]->setText(cb[index]->currentText());
    redrawPreview();
}

void w_manage_prt::Text1_Change()
{
    c_lb[8]->setText(Text1->text());
    c_lb[8]->adjustSize();
    c_lb[8]->move((cases::kListSheetWidth - c_lb[8]->width()) / 2, c_lb[8]->y());
}

// ---- List styles --------------------------------------------------------------------------------

void w_manage_prt::s_loadstyle(const QString &path)
{
    const cases::ListStyle style = cases::readListStyle(path);
    for (int i = 0; i < cases::kListPlaces; ++i) {
        if (!style.columns[i])
            continue;
        cb[i]->setCurrentText(*style.columns[i]);
        c_label[i]->setText(*style.columns[i]);
    }
    if (style.title)
        Text1->setText(*style.title);
    redrawPreview();
}

void w_manage_prt::s_savestyle(const QString &path)
{
    QStringList columns;
    for (QComboBox *box : cb)
        columns << box->currentText();
    cases::writeListStyle(path, columns, Text1->text());
}

void w_manage_prt::Command4_Click()
{
    // The style file would keep "?" for the character: said before a name is asked for.
    if (!gbkCanEncode(Text1->text())) {
        msgbox(QStringLiteral("表头名称") + gbkLossWords(), MB_OK, MB_NOICON, QString(), this);
        return;
    }
    const QString chosen = dlgSaveFile(QString(), cases::listStyleFolder(), QStringLiteral("(*.ini) (*.ini)"), this);
    if (chosen.isEmpty())
        return;
    const QString path = QFileInfo::exists(chosen) ? chosen : cases::listStyleFileName(chosen);
    const bool save = !QFileInfo::exists(path)
                      || msgbox(QStringLiteral("此文件名已经存在，是否替换？  "), MB_YESNO, MB_QUESTION, QString(), this)
                             == ID_YES;
    if (save)
        s_savestyle(path);
    refreshStyles();
}

void w_manage_prt::Command5_Click()
{
    if (QListWidgetItem *it = File1->currentItem())
        QFile::remove(childPath(cases::listStyleFolder(), it->text()));
    refreshStyles();
}

// ---- Drawing ------------------------------------------------------------------------------------

void w_manage_prt::redrawPreview()
{
    QPixmap sheet(cases::kListSheetWidth, cases::kListSheetHeight);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    Target t;
    t.rows = m_model ? qMin(m_model->rowCount(), cases::kListPreviewRows) : 0;
    s_drawlist(p, t);
    p.end();
    pic_dsgn->setPixmap(sheet);
}

void w_manage_prt::s_printtext(QPainter &p, const QLabel *label, const QString &text, double x, double y)
{
    // Values keep the cell font's own size on paper too.
    p.setPen(label->palette().color(QPalette::WindowText));
    pagerender::drawText(p, label->font(), QPointF(x, y), text);
}

void w_manage_prt::s_printlabel(QPainter &p, const Target &t, const QLabel *label)
{
    QFont f = label->font();
    f.setPointSizeF(f.pointSizeF() * t.labelScale);
    p.setPen(label->palette().color(QPalette::WindowText));
    pagerender::drawText(p, f, QPointF(label->x() * t.sx, label->y() * t.sy), label->text());
}

void w_manage_prt::s_printline(QPainter &p, const Target &t, const QFrame *rule)
{
    p.fillRect(QRectF(rule->x() * t.sx, rule->y() * t.sy, rule->width() * t.sx, qMax(1.0, rule->height() * t.sy)),
               Qt::black);
}

void w_manage_prt::pageHead(QPainter &p, const Target &t, int page, int total, bool first)
{
    for (const QFrame *rule : c_line)
        s_printline(p, t, rule);
    for (const QLabel *label : c_label)
        if (!label->text().isEmpty() && label->text() != cases::emptyListPlace())
            s_printlabel(p, t, label);
    if (first)
        s_printlabel(p, t, c_lb[8]);
    s_printlabel(p, t, c_lb[9]);
    c_lb[10]->setText(cases::caseListPageLabel(page, total));
    c_lb[10]->adjustSize();
    s_printlabel(p, t, c_lb[10]);
}

void w_manage_prt::s_drawlist(QPainter &p, const Target &t)
{
    const int l0 = c_label[0]->x(), t0 = c_label[0]->y(), h0 = c_label[0]->height();
    // A rule string of hyphens under each row, held to the width of the rules above it.
    const QString ruleText(t.printer ? 181 : 205, QLatin1Char('-'));
    const auto ruleRow = [&](double sheetY) {
        p.save();
        p.setClipRect(QRectF(l0 * t.sx, 0, (kRuleLeft + kRuleWidth - l0) * t.sx, 1e6));
        s_printtext(p, c_lb[7], ruleText, l0 * t.sx, sheetY * t.sx);
        p.restore();
    };
    ruleRow(t0 + 30);
    if (!m_model || !m_model->isOpen())
        return;
    const int total = cases::caseListPages(t.rows);
    int page = 1, r = 1;
    for (int k = 0; k < t.rows; ++k) {
        if (t.printer && k > 0 && k % cases::kListRowsPerPage == 0) {
            static_cast<QPrinter *>(p.device())->newPage();
            pageHead(p, t, ++page, total, false);
            r = 1;
        }
        ruleRow(t0 + 30 + 20 * r);
        const QVector<QVariant> values = m_model->rowValues(k);
        for (int j = 0; j < cases::kListPlaces; ++j) {
            const QString column = c_label[j]->text();
            if (column.isEmpty() || column == cases::emptyListPlace())
                continue;
            const int f = m_model->fieldIndex(column);
            if (f < 0 || values.value(f).isNull())
                continue;
            const double y = t.printer ? t0 + h0 + 20 + 20 * r : t0 + h0 + 20 * r;
            s_printtext(p, c_lb[7], values.value(f).toString(), c_label[j]->x() * t.sx, y * t.sx);
        }
        ++r;
    }
}

// ---- Printing ------------------------------------------------------------------------------------

bool w_manage_prt::prints()
{
    for (int i = 0; i < cases::kListPlaces; ++i)
        c_label[i]->setText(cb[i]->currentText());
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    QString target, aside;
    if (reportprint::pdfOutputWanted()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        target = reportprint::newPdfPath(QStringLiteral("病历报表"));
        QDir().mkpath(QFileInfo(target).absolutePath());
        aside = target + QStringLiteral(".part");
        printer.setOutputFileName(aside);
    }
    QPainter p;
    if (!printer.isValid() || !p.begin(&printer)) {
        if (!aside.isEmpty())
            QFile::remove(aside);
        msgbox(QStringLiteral("病历报表打印失败，请检查打印机！"), MB_OK, MB_EXCLAMATION, QString(), this);
        return false;
    }
    Target t;
    t.printer = true;
    t.sx = printer.width() / double(cases::kListSheetWidth);
    t.sy = printer.height() / double(cases::kListSheetHeight);
    t.labelScale = pagerender::paperWidthTwips(printer.pageLayout()) / pagerender::CaptionDivisor;
    t.rows = m_model && m_model->isOpen() ? m_model->rowCount() : 0;
    pageHead(p, t, 1, cases::caseListPages(t.rows), true);
    s_drawlist(p, t);
    const bool ended = p.end();
    if (!aside.isEmpty()) {
        printer.setOutputFileName(QString());
        if (!ended || !reportprint::finishPdf(aside, target)) {
            QFile::remove(aside);
            msgbox(QStringLiteral("病历报表打印失败！"), MB_OK, MB_EXCLAMATION, QString(), this);
            return false;
        }
        msgbox(QStringLiteral("病历报表已打印为PDF文件：\n") + QDir::toNativeSeparators(QFileInfo(target).absoluteFilePath()),
               MB_OK, MB_INFORMATION, QString(), this);
        return true;
    }
    if (!ended) {
        msgbox(QStringLiteral("病历报表打印失败！"), MB_OK, MB_EXCLAMATION, QString(), this);
        return false;
    }
    return true;
}
