#include "fuzzsupport.h"

#include "model/appstate.h"
#include "platform/db.h"
#include "platform/dialogs.h"
#include "platform/password.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace {
QTemporaryDir *g_dir = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication app(*argc, *argv);
    DialogSeam::setScripted(true);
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
