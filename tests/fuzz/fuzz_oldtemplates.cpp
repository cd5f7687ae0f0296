// The old template folders (diagnose_tpt/): any tree of files, folders and symbolic links
// converts without a fault and in time. The input is records split by NUL bytes: a kind
// ('f' file, 'd' folder, 'l' link), a path below diagnose_tpt/, a line break, then the file's
// content or the link's target.
#include "fuzzsupport.h"

#include "templates/oldtemplates.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::clear();
    const QString root = fuzz::station() + QStringLiteral("diagnose_tpt/");
    QDir().mkpath(root);
    const QList<QByteArray> records = fuzz::bytes(data, size).split('\0');
    for (const QByteArray &record : records.mid(0, 32)) {
        if (record.size() < 2)
            continue;
        const qsizetype eol = record.indexOf('\n');
        QStringList parts;
        // Only names below the root: no "..", no absolute path.
        for (const QString &p : QString::fromUtf8(record.mid(1, eol < 0 ? -1 : eol - 1)).split(QLatin1Char('/')))
            if (!p.isEmpty() && p != QLatin1String("..") && p != QLatin1String("."))
                parts << p.left(64);
        if (parts.isEmpty())
            continue;
        const QString path = root + parts.mid(0, 6).join(QLatin1Char('/'));
        const QByteArray body = eol < 0 ? QByteArray() : record.mid(eol + 1, 4096);
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (record[0] == 'd') {
            QDir().mkpath(path);
        } else if (record[0] == 'l') {
            // Links may point anywhere inside the station, folders above included.
            QString target = QString::fromUtf8(body);
            if (target.startsWith(QLatin1Char('/')))
                target = fuzz::station() + target.mid(1);
            QFile::link(target, path);
        } else {
            QFile f(path);
            if (f.open(QIODevice::WriteOnly))
                f.write(body);
        }
    }
    QElapsedTimer t;
    t.start();
    convertOldTemplates(fuzz::station());
    fuzz::check(t.elapsed() < 10000, "the conversion took seconds");
    return 0;
}
