#include "fuzzsupport.h"

#include "model/appstate.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/password.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {
QApplication *g_app = nullptr;
QTemporaryDir *g_dir = nullptr;

// libFuzzer ends a run with exit(): the statics go in the reverse order of their making, and a
// database connection or the application left to them outlives Qt SQL's own statics (made at
// the first connection, after the application) and crashes the exit. This runs before those
// go, because it is registered after they were made.
void endRun()
{
    g_db_recordset = std::make_shared<Recordset>();
    db_close();
    for (const QString &name : QSqlDatabase::connectionNames())
        QSqlDatabase::removeDatabase(name);
    delete g_dir;
    g_dir = nullptr;
    delete g_app;
    g_app = nullptr;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    g_app = new QApplication(*argc, *argv);
    // Qt SQL's statics are made now, so that endRun is registered after them.
    QSqlDatabase::drivers();
    QSqlDatabase::connectionNames();
    std::atexit(endRun);
    DialogSeam::setScripted(true);
    showPlatformNotices();
    setPasswordCostForTests(PasswordCost::TestMinimum);
    g_dir = new QTemporaryDir;
    appState().g_app_dir = g_dir->path() + QLatin1Char('/');
    appState().g_data_root = appState().g_app_dir;
    db_set_folder([] { return appState().g_app_dir; });
    return 0;
}

namespace fuzz {

QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

QVector<QByteArray> files(const QByteArray &input, int count)
{
    QVector<QByteArray> out(count);
    int at = 0;
    bool first = true;
    for (const QByteArray &line : input.split('\n')) {
        if (line.trimmed() == "####" && at + 1 < count) {
            ++at;
            first = true;
            continue;
        }
        if (!first)
            out[at] += '\n';
        out[at] += line;
        first = false;
    }
    return out;
}

QString station()
{
    return appState().g_app_dir;
}

QString put(const QString &relative, const QByteArray &data)
{
    const QString path = station() + relative;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
        fail("cannot write the input file", path);
    return path;
}

void clear()
{
    // The seam's record would grow with every input.
    DialogSeam::reset();
    QDir dir(station());
    for (const QFileInfo &e : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        if (e.isDir() && !e.isSymLink())
            QDir(e.filePath()).removeRecursively();
        else
            QFile::remove(e.filePath());
    }
}

void fail(const char *what, const QString &detail)
{
    std::fprintf(stderr, "\n==fuzz== property broken: %s\n%s\n", what, detail.toLocal8Bit().constData());
    std::abort();
}

} // namespace fuzz
