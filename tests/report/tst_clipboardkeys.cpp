// Cut, copy, paste and undo keys in every text box the station shows (the report page of the
// current and of an opened examination, the patient panels, the recorder, the template
// manager), with every kind of clipboard (text, rich text, a picture, empty, cleared, data cut
// from a box since destroyed), while tabs open and close, a template switch rebuilds the
// bodies and 新建 clears them. Seeded random sequences; the seed and the last steps are printed
// when one fails. Built with the sanitizers (scripts/sanitize.sh) a wrong memory access ends
// the test.
#include "common/stationfixture.h"
#include "frame/mainwindow/w_mdi.h"
#include "frame/startup/w_qidong.h"
#include "model/reportinfront.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/rtf/richtextbox.h"
#include "records/w_fieldwrite.h"
#include "report/reportdocs.h"
#include "report/w_rpt.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTest>
#include <memory>

namespace {

const QString kFindings = QStringLiteral("检查所见");

enum class Clip { Text, Rich, Picture, Empty, Cleared, FromDestroyedBox, FromDestroyedLine, Markdown };
const char *const kClipNames[] = {"text", "rich text", "picture", "empty", "cleared", "cut from a destroyed box",
                                  "cut from a destroyed line", "markdown"};

// What the operator cut before: a box that held it is gone when the paste comes.
void setClipboard(Clip kind)
{
    QClipboard *clip = QApplication::clipboard();
    switch (kind) {
    case Clip::Text:
        clip->setText(QStringLiteral("贴入的文字\n第二行"));
        break;
    case Clip::Rich: {
        auto *m = new QMimeData;
        m->setHtml(QStringLiteral("<p><b>粗体</b><img src=\"nowhere.png\"/><table><tr><td>格</td></tr></table></p>"));
        m->setText(QStringLiteral("粗体 格"));
        clip->setMimeData(m);
        break;
    }
    case Clip::Picture: {
        QImage picture(16, 12, QImage::Format_RGB32);
        picture.fill(Qt::blue);
        clip->setImage(picture);
        break;
    }
    case Clip::Empty:
        clip->setMimeData(new QMimeData);
        break;
    case Clip::Cleared:
        clip->clear();
        break;
    case Clip::FromDestroyedBox: {
        auto box = std::make_unique<RichTextBox>();
        box->setText(QStringLiteral("剪下的\n两段"));
        box->selectAll();
        box->cut();
        break;
    }
    case Clip::FromDestroyedLine: {
        auto line = std::make_unique<QLineEdit>(QStringLiteral("剪下的一行"));
        line->selectAll();
        line->cut();
        break;
    }
    case Clip::Markdown: {
        auto *m = new QMimeData;
        m->setData(QStringLiteral("text/markdown"), QByteArrayLiteral("# 标题\n\n* 一\n* 二\n"));
        m->setText(QStringLiteral("标题 一 二"));
        clip->setMimeData(m);
        break;
    }
    }
}

// Every box of a shown window that takes typing.
QVector<QPointer<QWidget>> textBoxes()
{
    QVector<QPointer<QWidget>> boxes;
    for (QWidget *top : QApplication::topLevelWidgets()) {
        if (!top->isVisible())
            continue;
        QList<QWidget *> found;
        for (QLineEdit *e : top->findChildren<QLineEdit *>())
            found << e;
        for (QTextEdit *e : top->findChildren<QTextEdit *>())
            found << e;
        for (QPlainTextEdit *e : top->findChildren<QPlainTextEdit *>())
            found << e;
        for (QWidget *w : found) {
            if (w->isVisible() && w->isEnabled())
                boxes << w;
        }
    }
    return boxes;
}

struct Key {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const char *name;
};
const Key kKeys[] = {{Qt::Key_V, Qt::ControlModifier, "Ctrl+V"},        {Qt::Key_X, Qt::ControlModifier, "Ctrl+X"},
                     {Qt::Key_C, Qt::ControlModifier, "Ctrl+C"},        {Qt::Key_Z, Qt::ControlModifier, "Ctrl+Z"},
                     {Qt::Key_A, Qt::ControlModifier, "Ctrl+A"},        {Qt::Key_Insert, Qt::ShiftModifier, "Shift+Insert"},
                     {Qt::Key_Y, Qt::ControlModifier, "Ctrl+Y"},        {Qt::Key_V, Qt::ControlModifier, "Ctrl+V"}};

} // namespace

class TestClipboardKeys : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;
    W_MDI *mdi = nullptr;
    QStringList steps;   // the last steps, printed when a check fails

    w_rpt *current() const { return w_rpt::byTag(QStringLiteral("rpt_cur")); }
    void step(const QString &what)
    {
        // ES_CLIPBOARD_TRACE=1 prints every step as it is taken: a crash ends the test before
        // a failure can print the trail.
        static const bool trace = qEnvironmentVariableIsSet("ES_CLIPBOARD_TRACE");
        if (trace)
            qInfo("step: %s", qPrintable(what));
        steps << what;
        if (steps.size() > 40)
            steps.removeFirst();
    }
    QString trail() const { return QStringLiteral("\n  ") + steps.join(QStringLiteral("\n  ")); }

    // A stored examination to open.
    void saveOne()
    {
        w_fieldwrite::instance()->setFieldText(QStringLiteral("姓名"), QStringLiteral("张三丰"));
        for (RichTextBox *b : current()->bodies())
            if (!b->isHidden() && b->toolTip() == kFindings)
                b->setText(QStringLiteral("存过的所见"));
        mdi->save_bg();
        QVERIFY(!storedExamRow(QStringLiteral("1")).isEmpty());
    }

    void keysInto(QWidget *box, const Key &k)
    {
        box->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(box, k.key, k.mods);
    }

    // A step that changes what is shown: tabs, bodies, panels.
    void shuffle(QRandomGenerator &rng)
    {
        // Questions the steps ask (save the change?) are answered No or Cancel at random.
        DialogSeam::reset();
        DialogSeam::queueAnswer(rng.bounded(2) ? ID_NO : ID_CANCEL);
        switch (rng.bounded(7)) {
        case 0:
            step(QStringLiteral("open examination 1"));
            reportdocs::openStoredExam(storedExamRow(QStringLiteral("1")));
            break;
        case 1:
            step(QStringLiteral("close the opened tab"));
            mdi->closeopen();
            break;
        case 2: {
            const int next = (mdi->cb_rptlist->currentIndex() + 1) % std::max(1, mdi->cb_rptlist->count());
            step(QStringLiteral("template %1").arg(mdi->cb_rptlist->itemText(next)));
            mdi->cb_rptlist->setCurrentIndex(next);
            break;
        }
        case 3:
            step(QStringLiteral("新建"));
            mdi->new_bg();
            break;
        case 4:
            step(QStringLiteral("信息录入"));
            mdi->xp_binginfo->click();
            break;
        case 5:
            step(QStringLiteral("the other tab"));
            mdi->showReport(!reportInFront().opened());
            break;
        default:
            step(QStringLiteral("录像"));
            mdi->cmd_luzhi_Click();
            break;
        }
        // Whatever the step left for later (deleted boxes, a rebuilt page) happens now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }

private Q_SLOTS:
    void init()
    {
        st = std::make_unique<StationFixture>();
        QVERIFY(st->isValid());
        ini_write(QStringLiteral("视频设备"), QStringLiteral("value"), QStringLiteral("test"), st->setIni());
        QVERIFY((new w_qidong)->Form_Load());
        mdi = W_MDI::existing();
        QVERIFY(mdi);
        DialogSeam::reset();
        steps.clear();
    }
    void cleanup()
    {
        QApplication::clipboard()->clear();
        unloadStation();
        st.reset();
    }

    // Each clipboard pasted into every box in turn, the page rebuilt between rounds.
    void everyClipboardInEveryBox_data()
    {
        QTest::addColumn<int>("kind");
        for (int k = 0; k < int(std::size(kClipNames)); ++k)
            QTest::newRow(kClipNames[k]) << k;
    }
    void everyClipboardInEveryBox()
    {
        QFETCH(int, kind);
        saveOne();
        reportdocs::openStoredExam(storedExamRow(QStringLiteral("1")));
        mdi->xp_binginfo->click();
        mdi->cmd_luzhi_Click();
        for (const Key &k : kKeys) {
            for (const QPointer<QWidget> &box : textBoxes()) {
                if (!box)
                    continue;
                setClipboard(Clip(kind));
                step(QStringLiteral("%1 in %2 (%3)").arg(QLatin1String(k.name), box->objectName(),
                                                         QLatin1String(box->metaObject()->className())));
                keysInto(box, k);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        }
        QVERIFY2(mdi->isVisible(), qPrintable(trail()));
    }

    // Pasted text lands in the body with the focus, whichever report is in front.
    void pasteLandsInTheBodyWithTheFocus_data()
    {
        QTest::addColumn<bool>("opened");
        QTest::addColumn<int>("kind");
        QTest::newRow("current, text") << false << int(Clip::Text);
        QTest::newRow("current, cut from a destroyed box") << false << int(Clip::FromDestroyedBox);
        QTest::newRow("opened, text") << true << int(Clip::Text);
        QTest::newRow("opened, cut from a destroyed box") << true << int(Clip::FromDestroyedBox);
    }
    void pasteLandsInTheBodyWithTheFocus()
    {
        QFETCH(bool, opened);
        QFETCH(int, kind);
        saveOne();
        if (opened)
            QVERIFY(reportdocs::openStoredExam(storedExamRow(QStringLiteral("1"))));
        w_rpt *front = activeReport();
        QVERIFY(front);
        RichTextBox *findings = nullptr;
        for (RichTextBox *b : front->bodies())
            if (!b->isHidden() && b->toolTip() == kFindings)
                findings = b;
        QVERIFY(findings);
        setClipboard(Clip(kind));
        const QString pasted = QApplication::clipboard()->text().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        QVERIFY(!pasted.isEmpty());
        findings->moveCursor(QTextCursor::End);
        const QString before = findings->Text();
        keysInto(findings, kKeys[0]);
        QCOMPARE(findings->Text(), before + pasted);
    }

    // Random steps: tabs, templates, 新建, panels, clipboards and keys in any box.
    void randomSequences_data()
    {
        QTest::addColumn<quint32>("seed");
        const QByteArray fixed = qgetenv("ES_CLIPBOARD_SEED");
        if (!fixed.isEmpty()) {
            QTest::newRow(fixed.constData()) << quint32(fixed.toUInt());
            return;
        }
        for (quint32 seed : {11u, 62u, 4242u})
            QTest::newRow(qPrintable(QString::number(seed))) << seed;
    }
    void randomSequences()
    {
        QFETCH(quint32, seed);
        QRandomGenerator rng(seed);
        saveOne();
        for (int n = 0; n < 120; ++n) {
            const int what = rng.bounded(10);
            if (what < 3) {
                shuffle(rng);
            } else if (what < 5) {
                const Clip kind = Clip(rng.bounded(int(std::size(kClipNames))));
                step(QStringLiteral("clipboard: %1").arg(QLatin1String(kClipNames[int(kind)])));
                setClipboard(kind);
            } else {
                const QVector<QPointer<QWidget>> boxes = textBoxes();
                if (boxes.isEmpty())
                    continue;
                QWidget *box = boxes[rng.bounded(int(boxes.size()))];
                const Key &k = kKeys[rng.bounded(int(std::size(kKeys)))];
                step(QStringLiteral("%1 in %2 (%3)").arg(QLatin1String(k.name), box->objectName(),
                                                         QLatin1String(box->metaObject()->className())));
                keysInto(box, k);
            }
        }
        QVERIFY2(mdi->isVisible(), qPrintable(QStringLiteral("seed %1:%2").arg(seed).arg(trail())));
    }
};

QTEST_MAIN(TestClipboardKeys)
#include "tst_clipboardkeys.moc"
