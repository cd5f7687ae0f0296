// The capture-card settings dialog on a fake card device with GStreamer's test source for
// the frames: what the dialog shows comes from the card, each change reaches the card or the
// stream at once, every key lands in set.ini on close and comes back at the next start.
#include "capture/capturecard.h"
#include "capture/dlgconfig.h"
#include "capture/w_videosdk.h"
#include "common/stationfixture.h"
#include "model/appstate.h"
#include "widgets/stationwindows.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/video/devicecontrol.h"
#include "platform/video/videosource.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>

namespace {

// What the fake card holds; shared so the test reads it after the window made its control.
struct CardState {
    // The members start as the card's state at power-on, and init() assigns a fresh CardState
    // before each test so no value carries over between test functions.
    int input = 0, standard = 1;
    int raw[4] = {128, 128, 128, 128};     // the card's own range is 0 … 255
    bool signal = true;
    int maxWidth = 1000;                   // larger frames are refused
    int inputSets = 0;
};

// Stands in for the card's device control; it keeps nothing itself and writes everything into the
// shared CardState, so the state survives each new window and the test can inspect it.
class FakeCard : public VideoDeviceControl {
public:
    explicit FakeCard(CardState *s) : m_s(s) {}
    bool setInput(int index) override
    {
        // Only inputs 0 to 2 exist; any other index returns false and leaves the input and the
        // inputSets count unchanged.
        if (index < 0 || index > 2)
            return false;
        m_s->input = index;
        ++m_s->inputSets;
        return true;
    }
    int input() const override { return m_s->input; }
    bool setStandard(int standard) override
    {
        // Only standards 0 to 2 are accepted; any other value is refused and the stored standard
        // is kept.
        if (standard < 0 || standard > 2)
            return false;
        m_s->standard = standard;
        return true;
    }
    int standard() const override { return m_s->standard; }
    bool setPicture(v4l2::Picture c, int value) override
    {
        if (value < 0)
            return false;
        // Maps the dialog's 0 … 10000 scale onto 0 … 255 with rounding, after capping the value at
        // 10000: 5000 gives (1275000 + 5000) / 10000 = 128, and 2000 gives 51.
        m_s->raw[int(c)] = (qMin(value, 10000) * 255 + 5000) / 10000;
        return true;
    }
    // The inverse mapping, rounded to the nearest value, so a read back is close to what was set
    // but not always equal: raw 128 gives 1280127 / 255 = 5020.
    int picture(v4l2::Picture c) const override { return (m_s->raw[int(c)] * 10000 + 127) / 255; }
    // The width limit comes from CardState::maxWidth (1000), so the 2000 used in refusedFormat is
    // refused.
    bool acceptsSize(int width, int height) const override { return width > 0 && height > 0 && width <= m_s->maxWidth; }
    bool signalPresent() const override { return m_s->signal; }

private:
    CardState *m_s;
};

// The bar value after a round trip through setPicture and picture, which is what the dialog shows
// once the card has stored it: 5000 becomes 128 and then 5020, and 7000 becomes 179 and then 7020.
int onCard(int bar)
{
    return (((bar * 255 + 5000) / 10000) * 10000 + 127) / 255;
}

// Writes to set.ini; sections and keys are given as UTF-8 literals because several section names
// are Chinese.
void writeIni(const char *section, const char *key, const QString &value)
{
    ini_write(QString::fromUtf8(section), QString::fromUtf8(key), value, setIniPath());
}

} // namespace

// Each test gets a fresh station and card state from init(); loadWindow() plays the part of a
// program start, reading set.ini and applying it to the FakeCard.
class TestDlgConfig : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> m_station;
    // Member, not local, because the factory lambda keeps a pointer to it for the whole run.
    CardState m_card;
    w_videosdk *m_cw = nullptr;

    w_videosdk *loadWindow()
    {
        // Drops the previous window first, so a second call behaves as a new start that reads
        // set.ini again.
        delete m_cw;
        appState().g_video_interface = QStringLiteral("sdk");
        m_cw = new w_videosdk;
        stationWindows().g_capture_window = m_cw;
        m_cw->resize(800, 600);
        m_cw->form_load();
        return m_cw;
    }
    QSize frameSize() const { return m_cw->video()->latestFrame().size(); }

private Q_SLOTS:
    void initTestCase()
    {
        // Every device control the window asks for becomes a FakeCard bound to m_card;
        // cleanupTestCase clears the factory again.
        VideoDeviceControl::setFactory([this](const QString &) { return std::make_unique<FakeCard>(&m_card); });
    }
    void cleanupTestCase() { VideoDeviceControl::setFactory({}); }
    void init()
    {
        m_station = std::make_unique<StationFixture>(false);
        QVERIFY(m_station->isValid());
        m_card = CardState();
        writeIni("视频设备", "value", QStringLiteral("test"));
        appState().g_video_settings_unlocked = true;
        appState().g_right_video_settings = true;
    }
    void cleanup()
    {
        // Deletes a dialog a test left open before its window goes.
        delete dlgConfig::current();
        delete m_cw;
        m_cw = nullptr;
        m_station.reset();
    }

    void startWithoutSettingsUsesTheDefaults()
    {
        loadWindow();
        // With no 视频设置 keys the window picks input 1, standard 1 and 768×576 by itself.
        QCOMPARE(m_card.input, 1);
        QCOMPARE(m_card.standard, 1);
        QCOMPARE(frameSize(), QSize(768, 576));
        // Missing adjustments leave the card's own values.
        QCOMPARE(m_card.raw[0], 128);
        CaptureCard *card = m_cw->card();
        QCOMPARE(card->subType(), 1);
        QVERIFY(!card->showDate() && !card->showTime());
        QVERIFY(DialogSeam::messages().isEmpty());
    }

    void keysRoundTripThroughTheCard()
    {
        writeIni("视频设置", "source", QStringLiteral("2"));
        writeIni("视频设置", "Standard", QStringLiteral("0"));
        writeIni("视频设置", "SubType", QStringLiteral("2"));
        writeIni("视频设置", "width", QStringLiteral("320"));
        writeIni("视频设置", "height", QStringLiteral("240"));
        writeIni("视频设置", "Brightness", QStringLiteral("5000"));
        writeIni("视频设置", "Contrast", QStringLiteral("2000"));
        writeIni("视频设置", "Hue", QStringLiteral("10000"));
        writeIni("视频设置", "Saturation", QStringLiteral("0"));
        writeIni("logo-date", "value", QStringLiteral("1"));
        writeIni("logo-date", "x", QStringLiteral("10"));
        writeIni("logo-date", "y", QStringLiteral("20"));
        // A value of -1 turns the time overlay off; the cekTime click later stores "1".
        writeIni("logo-time", "value", QStringLiteral("-1"));
        loadWindow();
        QCOMPARE(m_card.input, 2);
        QCOMPARE(m_card.standard, 0);
        // The expected values pair raw[0..3] with Brightness, Contrast, Hue and Saturation:
        // 5000→128, 2000→51, 10000→255, 0→0.
        QCOMPARE(m_card.raw[0], 128);
        QCOMPARE(m_card.raw[1], 51);
        QCOMPARE(m_card.raw[2], 255);
        QCOMPARE(m_card.raw[3], 0);
        QCOMPARE(frameSize(), QSize(320, 240));
        QVERIFY(m_cw->video()->options().dateOverlay);
        QCOMPARE(m_cw->video()->options().datePos, QPoint(10, 20));
        QVERIFY(!m_cw->video()->options().timeOverlay);

        // The settings button opens the dialog filled from the card.
        m_cw->cmd_vset_Click();
        dlgConfig *d = dlgConfig::current();
        QVERIFY(d);
        QCOMPARE(d->cbSource->currentIndex(), 2);
        QCOMPARE(d->cbStandard->currentIndex(), 0);
        QCOMPARE(d->cbSubType->currentIndex(), 2);
        QCOMPARE(d->editWidth->text(), QStringLiteral("320"));
        QCOMPARE(d->editHeight->text(), QStringLiteral("240"));
        QCOMPARE(d->srlBrightness->value(), onCard(5000));
        QCOMPARE(d->strContrast->text(), QString::number(onCard(2000)));
        QVERIFY(d->cekDate->isChecked());
        QCOMPARE(d->xDate->text(), QStringLiteral("10"));
        QVERIFY(!d->cekTime->isChecked());

        // Live changes: input, an adjustment shown as the card keeps it, format, overlay.
        d->cbSource->setCurrentIndex(1);
        // Changing the index alone is not expected to reach the card; the test calls the handler
        // itself.
        d->cbSource_Click();
        QCOMPARE(m_card.input, 1);
        d->srlContrast->setValue(7000);
        // 7000 becomes raw 179, and the bar and its label then snap to 7020, the value read back.
        QCOMPARE(m_card.raw[1], (7000 * 255 + 5000) / 10000);
        QCOMPARE(d->srlContrast->value(), onCard(7000));
        QCOMPARE(d->strContrast->text(), QString::number(onCard(7000)));
        d->editWidth->setText(QStringLiteral("400"));
        d->editHeight->setText(QStringLiteral("300"));
        d->btnResetParame->click();
        QTRY_COMPARE(frameSize(), QSize(400, 300));
        d->xTime->setText(QStringLiteral("5"));
        d->yTime->setText(QStringLiteral("6"));
        d->cekTime->click();
        QVERIFY(m_cw->video()->options().timeOverlay);
        QCOMPARE(m_cw->video()->options().timePos, QPoint(5, 6));
        // Positions typed without a click move the text only when the dialog closes.
        d->xDate->setText(QStringLiteral("30"));
        QCOMPARE(m_cw->video()->options().datePos, QPoint(10, 20));

        d->close();
        // Closing applies the typed date position that no click had applied yet.
        QCOMPARE(m_cw->video()->options().datePos, QPoint(30, 20));
        QCOMPARE(setIni("视频设置", "source"), QStringLiteral("1"));
        QCOMPARE(setIni("视频设置", "Standard"), QStringLiteral("0"));
        QCOMPARE(setIni("视频设置", "SubType"), QStringLiteral("2"));
        QCOMPARE(setIni("视频设置", "width"), QStringLiteral("400"));
        QCOMPARE(setIni("视频设置", "height"), QStringLiteral("300"));
        // Stored as the card reports it (5020), not as written (5000); Hue stays 10000 because 255
        // maps back to exactly 10000.
        QCOMPARE(setIni("视频设置", "Brightness"), QString::number(onCard(5000)));
        QCOMPARE(setIni("视频设置", "Contrast"), QString::number(onCard(7000)));
        QCOMPARE(setIni("视频设置", "Hue"), QStringLiteral("10000"));
        QCOMPARE(setIni("视频设置", "Saturation"), QStringLiteral("0"));
        QCOMPARE(setIni("logo-date", "value"), QStringLiteral("1"));
        QCOMPARE(setIni("logo-date", "x"), QStringLiteral("30"));
        QCOMPARE(setIni("logo-time", "value"), QStringLiteral("1"));
        QCOMPARE(setIni("logo-time", "y"), QStringLiteral("6"));

        // The next start applies what was stored.
        m_card = CardState();
        loadWindow();
        QCOMPARE(m_card.input, 1);
        // The stored 7020 maps back to raw 179, the same value the card held before, so the round
        // trip is stable.
        QCOMPARE(m_card.raw[1], (onCard(7000) * 255 + 5000) / 10000);
        QCOMPARE(frameSize(), QSize(400, 300));
        QVERIFY(m_cw->video()->options().timeOverlay);
        QCOMPARE(m_cw->video()->options().timePos, QPoint(5, 6));
    }

    void refusedFormat()
    {
        loadWindow();
        m_cw->cmd_vset_Click();
        dlgConfig *d = dlgConfig::current();
        d->editWidth->setText(QStringLiteral("2000"));
        d->btnResetParame->click();
        // Width 2000 is over maxWidth, so acceptsSize refuses it and the dialog reports the
        // failure.
        QCOMPARE(DialogSeam::messages(), QStringList{QStringLiteral("设置失败")});
        // The dialog shows what the card keeps, and that is what closing stores.
        QCOMPARE(d->editWidth->text(), QStringLiteral("768"));
        QCOMPARE(frameSize(), QSize(768, 576));
        // Only whole numbers can be typed into the size boxes.
        QTest::keyClicks(d->editHeight, QStringLiteral("x"));
        QCOMPARE(d->editHeight->text(), QStringLiteral("576"));
        d->close();
        QCOMPARE(setIni("视频设置", "width"), QStringLiteral("768"));

        // A stored format the card refuses at start is said.
        writeIni("视频设置", "width", QStringLiteral("2000"));
        // Clears earlier messages so that only the one from this start is counted.
        DialogSeam::reset();
        loadWindow();
        QCOMPARE(DialogSeam::messages().size(), 1);
        QVERIFY(DialogSeam::messages().first().startsWith(QStringLiteral("视频格式设置失败")));
        QCOMPARE(frameSize(), QSize(768, 576));
    }

    void closingWithoutApplyAndSignalCaption()
    {
        m_card.signal = false;
        loadWindow();
        m_cw->cmd_vset_Click();
        dlgConfig *d = dlgConfig::current();
        // The caption follows the card's signal state while the dialog is open, so it is waited
        // for rather than read once.
        QTRY_COMPARE(d->windowTitle(), QStringLiteral("视频设置: 无信号输入"));
        m_card.signal = true;
        QTRY_COMPARE(d->windowTitle(), QStringLiteral("视频设置: 有信号输入"));
        // A second use of the settings command refills from the card, dropping typed values.
        d->editWidth->setText(QStringLiteral("640"));
        m_cw->cmd_vset_Click();
        // The settings command reuses the open dialog instead of making a second one.
        QCOMPARE(dlgConfig::current(), d);
        QCOMPARE(d->editWidth->text(), QStringLiteral("768"));
        // Typed and not applied: stored all the same, for the next start.
        d->editWidth->setText(QStringLiteral("640"));
        d->editHeight->setText(QStringLiteral("480"));
        d->cbSubType->setCurrentIndex(4);
        d->close();
        // Closing without 应用 leaves the stream as it is but still stores the typed values, which
        // the next start then applies.
        QCOMPARE(frameSize(), QSize(768, 576));
        QCOMPARE(setIni("视频设置", "width"), QStringLiteral("640"));
        QCOMPARE(setIni("视频设置", "SubType"), QStringLiteral("4"));
        // The date box was never checked here, so closing stores 0.
        QCOMPARE(setIni("logo-date", "value"), QStringLiteral("0"));
        loadWindow();
        QCOMPARE(frameSize(), QSize(640, 480));
        QCOMPARE(m_cw->card()->subType(), 4);
    }
};

QTEST_MAIN(TestDlgConfig)
#include "tst_dlgconfig.moc"
