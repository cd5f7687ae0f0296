/*
 * Builds the patient panel: one caption and one editable box per shown column of the open
 * recordset, placed in a design area that scrolls inside a frame. The boxes do not keep the values
 * themselves. Each edit is written into the panel's ExamDocument, and the document's
 * recordValueChanged signal puts the value back into the matching box; it may also mark the
 * current examination modified, or replace the value with a note for multi-line columns. An event
 * filter on every caption, box and line edit handles Enter, focus colouring, scrolling to the
 * focused box and loading its phrase list. The panel's place is read from the settings file and
 * checked against screen bounds.
 */
#include "records/patientpanel.h"

#include "model/appstate.h"
#include "model/examdocument.h"
#include "model/reportinfront.h"
#include "model/zhucolumns.h"
#include "platform/gbk.h"
#include "platform/bounded.h"
#include "platform/ini.h"
#include "platform/screenfit.h"
#include "records/phraselist.h"
#include "records/reportside.h"
#include "widgets/controls.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTimer>
#include <cmath>

namespace {

const QString kPositionSection = QStringLiteral("病人信息当前");
const QString kMultiLineNote = QStringLiteral("在报告内多行区输入");
const QColor kFocusColour(0, 255, 255);

QFont fieldFont()
{
    QFont f(QStringLiteral("宋体"));
    f.setPointSizeF(10.5);
    return f;
}

// The line edit of an editable box is given the same palette, so its text area shows the colour as
// well.
void setBoxBackground(QComboBox *box, const QColor &colour)
{
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, colour);
    box->setPalette(pal);
    if (box->lineEdit())
        box->lineEdit()->setPalette(pal);
}

// A whole-number Max of a scroll bar: halves to the even neighbour.
int roundedMax(double v)
{
    return int(std::nearbyint(v));
}

} // namespace

FieldBox::FieldBox(QWidget *parent)
    : QComboBox(parent)
{
    // The list is offered, never imposed: what the operator types stays exactly as typed
    // (an editable box would otherwise complete "胃" to the entry "胃镜").
    setEditable(true);
    // With NoInsert, pressing Enter on typed text does not add that text to the list.
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
}

void FieldBox::hidePopup()
{
    // The list closes just before a chosen entry becomes the box's text; the flag lasts
    // until control returns to the event loop.
    m_fromList = true;
    QComboBox::hidePopup();
    // onDocumentValue reads this flag, through choosingFromList, to avoid treating the chosen
    // entry as typing. The zero-time single shot clears the flag only after the text change has
    // been handled.
    QTimer::singleShot(0, this, [this] { m_fromList = false; });
}

PanelHooks &panelHooks()
{
    // There is one hooks object for the run, made on first use. Its members may be empty, and
    // onEnter tests for that before calling.
    static PanelHooks hooks;
    return hooks;
}

PatientPanel::PatientPanel(bool current, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_current(current)
{
    // The record values exist once a panel has built them: from then on the report's record
    // boxes follow them.
    records::mirrorRecordValues();
    // Every change of a record value in the document reaches onDocumentValue, whether it came from
    // this panel's boxes or from elsewhere.
    connect(&document(), &ExamDocument::recordValueChanged, this, &PatientPanel::onDocumentValue);
}

PatientPanel::~PatientPanel()
{
    // The columns were this panel's build; without it nothing shows or edits them.
    document().setRecordColumns({});
}

ExamDocument &PatientPanel::document() const
{
    // m_current picks, on every call, either the current examination's document or the opened one.
    return m_current ? currentDocument() : openedDocument();
}

void PatientPanel::setupDesign()
{
    // The current panel gets a light blue background and design sizes that differ from the opened
    // panel's grey one.
    const QColor back = m_current ? QColor(211, 236, 248) : QColor(224, 224, 224);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, back);
    setPalette(pal);
    setAutoFillBackground(true);

    pic_box = new QFrame(this);
    pic_box->setObjectName(QStringLiteral("pic_box"));
    pic_box->setAutoFillBackground(true);
    pic_dsgn = new QWidget(pic_box);
    pic_dsgn->setObjectName(QStringLiteral("pic_dsgn"));
    pic_dsgn->setAutoFillBackground(true);
    if (m_current) {
        pic_box->setGeometry(3, 3, 349, 496);
        pic_dsgn->setGeometry(0, 0, 320, 471);
    } else {
        pic_box->setGeometry(0, 0, 298, 544);
        pic_dsgn->setGeometry(0, 0, 273, 518);
    }

    VS1 = new QScrollBar(Qt::Vertical, pic_box);
    VS1->setObjectName(QStringLiteral("VS1"));
    HS1 = new QScrollBar(Qt::Horizontal, pic_box);
    HS1->setObjectName(QStringLiteral("HS1"));
    // Both bars start with an empty range and hidden; layoutPanel sets their maxima and decides
    // whether they show.
    VS1->setRange(0, 0);
    HS1->setRange(0, 0);
    VS1->setSingleStep(30);
    VS1->setPageStep(30);
    HS1->setSingleStep(500);
    HS1->setPageStep(500);
    if (m_current) {
        VS1->setGeometry(324, 0, 19, 493);
        HS1->setGeometry(0, 474, 322, 19);
    } else {
        VS1->setGeometry(276, 0, 19, 538);
        HS1->setGeometry(0, 519, 277, 19);
    }
    VS1->hide();
    HS1->hide();
    // Scrolling moves pic_dsgn inside pic_box by minus the bar's value, so a vertical value of 30
    // shifts every field 30 pixels up.
    connect(VS1, &QScrollBar::valueChanged, this, [this](int v) { pic_dsgn->move(pic_dsgn->x(), -v); });
    connect(HS1, &QScrollBar::valueChanged, this, [this](int v) { pic_dsgn->move(-v, pic_dsgn->y()); });

    // Field 0 is the prototype: addField copies its caption's font and palette, and its box's font
    // and size, for every further field.
    auto *caption = new QLabel(QStringLiteral("字段"), pic_dsgn);
    caption->setFont(fieldFont());
    QPalette cp = caption->palette();
    cp.setColor(QPalette::WindowText, QColor(0, 0, 255));
    caption->setPalette(cp);
    caption->setAutoFillBackground(false);
    caption->move(9, 9);
    caption->adjustSize();
    c_field.append(caption);

    auto *box = new FieldBox(pic_dsgn);
    box->setFont(fieldFont());
    if (m_current)
        box->setGeometry(78, 6, 241, 22);
    else
        box->setGeometry(72, 6, 199, 22);
    t_field.append(box);
    wireField(0);

    pic_box->setPalette(pal);
    pic_dsgn->setPalette(pal);
}

QStringList PatientPanel::skippedColumns() const
{
    // The examination id, 打印 and 采集 columns never get a box, and the opened panel also skips the
    // save date.
    QStringList s{zhu::kExamId, QStringLiteral("打印"), QStringLiteral("采集")};
    if (!m_current)
        s << zhu::kSaveDate;
    return s;
}

void PatientPanel::wireField(int i)
{
    QLabel *caption = c_field[i];
    QComboBox *box = t_field[i];
    // Members of a control array share the array's name; the vectors give the index.
    caption->setObjectName(QStringLiteral("c_field"));
    box->setObjectName(QStringLiteral("t_field"));
    caption->installEventFilter(this);
    box->installEventFilter(this);
    // Typing goes to the line edit, so it is filtered too; eventFilter matches either the box or
    // its line edit to the same index.
    if (box->lineEdit())
        box->lineEdit()->installEventFilter(this);
    // editTextChanged fires for typing and for setEditText alike, and onBoxEdited writes the box's
    // text into the document in both cases.
    connect(box, &QComboBox::editTextChanged, this, [this, i] { onBoxEdited(i); });
    connect(box, &QComboBox::activated, this,
            [this, i] { records::showRecordValue(document(), c_field[i]->text()); });
}

void PatientPanel::addField()
{
    QLabel *proto = c_field[0];
    auto *caption = new QLabel(pic_dsgn);
    caption->setFont(proto->font());
    caption->setPalette(proto->palette());
    caption->setAutoFillBackground(false);
    // The new pair stays hidden and unplaced until s_showfields moves and shows it.
    caption->hide();
    auto *box = new FieldBox(pic_dsgn);
    box->setFont(t_field[0]->font());
    box->resize(t_field[0]->size());
    box->hide();
    c_field.append(caption);
    t_field.append(box);
    wireField(c_field.size() - 1);
}

void PatientPanel::s_showfields()
{
    // Field 0 is cleared and kept, and every later pair is deleted from the end, so a rebuild
    // starts from the single prototype.
    setFieldText(0, QString());
    for (int i = c_field.size() - 1; i > 0; --i) {
        delete c_field.takeLast();
        delete t_field.takeLast();
    }
    m_fieldColumns.clear();
    // Only an index above 0 is reset, since those boxes are gone; field 0 survives with its index.
    if (m_lastBox > 0)
        m_lastBox = -1;

    const QVector<FieldInfo> columns =
        g_db_recordset && g_db_recordset->isOpen() ? g_db_recordset->fields() : QVector<FieldInfo>();
    const QStringList skipped = skippedColumns();
    for (const FieldInfo &col : columns) {
        if (!skipped.contains(col.name))
            m_fieldColumns.append(col);
    }
    QStringList names;
    for (const FieldInfo &col : std::as_const(m_fieldColumns))
        names << col.name;
    // The document receives the shown column names, in table order, before any box is filled.
    document().setRecordColumns(names);
    // Field 0 takes the first shown column, whichever place it has in the table.
    if (!m_fieldColumns.isEmpty()) {
        c_field[0]->setText(m_fieldColumns[0].name);
        c_field[0]->adjustSize();
    }
    for (int k = 0; k + 1 < m_fieldColumns.size(); ++k) {
        const FieldInfo &col = m_fieldColumns[k + 1];
        addField();
        QLabel *caption = c_field[k + 1];
        caption->setText(col.name);
        caption->adjustSize();
        // Each further caption goes below the previous one's top by its own height plus 15. With
        // captions 16 pixels high, field 1 sits at 9 + 16 + 15 = 40 and field 2 at 71. Each box
        // sits 4 pixels above its caption.
        const int top = c_field[k]->y() + caption->height() + 15;
        caption->move(c_field[k]->x(), top);
        // The design area grows by one row when the new caption comes within 5 pixels of its
        // bottom, so the later scroll range covers every field.
        if (top + caption->height() + 5 >= pic_dsgn->height())
            pic_dsgn->resize(pic_dsgn->width(), pic_dsgn->height() + caption->height() + 15);
        caption->show();
        QComboBox *box = t_field[k + 1];
        box->move(t_field[k]->x(), top - 4);
        box->show();
        initialValue(k + 1, col);
    }
    if (!m_fieldColumns.isEmpty())
        initialValue(0, m_fieldColumns[0]);
    // A resize event at the unchanged size runs the panel's own resize handling, which can now lay
    // out the scroll bars for the new design height.
    QResizeEvent ev(size(), size());
    resizeEvent(&ev);
    // The fields were made after the panel's buttons: Tab walks the fields first.
    setReadingTabOrder(this);
}

// Captions are compared exactly and the first match wins; -1 means no field shows that column.
int PatientPanel::fieldIndex(const QString &caption) const
{
    for (int i = 0; i < c_field.size(); ++i) {
        if (c_field[i]->text() == caption)
            return i;
    }
    return -1;
}

QString PatientPanel::fieldCaption(int i) const
{
    return i >= 0 && i < c_field.size() ? c_field[i]->text() : QString();
}

QString PatientPanel::fieldText(int i) const
{
    if (i < 0 || i >= t_field.size())
        return QString();
    // Only a null value, not an empty one, falls back to the box's own text.
    const QString value = document().recordValue(c_field[i]->text());
    // Before the first build the one box stands for no column.
    return value.isNull() ? t_field[i]->currentText() : value;
}

void PatientPanel::setFieldText(int i, const QString &text)
{
    if (i < 0 || i >= t_field.size())
        return;
    // When the document takes the value, its change signal updates the box. The box is set
    // directly only when the document refuses the value and the box's text differs.
    if (!document().setRecordValue(c_field[i]->text(), text) && t_field[i]->currentText() != text)
        t_field[i]->setEditText(text);
}

QString PatientPanel::fieldText(const QString &caption) const
{
    return fieldText(fieldIndex(caption));
}

bool PatientPanel::setFieldText(const QString &caption, const QString &text)
{
    const int i = fieldIndex(caption);
    if (i < 0)
        return false;
    setFieldText(i, text);
    return true;
}

void PatientPanel::onBoxEdited(int i)
{
    document().setRecordValue(c_field[i]->text(), t_field[i]->currentText());
}

void PatientPanel::onDocumentValue(const QString &column)
{
    const int i = fieldIndex(column);
    if (i < 0)
        return;
    // Every box in t_field is made as a FieldBox in this file, and the cast reaches its flag.
    auto *box = static_cast<FieldBox *>(t_field[i]);
    const QString value = document().recordValue(column);
    if (box->currentText() != value)
        box->setEditText(value);
    // An entry chosen from the list is copied, not counted as typing.
    if (box->choosingFromList())
        return;
    AppState &st = appState();
    // Only edits in the current panel mark the current examination modified. Nothing is marked
    // while fields are loading or while an opened report is in front.
    if (m_current && !st.g_fields_loading && !reportInFront().opened())
        currentDocument().setModified(true);
    // For a column with a body in the report (bodyOf 0 or more), the value is replaced by the note
    // that its text is entered in the report's multi-line area.
    if (document().bodyOf(column) >= 0)
        document().setRecordValue(column, kMultiLineNote);
}

void PatientPanel::onEnter(int i)
{
    const PanelHooks &hooks = panelHooks();
    // If the precapture hook returns false, the focus stays in the box. When no hook is set, no
    // check is made.
    if (hooks.enterPrecaptureCheck && !hooks.enterPrecaptureCheck(c_field[i]->text(), t_field[i]->currentText()))
        return;
    QCoreApplication::processEvents();
    // Enter on the last field goes to enterOnLast instead of wrapping round to field 0.
    if (i < t_field.size() - 1)
        t_field[i + 1]->setFocus();
    else
        enterOnLast();
}

void PatientPanel::scrollToField(int i)
{
    if (VS1->isHidden())
        return;
    // The visible height is the frame's inner height less a shown horizontal bar; for example, 490
    // - 19 = 471. A box above the view is scrolled to 4 pixels above its top. A box below the view
    // is scrolled so that its bottom ends 4 pixels inside the view.
    const int shown = pic_box->contentsRect().height() - (HS1->isHidden() ? 0 : HS1->height());
    const QRect box = t_field[i]->geometry();
    if (box.top() < VS1->value())
        VS1->setValue(box.top() - 4);
    else if (box.bottom() >= VS1->value() + shown)
        VS1->setValue(box.bottom() + 4 - shown);
}

void PatientPanel::load_field_phrases(const QString &column)
{
    // A list is loaded only for the box that has had the focus since the last rebuild, and only
    // from an existing phrase file; otherwise the list stays as it was.
    if (m_lastBox < 0 || m_lastBox >= t_field.size())
        return;
    const QString path = records::fieldListPath(column);
    if (!QFile::exists(path))
        return;
    QComboBox *box = t_field[m_lastBox];
    const QString kept = box->currentText();
    // Refilling the list keeps the text: no change reaches the report.
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(readGbkLines(path));
    // With the index set to -1, no entry becomes the text before the kept text is put back.
    box->setCurrentIndex(-1);
    box->setEditText(kept);
}

void PatientPanel::load_panel_position()
{
    const QString file = setIniPath();
    // Beyond any screen a place is damaged and left as if never stored.
    auto number = [&](const QString &key, double *out) {
        const auto twips = iniBoundedNumber(kPositionSection, key, file, bounds::kScreenTwips);
        *out = twips.value_or(0);
        return twips.has_value();
    };
    double v = 0;
    QPoint pos = this->pos();
    if (number(QStringLiteral("left"), &v))
        pos.setX(qMax(0, int(v / 15)));
    if (number(QStringLiteral("top"), &v))
        pos.setY(qMax(0, int(v / 15)));
    screenfit::moveFrameTo(this, pos);
}

void PatientPanel::layoutPanel(bool withButtons, int buttonsHeight)
{
    if (!pic_box)
        return;
    // The design area is scrolled back to the top. The bar is reset with its signal blocked
    // because the move has already been made; the horizontal offset stays.
    pic_dsgn->move(pic_dsgn->x(), 0);
    {
        const QSignalBlocker block(VS1);
        VS1->setValue(0);
    }
    // With buttons, the frame leaves buttonsHeight plus 20 pixels at the bottom for them; for
    // example, a height of 600 with buttons 40 high gives a 540-pixel frame.
    const int frameHeight = withButtons ? height() - buttonsHeight - 20 : height();
    // A panel too small for the frame or the bars stops here and leaves the rest of the layout as
    // it was.
    if (frameHeight < 0 || width() < 0)
        return;
    pic_box->resize(width(), frameHeight);
    const int vLeft = pic_box->width() - VS1->width() - 6;
    if (vLeft < 0)
        return;
    VS1->setGeometry(vLeft, VS1->y(), VS1->width(), frameHeight);
    const int hTop = frameHeight - HS1->height() - 4;
    const int hWidth = pic_box->width() - VS1->width() - 5;
    if (hTop < 0 || hWidth < 0)
        return;
    HS1->setGeometry(HS1->x(), hTop, hWidth, HS1->height());

    const QRect inner = pic_box->contentsRect();
    const double W = inner.width(), H = inner.height();
    const double cw = pic_dsgn->width(), ch = pic_dsgn->height();
    // Example: an inner area of 340 × 490, a bar width of 19 and a design of 320 × 700. Then 340 -
    // 19 = 321 ≥ 320, so there is no horizontal bar, and the vertical maximum is 700 - 490 = 210.
    // When the horizontal bar shows, its height is added to the vertical maximum so the last row
    // can scroll clear of it.
    if (float(W - VS1->width()) >= float(cw)) {
        HS1->hide();
        if (ch - H > 0) {
            VS1->setMaximum(roundedMax(ch - H));
            VS1->show();
        } else {
            VS1->hide();
        }
    } else {
        HS1->setMaximum(roundedMax(cw - W + VS1->width()));
        HS1->show();
        if (ch - H > 0) {
            VS1->setMaximum(roundedMax(ch - H + HS1->height()));
            VS1->show();
        } else {
            VS1->hide();
        }
    }
}

bool PatientPanel::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // A value box (or its line edit).
    for (int i = 0; i < t_field.size(); ++i) {
        QComboBox *box = t_field[i];
        if (watched != box && watched != box->lineEdit())
            continue;
        if (type == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            // With the drop-down open, Enter is left to the combo box to pick an entry. With it
            // closed, Enter moves on and is consumed.
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !box->view()->isVisible()) {
                onEnter(i);
                return true;
            }
        } else if ((type == QEvent::FocusIn || type == QEvent::FocusOut)
                   && static_cast<QFocusEvent *>(event)->reason() == Qt::PopupFocusReason) {
            // The box's own drop-down list opening or closing: the box keeps its focus.
        } else if (type == QEvent::FocusIn && watched == box) {
            scrollToField(i);
            setBoxBackground(box, kFocusColour);
            // m_lastBox records the focused box, so load_field_phrases knows which box's list to
            // fill.
            m_lastBox = i;
            load_field_phrases(c_field[i]->text());
        } else if (type == QEvent::FocusOut && watched == box) {
            // Leaving the box restores the panel's active Base colour, not whatever palette the
            // box had before.
            setBoxBackground(box, palette().color(QPalette::Active, QPalette::Base));
        }
        // A box's events go on to the default handling after this, except a consumed Enter.
        return QWidget::eventFilter(watched, event);
    }
    // A caption.
    for (int i = 0; i < c_field.size(); ++i) {
        if (watched != c_field[i])
            continue;
        // Pressing a caption frames it until the button is released; a double click goes to
        // captionDoubleClicked.
        if (type == QEvent::MouseButtonPress)
            c_field[i]->setFrameShape(QFrame::Box);
        else if (type == QEvent::MouseButtonRelease)
            c_field[i]->setFrameShape(QFrame::NoFrame);
        else if (type == QEvent::MouseButtonDblClick)
            captionDoubleClicked(i);
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void PatientPanel::closeEvent(QCloseEvent *event)
{
    // Closing only hides the panel, so its fields and the document's columns stay for the next
    // time it is shown.
    event->ignore();
    hide();
}

