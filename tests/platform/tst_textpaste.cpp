// The paste keys in every kind of text box: data without a format is not handed to the box
// (Qt 6.4 reads past an empty format list and the program ends), data with one is pasted as
// before.
#include "platform/rtf/richtextbox.h"
#include "platform/textpaste.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>
#include <memory>

namespace {

std::unique_ptr<QWidget> makeBox(const QString &kind)
{
    if (kind == QLatin1String("QTextEdit"))
        return std::make_unique<QTextEdit>();
    if (kind == QLatin1String("QPlainTextEdit"))
        return std::make_unique<QPlainTextEdit>();
    if (kind == QLatin1String("QLineEdit"))
        return std::make_unique<QLineEdit>();
    return std::make_unique<RichTextBox>();
}

QString boxText(QWidget *box)
{
    if (auto *r = qobject_cast<RichTextBox *>(box))
        return r->Text();
    if (auto *t = qobject_cast<QTextEdit *>(box))
        return t->toPlainText();
    if (auto *p = qobject_cast<QPlainTextEdit *>(box))
        return p->toPlainText();
    return static_cast<QLineEdit *>(box)->text();
}

} // namespace

class TestTextPaste : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        textpaste::guardEmptyPastes();
        textpaste::guardEmptyPastes();   // a second call installs nothing more
    }
    void cleanup() { QApplication::clipboard()->clear(); }

    void canHandOver()
    {
        QVERIFY(!textpaste::canHandOver(nullptr));
        QMimeData empty;
        QVERIFY(!textpaste::canHandOver(&empty));
        QMimeData text;
        text.setText(QStringLiteral("x"));
        QVERIFY(textpaste::canHandOver(&text));
        QMimeData picture;
        picture.setImageData(QImage(2, 2, QImage::Format_RGB32));
        QVERIFY(textpaste::canHandOver(&picture));
    }

    void pasteKeys_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("clip");       // "empty", "text", "picture"
        QTest::addColumn<QString>("pasted");     // what the box then holds after "ab"
        for (const char *kind : {"RichTextBox", "QTextEdit", "QPlainTextEdit", "QLineEdit"}) {
            for (const auto &[key, mods, keyName] :
                 {std::tuple{int(Qt::Key_V), int(Qt::ControlModifier), "Ctrl+V"},
                  std::tuple{int(Qt::Key_Insert), int(Qt::ShiftModifier), "Shift+Insert"}}) {
                const QString row = QStringLiteral("%1, %2, ").arg(QLatin1String(kind), QLatin1String(keyName));
                QTest::newRow(qPrintable(row + QStringLiteral("empty data")))
                    << kind << key << mods << "empty" << "ab";
                QTest::newRow(qPrintable(row + QStringLiteral("text")))
                    << kind << key << mods << "text" << "ab贴入";
                QTest::newRow(qPrintable(row + QStringLiteral("picture")))
                    << kind << key << mods << "picture" << "ab";
            }
        }
    }
    void pasteKeys()
    {
        QFETCH(QString, kind);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, clip);
        QFETCH(QString, pasted);
        auto box = makeBox(kind);
        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box.get()));
        QTest::keyClicks(box.get(), QStringLiteral("ab"));
        auto *data = new QMimeData;
        if (clip == QLatin1String("text"))
            data->setText(QStringLiteral("贴入"));
        else if (clip == QLatin1String("picture"))
            data->setImageData(QImage(4, 4, QImage::Format_RGB32));
        QApplication::clipboard()->setMimeData(data);
        QTest::keyClick(box.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(boxText(box.get()), pasted);
        // Other keys of the box are not taken.
        QTest::keyClick(box.get(), Qt::Key_C);
        QCOMPARE(boxText(box.get()), pasted + QLatin1Char('c'));
    }
};

QTEST_MAIN(TestTextPaste)
#include "tst_textpaste.moc"
