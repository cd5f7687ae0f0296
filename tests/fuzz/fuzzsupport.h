#pragma once
// What every fuzz target shares: the application object (offscreen), the message seam
// answering for the operator, a throw-away station folder, and the check that ends a run
// when a property of the reader does not hold.
#include <QByteArray>
#include <QString>
#include <QVector>

#include <cstddef>
#include <cstdint>

namespace fuzz {

// The input as bytes.
QByteArray bytes(const uint8_t *data, size_t size);
// An input that holds several files: count files, cut at lines "####" (a line that follows
// the last cut belongs to the last file). A file keeps its bytes but the line end before a cut.
QVector<QByteArray> files(const QByteArray &input, int count);
// The station folder of the run (ends with "/"); appState().g_app_dir points at it.
QString station();
// Writes data as the file at relative (folders made), returns its path.
QString put(const QString &relative, const QByteArray &data);
// Empties the station folder between inputs.
void clear();
// Ends the run with a report: a property of the reader did not hold for this input.
[[noreturn]] void fail(const char *what, const QString &detail = QString());
inline void check(bool holds, const char *what, const QString &detail = QString())
{
    if (!holds)
        fail(what, detail);
}

} // namespace fuzz
