/*
 * Settings window for a capture card. showFor builds a single dialog, kept in s_dialog, and on
 * each call refills it from the card through Initialize. The source and standard lists and the
 * picture bars send each change to the card at once and then show what the card reports back; size
 * and format wait for the 应用 button, and the overlays follow their checkboxes. A 200 ms timer
 * shows the card's signal state in the title. On its first close the dialog writes source,
 * standard, format, size, picture values and overlays to set.ini.
 */
#include "capture/dlgconfig.h"

#include "capture/capturecard.h"
#include "model/appstate.h"
#include "platform/dialogs.h"
#include "platform/ini.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

namespace {

// The one dialog. As a QPointer it reads null once the window, deleted on close, is gone, so the
// next showFor builds a fresh one.
QPointer<dlgConfig> s_dialog;

// Card adjustments in the order of the four bars, value labels and set.ini keys used below: index
// i is the same adjustment in each of those arrays.
const v4l2::Picture kPictures[4] = {v4l2::Picture::Brightness, v4l2::Picture::Contrast, v4l2::Picture::Hue,
                                    v4l2::Picture::Saturation};

// Section and key come in as UTF-8 literals because the section names used here are Chinese.
void writeSet(const char *section, const char *key, const QString &value)
{
    ini_write(QString::fromUtf8(section), QString::fromUtf8(key), value, setIniPath());
}

// Accepts whole numbers from low up to 99999. The position boxes pass -1, so the -1 that boxNumber
// also gives for an empty position box can be typed.
QLineEdit *numberBox(const char *name, int low, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    // Only whole numbers can be typed.
    e->setValidator(new QIntValidator(low, 99999, e));
    e->setMaximumWidth(70);
    return e;
}

} // namespace

// An open dialog is reused and owner is then ignored. Each call re-reads the card, so anything
// typed but not applied is replaced by the card's values.
dlgConfig *dlgConfig::showFor(CaptureCard *cam, QWidget *owner)
{
    if (!s_dialog)
        s_dialog = new dlgConfig(owner);
    s_dialog->Initialize(cam);
    s_dialog->show();
    s_dialog->raise();
    return s_dialog;
}

// Null while no dialog is open.
dlgConfig *dlgConfig::current()
{
    return s_dialog;
}

dlgConfig::dlgConfig(QWidget *owner)
    : QWidget(owner, Qt::Window | Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                         | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("dlgConfig"));
    setWindowTitle(QStringLiteral("视频设置"));
    setAttribute(Qt::WA_DeleteOnClose);

    auto *grid = new QGridLayout(this);
    int row = 0;
    // Label in column 0, list across columns 1 to 3, then the next row. A list's item index is the
    // card's own number, so currentIndex is passed to and taken from the card directly.
    auto addList = [&](QComboBox *&list, const char *name, const QString &label, const QStringList &items) {
        list = new QComboBox(this);
        list->setObjectName(QString::fromLatin1(name));
        list->addItems(items);
        grid->addWidget(new QLabel(label, this), row, 0);
        grid->addWidget(list, row, 1, 1, 3);
        ++row;
    };
    addList(cbSource, "cbSource", QStringLiteral("视频源"),
            {QStringLiteral("0 - Source 1 (S Video)"), QStringLiteral("1 - Source 2 (AV1)"),
             QStringLiteral("2 - Source 3 (AV2)")});
    addList(cbStandard, "cbStandard", QStringLiteral("制式"),
            {QStringLiteral("0 - NTSC"), QStringLiteral("1 - PAL"), QStringLiteral("2 - SECAM")});
    addList(cbSubType, "cbSubType", QStringLiteral("视频格式"),
            {QStringLiteral("0-RGB555"), QStringLiteral("1-RGB24"), QStringLiteral("2-YUY2"), QStringLiteral("3-YVU9"),
             QStringLiteral("4-YV12")});
    // activated comes only from the operator's choice, not from setCurrentIndex in Initialize, so
    // filling never writes back to the card. cbSubType has no handler: the format reaches the card
    // only through 应用.
    connect(cbSource, &QComboBox::activated, this, &dlgConfig::cbSource_Click);
    connect(cbStandard, &QComboBox::activated, this, &dlgConfig::cbStandard_Click);

    // 768 × 576 stand in the boxes until Initialize reads the card.
    editWidth = numberBox("editWidth", 1, this);
    editWidth->setText(QStringLiteral("768"));
    editHeight = numberBox("editHeight", 1, this);
    editHeight->setText(QStringLiteral("576"));
    btnResetParame = new QPushButton(QStringLiteral("应用"), this);
    btnResetParame->setObjectName(QStringLiteral("btnResetParame"));
    connect(btnResetParame, &QPushButton::clicked, this, &dlgConfig::btnResetParame_Click);
    auto *sizeRow = new QHBoxLayout;
    sizeRow->addWidget(new QLabel(QStringLiteral("宽"), this));
    sizeRow->addWidget(editWidth);
    sizeRow->addWidget(new QLabel(QStringLiteral("高"), this));
    sizeRow->addWidget(editHeight);
    sizeRow->addWidget(btnResetParame);
    grid->addLayout(sizeRow, row++, 0, 1, 4);

    const QString pictureLabels[4] = {QStringLiteral("亮度"), QStringLiteral("对比度"), QStringLiteral("色度"),
                                      QStringLiteral("饱和度")};
    const char *barNames[4] = {"srlBrightness", "srlContrast", "srlHue", "srlSaturation"};
    const char *labelNames[4] = {"strBrightness", "strContrast", "strHue", "strSaturation"};
    // Pointers to the fields, so the one loop below creates the four bars and labels and stores
    // each in its member.
    QScrollBar **bars[4] = {&srlBrightness, &srlContrast, &srlHue, &srlSaturation};
    QLabel **values[4] = {&strBrightness, &strContrast, &strHue, &strSaturation};
    for (int i = 0; i < 4; ++i) {
        auto *bar = new QScrollBar(Qt::Horizontal, this);
        bar->setObjectName(QString::fromLatin1(barNames[i]));
        bar->setRange(0, 10000);
        bar->setSingleStep(100);
        bar->setPageStep(1000);
        bar->setMinimumWidth(200);
        auto *value = new QLabel(QStringLiteral("0"), this);
        value->setObjectName(QString::fromLatin1(labelNames[i]));
        value->setFrameShape(QFrame::Box);
        value->setMinimumWidth(50);
        *bars[i] = bar;
        *values[i] = value;
        grid->addWidget(new QLabel(pictureLabels[i], this), row, 0);
        grid->addWidget(bar, row, 1, 1, 2);
        grid->addWidget(value, row, 3);
        ++row;
        // Both a drag and a step change the card at once.
        connect(bar, &QScrollBar::valueChanged, this, [this, i] { picture_Change(i); });
    }

    Frame1 = new QGroupBox(QStringLiteral("影像-日期时间"), this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    auto *ov = new QGridLayout(Frame1);
    cekDate = new QCheckBox(QStringLiteral("显示日期"), Frame1);
    cekDate->setObjectName(QStringLiteral("cekDate"));
    cekTime = new QCheckBox(QStringLiteral("显示时间"), Frame1);
    cekTime->setObjectName(QStringLiteral("cekTime"));
    xDate = numberBox("xDate", -1, Frame1);
    yDate = numberBox("yDate", -1, Frame1);
    xTime = numberBox("xTime", -1, Frame1);
    yTime = numberBox("yTime", -1, Frame1);
    ov->addWidget(cekDate, 0, 0);
    ov->addWidget(new QLabel(QStringLiteral("X"), Frame1), 0, 1);
    ov->addWidget(xDate, 0, 2);
    ov->addWidget(new QLabel(QStringLiteral("Y"), Frame1), 0, 3);
    ov->addWidget(yDate, 0, 4);
    ov->addWidget(cekTime, 1, 0);
    ov->addWidget(new QLabel(QStringLiteral("X"), Frame1), 1, 1);
    ov->addWidget(xTime, 1, 2);
    ov->addWidget(new QLabel(QStringLiteral("Y"), Frame1), 1, 3);
    ov->addWidget(yTime, 1, 4);
    grid->addWidget(Frame1, row++, 0, 1, 4);
    connect(cekDate, &QCheckBox::clicked, this, &dlgConfig::cekDate_Click);
    connect(cekTime, &QCheckBox::clicked, this, &dlgConfig::cekTime_Click);

    Command1 = new QPushButton(QStringLiteral("退出"), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    connect(Command1, &QPushButton::clicked, this, &QWidget::close);
    grid->addWidget(Command1, row++, 3);

    // Runs from construction until closeEvent stops it, with or without a card.
    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(200);
    connect(Timer1, &QTimer::timeout, this, &dlgConfig::Timer1_Timer);
    Timer1->start();
    setFixedSize(sizeHint());
}

dlgConfig::~dlgConfig() = default;

// With a null card the controls keep what they show, and every handler does nothing.
void dlgConfig::Initialize(CaptureCard *cam)
{
    m_cam = cam;
    if (!m_cam)
        return;
    // Values the card reports outside the lists leave the list without a selection.
    cbStandard->setCurrentIndex(m_cam->standard() <= 2 ? m_cam->standard() : -1);
    cbSource->setCurrentIndex(m_cam->source() <= 2 ? m_cam->source() : -1);
    cbSubType->setCurrentIndex(m_cam->subType() <= 4 ? m_cam->subType() : -1);
    editWidth->setText(QString::number(m_cam->videoWidth()));
    editHeight->setText(QString::number(m_cam->videoHeight()));
    QScrollBar *bars[4] = {srlBrightness, srlContrast, srlHue, srlSaturation};
    QLabel *values[4] = {strBrightness, strContrast, strHue, strSaturation};
    // Stops the setValue calls below from sending each value back to the card through
    // picture_Change.
    m_filling = true;
    for (int i = 0; i < 4; ++i) {
        const int v = m_cam->picture(kPictures[i]);
        values[i]->setText(QString::number(v));
        // The bar clamps to 0..10000, so a card value of -1 shows as -1 in the label while the bar
        // sits at 0.
        bars[i]->setValue(v);
        // A card that cannot tell its value keeps it until the operator moves the bar.
        m_unknown[i] = v < 0;
    }
    m_filling = false;
    xDate->setText(QString::number(m_cam->datePos().x()));
    yDate->setText(QString::number(m_cam->datePos().y()));
    cekDate->setChecked(m_cam->showDate());
    xTime->setText(QString::number(m_cam->timePos().x()));
    yTime->setText(QString::number(m_cam->timePos().y()));
    cekTime->setChecked(m_cam->showTime());
}

// The list is set to whatever index setSource returns, so it shows the source the card ends up
// using.
void dlgConfig::cbSource_Click()
{
    if (!m_cam)
        return;
    cbSource->setCurrentIndex(m_cam->setSource(cbSource->currentIndex()));
}

void dlgConfig::cbStandard_Click()
{
    if (!m_cam)
        return;
    cbStandard->setCurrentIndex(m_cam->setStandard(cbStandard->currentIndex()));
}

// which is 0..3, the index into kPictures and the bar and label arrays. Moving a bar ends its
// unknown state, so its value is stored on close.
void dlgConfig::picture_Change(int which)
{
    if (!m_cam || m_filling)
        return;
    QScrollBar *bars[4] = {srlBrightness, srlContrast, srlHue, srlSaturation};
    QLabel *values[4] = {strBrightness, strContrast, strHue, strSaturation};
    m_unknown[which] = false;
    const int now = m_cam->setPicture(kPictures[which], bars[which]->value());
    values[which]->setText(QString::number(now));
    // The card's own value, also when it stores the bar's value differently.
    m_filling = true;
    bars[which]->setValue(now);
    m_filling = false;
}

// whenEmpty comes back for any text that is not a whole number: empty, or a lone "-".
int dlgConfig::boxNumber(const QLineEdit *box, int whenEmpty) const
{
    bool ok = false;
    const int v = box->text().trimmed().toInt(&ok);
    return ok ? v : whenEmpty;
}

// A width or height that is not a number goes to the card as 0. Success or not, the format list
// and size boxes are refilled from the card, so they show the format it ended with.
void dlgConfig::btnResetParame_Click()
{
    if (!m_cam)
        return;
    const int w = boxNumber(editWidth, 0), h = boxNumber(editHeight, 0);
    if (!m_cam->SetVideoFormat(w, h, cbSubType->currentIndex()))
        msgbox(QStringLiteral("设置失败"), MB_OK, MB_NOICON, windowTitle(), this);
    cbSubType->setCurrentIndex(m_cam->subType());
    editWidth->setText(QString::number(m_cam->videoWidth()));
    editHeight->setText(QString::number(m_cam->videoHeight()));
}

// The position boxes have no handler of their own: a typed position reaches the card only with the
// next click here or on close. A coordinate that is not a number goes as -1.
void dlgConfig::cekDate_Click()
{
    if (m_cam)
        m_cam->setDateOverlay(cekDate->isChecked(), QPoint(boxNumber(xDate, -1), boxNumber(yDate, -1)));
}

void dlgConfig::cekTime_Click()
{
    if (m_cam)
        m_cam->setTimeOverlay(cekTime->isChecked(), QPoint(boxNumber(xTime, -1), boxNumber(yTime, -1)));
}

// Without a card the title always reads 无信号输入.
void dlgConfig::Timer1_Timer()
{
    const bool signal = m_cam && m_cam->SignalPresent();
    setWindowTitle(signal ? QStringLiteral("视频设置: 有信号输入") : QStringLiteral("视频设置: 无信号输入"));
}

// A list with no selection stores -1. Without a card an empty size box stores 768 or 576.
void dlgConfig::writeSettings()
{
    // A box left empty stores what the card uses, so the next start gets a whole number.
    const auto sizeText = [](const QLineEdit *box, int card) {
        bool ok = false;
        box->text().trimmed().toInt(&ok);
        return ok ? box->text().trimmed() : QString::number(card);
    };
    writeSet("视频设置", "source", QString::number(cbSource->currentIndex()));
    writeSet("视频设置", "Standard", QString::number(cbStandard->currentIndex()));
    writeSet("视频设置", "SubType", QString::number(cbSubType->currentIndex()));
    writeSet("视频设置", "width", sizeText(editWidth, m_cam ? m_cam->videoWidth() : 768));
    writeSet("视频设置", "height", sizeText(editHeight, m_cam ? m_cam->videoHeight() : 576));
    const char *keys[4] = {"Brightness", "Contrast", "Hue", "Saturation"};
    const QScrollBar *bars[4] = {srlBrightness, srlContrast, srlHue, srlSaturation};
    for (int i = 0; i < 4; ++i)
        writeSet("视频设置", keys[i], m_unknown[i] ? QStringLiteral("-1") : QString::number(bars[i]->value()));
}

// The two click handlers run first, so the card gets the positions now in the boxes. Then the
// flags are stored as 1/0 and the positions, -1 for a box that is not a number.
void dlgConfig::save_overlay_settings()
{
    cekDate_Click();
    cekTime_Click();
    writeSet("logo-date", "value", cekDate->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    writeSet("logo-date", "x", QString::number(boxNumber(xDate, -1)));
    writeSet("logo-date", "y", QString::number(boxNumber(yDate, -1)));
    writeSet("logo-time", "value", cekTime->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    writeSet("logo-time", "x", QString::number(boxNumber(xTime, -1)));
    writeSet("logo-time", "y", QString::number(boxNumber(yTime, -1)));
}

void dlgConfig::closeEvent(QCloseEvent *event)
{
    // Every close stores everything, without a question.
    if (!m_closed) {
        m_closed = true;
        Timer1->stop();
        writeSettings();
        save_overlay_settings();
    }
    QWidget::closeEvent(event);
}
