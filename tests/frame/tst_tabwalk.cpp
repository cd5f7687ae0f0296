// Tab in the station's windows: from any control it walks every control of the window once, in
// reading order (top to bottom, a row left to right, a frame or group box read whole), and comes
// back to where it began; it leaves every list, grid and box of one entry a line (the arrows
// move inside them) and never goes into an entry as a character. 用户管理 and the current
// patient panel are walked control by control.
#include "cases/w_kuaisu.h"
#include "cases/w_manage.h"
#include "common/stationfixture.h"
#include "frame/about/frmabout.h"
#include "frame/backup/w_syssave.h"
#include "frame/mainwindow/w_mdi.h"
#include "frame/settings/w_looks.h"
#include "frame/tools/w_tools.h"
#include "frame/users/w_login.h"
#include "frame/users/w_user.h"
#include "images/w_currday.h"
#include "patients/registration.h"
#include "patients/w_yu.h"
#include "patients/w_yuyue.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "records/w_fieldlist.h"
#include "records/w_fieldopen.h"
#include "records/w_fieldwrite.h"
#include "records/w_fieldzd.h"
#include "records/w_flistsong.h"
#include "statistics/w_tongji.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDate>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTextEdit>
#include <functional>
#include <memory>

namespace {

using Opener = std::function<QWidget *()>;

// The control Tab stops at for w (an editable combo box, not its line edit).
QWidget *stopOf(QWidget *w)
{
    while (w->focusProxy())
        w = w->focusProxy();
    return w;
}

// One of a set of buttons only one of which is on: Tab stops at one of them (the one last
// chosen), the arrows choose.
bool choice(const QWidget *w)
{
    auto *b = qobject_cast<const QAbstractButton *>(w);
    return b && b->isCheckable() && (b->autoExclusive() || (b->group() && b->group()->exclusive()));
}

// Every control of scope that Tab can reach as it is shown now.
QList<QWidget *> reachable(QWidget *scope)
{
    QList<QWidget *> stops;
    for (QWidget *c : scope->findChildren<QWidget *>()) {
        if (c->window() != scope->window())
            continue;
        QWidget *s = stopOf(c);
        if ((s->focusPolicy() & Qt::TabFocus) && s->isVisible() && s->isEnabled() && !choice(s)
            && !stops.contains(s))
            stops.append(s);
    }
    return stops;
}

// The stop that holds the focus, as reachable() names it (a combo box for its line edit, a date
// box's line edit for the box).
QWidget *focusedStop(const QList<QWidget *> &stops)
{
    if (QApplication::focusWidget() && stops.contains(stopOf(QApplication::focusWidget())))
        return stopOf(QApplication::focusWidget());
    for (QWidget *f = QApplication::focusWidget(); f; f = f->parentWidget()) {
        if (stops.contains(f))
            return f;
        if (f->isWindow())
            break;
    }
    return QApplication::focusWidget();
}

QString nameOf(const QWidget *w)
{
    if (!w)
        return QStringLiteral("(nothing)");
    QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
    if (auto *b = qobject_cast<const QAbstractButton *>(w); b && !b->text().isEmpty())
        name += QLatin1Char(' ') + b->text();
    return name;
}

QStringList namesOf(const QList<QWidget *> &ws)
{
    QStringList out;
    for (const QWidget *w : ws)
        out << nameOf(w);
    return out;
}

void pressTab(Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget *f = QApplication::focusWidget();
    QTest::keyClick(f ? f : QApplication::activeWindow(), Qt::Key_Tab, modifiers);
}

// The controls the focus stands on from start, one Tab after another, until it is back at
// start; a control met twice before that (Tab kept in it) ends the walk there too. A date box
// takes Tab from its year to its month and day before it lets go: one stop.
QList<QWidget *> tabWalk(const QList<QWidget *> &stops, QWidget *start)
{
    QList<QWidget *> walk{start};
    start->setFocus(Qt::TabFocusReason);
    int inSections = 0;
    for (qsizetype step = 0; step <= stops.size() + 2 * stops.size(); ++step) {
        pressTab();
        QWidget *now = focusedStop(stops);
        if (now == walk.last() && qobject_cast<QDateTimeEdit *>(now) && ++inSections < 3)
            continue;
        inSections = 0;
        if (now == start)
            return walk;
        const bool again = walk.contains(now);
        walk.append(now);
        if (again)
            break;
    }
    return walk;
}

// The children of their nearest common ancestor that hold a and b.
QPair<QWidget *, QWidget *> sidesOf(QWidget *a, QWidget *b)
{
    for (QWidget *pa = a; pa->parentWidget(); pa = pa->parentWidget()) {
        QWidget *common = pa->parentWidget();
        if (!common->isAncestorOf(b))
            continue;
        QWidget *pb = b;
        while (pb->parentWidget() != common)
            pb = pb->parentWidget();
        return {pa, pb};
    }
    return {a, b};
}

// A step of the walk that goes back in reading order: to a control wholly above the last one,
// or wholly left of it in the same row. A frame is read whole: the step is measured between the
// frames (or controls) that hold the two in their nearest common frame.
QString backwardStep(QWidget *from, QWidget *to)
{
    if (from->isAncestorOf(to) || to->isAncestorOf(from))
        return {};
    const auto [a, b] = sidesOf(from, to);
    const QRect ra = a->geometry(), rb = b->geometry();
    const int sameRow = qMin(ra.bottom(), rb.bottom()) - qMax(ra.top(), rb.top());
    const bool above = rb.bottom() < ra.top();
    const bool leftInRow = sameRow > qMin(ra.height(), rb.height()) / 2 && rb.right() < ra.left();
    if (!above && !leftInRow)
        return {};
    return QStringLiteral("Tab goes from %1 back to %2, %3 it").arg(nameOf(from), nameOf(to),
                                                                    above ? QStringLiteral("above") : QStringLiteral("left of"));
}

// Lists, grids and boxes of one entry a line among the stops.
QList<QWidget *> listsOf(const QList<QWidget *> &stops)
{
    QList<QWidget *> lists;
    for (QWidget *s : stops)
        if (qobject_cast<QAbstractItemView *>(s) || qobject_cast<QPlainTextEdit *>(s) || qobject_cast<QTextEdit *>(s))
            lists.append(s);
    return lists;
}

QString plainText(QWidget *w)
{
    if (auto *p = qobject_cast<QPlainTextEdit *>(w))
        return p->toPlainText();
    if (auto *t = qobject_cast<QTextEdit *>(w))
        return t->toPlainText();
    return {};
}

} // namespace

class TestTabWalk : public QObject {
    Q_OBJECT
    std::unique_ptr<StationFixture> st;
    QMap<QString, Opener> windows;   // walked whole
    QMap<QString, Opener> panes;     // parts of a larger window: their lists and grids

    QWidget *open(const Opener &opener)
    {
        DialogSeam::reset();
        QWidget *w = opener();
        if (!w)
            return nullptr;
        w->show();
        w->window()->activateWindow();
        if (!QTest::qWaitFor([w] { return w->window()->isActiveWindow(); }))
            return nullptr;
        return w;
    }

    static void addRows(const char *column, const QMap<QString, Opener> &table)
    {
        QTest::addColumn<QString>(column);
        for (auto it = table.cbegin(); it != table.cend(); ++it)
            QTest::newRow(qPrintable(it.key())) << it.key();
    }

    static void closeWindow(QWidget *w)
    {
        if (!w || w == W_MDI::existing())
            return;
        w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Every list and grid of scope: Tab and Shift+Tab leave it, its text as it was.
    static QStringList keptTab(QWidget *scope)
    {
        QStringList faults;
        const QList<QWidget *> stops = reachable(scope);
        for (QWidget *list : listsOf(stops)) {
            for (Qt::KeyboardModifiers mod : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
                const QString before = plainText(list);
                list->setFocus(Qt::OtherFocusReason);
                if (!list->hasFocus()) {
                    faults << nameOf(list) + QStringLiteral(" takes no focus");
                    continue;
                }
                pressTab(mod);
                const QString key = mod ? QStringLiteral("Shift+Tab") : QStringLiteral("Tab");
                if (focusedStop(stops) == list)
                    faults << QStringLiteral("%1 keeps %2").arg(nameOf(list), key);
                if (plainText(list) != before)
                    faults << QStringLiteral("%1 takes %2 as a character").arg(nameOf(list), key);
            }
        }
        return faults;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QWidget *owner = startStation(st);
        QVERIFY(owner);
        // Rows in every grid: a grid walks its cells only when it has some.
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd 08:00:00"));
        QVERIFY(patients::ensureRegisteredTable(g_db_connection()));
        for (const QString table : {QStringLiteral("zhu"), QStringLiteral("yuyue")})
            for (int id = 1; id <= 3; ++id)
                QVERIFY(QSqlQuery(g_db_connection())
                            .exec(QStringLiteral("insert into %3 (标识号, 报告日期, 姓名, 检查号) values (%1, '%2', '病人%1', 'J%1')")
                                      .arg(id).arg(today, table)));
        windows = {
            {QStringLiteral("w_user"), [owner] { return w_user::showFor(owner); }},
            {QStringLiteral("w_fieldlist"), [owner, this] {
                 w_fieldlist *d = w_fieldlist::open(owner);
                 d->init(QStringLiteral("姓名"), st->path(QStringLiteral("set_info/bg_info/field_list/姓名.flt")), 1);
                 d->setListText(QStringLiteral("张三\n李四"));
                 return d;
             }},
            // A one-line box of the report: no numbering page, its default page moved up.
            {QStringLiteral("w_fieldlist_box"), [owner, this] {
                 w_fieldlist *d = w_fieldlist::open(owner);
                 d->init(QStringLiteral("7"), st->path(QStringLiteral("set_info/bg_info/dan_list/7.flt")), 0);
                 return d;
             }},
            {QStringLiteral("w_fieldzd"), [owner] {
                 w_fieldzd *d = w_fieldzd::toggle(owner);
                 d->setListText(QStringLiteral("甲\n乙"));
                 return d;
             }},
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
            {QStringLiteral("w_flistsong"), [owner] {
                 w_flistsong *d = w_flistsong::open(owner);
                 d->lb_szys->setText(QStringLiteral("送检医生"));
                 d->init();
                 return d;
             }},
            {QStringLiteral("w_fieldwrite"), [] { return w_fieldwrite::instance(); }},
            {QStringLiteral("w_fieldopen"), [] { return w_fieldopen::instance(); }},
            {QStringLiteral("w_manage"), [] { return w_manage::instance(); }},
            {QStringLiteral("w_tongji"), [] { return w_tongji::showWindow(); }},
            {QStringLiteral("w_yu"), [owner] { w_yu::toggle(owner); return w_yu::loaded(); }},
            // Over a registration desk: this station's own folder.
            {QStringLiteral("w_yuyue"), [owner, this] {
                 patients::ensureStationTable(g_db_connection());
                 QSqlQuery(g_db_connection())
                     .exec(QStringLiteral("insert into yuyue_zhan (设备, 路径) values ('reg1', '%1')").arg(st->dir()));
                 return w_yuyue::showWindow(owner);
             }},
            {QStringLiteral("w_syssave"), [owner] { return w_syssave::open(owner); }},
            {QStringLiteral("w_currday"), [owner] { return w_currday::instance(owner); }},
            {QStringLiteral("w_login"), [] { return new w_login; }},
            {QStringLiteral("w_looks"), [owner] { return new w_looks(owner); }},
            {QStringLiteral("w_tools"), [owner] { return new w_tools(owner); }},
            {QStringLiteral("frmAbout"), [owner] { return new frmAbout(owner); }},
        };
        panes = {
            {QStringLiteral("w_kuaisu"), [] {
                 if (!w_kuaisu::instance()->isVisible())
                     W_MDI::existing()->cmd_kuai->click();
                 return w_kuaisu::instance();
             }},
        };
    }

    void cleanupTestCase()
    {
        unloadStation();
        st.reset();
    }

    // Tab from the first control visits each control once, in reading order, and comes back.
    void walksInReadingOrder_data() { addRows("window", windows); }

    void walksInReadingOrder()
    {
        QFETCH(QString, window);
        QPointer<QWidget> w = open(windows.value(window));
        QVERIFY2(w, "the window did not open or become active");
        const QList<QWidget *> stops = reachable(w);
        QVERIFY2(stops.size() > 1, qPrintable(namesOf(stops).join(QLatin1String(", "))));
        QStringList faults;
        // Started anywhere, the walk is the same round: started at each list it also shows
        // that Tab leaves it.
        QList<QWidget *> starts{stops.first()};
        starts += listsOf(stops);
        for (QWidget *start : std::as_const(starts)) {
            QList<QWidget *> walk = tabWalk(stops, start);
            QStringList back;
            for (qsizetype i = 1; i < walk.size(); ++i) {
                if (walk.indexOf(walk[i]) < i) {
                    faults << QStringLiteral("Tab stays in %1 and never comes back to %2").arg(nameOf(walk[i]), nameOf(start));
                    break;
                }
                back << backwardStep(walk[i - 1], walk[i]);
            }
            back << backwardStep(walk.last(), walk.first());
            back.removeAll(QString());
            // A round in reading order goes back once: from the last control to the first.
            if (back.size() > 1)
                faults << back;
            for (QWidget *s : stops)
                if (!walk.contains(s))
                    faults << QStringLiteral("Tab from %1 never reaches %2").arg(nameOf(start), nameOf(s));
            if (!faults.isEmpty()) {
                faults << QStringLiteral("walk: ") + namesOf(walk).join(QLatin1String(" → "));
                break;
            }
        }
        faults += keptTab(w);
        // Run under X with a window manager and ES_TABWALK_SHOTS=<folder>, each window is also
        // photographed a third of the way round, its focus showing, for a person to look at.
        const QString shots = qEnvironmentVariable("ES_TABWALK_SHOTS");
        if (!shots.isEmpty()) {
            stops.first()->setFocus(Qt::TabFocusReason);
            for (qsizetype i = 0; i < stops.size() / 3; ++i)
                pressTab();
            QTest::qWait(700);
            w->screen()->grabWindow(0).save(shots + QLatin1Char('/') + window + QStringLiteral(".png"));
        }
        closeWindow(w);
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("\n") + faults.join(QLatin1Char('\n'))));
    }

    // 用户管理: the list side top to bottom, then the rights as they stand, then the commands.
    void userAdministrationTopToBottom()
    {
        QPointer<QWidget> w = open(windows.value(QStringLiteral("w_user")));
        QVERIFY(w);
        const QList<QWidget *> stops = reachable(w);
        QStringList walked;
        for (QWidget *s : tabWalk(stops, w->findChild<QWidget *>(QStringLiteral("list1")))) {
            auto *b = qobject_cast<QAbstractButton *>(s);
            walked << (b ? b->text() : s->objectName());
        }
        closeWindow(w);
        // txt_name is disabled: the name is the list's.
        const QStringList expected{"list1", "删除选中用户", "txt_pw", "修改报告", "删除病历", "模板管理", "报告设计",
                                   "系统设置", "视频设置", "图像设置", "关闭用户登录功能", "添加用户", "保存修改", "退出"};
        QCOMPARE(walked, expected);
    }

    // 病人信息: every field from the first column down, then ↑, ↓, 写报告, 录入下一个; the same
    // after the fields were built again from another table.
    void patientPanelFieldsFirst()
    {
        w_fieldwrite *panel = w_fieldwrite::instance();
        for (int build = 0; build < 2; ++build) {
            if (build == 1) {
                QVERIFY(QSqlQuery(g_db_connection()).exec(QStringLiteral("alter table zhu add column 备注二 VARCHAR(20)")));
                db_query_columns(QStringLiteral("zhu"));
                panel->s_showfields();
            }
            QVERIFY(open([panel] { return panel; }));
            QList<QWidget *> expected;
            for (QComboBox *box : panel->t_field)
                expected << box;
            expected << panel->cmdsizeu << panel->cmdsized << panel->cmd_bg << panel->cmd_next;
            QVERIFY(expected.size() > 6);
            const QList<QWidget *> walk = tabWalk(reachable(panel), panel->t_field.first());
            QVERIFY2(walk == expected, qPrintable(namesOf(walk).join(QLatin1String(" → "))));
            // Shift+Tab walks the same way back.
            panel->cmd_next->setFocus(Qt::TabFocusReason);
            pressTab(Qt::ShiftModifier);
            QCOMPARE(focusedStop(expected), expected[expected.size() - 2]);
            // More fields than the frame shows: each one Tab reaches, and back, is scrolled into
            // sight.
            QVERIFY(!panel->VS1->isHidden());
            panel->t_field.first()->setFocus(Qt::TabFocusReason);
            for (Qt::KeyboardModifiers mod : {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
                for (int k = 0; k < panel->fieldCount(); ++k) {
                    QComboBox *box = qobject_cast<QComboBox *>(focusedStop(expected));
                    QVERIFY(box);
                    const QRect shown(box->mapTo(panel->pic_box, QPoint()), box->size());
                    QVERIFY2(panel->pic_box->rect().contains(shown), qPrintable(panel->fieldCaption(int(panel->t_field.indexOf(box)))));
                    if (k + 1 < panel->fieldCount())
                        pressTab(mod);
                }
            }
        }
        panel->close();
    }

    // A pane of the main window: Tab leaves its lists and grids.
    void paneListsLeaveOnTab_data() { addRows("pane", panes); }

    void paneListsLeaveOnTab()
    {
        QFETCH(QString, pane);
        QPointer<QWidget> w = open(panes.value(pane));
        QVERIFY2(w, "the pane did not open");
        QVERIFY(!listsOf(reachable(w)).isEmpty());
        const QStringList faults = keptTab(w);
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("\n") + faults.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestTabWalk)
#include "tst_tabwalk.moc"
