/*
 * Builds and drives the statistics print window: a sheet of fixed size carries five caption
 * labels, two rule labels and a hidden chart label, and sits in a scrolled frame beside two
 * buttons. The statistics window fills the captions and the chart picture, and Form_Load keeps up
 * to kRowsPerPage rows of the shared g_stat_recordset for the preview. The same drawing helpers
 * paint the sheet at scale 1.0 and the printout scaled from sheet pixels to the printer's page.
 * prt_dlg runs the printer dialog and then calls prints, which reads the result again and pages it
 * by kRowsPerPage rows; PDF output is written to a ".part" file and then moved into place.
 */
#include "statistics/w_tongji_prt.h"

#include "model/appstate.h"
#include "platform/dialogs.h"
#include "platform/util.h"
#include "printing/pagerender.h"
#include "printing/reportprint.h"
#include "statistics/tongjisql.h"
#include "widgets/controls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>


QPointer<w_tongji_prt> w_tongji_prt::s_instance;

namespace {
// Indexes into c_label, in the same order as the designs array in the constructor.
constexpr int kHeading1 = 0, kHeading2 = 1, kHeading3 = 2, kDateLine = 3, kTitle = 4;
// Its length is the dash count of the row separator on the first page, both on the sheet and in
// print; later printed pages use 59 dashes.
const QString kFirstPageDashes(66, QLatin1Char('-'));

// The rule picture: a dark line, stretched to the rule's box when printed.
QPixmap rulePicture()
{
    // The 644 by 2 size matches the rule labels' geometry, and setScaledContents stretches it if a
    // label is resized.
    QPixmap pm(644, 2);
    pm.fill(Qt::black);
    return pm;
}
} // namespace

// The sheet: white, the first page's rows drawn on it at its own scale.
class PrtSheet : public QWidget {
public:
    // The white palette with auto fill keeps the sheet white even after Form_Load colours the
    // window around it.
    explicit PrtSheet(w_tongji_prt *owner, QWidget *parent) : QWidget(parent), m_owner(owner)
    {
        setAutoFillBackground(true);
        QPalette p = palette();
        p.setColor(QPalette::Window, Qt::white);
        setPalette(p);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        // Only the rows are painted here, in sheet pixels; the labels and rules are child widgets
        // and draw themselves.
        m_owner->s_printrows(p, m_owner->m_preview, 0, int(kFirstPageDashes.size()), 1.0);
    }

private:
    w_tongji_prt *m_owner;
};

// s_instance is a QPointer and the window deletes itself on close, so after "返回" the next call
// builds a new window and Form_Load takes a new preview.
w_tongji_prt *w_tongji_prt::showWindow()
{
    if (!s_instance) {
        s_instance = new w_tongji_prt();
        s_instance->Form_Load();
    }
    s_instance->showMaximized();
    s_instance->raise();
    s_instance->activateWindow();
    return s_instance;
}

w_tongji_prt *w_tongji_prt::loaded()
{
    return s_instance;
}

w_tongji_prt::w_tongji_prt()
    : QWidget(nullptr, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("w_tongji_prt"));
    setWindowTitle(QStringLiteral("打印报表"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(920, 740);

    // The sheet is fixed at kSheetWidth by kSheetHeight, so its pixel positions map to the printed
    // page through the ratios in prints.
    pic_dsgn = new PrtSheet(this, nullptr);
    pic_dsgn->setObjectName(QStringLiteral("pic_dsgn"));
    pic_dsgn->setFixedSize(kSheetWidth, kSheetHeight);
    pic_box = named(sheetFrame(this, pic_dsgn, QColor(0x00, 0x80, 0x00)), "pic_box");
    pic_box->setGeometry(0, 0, 808, 733);
    // The vertical bar always stands at the frame's right; the horizontal one only where the
    // frame is narrower than the sheet.
    pic_box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    VS1 = named(pic_box->verticalScrollBar(), "VS1");
    HS1 = named(pic_box->horizontalScrollBar(), "HS1");
    for (QScrollBar *s : {VS1, HS1}) {
        s->setSingleStep(500);
        s->setPageStep(500);
    }

    struct LabelDesign {
        QPoint at;
        QString family;
        double points;
        bool bold;
        QColor colour;
    };
    const QColor text = palette().color(QPalette::WindowText);
    // The entries follow the index constants: three headings on one line at y 138, the date line,
    // and the title in a larger blue font.
    const LabelDesign designs[5] = {
        {{120, 138}, QStringLiteral("宋体"), 12, true, text},
        {{310, 138}, QStringLiteral("宋体"), 12, true, text},
        {{501, 138}, QStringLiteral("宋体"), 12, true, text},
        {{42, 81}, QStringLiteral("宋体"), 12, true, text},
        {{240, 30}, QStringLiteral("隶书"), 24, false, QColor(0, 0, 0xFF)},
    };
    for (int i = 0; i < 5; ++i) {
        auto *l = new QLabel(pic_dsgn);
        l->setObjectName(QStringLiteral("c_label"));
        l->setProperty("index", i);
        QFont f(designs[i].family);
        f.setPointSizeF(designs[i].points);
        f.setBold(designs[i].bold);
        l->setFont(f);
        QPalette p = l->palette();
        p.setColor(QPalette::WindowText, designs[i].colour);
        l->setPalette(p);
        l->move(designs[i].at);
        c_label.append(l);
    }
    // The top rule lies under the date line (y 81); the bottom rule lies near the sheet's foot at
    // 1097.
    const QPoint rules[2] = {{42, 105}, {57, 1044}};
    for (const QPoint &at : rules) {
        auto *l = new QLabel(pic_dsgn);
        l->setObjectName(QStringLiteral("c_line"));
        l->setProperty("index", int(c_line.size()));
        l->setScaledContents(true);
        l->setPixmap(rulePicture());
        l->setGeometry(at.x(), at.y(), 644, 2);
        c_line.append(l);
    }
    auto *chart = new QLabel(pic_dsgn);
    chart->setObjectName(QStringLiteral("c_image"));
    chart->setGeometry(-24, -39, 112, 88);
    chart->hide();
    c_image.append(chart);

    Command1 = new QPushButton(QStringLiteral("打印"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command2 = new QPushButton(QStringLiteral("返回"), this);
    Command2->setObjectName(QStringLiteral("Command2"));
    connect(Command1, &QPushButton::clicked, this, &w_tongji_prt::prt_dlg);
    connect(Command2, &QPushButton::clicked, this, &QWidget::close);
}

// Clears the shared pointer only when it still refers to this window.
w_tongji_prt::~w_tongji_prt()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void w_tongji_prt::Form_Load()
{
    // The preview keeps the rows that were there when the window loaded.
    m_preview = resultRows();
    // The sheet shows only the first page, so any rows beyond one page are dropped from the
    // preview.
    if (m_preview.size() > tongji::kRowsPerPage)
        m_preview.resize(tongji::kRowsPerPage);
    const QString colour = appState().g_interface_color;
    if (!colour.trimmed().isEmpty()) {
        QPalette p = palette();
        p.setColor(QPalette::Window, vbColor(vbColorNumber(colour)));
        setPalette(p);
        setAutoFillBackground(true);
    }
    pic_dsgn->update();
}

// Heading 3 takes its text from tongji::sumColumn. adjustSize fits each label to its new text, and
// baseLine depends on the resulting height of heading 1.
void w_tongji_prt::setCaptions(const QString &group, const QString &dateLine, const QString &content)
{
    c_label[kTitle]->setText(group + QStringLiteral(" 统计报表"));
    c_label[kDateLine]->setText(dateLine);
    c_label[kHeading1]->setText(group);
    c_label[kHeading2]->setText(QStringLiteral("病人数"));
    c_label[kHeading3]->setText(tongji::sumColumn(content));
    for (QLabel *l : std::as_const(c_label))
        l->adjustSize();
    pic_dsgn->update();
}

void w_tongji_prt::setChartPicture(const QPixmap &picture)
{
    c_image[0]->setPixmap(picture);
}

// Returns an empty list when the result is not open. Otherwise it walks the result from first to
// eof and keeps at most the first three fields of each record as text.
QVector<QStringList> w_tongji_prt::resultRows()
{
    QVector<QStringList> out;
    Recordset &rs = *g_stat_recordset;
    if (!rs.isOpen())
        return out;
    const int columns = qMin(rs.fieldCount(), 3);
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        QStringList row;
        for (int c = 0; c < columns; ++c)
            row << rs.text(rs.field(c).name);
        out.append(row);
    }
    // Leaves the cursor on the first record so that later readers start there.
    rs.moveFirst();
    return out;
}

// Gives the bottom edge of heading 1; for example, an empty heading at y 138 gives 154.
int w_tongji_prt::baseLine() const
{
    const QLabel *h = c_label[kHeading1];
    // An empty heading has no height of its own: the design's 16 pixels.
    return h->y() + (h->text().isEmpty() ? 16 : h->height());
}

// Row k of the page (counting from 1) is drawn at b + 20k, with its separator 8 pixels lower. With
// b = 154, the first row is at 174, its dashes at 182, and the second row at 194. Both axes are
// multiplied by sx. The font is heading 1's family at 10 points, not bold.
void w_tongji_prt::s_printrows(QPainter &p, const QVector<QStringList> &rows, int first, int dashes, double sx) const
{
    QFont f = c_label[kHeading1]->font();
    f.setBold(false);
    f.setPointSizeF(10);
    p.save();
    p.setPen(Qt::black);
    const int b = baseLine();
    const int lefts[3] = {c_label[kHeading1]->x(), c_label[kHeading2]->x(), c_label[kHeading3]->x()};
    const QString separator(dashes, QLatin1Char('-'));
    const auto text = [&](double x, double y, const QString &s) {
        pagerender::drawText(p, f, QRectF(x * sx, y * sx, 4000 * sx, 40 * sx),
                             Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, s);
    };
    // A first index at or past the end of rows draws nothing.
    const int last = qMin(int(rows.size()), first + tongji::kRowsPerPage);
    for (int i = first, k = 1; i < last; ++i, ++k) {
        text(lefts[0], b + 20 * k + 8, separator);
        const QStringList &row = rows[i];
        // Column c is placed under heading c; a row with fewer texts leaves the later columns
        // blank.
        for (int c = 0; c < row.size() && c < 3; ++c)
            text(lefts[c], b + 20 * k, row[c]);
    }
    p.restore();
}

// The label's font is multiplied by fontScale and its colour is taken from its palette. Shift
// moves the label up in sheet pixels before scaling.
void w_tongji_prt::s_printlabel(QPainter &p, const QLabel *label, int shift, double sx, double sy,
                                double fontScale) const
{
    QFont f = label->font();
    f.setPointSizeF(f.pointSizeF() * fontScale);
    p.save();
    p.setPen(label->palette().color(QPalette::WindowText));
    pagerender::drawText(p, f, QRectF(label->x() * sx, (label->y() - shift) * sy, 4000 * sx, 100 * sy),
                         Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, label->text());
    p.restore();
}

void w_tongji_prt::s_printline(QPainter &p, const QLabel *rule, double sx, double sy) const
{
    const QPixmap pm = rule->pixmap();
    // A rule without a picture is skipped.
    if (pm.isNull())
        return;
    p.drawPixmap(QRectF(rule->x() * sx, rule->y() * sy, rule->width() * sx, rule->height() * sy), pm,
                 QRectF(pm.rect()));
}

void w_tongji_prt::prt_dlg()
{
    // Printing to a file, the dialog offers the file the printout is written to, and the
    // file the operator settles on there is the one written.
    QPrinter *printer = reportPrinter();
    // For PDF output, the dialog is given a new file path to offer.
    if (printer->outputFormat() == QPrinter::PdfFormat) {
        const QString offered = reportprint::newPdfPath(QStringLiteral("statistics"));
        // The dialog refuses a file in a folder that is not there yet.
        QDir().mkpath(QFileInfo(offered).absolutePath());
        printer->setOutputFileName(offered);
    }
    // On cancel, the offered path is cleared so it does not stay on the shared printer.
    if (!dlgPrint(printer, this)) {
        printer->setOutputFileName(QString());
        return;
    }
    // The chosen file is kept for prints; for a real printer this is empty.
    m_chosenPdf = printer->outputFormat() == QPrinter::PdfFormat ? printer->outputFileName() : QString();
    prints();
}

bool w_tongji_prt::prints()
{
    QPrinter *printer = reportPrinter();
    // The whole result is read again rather than the preview, so the printed rows can differ from
    // the sheet if the result has changed since the window loaded.
    const QVector<QStringList> rows = resultRows();

    // Without a printer the printout is a PDF, written aside and renamed into place whole.
    QString target, aside;
    if (printer->outputFormat() == QPrinter::PdfFormat) {
        // The dialog's file is used once and then forgotten; a direct call to prints without
        // prt_dlg gets a new path.
        target = m_chosenPdf.isEmpty() ? reportprint::newPdfPath(QStringLiteral("statistics")) : m_chosenPdf;
        m_chosenPdf.clear();
        QDir().mkpath(QFileInfo(target).absolutePath());
        aside = target + QStringLiteral(".part");
        printer->setOutputFileName(aside);
    }
    // Removes any partial ".part" file, renews the printer, tells the operator and returns false.
    const auto fail = [&] {
        if (!aside.isEmpty()) {
            printer->setOutputFileName(QString());
            QFile::remove(aside);
        }
        renewReportPrinter();
        msgbox(QStringLiteral("打印出现错误！"), MB_OK, MB_NOICON, QString(), this);
        return false;
    };
    QPainter p;
    if (!printer->isValid() || !p.begin(printer))
        return fail();

    // For example, a page 1518 pixels wide gives sx = 2, so sheet x 120 prints at 240.
    const double sx = double(printer->width()) / kSheetWidth;
    const double sy = double(printer->height()) / kSheetHeight;
    // Caption fonts follow the paper width in twips, not the printer's resolution.
    const double fontScale = pagerender::paperWidthTwips(printer->pageLayout()) / pagerender::CaptionDivisor;
    const auto rules = [&] {
        for (const QLabel *l : std::as_const(c_line))
            if (!l->isHidden())
                s_printline(p, l, sx, sy);
    };

    // The first page draws both rules, every visible label (the title included) and rows from 0
    // with 66 dashes.
    rules();
    for (const QLabel *l : std::as_const(c_label))
        if (!l->isHidden())
            s_printlabel(p, l, 0, sx, sy, fontScale);
    s_printrows(p, rows, 0, int(kFirstPageDashes.size()), sx);
    // Every further page of 40 rows repeats the rules, the headings and the date line.
    for (int first = tongji::kRowsPerPage; first < rows.size(); first += tongji::kRowsPerPage) {
        // If the next page cannot be started, the job is aborted and counts as failed.
        if (!printer->newPage()) {
            printer->abort();
            p.end();
            return fail();
        }
        rules();
        // On later pages the title is left out.
        for (int i : {kHeading1, kHeading2, kHeading3, kDateLine})
            if (!c_label[i]->isHidden())
                s_printlabel(p, c_label[i], 0, sx, sy, fontScale);
        s_printrows(p, rows, first, 59, sx);
    }
    if (!p.end())
        return fail();
    // The output name is cleared before finishPdf so the printer no longer points at the ".part"
    // file; on success the operator is shown the final path.
    if (!aside.isEmpty()) {
        printer->setOutputFileName(QString());
        if (!reportprint::finishPdf(aside, target)) {
            renewReportPrinter();
            msgbox(QStringLiteral("打印出现错误！"), MB_OK, MB_NOICON, QString(), this);
            return false;
        }
        msgbox(QStringLiteral("统计报表已打印为PDF文件：\n") + QDir::toNativeSeparators(QFileInfo(target).absoluteFilePath()),
               MB_OK, MB_INFORMATION, QString(), this);
    }
    return true;
}

void w_tongji_prt::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int buttonsWidth = 100;
    // The frame takes the width minus the 100-pixel button column and a 10-pixel gap, but never
    // less than 100 pixels either way.
    pic_box->setGeometry(0, 0, qMax(100, width() - buttonsWidth - 10), qMax(100, height()));
    Command1->setGeometry(width() - buttonsWidth, 20, 90, 30);
    Command2->setGeometry(width() - buttonsWidth, 60, 90, 30);
}
