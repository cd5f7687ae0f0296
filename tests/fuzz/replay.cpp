// The main of a fuzz target in the ordinary build (no libFuzzer): feeds every file of the
// folders (or the files) named on the command line to the target once, in name order, so
// that the test run replays the seed corpus and the kept findings. A folder that does not
// exist holds no input (a reader without findings has no folder). A property that does not
// hold, or a crash, ends the program as it ends a fuzzing run; the input is named first.
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv)
{
    // Qt's application object is made by the target and keeps argv: the names are read first.
    QStringList inputs;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        const QFileInfo info(arg);
        if (info.isDir()) {
            const QDir dir(arg);
            for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
                inputs << dir.filePath(name);
        } else if (info.isFile()) {
            inputs << arg;
        }
    }
    LLVMFuzzerInitialize(&argc, &argv);
    QElapsedTimer clock;
    clock.start();
    for (const QString &path : std::as_const(inputs)) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return 1;
        }
        const QByteArray data = f.readAll();
        std::fprintf(stderr, "input %s (%lld bytes)\n", qPrintable(path), static_cast<long long>(data.size()));
        std::fflush(stderr);
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size()));
    }
    std::printf("%lld inputs replayed in %lld ms\n", static_cast<long long>(inputs.size()),
                static_cast<long long>(clock.elapsed()));
    return 0;
}
