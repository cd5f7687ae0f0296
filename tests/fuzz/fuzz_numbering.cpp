// The numbering files (set_info/bg_info/flt_dizeng.ini, flt_moren.ini) and the examination
// counter (set.ini [标识号] 当前): any files read without a fault; a numbered field never shows
// the same number twice (a save advances it); the counter never gives a new examination the
// number of a saved one (a row of zhu or a saved report in its folder).
//
// The input is the three files in that order, separated by lines "####".
#include "fuzzsupport.h"

#include "model/appstate.h"
#include "model/numbering.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/ini.h"
#include "report/examnumber.h"

#include <QSqlQuery>

namespace {

const QString kColumn = QStringLiteral("门诊号");
const QDate kToday(2026, 12, 13);

// Examinations 1, 2, 6 and the last number a row holds; a saved report in folder 3 without
// a row; a folder of 4 without a report.
bool makeStation()
{
    fuzz::put(QStringLiteral("kv.mdb"), QByteArray());
    if (!db_open())
        return false;
    QSqlQuery q(g_db_connection());
    if (!q.exec(QStringLiteral("create table zhu (标识号 INTEGER, 姓名 VARCHAR(50))"))
        || !q.exec(QStringLiteral("insert into zhu values (1, '甲'), (2, '乙'), (6, '丙'), (2147483646, '丁')")))
        return false;
    fuzz::put(QStringLiteral("2026-12/3/a.ini"), "[field]\r\nCount=0\r\n");
    fuzz::put(QStringLiteral("2026-12/4/image/1.bmp"), "still");
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool made = makeStation();
    fuzz::check(made, "the station cannot be made");
    DialogSeam::reset();

    const QVector<QByteArray> files = fuzz::files(fuzz::bytes(data, size), 3);
    fuzz::put(QStringLiteral("set_info/bg_info/flt_dizeng.ini"), files[0]);
    fuzz::put(QStringLiteral("set_info/bg_info/flt_moren.ini"), files[1]);
    fuzz::put(QStringLiteral("set_info/set.ini"), files[2]);

    records::defaultValue(kColumn);
    records::readFieldSettings(kColumn);
    const QString first = records::showNumber(kColumn, kToday);
    if (const auto advance = records::numberingAdvance(kColumn)) {
        ini_write(advance->section, advance->key, advance->value, advance->file);
        const QString next = records::showNumber(kColumn, kToday);
        fuzz::check(first.isEmpty() || next != first, "a numbered field shows the same number after a save", first);
    }

    const QString monthDir = appPath(QStringLiteral("2026-12/"));
    const examnumber::Choice choice = examnumber::settleCounter(monthDir);
    if (!choice.number.isEmpty()) {
        fuzz::check(examnumber::numberTaken(monthDir, choice.number) == false,
                    "the counter gives a saved examination's number", choice.number);
        fuzz::check(!choice.unknown, "a number is chosen from a table that cannot be read", choice.number);
    }
    return 0;
}
