// The pre-capture area: item names that could leave yucai/ are refused, an import copies the
// held stills in capture order to free numbers byte for byte and removes the item only when
// every copy arrived, the window's add, import and status, how it is shown and folded away,
// and the Enter-key import.
#include "common/stationfixture.h"
#include "model/appstate.h"
#include "model/examdocument.h"
#include "images/precapture.h"
#include "images/w_currday.h"
#include "images/w_imglist.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/savefile.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QComboBox>
#include <QtTest>

namespace {

QByteArray bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A held still whose bytes tell its name.
void hold(const QString &folder, const QString &name)
{
    QDir().mkpath(folder);
    QFile f(folder + name);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("still " + name.toUtf8());
}

QStringList filesIn(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

class TestPrecapture : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> m_station;
    QString m_image;
    const QString m_item = QStringLiteral("检查号=15");

    // An item with the held stills 0t, 1t, 2t and 10t.
    QString makeItem()
    {
        [&] { QVERIFY(precapture::addItem(m_item)); }();
        const QString folder = precapture::itemFolder(m_item);
        for (const char *n : {"0t.bmp", "10t.bmp", "1t.bmp", "2t.bmp"})
            hold(folder, QString::fromLatin1(n));
        return folder;
    }

private Q_SLOTS:
    void init()
    {
        m_station = std::make_unique<StationFixture>();
        QVERIFY(m_station->isValid());
        QVERIFY(db_open());
        m_image = m_station->path(QStringLiteral("2026-12/1/image/"));
        QVERIFY(QDir().mkpath(m_image));
        placeStills(currentDocument(), m_image);
    }
    void cleanup()
    {
        setWriteFaultForTesting({});
        delete w_currday::existing();
        db_close();
        m_station.reset();
    }

    void unsafeNamesAreRefused_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("parent") << QStringLiteral("../x");
        QTest::newRow("dots") << QStringLiteral("..");
        QTest::newRow("slash") << QStringLiteral("a/b");
        QTest::newRow("backslash") << QStringLiteral("a\\b");
        QTest::newRow("control") << QStringLiteral("a\tb");
        QTest::newRow("blank") << QStringLiteral(" ");
        QTest::newRow("300 bytes") << QString(100, QChar(0x80C3));
    }
    void unsafeNamesAreRefused()
    {
        QFETCH(QString, value);
        QVERIFY(precapture::itemName(QStringLiteral("检查号"), value).isEmpty());
        QVERIFY(precapture::markerPath(QStringLiteral("检查号=") + value).isEmpty());
        QVERIFY(!precapture::addItem(QStringLiteral("检查号=") + value));
        // The window says so and creates nothing.
        w_currday *w = w_currday::instance();
        w->formint();
        w->cb_name->setCurrentText(QStringLiteral("检查号"));
        w->txt_value->setText(value);
        DialogSeam::reset();
        w->exbt_pp_Click();
        QCOMPARE(DialogSeam::messages().size(), 1);
        QVERIFY(DialogSeam::messages().first().contains(value));
        QCOMPARE(filesIn(precapture::root()), QStringList());
        QCOMPARE(filesIn(m_station->dir()).contains(QStringLiteral("x")), false);
    }

    void importCopiesInCaptureOrderAndRemovesTheItem()
    {
        for (const char *n : {"0.bmp", "1.del", "2.bmp"})
            hold(m_image, QString::fromLatin1(n));
        const QString folder = makeItem();
        const precapture::ImportResult r = precapture::importItem(m_item, m_image);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(r.names, (QStringList{"3.bmp", "4.bmp", "5.bmp", "6.bmp"}));
        QCOMPARE(bytes(m_image + "3.bmp"), QByteArray("still 0t.bmp"));
        QCOMPARE(bytes(m_image + "4.bmp"), QByteArray("still 1t.bmp"));
        QCOMPARE(bytes(m_image + "5.bmp"), QByteArray("still 2t.bmp"));
        QCOMPARE(bytes(m_image + "6.bmp"), QByteArray("still 10t.bmp"));
        QCOMPARE(bytes(m_image + "2.bmp"), QByteArray("still 2.bmp"));   // nothing replaced
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(filesIn(precapture::root()), QStringList());
    }

    void failedCopyLosesNothing()
    {
        hold(m_image, QStringLiteral("0.bmp"));
        const QString folder = makeItem();
        // The third copy (target 3.bmp) fails.
        setWriteFaultForTesting([this](const QString &p) { return p == m_image + "3.bmp"; });
        const precapture::ImportResult r = precapture::importItem(m_item, m_image);
        QVERIFY(!r.ok);
        QVERIFY(!r.error.isEmpty());
        QCOMPARE(filesIn(m_image), QStringList{"0.bmp"});
        QCOMPARE(filesIn(folder), (QStringList{"0t.bmp", "10t.bmp", "1t.bmp", "2t.bmp"}));
        QVERIFY(precapture::exists(m_item));
    }

    void nextValue_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("next");
        QTest::newRow("number") << "15" << "16";
        QTest::newRow("letters") << "A15" << "";
        QTest::newRow("zero") << "0" << "";
        QTest::newRow("rounds to zero") << "0.3" << "";
        QTest::newRow("too large") << "99999999999" << "";
    }
    void nextValue()
    {
        QFETCH(QString, value);
        QFETCH(QString, next);
        QCOMPARE(precapture::nextValue(value), next);
    }

    void windowAddsStartsAndImports()
    {
        QStringList indicator;
        precaptureHooks().indicator = [&](bool shown, const QString &caption, const QColor &) {
            indicator << (shown ? caption : QString());
        };
        w_currday *w = w_currday::instance();
        w->formint();
        QCOMPARE(w->cb_name->findText(QStringLiteral("标识号")), -1);
        const int count = w->cb_name->count();
        w->formint();
        QCOMPARE(w->cb_name->count(), count);   // each column once

        w->cb_name->setCurrentText(QStringLiteral("检查号"));
        w->txt_value->setText(QStringLiteral("15 "));
        w->exbt_pp_Click();
        QVERIFY(precapture::exists(m_item));
        QCOMPARE(w->txt_value->text(), QStringLiteral("16"));
        QVERIFY(appState().g_yc_active);
        QCOMPARE(appState().g_yc_path, precapture::itemFolder(m_item));
        QCOMPARE(w->lb_ycshow->text(), m_item);
        // Blinking, and the tab bar's indicator while minimised (as the area starts).
        QVERIFY(w->isMinimised());
        QTRY_VERIFY(indicator.contains(QStringLiteral("当前为“检查号=15”采集图像......")));
        QTRY_COMPARE(w->Label1->text(), QStringLiteral("当前暂存图："));

        hold(precapture::itemFolder(m_item), QStringLiteral("0t.bmp"));
        DialogSeam::reset();
        DialogSeam::queueAnswer(ID_YES);
        w->exbt_ycin_Click();
        QCOMPARE(filesIn(m_image), QStringList{"0.bmp"});
        QVERIFY(!precapture::exists(m_item));
        QVERIFY(!appState().g_yc_active);
        QCOMPARE(indicator.last(), QString());
        QVERIFY(currentDocument().precaptureImported());
        QVERIFY(currentDocument().modified());
        QCOMPARE(w_imglist::instance()->grid->fileName(0), QStringLiteral("0.bmp"));
    }

    void imageListButtonShowsAndFoldsTheArea()
    {
        QStringList indicator;
        precaptureHooks().indicator = [&](bool shown, const QString &caption, const QColor &) {
            indicator << (shown ? caption : QString());
        };
        QWidget owner;
        owner.show();
        w_currday *w = w_currday::instance(&owner);
        QVERIFY(!w->isVisible());
        w->openFromImageList(&owner);
        QVERIFY(w->isVisible());
        // Owned, so the window manager keeps it in front of the main window.
        QCOMPARE(w->parentWidget(), &owner);
        QCOMPARE(w->windowType(), Qt::Dialog);

        w->cb_name->setCurrentText(QStringLiteral("检查号"));
        w->txt_value->setText(QStringLiteral("15"));
        w->exbt_pp_Click();
        QVERIFY(appState().g_yc_active);
        // Minimised by the window manager, it folds away (the owner stays as it was) and
        // pre-capture goes on, told by the tab bar's indicator.
        w->setWindowState(Qt::WindowMinimized);
        QTRY_VERIFY(w->isMinimised() && !w->isVisible());
        QVERIFY(!(w->windowState() & Qt::WindowMinimized));
        QVERIFY(!owner.isMinimized());
        QVERIFY(w->isOpen() && appState().g_yc_active);
        QCOMPARE(indicator.last(), QStringLiteral("当前为“检查号=15”采集图像......"));
        // The indicator's click brings it back and hides the indicator.
        w->toggleMinimised();
        QVERIFY(w->isVisible() && !w->isMinimised());
        QCOMPARE(indicator.last(), QString());
        // The image list's button folds it away too.
        w->openFromImageList(&owner);
        QVERIFY(!w->isVisible() && w->isMinimised() && w->isOpen());
        w->openFromImageList(&owner);
        QVERIFY(w->isVisible());
        w->file_yc_DblClick();
        QVERIFY(appState().g_yc_active);

        // Closed, it stops pre-capture and opens again from the button.
        DialogSeam::reset();
        DialogSeam::queueAnswer(ID_YES);
        QVERIFY(w->close());
        QVERIFY(!appState().g_yc_active);
        QVERIFY(!w->isOpen() && !w->isVisible());
        w->openFromImageList(&owner);
        QVERIFY(w->isVisible());
    }

    void enterImportAsksAndKeepsTheFlag()
    {
        makeItem();
        // No: nothing moves and the Enter goes on.
        DialogSeam::queueAnswer(ID_NO);
        QVERIFY(w_currday::enterImport(QStringLiteral("检查号"), QStringLiteral("15")));
        QVERIFY(precapture::exists(m_item));
        // A value naming no item (or an unsafe one) asks nothing.
        DialogSeam::reset();
        QVERIFY(w_currday::enterImport(QStringLiteral("检查号"), QStringLiteral("15 ")));
        QVERIFY(w_currday::enterImport(QStringLiteral("检查号"), QStringLiteral("../15")));
        QCOMPARE(DialogSeam::asked().size(), 0);

        DialogSeam::queueAnswer(ID_YES);
        QVERIFY(w_currday::enterImport(QStringLiteral("检查号"), QStringLiteral("15")));
        QCOMPARE(filesIn(m_image), (QStringList{"0.bmp", "1.bmp", "2.bmp", "3.bmp"}));
        QCOMPARE(bytes(m_image + "3.bmp"), QByteArray("still 10t.bmp"));
        QVERIFY(currentDocument().precaptureImported());
        QVERIFY(!currentDocument().modified());

        // A second item into the same report: the imported-once question, whose No stops the Enter.
        makeItem();
        DialogSeam::reset();
        DialogSeam::queueAnswer(ID_YES);
        DialogSeam::queueAnswer(ID_NO);
        QVERIFY(!w_currday::enterImport(QStringLiteral("检查号"), QStringLiteral("15")));
        QCOMPARE(DialogSeam::messages().last(), QStringLiteral("该报告已经导入过一次图片，仍然要继续导入吗！"));
        QVERIFY(precapture::exists(m_item));
    }
};

QTEST_MAIN(TestPrecapture)
#include "tst_precapture.moc"
