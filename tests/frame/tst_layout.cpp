// Every window the station opens, on the screen size this run was given (extra.cmake runs it
// at 1366x768 and 1920x1080): the window lies inside the screen's free area with its title
// bar, its title is not cut, and no label, button, check box, tab, group box, list box or date
// box cuts its text, measured with the station's fonts.
#include "capture/w_capvideo.h"
#include "capture/w_usbimg.h"
#include "capture/w_vqkset.h"
#include "cases/fieldquerypanel.h"
#include "cases/w_manage.h"
#include "cases/w_manage_prt.h"
#include "common/stationfixture.h"
#include "frame/about/frmabout.h"
#include "frame/backup/w_syssave.h"
#include "frame/mainwindow/w_mdi.h"
#include "frame/settings/w_looks.h"
#include "frame/startup/w_qidong.h"
#include "frame/tabbar/w_pkvkey.h"
#include "frame/tools/w_tools.h"
#include "frame/users/w_login.h"
#include "frame/users/w_user.h"
#include "images/editor/w_biaochi.h"
#include "images/editor/w_imghint.h"
#include "images/sizing/w_imgsize_set.h"
#include "images/viewer/w_zoom.h"
#include "images/w_currday.h"
#include "model/appstate.h"
#include "patients/registration.h"
#include "patients/w_yu.h"
#include "patients/w_yuyue.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "platform/util.h"
#include "records/w_fieldlist.h"
#include "records/w_fieldzd.h"
#include "records/w_flistsong.h"
#include "specimen/w_bb.h"
#include "specimen/w_netpath.h"
#include "statistics/w_tongji.h"
#include "statistics/w_tongji_prt.h"
#include "templates/frmbgl.h"
#include "templates/frmbook_sel.h"
#include "templates/mozhuan.h"
#include "templates/w_dzqm.h"
#include "templates/w_hxjs.h"
#include "templates/w_zifu.h"
#include "widgets/clicklabel.h"
#include "widgets/screenfit.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSqlQuery>
#include <QStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTest>
#include <QTextDocument>
#include <functional>
#include <memory>

namespace {

using Opener = std::function<QWidget *()>;

// Controls that cut their text on purpose, with the reason.
const QStringList kMayClip = {
    // The report page is the template's own design, printed as laid out; its boxes hold what
    // the operator typed.
    QStringLiteral("w_rpt"),
};

QString plain(QString text)
{
    // A mnemonic's & is not drawn; && draws one.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

int textWidth(const QFontMetrics &fm, const QString &text)
{
    int widest = 0;
    for (const QString &line : plain(text).split(QLatin1Char('\n')))
        widest = qMax(widest, fm.horizontalAdvance(line));
    return widest;
}

QString nameOf(const QWidget *w)
{
    QStringList chain;
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        chain.prepend(p->objectName().isEmpty() ? QString::fromLatin1(p->metaObject()->className())
                                                : p->objectName());
        if (p->isWindow())
            break;
    }
    return chain.join(QLatin1Char('/'));
}

bool allowedToClip(const QWidget *w)
{
    for (const QWidget *p = w; p; p = p->parentWidget()) {
        if (kMayClip.contains(p->objectName())
            || kMayClip.contains(QString::fromLatin1(p->metaObject()->className())))
            return true;
        if (p->isWindow())
            break;
    }
    return false;
}

struct Need {
    QString text;
    int need = 0;
    int room = 0;
    bool height = false;       // a height, else a width
};

// What each kind of control needs for its text and the room it gives it; empty when the
// control shows no text of its own.
QVector<Need> textNeeds(QWidget *w)
{
    QVector<Need> needs;
    const QFontMetrics fm = w->fontMetrics();
    QStyle *style = w->style();
    if (auto *label = qobject_cast<QLabel *>(w)) {
        if (label->text().isEmpty() || !label->pixmap().isNull())
            return needs;
        if (label->wordWrap()) {
            // A wrapped text must have the height its lines take at the label's width.
            const int room = label->contentsRect().height() - 2 * label->margin();
            needs.append({label->text(), label->heightForWidth(label->width()), room, true});
            return needs;
        }
        int need = 0;
        if (label->textFormat() == Qt::RichText
            || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()))) {
            QTextDocument doc;
            doc.setDefaultFont(label->font());
            doc.setDocumentMargin(0);
            doc.setHtml(label->text());
            need = qCeil(doc.idealWidth());
        } else {
            need = textWidth(fm, label->text());
        }
        int indent = label->indent();
        if (indent < 0)
            indent = label->frameWidth() > 0 ? fm.horizontalAdvance(QLatin1Char('x')) / 2 : 0;
        needs.append({label->text(), need, label->contentsRect().width() - 2 * label->margin() - indent});
        return needs;
    }
    if (auto *button = qobject_cast<QPushButton *>(w)) {
        if (button->text().isEmpty())
            return needs;
        QStyleOptionButton opt;
        opt.initFrom(button);
        opt.text = button->text();
        opt.features = button->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
        int need = textWidth(fm, button->text());
        if (!button->icon().isNull())
            need += button->iconSize().width() + 4;
        needs.append({button->text(), need, style->subElementRect(QStyle::SE_PushButtonContents, &opt, button).width()});
        return needs;
    }
    const bool check = qobject_cast<QCheckBox *>(w) != nullptr;
    if (check || qobject_cast<QRadioButton *>(w)) {
        auto *button = static_cast<QAbstractButton *>(w);
        if (button->text().isEmpty())
            return needs;
        QStyleOptionButton opt;
        opt.initFrom(button);
        opt.text = button->text();
        const auto contents = check ? QStyle::SE_CheckBoxContents : QStyle::SE_RadioButtonContents;
        needs.append({button->text(), textWidth(fm, button->text()), style->subElementRect(contents, &opt, button).width()});
        return needs;
    }
    if (auto *group = qobject_cast<QGroupBox *>(w)) {
        if (group->title().isEmpty())
            return needs;
        int need = textWidth(fm, group->title()) + 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, group);
        if (group->isCheckable())
            need += style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, group) + 4;
        needs.append({group->title(), need, group->width()});
        return needs;
    }
    if (auto *tabs = qobject_cast<QTabBar *>(w)) {
        for (int i = 0; i < tabs->count(); ++i) {
            QStyleOptionTab opt;
            opt.initFrom(tabs);
            opt.rect = tabs->tabRect(i);
            opt.text = tabs->tabText(i);
            opt.shape = tabs->shape();
            const int room = style->subElementRect(QStyle::SE_TabBarTabText, &opt, tabs).width();
            needs.append({tabs->tabText(i), textWidth(fm, tabs->tabText(i)), room});
        }
        return needs;
    }
    if (auto *combo = qobject_cast<QComboBox *>(w)) {
        if (combo->currentText().isEmpty())
            return needs;
        if (QLineEdit *edit = combo->lineEdit()) {
            const QMargins m = edit->textMargins();
            // A line edit keeps 2 pixels on each side of its text.
            needs.append({edit->displayText(), edit->fontMetrics().horizontalAdvance(edit->displayText()),
                          edit->contentsRect().width() - m.left() - m.right() - 4});
            return needs;
        }
        QStyleOptionComboBox opt;
        opt.initFrom(combo);
        opt.editable = false;
        opt.frame = combo->hasFrame();
        opt.currentText = combo->currentText();
        const QRect field = style->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
        needs.append({combo->currentText(), fm.horizontalAdvance(combo->currentText()), field.width()});
        return needs;
    }
    if (auto *spin = qobject_cast<QAbstractSpinBox *>(w)) {
        auto *edit = spin->findChild<QLineEdit *>();
        if (!edit || edit->displayText().isEmpty())
            return needs;
        const QMargins m = edit->textMargins();
        // A line edit keeps 2 pixels on each side of its text.
        const int room = edit->contentsRect().width() - m.left() - m.right() - 4;
        needs.append({edit->displayText(), edit->fontMetrics().horizontalAdvance(edit->displayText()), room});
        return needs;
    }
    return needs;
}

} // namespace

class TestLayout : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;
    W_MDI *mdi = nullptr;
    QMap<QString, Opener> openers;
    int m_measured = 0;

    QStringList faultsOf(QWidget *window)
    {
        QStringList faults;
        const QRect area = screenfit::availableArea(window);
        const QRect outer = screenfit::outerRect(window);
        if (!area.contains(outer))
            faults << QStringLiteral("%1 lies at %2,%3 %4x%5 (frame included), past the screen's %6x%7")
                          .arg(nameOf(window)).arg(outer.x()).arg(outer.y()).arg(outer.width())
                          .arg(outer.height()).arg(area.width()).arg(area.height());
        const int titleNeed = screenfit::titleWidth(window);
        if (window->width() < titleNeed)
            faults << QStringLiteral("%1: title \"%2\" needs %3 px, the window is %4 wide")
                          .arg(nameOf(window), window->windowTitle()).arg(titleNeed).arg(window->width());
        QList<QWidget *> all = window->findChildren<QWidget *>();
        for (QWidget *w : all) {
            if (w->window() != window || !w->isVisibleTo(window) || allowedToClip(w))
                continue;
            for (const Need &n : textNeeds(w)) {
                ++m_measured;
                if (n.need > n.room)
                    faults << QStringLiteral("%1 cuts \"%2\": needs %3 px %4, has %5")
                                  .arg(nameOf(w), n.text).arg(n.need)
                                  .arg(n.height ? QStringLiteral("high") : QStringLiteral("wide"))
                                  .arg(n.room);
            }
        }
        return faults;
    }

private Q_SLOTS:
    void initTestCase()
    {
        registerFontSubstitutions();
        st = std::make_unique<StationFixture>();
        QVERIFY(st->isValid());
        QVERIFY((new w_qidong)->Form_Load());
        mdi = W_MDI::existing();
        QVERIFY(mdi);
        QWidget *owner = mdi;
        openers = {
            {QStringLiteral("W_MDI"), [] { return W_MDI::existing(); }},
            {QStringLiteral("w_pkvkey"), [] { return w_pkvkey::existing() ? w_pkvkey::existing()->window() : nullptr; }},
            // The opened examination's tab with a four-character name beside its close cross.
            {QStringLiteral("w_pkvkey_opened"), [] {
                w_pkvkey *bar = w_pkvkey::existing();
                bar->lbtab[2]->setText(w_pkvkey::openedCaption(QStringLiteral("欧阳娜娜")));
                bar->showtab();
                return bar->window();
            }},
            {QStringLiteral("w_login"), [] { return new w_login; }},
            {QStringLiteral("frmAbout"), [owner] { return new frmAbout(owner); }},
            {QStringLiteral("w_looks"), [owner] { return new w_looks(owner); }},
            {QStringLiteral("w_tools"), [owner] { return new w_tools(owner); }},
            {QStringLiteral("w_user"), [owner] { return w_user::showFor(owner); }},
            {QStringLiteral("w_syssave"), [owner] { return w_syssave::open(owner); }},
            {QStringLiteral("w_fieldlist"), [owner] { return w_fieldlist::open(owner); }},
            {QStringLiteral("w_fieldzd"), [owner] { return w_fieldzd::toggle(owner); }},
            // Its numbering and default pages, with the notes of each.
            {QStringLiteral("w_fieldzd_numbering"), [owner] {
                w_fieldzd *d = w_fieldzd::toggle(owner);
                d->op_1[1]->click();
                return d;
            }},
            {QStringLiteral("w_fieldzd_default"), [owner] {
                w_fieldzd *d = w_fieldzd::toggle(owner);
                d->op_1[2]->click();
                return d;
            }},
            // Without a department column, as the report editor opens it.
            {QStringLiteral("w_flistsong"), [owner] {
                w_flistsong *d = w_flistsong::open(owner);
                d->lb_szys->setText(QStringLiteral("送检医生"));
                d->init();
                return d;
            }},
            {QStringLiteral("w_manage"), [] { return w_manage::instance(); }},
            // Its query panel's date frame, opened by the focus on a date row.
            {QStringLiteral("w_manage_dates"), [] {
                w_manage *m = w_manage::instance();
                m->show();
                FieldQueryPanel *p = m->queryPanel;
                QLineEdit *box = p->t_field.value(p->rowOf(QStringLiteral("报告时间")));
                if (!box)
                    return static_cast<QWidget *>(nullptr);
                m->activateWindow();
                box->setFocus();
                (void)QTest::qWaitFor([p] { return !p->fmrq->isHidden(); });
                return static_cast<QWidget *>(m);
            }},
            {QStringLiteral("w_manage_prt"), [] { return w_manage_prt::showList(); }},
            {QStringLiteral("w_zoom"), [owner] {
                QImage still(640, 480, QImage::Format_RGB32);
                still.fill(Qt::darkGreen);
                return w_zoom::open(still, owner);
            }},
            {QStringLiteral("w_zoom_small"), [owner] {
                QImage thumb(150, 115, QImage::Format_RGB32);
                thumb.fill(Qt::darkGreen);
                return w_zoom::open(thumb, owner);
            }},
            {QStringLiteral("w_imghint"), [owner] {
                w_imghint::Still still;
                still.picture = QImage(768, 576, QImage::Format_RGB32);
                still.picture.fill(Qt::darkGreen);
                return new w_imghint(still, owner);
            }},
            {QStringLiteral("w_biaochi"), [owner] { return new w_biaochi(owner); }},
            {QStringLiteral("w_imgsize_set"), [owner] { return new w_imgsize_set(owner); }},
            {QStringLiteral("w_currday"), [owner] { return w_currday::instance(owner); }},
            {QStringLiteral("w_tongji"), [] { return w_tongji::showWindow(); }},
            {QStringLiteral("w_tongji_prt"), [] { return w_tongji_prt::showWindow(); }},
            {QStringLiteral("frmbook_sel"), [] { return frmbook_sel::instance(); }},
            {QStringLiteral("w_zifu"), [owner] { return w_zifu::instance(owner); }},
            {QStringLiteral("mozhuan"), [owner] { return mozhuan::instance(owner); }},
            {QStringLiteral("w_dzqm"), [owner] { return w_dzqm::showFor(owner); }},
            {QStringLiteral("w_hxjs"), [owner] { return w_hxjs::instance(owner); }},
            {QStringLiteral("frmbgl"), [owner] { return frmbgl::instance(owner); }},
            {QStringLiteral("w_netpath"), [] { return w_netpath::showDialog(); }},
            // The specimen station and the registration desk: this station's own folder.
            {QStringLiteral("w_bb"), [owner, this] {
                ini_write(QStringLiteral("bb_netpath"), QStringLiteral("value"), st->dir().chopped(1), st->setIni());
                return w_bb::showWindow(owner);
            }},
            {QStringLiteral("w_yu"), [owner] { w_yu::toggle(owner); return w_yu::loaded(); }},
            {QStringLiteral("w_yuyue"), [owner, this] {
                patients::ensureStationTable(g_db_connection());
                QSqlQuery(g_db_connection())
                    .exec(QStringLiteral("insert into yuyue_zhan (设备, 路径) values ('reg1', '%1')").arg(st->dir()));
                return w_yuyue::showWindow(owner);
            }},
            {QStringLiteral("w_vqkset"), [owner] { return w_vqkset::instance(owner); }},
            {QStringLiteral("w_capvideo"), [owner] { return w_capvideo::instance(owner); }},
            {QStringLiteral("dlgChooseCompressor"), [owner] { return new dlgChooseCompressor(owner); }},
            {QStringLiteral("w_usbimg"), [owner] { return w_usbimg::showFor(owner); }},
        };
    }

    void cleanupTestCase()
    {
        // The check looked at controls, so it cannot pass by measuring nothing.
        QVERIFY(m_measured > 200);
        unloadStation();
        st.reset();
    }

    void windowFits_data()
    {
        QTest::addColumn<QString>("window");
        for (auto it = openers.cbegin(); it != openers.cend(); ++it)
            QTest::newRow(qPrintable(it.key())) << it.key();
    }

    void windowFits()
    {
        QFETCH(QString, window);
        DialogSeam::reset();
        QPointer<QWidget> w = openers.value(window)();
        QVERIFY2(w, "the window did not open");
        w->show();
        QCoreApplication::processEvents();
        QVERIFY(w->isVisible());
        // Run under X with a window manager and ES_LAYOUT_SHOTS=<folder>, each window is also
        // photographed on its screen, framed, for a person to look at.
        const QString shots = qEnvironmentVariable("ES_LAYOUT_SHOTS");
        if (!shots.isEmpty()) {
            QTest::qWait(700);
            w->screen()->grabWindow(0).save(shots + QLatin1Char('/') + window + QStringLiteral(".png"));
        }
        const QStringList faults = faultsOf(w);
        if (w != mdi && (!w_pkvkey::existing() || w != w_pkvkey::existing()->window())) {
            w->close();
            if (w)
                w->deleteLater();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("\n") + faults.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestLayout)
#include "tst_layout.moc"
