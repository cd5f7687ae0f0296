/*
 * Keeps a grid's look (font, text and back colour, column widths, the chosen sort and view
 * entries) in an ini file and lets the operator change it from a small panel on the window. Each
 * GridStyle carries the file and section names; the three factory functions pick them for each
 * window. Loading treats a key that reads "-1" as never written and leaves that part of the look
 * unchanged or at its factory value. GridStylePanel edits m_grid directly: the font and colour
 * buttons and the palette image change it at once, "保存显示样式" writes style then widths, and "恢复出厂默认"
 * copies the look of the hidden grid dgd_bgys, which is given the factory look at construction.
 */
#include "cases/gridstyle.h"

#include "model/appstate.h"
#include "platform/bounded.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/pagedquery.h"
#include "platform/util.h"
#include "widgets/controls.h"

#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <cmath>

namespace {
// Key under the view and sort sections that holds the chosen index.
const QString kValue = QStringLiteral("value");
// What ini_read gives for a key that was never written; every loader checks for it before parsing.
const QString kMissing = QStringLiteral("-1");

// A whole number, as the file stores positions and colours.
bool wholeNumber(const QString &text, qint64 *out)
{
    // Trims, then parses; *out is written only on success, so a caller's earlier value stays on
    // failure: " 255 " gives 255, while "12.5" fails.
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (ok)
        *out = n;
    return ok;
}

// A decimal number with "." as decimal point.
bool decimalNumber(const QString &text, double *out)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (ok && std::isfinite(v))
        *out = v;
    return ok && std::isfinite(v);
}

QPalette gridPalette(const QAbstractItemView *grid)
{
    return grid->palette();
}

// Selects the stored index in a combo. A stored "-1" means use the fallback, since pos already
// holds it and wholeNumber is skipped. Any other text must be a whole number. An index outside the
// list returns false without changing the selection: "3" for a two-entry list fails, and so does
// "-1" with fallback 0 on an empty list.
bool selectStored(QComboBox *list, const QString &stored, int fallback)
{
    qint64 pos = fallback;
    if (stored.trimmed() != kMissing && !wholeNumber(stored, &pos))
        return false;
    if (pos < 0 || pos >= list->count())
        return false;
    list->setCurrentIndex(int(pos));
    return true;
}
} // namespace

// ---- GridStyle -----------------------------------------------------------------------------

GridStyle GridStyle::caseBrowser()
{
    // Names are given as file, style section, width section, view section, sort section.
    return GridStyle({QStringLiteral("set_info/manage_bgys.ini"), QStringLiteral("表格样式"),
                      QStringLiteral("表格宽度"), QStringLiteral("默认查看"), QStringLiteral("排序")});
}

GridStyle GridStyle::quickSearch()
{
    // The empty sort section makes s_loadview and s_saveview skip the sort combo entirely.
    return GridStyle({QStringLiteral("set_info/manage_bgys.ini"), QStringLiteral("快速表格样式"),
                      QStringLiteral("快速表格宽度"), QStringLiteral("默认查看ks"), QString()});
}

GridStyle GridStyle::specimenLibrary()
{
    return GridStyle({QStringLiteral("set_info/bb_bgys.ini"), QStringLiteral("表格样式"),
                      QStringLiteral("表格宽度"), QStringLiteral("默认查看"), QStringLiteral("排序")});
}

QString GridStyle::filePath() const
{
    return appPath(m_names.file);
}

QFont GridStyle::factoryFont()
{
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(9);
    f.setBold(false);
    f.setItalic(false);
    f.setUnderline(false);
    return f;
}

namespace {
// Relative luminance of an sRGB colour, 0 for black and 1 for white; each channel is linearised
// before weighting.
double luminance(const QColor &c)
{
    const auto lin = [](double v) {
        v /= 255;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.red()) + 0.7152 * lin(c.green()) + 0.0722 * lin(c.blue());
}

// Contrast ratio from 1 (same colour) to 21 (black on white). For white on navy (0,0,128): navy's
// luminance is about 0.0156, so (1 + 0.05) / (0.0156 + 0.05) ≈ 16.
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The selected row reads the same whether the grid has the focus or not: the system's
// highlight colours, or white on navy when those are too close to read.
void keepSelectionReadable(QAbstractItemView *grid)
{
    QPalette p = grid->palette();
    QColor back = p.color(QPalette::Active, QPalette::Highlight);
    QColor text = p.color(QPalette::Active, QPalette::HighlightedText);
    // 4.5 is the usual minimum ratio for normal text; below it the fallback pair, about 16:1,
    // replaces both colours.
    if (contrast(back, text) < 4.5) {
        back = QColor(0, 0, 128);
        text = Qt::white;
    }
    // Copying the pair into the Inactive group as well keeps the selection from changing colour
    // when the grid loses the focus.
    for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(g, QPalette::Highlight, back);
        p.setColor(g, QPalette::HighlightedText, text);
    }
    grid->setPalette(p);
}
} // namespace

void GridStyle::applyFactoryLook(QAbstractItemView *grid)
{
    // Used on dgd_bgys, whose look restoreFactory later copies, so this defines what "恢复出厂默认"
    // restores.
    grid->setFont(factoryFont());
    setForeColor(grid, FactoryFore);
    setBackColor(grid, FactoryBack);
    keepSelectionReadable(grid);
}

int GridStyle::factoryWidth(const QTableView *grid, int column)
{
    // Only Date columns of a PagedQueryModel get more than FactoryWidth: the width of a full
    // date-time text in the grid's font plus 12 pixels of margin, and never less than
    // FactoryWidth. Any other model, or a column index out of range, gives FactoryWidth.
    const auto *model = dynamic_cast<const PagedQueryModel *>(grid->model());
    if (!model || column < 0 || column >= model->fields().size()
        || model->fields().at(column).kind != FieldKind::Date)
        return FactoryWidth;
    // A stored date as the grid shows it, plus the cell's margins.
    const QFontMetrics fm(grid->font());
    return std::max(FactoryWidth, fm.horizontalAdvance(QStringLiteral("0000-00-00 00:00:00")) + 12);
}

qint64 GridStyle::foreColor(const QAbstractItemView *grid)
{
    // The colour as the integer the FORECOLOR and BACKCOLOR keys store, converted by toVbColor;
    // vbColor converts back.
    return toVbColor(gridPalette(grid).color(QPalette::Text));
}

qint64 GridStyle::backColor(const QAbstractItemView *grid)
{
    return toVbColor(gridPalette(grid).color(QPalette::Base));
}

void GridStyle::setForeColor(QAbstractItemView *grid, qint64 colour)
{
    // WindowText is set as well as Text so both roles show the chosen colour.
    QPalette p = grid->palette();
    const QColor c = vbColor(colour);
    p.setColor(QPalette::Text, c);
    p.setColor(QPalette::WindowText, c);
    grid->setPalette(p);
}

void GridStyle::setBackColor(QAbstractItemView *grid, qint64 colour)
{
    QPalette p = grid->palette();
    const QColor c = vbColor(colour);
    p.setColor(QPalette::Base, c);
    // AlternateBase takes the same colour, so alternating rows, if enabled, keep one background.
    p.setColor(QPalette::AlternateBase, c);
    grid->setPalette(p);
}

QString GridStyle::formatSize(double points)
{
    // Four decimals, then trailing zeros and a dangling point are dropped: 9 → "9.0000" → "9", and
    // 10.5 → "10.5000" → "10.5". The contains('.') guard stops "10" from being chopped to "1".
    QString s = QString::number(points, 'f', 4);
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith(QLatin1Char('.'))))
        s.chop(1);
    return s;
}

QString GridStyle::formatWidth(double px)
{
    // Up to seven significant digits, so a width of 120 is written as "120".
    return QString::number(px, 'g', 7);
}

QString GridStyle::formatBool(bool on)
{
    return on ? QStringLiteral("True") : QStringLiteral("False");
}

// Accepts "True" or "False" in any case, ignoring surrounding spaces; anything else, "-1"
// included, sets *ok false and returns false.
bool GridStyle::parseBool(const QString &text, bool *ok)
{
    const QString t = text.trimmed();
    *ok = true;
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    *ok = false;
    return false;
}

void GridStyle::s_loadgridstyle(QAbstractItemView *grid) const
{
    const QString file = filePath();
    const QString &sec = m_names.style;
    auto read = [&](const char *key) { return ini_read(sec, QLatin1String(key), file); };

    // A key that was never written reads "-1": the property keeps the factory look.
    QFont font = grid->font();
    const QString name = read("FONTNAME");
    // A blank name is ignored along with "-1", so the family is never set to an empty name.
    if (name != kMissing && !name.trimmed().isEmpty())
        font.setFamily(name);
    bool ok = false;
    const bool italic = parseBool(read("FONTITALIC"), &ok);
    if (ok)
        font.setItalic(italic);
    double size = 0;
    if (decimalNumber(read("FONTSIZE"), &size))
        if (const auto points = boundedNumber(size, bounds::kFontPoints, file); points && *points > 0)
            font.setPointSizeF(*points);
    const bool bold = parseBool(read("FONTBOLD"), &ok);
    if (ok)
        font.setBold(bold);
    grid->setFont(font);

    qint64 colour = 0;
    const QString fore = read("FORECOLOR");
    // The "-1" check comes first because "-1" would otherwise parse as a colour number.
    if (fore.trimmed() != kMissing && wholeNumber(fore, &colour))
        setForeColor(grid, colour);
    const QString back = read("BACKCOLOR");
    if (back.trimmed() != kMissing && wholeNumber(back, &colour))
        setBackColor(grid, colour);
}

void GridStyle::s_savegridstyle(const QAbstractItemView *grid) const
{
    const QString file = filePath();
    const QString &sec = m_names.style;
    const QFont f = grid->font();
    // Every key is written each time, so after a save no style key reads "-1".
    ini_write(sec, QStringLiteral("FONTNAME"), f.family(), file);
    ini_write(sec, QStringLiteral("FONTITALIC"), formatBool(f.italic()), file);
    ini_write(sec, QStringLiteral("FONTSIZE"), formatSize(f.pointSizeF()), file);
    ini_write(sec, QStringLiteral("FONTBOLD"), formatBool(f.bold()), file);
    ini_write(sec, QStringLiteral("FORECOLOR"), QString::number(foreColor(grid)), file);
    ini_write(sec, QStringLiteral("BACKCOLOR"), QString::number(backColor(grid)), file);
}

void GridStyle::s_loadcolwidth(QTableView *grid) const
{
    if (!grid->model())
        return;
    const QString file = filePath();
    const int n = grid->model()->columnCount();
    for (int i = 0; i < n; ++i) {
        // Keys are width0, width1, … in model column order.
        const QString text = ini_read(m_names.width, QStringLiteral("width") + QString::number(i), file);
        if (text.trimmed() == kMissing) {
            grid->setColumnWidth(i, factoryWidth(grid, i));
            continue;
        }
        double number = 0;
        // A negative or unparsable width stops the loop instead of skipping one column.
        if (!decimalNumber(text, &number) || number < 0)
            return;   // the columns from here on keep the widths the binding gave them
        // Wider than any screen: damaged, as if never stored.
        const auto w = boundedNumber(number, bounds::kScreenPixels, file);
        // An in-range width is rounded, so 120.6 becomes 121; an out-of-range one falls back to
        // the factory width for that column.
        grid->setColumnWidth(i, w ? int(std::lround(*w)) : factoryWidth(grid, i));
    }
}

void GridStyle::s_savecolwidth(const QTableView *grid) const
{
    if (!grid->model())
        return;
    const QString file = filePath();
    const int n = grid->model()->columnCount();
    for (int i = 0; i < n; ++i)
        ini_write(m_names.width, QStringLiteral("width") + QString::number(i), formatWidth(grid->columnWidth(i)), file);
}

bool GridStyle::s_loadview(QComboBox *sort, QComboBox *view) const
{
    const QString file = filePath();
    // Sort is checked before view; when it fails, false comes back and the view combo is left
    // untouched.
    if (sort && !m_names.sort.isEmpty()) {
        if (!selectStored(sort, ini_read(m_names.sort, kValue, file), 0))
            return false;
    }
    if (view && !selectStored(view, ini_read(m_names.view, kValue, file), FactoryView))
        return false;
    return true;
}

void GridStyle::s_saveview(const QComboBox *sort, const QComboBox *view) const
{
    const QString file = filePath();
    // A null combo is stored as -1, which s_loadview treats as never written and answers with the
    // fallback index.
    ini_write(m_names.view, kValue, QString::number(view ? view->currentIndex() : -1), file);
    if (!m_names.sort.isEmpty())
        ini_write(m_names.sort, kValue, QString::number(sort ? sort->currentIndex() : -1), file);
}

void GridStyle::restoreFactory(QTableView *grid, const QAbstractItemView *factory)
{
    // The underline flag stays as the operator set it.
    QFont f = grid->font();
    // The font parts, colours and column widths all come from the factory widget, so restoring
    // gives whatever look that widget has; widths go through factoryWidth, so date columns stay
    // wide.
    const QFont ff = factory->font();
    f.setFamily(ff.family());
    f.setItalic(ff.italic());
    f.setPointSizeF(ff.pointSizeF());
    f.setBold(ff.bold());
    grid->setFont(f);
    setForeColor(grid, foreColor(factory));
    setBackColor(grid, backColor(factory));
    if (grid->model()) {
        for (int i = 0; i < grid->model()->columnCount(); ++i)
            grid->setColumnWidth(i, factoryWidth(grid, i));
    }
}

// ---- GridStylePanel ------------------------------------------------------------------------

namespace {
// Swatch colours as 0xRRGGBB, eight rows; row r uses its first kSwatchesInRow[r] entries, and the
// short last row's remaining entries are zero and never drawn.
const quint32 kSwatches[8][16] = {
    {0xFF0000, 0xFFFF00, 0x00FF00, 0x00FFFF, 0x0000FF, 0xFF00FF, 0xFFFFFF, 0xE6E6E6, 0xDADADA, 0xCDCDCD,
     0xC0C0C0, 0xB4B4B4, 0xA8A8A8, 0x9A9A9A, 0x8D8D8D, 0x818181},
    {0xEE1D24, 0xFFF100, 0x00A650, 0x00AEEF, 0x2F3192, 0xED008C, 0x747474, 0x666666, 0x595959, 0x4B4B4B,
     0x3E3E3E, 0x303030, 0x212121, 0x131313, 0x0A0A0A, 0x000000},
    {0xF7977A, 0xFBAD82, 0xFDC68C, 0xFFF799, 0xC6DF9C, 0xA4D49D, 0x81CA9D, 0x7BCDC9, 0x6CCFF7, 0x7CA6D8,
     0x8293CA, 0x8881BE, 0xA286BD, 0xBC8CBF, 0xF49BC1, 0xF5999D},
    {0xF16C4D, 0xF68E54, 0xFBAF5A, 0xFFF467, 0xACD372, 0x7DC473, 0x39B778, 0x17BCB4, 0x00BFF3, 0x438CCB,
     0x5573B7, 0x5E5CA7, 0x855FA8, 0xA763A9, 0xEF6EA8, 0xF16D7E},
    {0xEE1D24, 0xF16522, 0xF7941D, 0xFFF100, 0x8FC63D, 0x37B44A, 0x00A650, 0x00A99E, 0x00AEEF, 0x0072BC,
     0x0054A5, 0x2F3192, 0x652C91, 0x91278F, 0xED008C, 0xEE105A},
    {0x9D0A0F, 0xA1410D, 0xA36209, 0xABA000, 0x588528, 0x197B30, 0x007236, 0x00736A, 0x0076A4, 0x004A80,
     0x003370, 0x1E1464, 0x450E61, 0x62055F, 0x9D005C, 0x9D0039},
    {0x790000, 0x7B3000, 0x7C4900, 0x827A00, 0x3E6617, 0x045F20, 0x005824, 0x005951, 0x005B7E, 0x003562,
     0x002056, 0x0C004B, 0x31004A, 0x4B0048, 0x7A0045, 0x7A0026},
    {0xC7B198, 0x9A8575, 0x726357, 0x524842, 0x37302D, 0xC69C6D, 0xA77C50, 0x8C623A, 0x744B24, 0x613813},
};
const int kSwatchesInRow[8] = {16, 16, 16, 16, 16, 16, 16, 10};
} // namespace

QImage GridStylePanel::paletteImage()
{
    QImage img(199, 102, QImage::Format_RGB32);
    img.fill(QColor(0xC0, 0xC0, 0xC0));
    QPainter p(&img);
    // The narrow frame along the top and left edges.
    p.setPen(QColor(0x80, 0x80, 0x80));
    p.drawLine(0, 0, 198, 0);
    p.drawLine(0, 0, 0, 101);
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < kSwatchesInRow[r]; ++c) {
            // Swatches are 11 pixels on a 12-pixel pitch. The 13-pixel black square under each one
            // overlaps its neighbours, leaving one-pixel black lines between swatches: swatch c=1
            // sits at x=16, its black square spans x=15 to 27.
            const int x = 4 + c * 12, y = 3 + r * 12;
            p.fillRect(x - 1, y - 1, 13, 13, Qt::black);   // separator lines
            p.fillRect(x, y, 11, 11, QColor(QRgb(kSwatches[r][c])));
        }
    }
    return img;
}

// All widgets are created on window and placed at the given positions; the panel is a QObject
// child of window, so it is deleted with it.
GridStylePanel::GridStylePanel(QWidget *window, QTableView *grid, GridStyle style, QPoint buttonPos,
                               QSize buttonSize, QPoint panelPos, QPoint palettePos)
    : QObject(window), m_grid(grid), m_style(std::move(style))
{
    exbt_bgset = button(window, "exbt_bgset", QStringLiteral("表格样式"));
    exbt_bgset->setGeometry(QRect(buttonPos, buttonSize));

    pic_bgys = new QFrame(window);
    pic_bgys->setObjectName(QStringLiteral("pic_bgys"));
    pic_bgys->setAutoFillBackground(true);
    QPalette pal = pic_bgys->palette();
    pal.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    pic_bgys->setPalette(pal);
    pic_bgys->setGeometry(panelPos.x(), panelPos.y(), twipsToPx(1590), twipsToPx(2085));
    exbt_bgfont = button(pic_bgys, "exbt_bgfont", QStringLiteral("字体颜色"));
    exbt_bgcolor = button(pic_bgys, "exbt_bgcolor", QStringLiteral("背景颜色"));
    exbt_bgshow = button(pic_bgys, "exbt_bgshow", QStringLiteral("保存显示样式"));
    exbt_moren = button(pic_bgys, "exbt_moren", QStringLiteral("恢复出厂默认"));
    // Button tops in twips, converted like the frame size by twipsToPx.
    const int tops[4] = {45, 540, 990, 1485};
    QPushButton *buttons[4] = {exbt_bgfont, exbt_bgcolor, exbt_bgshow, exbt_moren};
    for (int i = 0; i < 4; ++i)
        buttons[i]->setGeometry(twipsToPx(90), twipsToPx(tops[i]), twipsToPx(1275), twipsToPx(330));
    // Frame and palette start hidden and only appear through their buttons.
    pic_bgys->hide();

    Pic_color = new QLabel(window);
    Pic_color->setObjectName(QStringLiteral("Pic_color"));
    Pic_color->setPixmap(QPixmap::fromImage(paletteImage()));
    Pic_color->setGeometry(palettePos.x(), palettePos.y(), 199, 102);
    Pic_color->installEventFilter(this);
    Pic_color->hide();

    // Hidden grid holding the factory look; exbt_moren_Click restores from it.
    dgd_bgys = new QTableView(window);
    dgd_bgys->setObjectName(QStringLiteral("dgd_bgys"));
    tabLeaves(dgd_bgys);
    GridStyle::applyFactoryLook(dgd_bgys);
    dgd_bgys->hide();

    connect(exbt_bgset, &QPushButton::clicked, this, &GridStylePanel::exbt_bgset_Click);
    connect(exbt_bgfont, &QPushButton::clicked, this, &GridStylePanel::exbt_bgfont_Click);
    connect(exbt_bgcolor, &QPushButton::clicked, this, &GridStylePanel::exbt_bgcolor_Click);
    connect(exbt_bgshow, &QPushButton::clicked, this, &GridStylePanel::exbt_bgshow_Click);
    connect(exbt_moren, &QPushButton::clicked, this, &GridStylePanel::exbt_moren_Click);
}

void GridStylePanel::hideAll()
{
    Pic_color->hide();
    pic_bgys->hide();
}

void GridStylePanel::exbt_bgset_Click()
{
    Pic_color->hide();
    // Toggles the frame; raising it puts it above the grid it overlaps.
    pic_bgys->setVisible(pic_bgys->isHidden());
    if (!pic_bgys->isHidden())
        pic_bgys->raise();
}

void GridStylePanel::exbt_bgfont_Click()
{
    Pic_color->hide();
    // The font dialog carries no colour here: the text colour follows in the colour dialog.
    // A cancelled dialog leaves its part of the look as it was.
    QFont f = m_grid->font();
    // The font is applied only when the dialog is accepted; the colour dialog follows either way.
    if (dlgFont(f, m_grid->window()))
        m_grid->setFont(f);
    QColor c = vbColor(GridStyle::foreColor(m_grid));
    if (dlgColor(c, m_grid->window()))
        GridStyle::setForeColor(m_grid, toVbColor(c));
}

void GridStylePanel::exbt_bgcolor_Click()
{
    // Toggles the palette; picking a swatch is handled in eventFilter.
    Pic_color->setVisible(Pic_color->isHidden());
    if (!Pic_color->isHidden())
        Pic_color->raise();
}

void GridStylePanel::exbt_bgshow_Click()
{
    Pic_color->hide();
    // The style and the column widths go to their two sections of the same file.
    m_style.s_savegridstyle(m_grid);
    pic_bgys->hide();
    m_style.s_savecolwidth(m_grid);
}

void GridStylePanel::exbt_moren_Click()
{
    Pic_color->hide();
    GridStyle::restoreFactory(m_grid, dgd_bgys);
}

bool GridStylePanel::eventFilter(QObject *watched, QEvent *event)
{
    // The label has the image's size, so the click position indexes the image directly, and the
    // pixel under it becomes the back colour. A press off the image changes nothing; every press
    // on the label is consumed either way.
    if (watched == Pic_color && event->type() == QEvent::MouseButtonPress) {
        const QPoint pos = static_cast<QMouseEvent *>(event)->position().toPoint();
        // Built once on the first click and kept for later clicks.
        static const QImage img = paletteImage();
        if (img.rect().contains(pos))
            GridStyle::setBackColor(m_grid, toVbColor(img.pixelColor(pos)));
        return true;
    }
    return QObject::eventFilter(watched, event);
}
