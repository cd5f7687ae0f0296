#pragma once
// A small examination table for the database tests, made with plain SQL on a new file.
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>
#include <QUuid>

#include "model/appstate.h"
#include "platform/db.h"
#include "platform/dialogs.h"

inline bool seedExamTable(const QString &path, QString *error = nullptr)
{
    const QString name = QStringLiteral("seed_") + QUuid::createUuid().toString(QUuid::Id128);
    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        ok = db.open();
        const QStringList statements = {
            QStringLiteral("CREATE TABLE zhu (标识号 INTEGER UNIQUE, 报告日期 DATETIME, 报告时间 DATETIME, "
                           "姓名 VARCHAR(20), 性别 VARCHAR(4), 年龄 INTEGER, 打印 VARCHAR(10), 检查所见 MEMO, 费用 REAL)"),
            QStringLiteral("INSERT INTO zhu VALUES (1, '2015-03-01 08:00:00', '2015-03-01 00:00:00', '张三', '男', 30, '否', 'a', 10.5)"),
            QStringLiteral("INSERT INTO zhu VALUES (2, '2015-03-04 10:11:12', '2015-03-04 00:00:00', '李四', '女', 25, '是', NULL, NULL)"),
            QStringLiteral("INSERT INTO zhu VALUES (3, '2015-03-04 23:59:30', '2015-03-04 00:00:00', '王五', '男', 40, '否', NULL, NULL)"),
            QStringLiteral("INSERT INTO zhu VALUES (4, '2015-03-05 00:30:00', '2015-03-05 00:00:00', 'O''Brien', '女', 52, '是', NULL, NULL)"),
            QStringLiteral("INSERT INTO zhu VALUES (5, '2015-04-01 12:00:00', '2015-04-01 00:00:00', '赵六', '男', 30, '否', NULL, NULL)"),
            QStringLiteral("CREATE TABLE beifen (a INTEGER)"),
        };
        for (const QString &s : statements) {
            if (!ok)
                break;
            QSqlQuery q(db);
            ok = q.exec(s);
            if (!ok && error)
                *error = q.lastError().text() + QStringLiteral(" in ") + s;
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// Every row of a plain query as "v1,v2|v1,v2", or "error: …" when the query fails.
inline QString queryRows(const QSqlDatabase &db, const QString &sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        return QStringLiteral("error: ") + q.lastError().text();
    QStringList rows;
    while (q.next()) {
        QStringList values;
        for (int i = 0; i < q.record().count(); ++i)
            values << q.value(i).toString();
        rows << values.join(QLatin1Char(','));
    }
    return rows.join(QLatin1Char('|'));
}

// appDir (ending with "/") as the application folder of the database, the dialog seam scripted
// and showing the platform's notices.
inline void useStationFolder(const QString &appDir)
{
    resetAppState();
    appState().g_app_dir = appDir;
    db_set_folder([] { return appState().g_app_dir; });
    DialogSeam::setScripted(true);
    showPlatformNotices();
    DialogSeam::reset();
}

// appDir (ending with "/") as the application folder with the seeded kv.mdb opened as the
// shared connection, and the dialog seam scripted.
inline bool openSeededStation(const QString &appDir, QString *error)
{
    resetAppState();
    appState().g_app_dir = appDir;
    db_set_folder([] { return appState().g_app_dir; });
    DialogSeam::setScripted(true);
    DialogSeam::reset();
    return seedExamTable(appDir + QStringLiteral("kv.mdb"), error) && db_open(error);
}
