#include "platform/jpegwrite.h"

#include <QSysInfo>
#include <QThread>
#include <QThreadPool>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>
#include <memory>
#include <mutex>
#include <vector>

namespace {

struct ErrorExit {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void onError(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<ErrorExit *>(cinfo->err)->jump, 1);
}

void noMessage(j_common_ptr) {}

using Bytes = std::vector<unsigned char>;

// A picture far larger than any video frame (an imported photo) is encoded into buffers of its
// own, so that no thread holds on to its size.
constexpr size_t kKeptAtMost = size_t(16) << 20;

// Rows [top, top + rows) of picture as a JPEG of that height, in buf[0, returned size); 0 when
// libjpeg failed. buf is libjpeg's first buffer and, when that did not suffice, is grown to
// hold what libjpeg wrote in a larger one of its own (the next picture of this size fits).
// restartRows MCU rows make a restart interval (0: none).
size_t encodeRows(const QImage &picture, int top, int rows, int quality, int restartRows, Bytes &buf)
{
    jpeg_compress_struct cinfo;
    ErrorExit err;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = onError;
    err.mgr.output_message = noMessage;
    const size_t expected = size_t(picture.width()) * size_t(rows) / 2 + 65536;
    if (buf.size() < expected)
        buf.resize(expected);
    unsigned char *buffer = buf.data();
    unsigned long size = buf.size();
    // Nothing below that longjmp can skip owns a destructor: the buffers are libjpeg's and
    // the caller's.
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        if (buffer != buf.data())
            std::free(buffer);
        return 0;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(picture.width());
    cinfo.image_height = JDIMENSION(rows);
    cinfo.input_components = 4;
    // A 32-bit pixel 0xAARRGGBB lies in memory as B, G, R, A on a little-endian machine.
    cinfo.in_color_space = QSysInfo::ByteOrder == QSysInfo::LittleEndian ? JCS_EXT_BGRX : JCS_EXT_XRGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, quality, TRUE);
    cinfo.optimize_coding = FALSE;   // the standard tables: every piece of a picture codes alike
    cinfo.restart_in_rows = restartRows;
    cinfo.density_unit = 1;   // dots per inch, as the stills written before carry
    cinfo.X_density = UINT16(qBound(1, qRound(picture.dotsPerMeterX() * 0.0254), 65535));
    cinfo.Y_density = UINT16(qBound(1, qRound(picture.dotsPerMeterY() * 0.0254), 65535));
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(picture.constScanLine(top + int(cinfo.next_scanline)));
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    if (buffer != buf.data()) {
        buf.assign(buffer, buffer + size);
        buf.resize(size + size / 4);
        std::free(buffer);
    }
    return size;
}

// The offset of the first segment with that marker in a JPEG's headers, or -1.
long findSegment(const unsigned char *d, size_t n, unsigned char marker)
{
    size_t pos = 2;   // after SOI
    while (pos + 4 <= n && d[pos] == 0xFF) {
        if (d[pos + 1] == marker)
            return long(pos);
        pos += 2 + ((size_t(d[pos + 2]) << 8) | d[pos + 3]);
    }
    return -1;
}

// A frame is encoded in horizontal pieces of whole MCU rows at once on this thread and up to
// two helpers, each piece one restart interval, and the pieces' coded data is joined with
// restart markers between them: the same coefficients as one pass, a standard baseline JPEG,
// in about half the time. Pieces are taken in turn by whichever thread is free, so a helper
// that wakes late or runs on a slower core takes fewer.
constexpr int kMcuRows = 16;      // pixel rows of an MCU row at 4:2:0
constexpr int kPieces = 9;
constexpr int kSplitFrom = 2 * kPieces;   // MCU rows: smaller pictures go in one pass

struct Job {
    QImage picture;
    int quality = 0;
    int pieceRows = 0;   // MCU rows of every piece but maybe the last
    int pieces = 0;
    std::array<Bytes, kPieces> *buffers = nullptr;
    std::array<size_t, kPieces> sizes{};
    std::atomic<int> helpersToStart{0};   // started by the first helper, not by the caller
    std::atomic<int> next{0};
    std::atomic<int> done{0};
    std::mutex mutex;
    std::condition_variable finished;

    void takePieces()
    {
        for (int i = next.fetch_add(1); i < pieces; i = next.fetch_add(1)) {
            const int top = i * pieceRows * kMcuRows;
            const int rows = qMin(picture.height() - top, pieceRows * kMcuRows);
            sizes[size_t(i)] = encodeRows(picture, top, rows, quality, pieceRows, (*buffers)[size_t(i)]);
            if (done.fetch_add(1) + 1 == pieces) {
                { std::lock_guard<std::mutex> lock(mutex); }
                finished.notify_all();
            }
        }
    }

    void waitForPieces()
    {
        // The helper's last piece ends within a fraction of a millisecond: waiting on the
        // condition would add a wake-up to every still.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2);
        for (int spin = 0; done.load() < pieces; ++spin) {
            if ((spin & 255) == 0 && std::chrono::steady_clock::now() > until)
                break;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        std::unique_lock<std::mutex> lock(mutex);
        finished.wait(lock, [this] { return done.load() == pieces; });
    }
};

constexpr int kHelpers = 2;

QThreadPool *pieceHelpers()
{
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool;
        p->setMaxThreadCount(kHelpers);
        p->setExpiryTimeout(-1);   // kept waiting: starting a thread costs a still more than a wake-up
        return p;
    }();
    return pool;
}

// A second helper only where a core is left for it besides the caller and the first. Asked
// once: Qt asks the kernel for the process's cores on every call.
int helpersStartedByHelpers()
{
    static const int n = qBound(0, QThread::idealThreadCount() - 2, kHelpers - 1);
    return n;
}

// A helper may wake after every piece was taken: it then finds none left.
void helpWith(const std::shared_ptr<Job> &job)
{
    if (job->helpersToStart.fetch_sub(1) > 0)
        pieceHelpers()->start([job] { helpWith(job); });
    job->takePieces();
}

bool writeAll(QIODevice *out, const unsigned char *data, size_t size)
{
    return out->write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size);
}

// Writes the pieces as one JPEG: the first piece's headers with the whole height, then every
// piece's coded data, a restart marker before each but the first.
bool writeJoined(const Job &job, QIODevice *out)
{
    Bytes &first = (*job.buffers)[0];
    const size_t firstSize = job.sizes[0];
    const long sof = findSegment(first.data(), firstSize, 0xC0);
    if (sof < 0 || firstSize < 4 || first[firstSize - 2] != 0xFF || first[firstSize - 1] != 0xD9)
        return false;
    first[size_t(sof) + 5] = static_cast<unsigned char>(job.picture.height() >> 8);
    first[size_t(sof) + 6] = static_cast<unsigned char>(job.picture.height() & 0xFF);
    if (!writeAll(out, first.data(), firstSize - 2))
        return false;
    for (int i = 1; i < job.pieces; ++i) {
        const Bytes &piece = (*job.buffers)[size_t(i)];
        const size_t size = job.sizes[size_t(i)];
        const long sos = findSegment(piece.data(), size, 0xDA);
        if (sos < 0 || size < 4 || piece[size - 2] != 0xFF || piece[size - 1] != 0xD9)
            return false;
        const size_t data = size_t(sos) + 2 + ((size_t(piece[size_t(sos) + 2]) << 8) | piece[size_t(sos) + 3]);
        const unsigned char restart[2] = {0xFF, static_cast<unsigned char>(0xD0 + (i - 1) % 8)};
        if (data > size - 2 || !writeAll(out, restart, 2) || !writeAll(out, piece.data() + data, size - 2 - data))
            return false;
    }
    static const unsigned char end[2] = {0xFF, 0xD9};
    return writeAll(out, end, 2);
}

} // namespace

bool jpeg_write_rgb32(const QImage &picture, QIODevice *out, int quality)
{
    if (!out || picture.isNull()
        || (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32_Premultiplied))
        return false;
    if (picture.format() == QImage::Format_ARGB32_Premultiplied && picture.hasAlphaChannel()) {
        // Premultiplied pixels that are not opaque would come out darkened.
        for (int y = 0; y < picture.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
            for (int x = 0; x < picture.width(); ++x)
                if (qAlpha(line[x]) != 255)
                    return false;
        }
    }

    // The JPEG is made in buffers kept for the thread's next picture: fresh ones for every
    // still cost more in page faults than the encoding of a small frame.
    thread_local std::array<Bytes, kPieces> kept;
    std::array<Bytes, kPieces> once;
    const bool large = size_t(picture.width()) * size_t(picture.height()) / 2 > kKeptAtMost;
    std::array<Bytes, kPieces> &buffers = large ? once : kept;

    const int mcuRows = (picture.height() + kMcuRows - 1) / kMcuRows;
    const int pieceRows = (mcuRows + kPieces - 1) / kPieces;
    // A restart interval is counted in MCUs, at most 65535 of them.
    const long pieceMcus = long(pieceRows) * ((picture.width() + kMcuRows - 1) / kMcuRows);
    if (mcuRows < kSplitFrom || pieceMcus > 65535) {
        const size_t size = encodeRows(picture, 0, picture.height(), quality, 0, buffers[0]);
        return size > 0 && writeAll(out, buffers[0].data(), size);
    }
    auto job = std::make_shared<Job>();
    job->picture = picture;
    job->quality = quality;
    job->pieceRows = pieceRows;
    job->pieces = (mcuRows + job->pieceRows - 1) / job->pieceRows;
    job->buffers = &buffers;
    job->helpersToStart = helpersStartedByHelpers();
    pieceHelpers()->start([job] { helpWith(job); });
    job->takePieces();
    job->waitForPieces();
    for (int i = 0; i < job->pieces; ++i)
        if (job->sizes[size_t(i)] == 0)
            return false;
    return writeJoined(*job, out);
}
