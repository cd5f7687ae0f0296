// What a paste leaves where the operator works all day, once saved (F7): the report's bodies take
// back a paste by their own menu's 粘贴 with one undo, as Qt's own box takes back its own paste,
// and save what they show; a one-line record box holds one line of whatever is pasted into it,
// and kv.mdb, the report's saved layout and the page read back after opening hold that same
// line; and a record box after the keys that once left a character nobody typed holds and saves
// what Qt's own box would hold.
#include "common/stationfixture.h"
#include "frame/mainwindow/w_mdi.h"
#include "model/examdocument.h"
#include "model/reportlayout.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/rtf/richtextbox.h"
#include "records/w_fieldwrite.h"
#include "report/reportdocs.h"
#include "report/w_rpt.h"
#include "templates/frmbgl.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSqlQuery>
#include <QTest>

namespace {

w_rpt *current() { return w_rpt::byTag(QStringLiteral("rpt_cur")); }

RichTextBox *bodyNamed(w_rpt *r, const QString &name)
{
    for (RichTextBox *b : r->bodies())
        if (!b->isHidden() && b->toolTip() == name)
            return b;
    return nullptr;
}

// The page's box of a record column.
QLineEdit *pageField(w_rpt *r, const QString &column)
{
    for (int j = 0; j < r->fieldCaptions().size(); ++j)
        if (r->fieldCaptions()[j]->text() == column + QStringLiteral("："))
            return r->fieldBoxes()[j];
    return nullptr;
}

// The column's value in the row of id as the database holds it.
QString rowText(const QString &id, const QString &column)
{
    QSqlQuery q(g_db_connection());
    if (!q.exec(QStringLiteral("select %1 from zhu where 标识号=%2").arg(column, id)) || !q.next())
        return QStringLiteral("<no row>");
    return q.value(0).isNull() ? QStringLiteral("NULL") : q.value(0).toString();
}

// The field's value in the report saved for the examination, and the saved file's bytes.
QString savedValue(const ExamDocument &exam, const QString &column)
{
    ReportLayout layout;
    if (!readReportLayout(savedLayoutPath(exam.dir(), exam.templ()), &layout))
        return QStringLiteral("<no report>");
    for (const LayoutElement &e : layout.field)
        if (e.name == column)
            return e.fieldValue;
    return QStringLiteral("<no field>");
}
QByteArray savedBytes(const ExamDocument &exam)
{
    QFile f(savedLayoutPath(exam.dir(), exam.templ()));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A key handed straight to a box, as Qt's own box takes it: no filter of the station sees it.
void qtKey(QWidget *box, QKeyCombination key, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers(), text);
    static_cast<QObject *>(box)->event(&press);
    QKeyEvent release(QEvent::KeyRelease, key.key(), key.keyboardModifiers(), text);
    static_cast<QObject *>(box)->event(&release);
}

// Chooses the item of the menu open now, as the operator does: false when no menu shows it.
bool choose(const QString &caption)
{
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    if (!menu)
        return false;
    for (QAction *a : menu->actions())
        if (a->isVisible() && a->isEnabled() && a->text().section(QLatin1Char('\t'), 0, 0) == caption) {
            menu->setActiveAction(a);
            QTest::keyClick(menu, Qt::Key_Return);
            return true;
        }
    menu->close();
    return false;
}

} // namespace

class TestPastedText : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;
    W_MDI *mdi = nullptr;

    // The steps on the box and, the same keys, on a plain box of Qt's: "t:X" types X, "menu"
    // pastes by the box's right-click menu (Qt's box by its own paste key), "undo" and "redo".
    // After each step both show the same text.
    void runBesideQts(QWidget *box, QWidget *viewport, QWidget *qts, const QStringList &steps,
                      const std::function<QString()> &shown, const std::function<QString()> &qtShown)
    {
        QStringList done;
        for (const QString &step : steps) {
            done << step;
            if (step.startsWith(QLatin1String("t:"))) {
                for (const QChar c : step.mid(2)) {
                    QTest::keyClick(box, c.toLatin1());
                    qtKey(qts, Qt::Key(c.toUpper().unicode()), c);
                }
            } else if (step == QLatin1String("menu")) {
                // Where nothing is written: the caret stays where the keys left it.
                const QPoint at(viewport->width() - 4, viewport->height() - 4);
                QTest::mouseClick(viewport, Qt::RightButton, {}, at);
                QTRY_VERIFY(QApplication::activePopupWidget());
                QVERIFY(choose(QStringLiteral("粘贴")));
                qtKey(qts, QKeyCombination(Qt::ControlModifier, Qt::Key_V));
            } else {
                const QKeySequence::StandardKey k = step == QLatin1String("undo") ? QKeySequence::Undo : QKeySequence::Redo;
                QTest::keySequence(box, k);
                qtKey(qts, QKeySequence(k)[0]);
            }
            QVERIFY2(shown() == qtShown(), qPrintable(done.join(QLatin1Char(' ')) + QStringLiteral(": ours \"") + shown()
                                                      + QStringLiteral("\", Qt's \"") + qtShown() + QLatin1Char('"')));
        }
    }

private Q_SLOTS:
    void init()
    {
        mdi = startStation(st);
        QVERIFY(mdi);
        DialogSeam::reset();
    }
    void cleanup()
    {
        delete frmbgl::loaded();
        QApplication::clipboard()->clear();
        unloadStation();
        st.reset();
    }

    void bodyMenuPaste_data()
    {
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("clip");
        QTest::addColumn<QStringList>("steps");
        const QStringList sequences[] = {
            QStringLiteral("t:ABC menu undo").split(QLatin1Char(' ')),
            QStringLiteral("t:ABC menu t:D undo undo redo").split(QLatin1Char(' ')),
            QStringLiteral("t:ABC menu menu undo undo redo redo undo").split(QLatin1Char(' ')),
            QStringLiteral("t:AB menu undo undo redo t:C menu undo").split(QLatin1Char(' ')),
        };
        for (const char *body : {"检查所见", "诊断意见"})
            for (const char *clip : {"UU", "UU\nVV"})
                for (int i = 0; i < int(std::size(sequences)); ++i)
                    QTest::newRow(qPrintable(QStringLiteral("%1, %2, %3")
                                                 .arg(QString::fromUtf8(body), QString::fromLatin1(clip).replace(QLatin1Char('\n'), QLatin1String("\\n")),
                                                      sequences[i].join(QLatin1Char(' ')))))
                        << QString::fromUtf8(body) << QString::fromLatin1(clip) << sequences[i];
    }
    // A body's own menu's 粘贴, then undo and redo, as Qt's box with its own paste; F7 saves what
    // the body shows.
    void bodyMenuPaste()
    {
        QFETCH(QString, body);
        QFETCH(QString, clip);
        QFETCH(QStringList, steps);
        w_rpt *r = current();
        QVERIFY(r);
        RichTextBox *box = bodyNamed(r, body);
        QVERIFY(box);
        mdi->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(mdi));
        // The operator scrolls the body into view and clicks into it.
        for (QWidget *w = box->parentWidget(); w; w = w->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(w))
                area->ensureWidgetVisible(box);
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(4, 4));
        box->setFocus(Qt::MouseFocusReason);   // the offscreen window may hold the page's lower part out of sight
        QTRY_VERIFY(box->hasFocus());
        QTextEdit qts;
        QApplication::clipboard()->setText(clip);
        runBesideQts(box, box->viewport(), &qts, steps, [box] { return box->toPlainText(); },
                     [&qts] { return qts.toPlainText(); });
        if (QTest::currentTestFailed())
            return;
        mdi->save_bg();
        const QString id = currentDocument().id();
        QCOMPARE(rowText(id, body).replace(QLatin1String("\r\n"), QLatin1String("\n")), qts.toPlainText());
    }

    // 模板管理's 所见 and 描述, by their menu's 粘贴: as Qt's box with its own paste.
    void templateManagerMenuPaste_data()
    {
        QTest::addColumn<bool>("second");
        QTest::newRow("所见") << false;
        QTest::newRow("描述") << true;
    }
    void templateManagerMenuPaste()
    {
        QFETCH(bool, second);
        frmbgl *m = frmbgl::instance();
        m->open();
        QVERIFY(QTest::qWaitForWindowExposed(m));
        RichTextBox *box = second ? m->rchms : m->rchsj;
        box->setText(QString());   // as Qt's box, empty
        m->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m));
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        QTextEdit qts;
        QApplication::clipboard()->setText(QStringLiteral("UU"));
        runBesideQts(box, box->viewport(), &qts,
                     QStringLiteral("t:ABC menu undo redo t:D menu undo undo").split(QLatin1Char(' ')),
                     [box] { return box->toPlainText(); }, [&qts] { return qts.toPlainText(); });
    }

    // A paste of several lines and control characters into a record box, by the page's box or
    // the panel's: the box, kv.mdb, the saved report and the page of the examination opened
    // again hold one line, the same, and no NUL reaches the saved report.
    void oneLineSaved_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("column");
        for (const char *column : {"姓名", "年龄"})
            for (const char *where : {"page", "panel"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(QLatin1String(where), QString::fromUtf8(column))))
                    << QString::fromLatin1(where) << QString::fromUtf8(column);
    }
    void oneLineSaved()
    {
        QFETCH(QString, where);
        QFETCH(QString, column);
        w_rpt *r = current();
        QVERIFY(r);
        QWidget *box = nullptr;
        if (where == QLatin1String("page")) {
            box = pageField(r, column);
        } else {
            mdi->xp_binginfo->click();
            w_fieldwrite *panel = w_fieldwrite::instance();
            const int i = panel->fieldIndex(column);
            QVERIFY(i >= 0);
            box = panel->t_field[i];
        }
        QVERIFY(box);
        box->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(box->window()));
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        QApplication::clipboard()->setText(QStringLiteral("张\r\n三\t丰") + QChar(0) + QStringLiteral("\x1b\n"));
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        const QString line = QStringLiteral("张 三 丰 ");
        QTRY_COMPARE(currentDocument().recordValue(column), line);
        mdi->save_bg();
        const QString id = currentDocument().id();
        QCOMPARE(rowText(id, column), line);
        if (pageField(r, column)) {
            QCOMPARE(pageField(r, column)->text(), line);
            QCOMPARE(savedValue(currentDocument(), column), line);
        }
        const QByteArray saved = savedBytes(currentDocument());
        QVERIFY(!saved.isEmpty());
        QVERIFY(!saved.contains('\0'));
        QVERIFY(!saved.contains('\x1b'));
        // Opened again, the page shows the line saved.
        QVERIFY(reportdocs::openStoredExam(storedExamRow(id)));
        w_rpt *opened = w_rpt::byTag(QStringLiteral("rpt_open"));
        QVERIFY(opened);
        if (QLineEdit *field = pageField(opened, column))
            QCOMPARE(field->text(), line);
        QCOMPARE(openedDocument().recordValue(column), line);
    }

    // The keys that left a character nobody typed in 姓名, the page's box and the panel's: what Qt's
    // box holds after each step, and F7 saves it.
    void recordBoxAsQts_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("saved");
        const QStringList emptiedFirst = QStringLiteral("t:ab all del paste undo t:ab undo paste").split(QLatin1Char(' '));
        const QStringList takenBack = QStringLiteral("all del t:ab undo paste undo").split(QLatin1Char(' '));
        for (const char *where : {"page", "panel"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, emptied first").arg(QLatin1String(where))))
                << QString::fromLatin1(where) << emptiedFirst << "PQ7";
            QTest::newRow(qPrintable(QStringLiteral("%1, taken back").arg(QLatin1String(where))))
                << QString::fromLatin1(where) << takenBack << "";
        }
    }
    void recordBoxAsQts()
    {
        QFETCH(QString, where);
        QFETCH(QStringList, steps);
        QFETCH(QString, saved);
        w_rpt *r = current();
        QVERIFY(r);
        QWidget *box = nullptr;
        QLineEdit *line = nullptr;
        const QString column = QStringLiteral("姓名");
        if (where == QLatin1String("page")) {
            line = pageField(r, column);
            box = line;
        } else {
            mdi->xp_binginfo->click();
            w_fieldwrite *panel = w_fieldwrite::instance();
            const int i = panel->fieldIndex(column);
            QVERIFY(i >= 0);
            box = panel->t_field[i];
            line = panel->t_field[i]->lineEdit();
        }
        QVERIFY(box && line);
        box->window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(box->window()));
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        QApplication::clipboard()->setText(QStringLiteral("PQ7"));
        QLineEdit qts;
        QStringList done;
        for (const QString &step : steps) {
            done << step;
            if (step.startsWith(QLatin1String("t:"))) {
                for (const QChar c : step.mid(2)) {
                    QTest::keyClick(box, c.toLatin1());
                    qtKey(&qts, Qt::Key(c.toUpper().unicode()), c);
                }
                continue;
            }
            const QKeyCombination key = step == QLatin1String("paste") ? QKeyCombination(Qt::ControlModifier, Qt::Key_V)
                : step == QLatin1String("all")                         ? QKeySequence(QKeySequence::SelectAll)[0]
                : step == QLatin1String("del")                         ? QKeyCombination(Qt::Key_Delete)
                                                                       : QKeySequence(QKeySequence::Undo)[0];
            QTest::keyClick(box, key.key(), key.keyboardModifiers());
            qtKey(&qts, key);
            QVERIFY2(line->text() == qts.text(), qPrintable(done.join(QLatin1Char(' ')) + QStringLiteral(": ours \"") + line->text()
                                                              + QStringLiteral("\", Qt's \"") + qts.text() + QLatin1Char('"')));
        }
        QCOMPARE(qts.text(), saved);
        QTRY_COMPARE(currentDocument().recordValue(column), saved);
        if (saved.isEmpty())
            return;   // an examination without a name is asked about: not this test's matter
        mdi->save_bg();
        QCOMPARE(rowText(currentDocument().id(), column), saved);
        QCOMPARE(savedValue(currentDocument(), column), saved);
    }
};

QTEST_MAIN(TestPastedText)
#include "tst_pastedtext.moc"
