#include "platform/video/avirepair.h"

#include "platform/log.h"

#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QTemporaryFile>
#include <QVector>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace avirepair {

namespace {

constexpr qint64 kMaxHead = 4 << 20;          // hdrl and what follows it up to the frames
constexpr quint32 kMaxFrame = 256u << 20;      // a larger size is no frame of ours
constexpr int kMaxFrames = 10'000'000;         // 111 hours at 25 frames a second
constexpr qint64 kKeyProbe = 4096;             // bytes of a frame read to tell a key frame
constexpr qint64 kSuperEntries = 24;           // superindex header before its entries
constexpr quint32 kHasIndex = 0x10;            // avih flag
constexpr quint32 kKeyFrame = 0x10;            // idx1 flag
constexpr quint32 kNotKey = 0x80000000u;       // OpenDML index: the size's top bit

enum class Codec { Intra, Mpeg4, H264 };

struct Frame {
    qint64 pos;        // its chunk header in the input
    quint32 size;      // its data
    quint32 id;        // the chunk id, "00db" or "00dc"
    bool key;
};

quint32 fourcc(const char *s)
{
    return qFromLittleEndian<quint32>(s);
}

bool isVideoChunk(const char *id)
{
    return id[0] == '0' && id[1] == '0' && ((id[2] == 'd' && (id[3] == 'b' || id[3] == 'c')));
}

bool printable(const char *id)
{
    return std::all_of(id, id + 4, [](char c) { return c >= 0x20 && c < 0x7f; });
}

qint64 chunkBytes(quint32 size)
{
    return 8 + qint64(size) + (size & 1);
}

bool readAt(QIODevice &in, qint64 pos, char *buf, qint64 n)
{
    return in.seek(pos) && in.read(buf, n) == n;
}

// What a walk of the input found.
struct Scan {
    QByteArray head;           // from offset 12 up to the movi LIST: hdrl and what follows it
    int avih = -1;             // offsets in head of chunk data
    int strh = -1;
    int dmlh = -1;
    int superIndex = -1;       // the JUNK or indx chunk of the first strl (its header)
    quint32 superIndexSize = 0;
    Codec codec = Codec::Intra;
    qint64 declaredFrames = -1;
    qint64 riffEnd = 0;        // where the first RIFF says it ends
    qint64 idx1End = -1;       // where its idx1 ends (the muxer writes it last in that RIFF)
    bool endedClean = false;   // the last chunk ended with the file
    QVector<Frame> frames;
    QString error;
};

Codec codecOf(const QByteArray &handler)
{
    static const QList<QByteArray> mpeg4{"DIVX", "DX50", "XVID", "FMP4", "MP4V", "M4S2", "3IV2"};
    static const QList<QByteArray> h264{"H264", "X264", "AVC1"};
    const QByteArray up = handler.toUpper();
    if (mpeg4.contains(up))
        return Codec::Mpeg4;
    if (h264.contains(up))
        return Codec::H264;
    return Codec::Intra;
}

// A frame that a decoder can start from: an I-VOP (MPEG-4 part 2), an IDR picture (H.264);
// every frame of an intra-only format. 1 or 0; -1 when the bytes given do not tell.
int keyFrame(Codec codec, const QByteArray &b)
{
    if (codec == Codec::Intra)
        return 1;
    const auto *p = reinterpret_cast<const uchar *>(b.constData());
    for (qsizetype i = 0; i + 4 < b.size(); ++i) {
        if (p[i] != 0 || p[i + 1] != 0 || p[i + 2] != 1)
            continue;
        if (codec == Codec::Mpeg4 && p[i + 3] == 0xB6)
            return (p[i + 4] >> 6) == 0 ? 1 : 0;
        if (codec == Codec::H264) {
            const int nal = p[i + 3] & 0x1f;
            if (nal == 5)
                return 1;
            if (nal >= 1 && nal <= 4)
                return 0;
        }
    }
    return -1;
}

// The chunks of hdrl: avih, the first stream's strh/strf and its superindex room, dmlh.
bool parseHead(Scan &s)
{
    const QByteArray &h = s.head;
    auto u32 = [&h](qint64 at) { return qFromLittleEndian<quint32>(h.constData() + at); };
    int strls = 0;
    QByteArray handler, compression;
    // The chunks of [from, to) of head, inside the list named in; descends into hdrl, the
    // first strl and odml.
    std::function<void(qint64, qint64, const QByteArray &)> walk = [&](qint64 from, qint64 to, const QByteArray &in) {
        for (qint64 at = from; at + 8 <= to;) {
            const char *id = h.constData() + at;
            const quint32 size = u32(at + 4);
            const qint64 end = at + 8 + qint64(size);
            if (end > to)
                return;
            const QByteArray name(id, 4);
            if (name == "LIST" && size >= 4) {
                const QByteArray form(id + 8, 4);
                if ((form == "hdrl" && in.isEmpty()) || (form == "odml" && in == "hdrl")
                    || (form == "strl" && in == "hdrl" && strls++ == 0))
                    walk(at + 12, end, form);
            } else if (name == "avih" && size >= 40 && in == "hdrl") {
                s.avih = int(at + 8);
            } else if (name == "strh" && size >= 40 && in == "strl") {
                s.strh = int(at + 8);
                handler = QByteArray(id + 12, 4);
            } else if (name == "strf" && size >= 20 && in == "strl") {
                compression = QByteArray(id + 8 + 16, 4);
            } else if ((name == "JUNK" || name == "indx") && in == "strl" && s.superIndex < 0) {
                s.superIndex = int(at);
                s.superIndexSize = size;
            } else if (name == "dmlh" && size >= 4 && in == "odml") {
                s.dmlh = int(at + 8);
            }
            at = end + (size & 1);
        }
    };
    walk(0, h.size(), QByteArray());
    if (s.avih < 0 || s.strh < 0 || QByteArray(h.constData() + s.strh, 4) != "vids")
        return false;
    s.codec = codecOf(handler) != Codec::Intra ? codecOf(handler) : codecOf(compression);
    s.declaredFrames = s.dmlh >= 0 ? u32(s.dmlh) : u32(s.avih + 16);
    return true;
}

Scan scan(QIODevice &in, bool probeKeys)
{
    Scan s;
    const qint64 size = in.size();
    char b[12];
    if (!readAt(in, 0, b, 12) || memcmp(b, "RIFF", 4) != 0 || memcmp(b + 8, "AVI ", 4) != 0) {
        s.error = QStringLiteral("不是录像文件");
        return s;
    }
    s.riffEnd = 8 + qint64(qFromLittleEndian<quint32>(b + 4));
    // The header: chunks up to the movi LIST, each whole.
    qint64 pos = 12;
    for (;;) {
        if (!readAt(in, pos, b, 12) || pos - 12 > kMaxHead) {
            s.error = QStringLiteral("录像文件的开头不完整");
            return s;
        }
        const quint32 sz = qFromLittleEndian<quint32>(b + 4);
        if (memcmp(b, "LIST", 4) == 0 && memcmp(b + 8, "movi", 4) == 0)
            break;
        pos += chunkBytes(sz);
    }
    if (pos - 12 > kMaxHead || !in.seek(12)) {
        s.error = QStringLiteral("录像文件的开头不完整");
        return s;
    }
    s.head = in.read(pos - 12);
    if (s.head.size() != pos - 12 || !parseHead(s)) {
        s.error = QStringLiteral("录像文件的开头不完整");
        return s;
    }
    // The frames: every chunk that is there whole, whatever a size above it says.
    pos += 12;
    while (pos + 8 <= size && s.frames.size() < kMaxFrames) {
        if (!readAt(in, pos, b, 8) || !printable(b))
            break;
        const quint32 sz = qFromLittleEndian<quint32>(b + 4);
        if (memcmp(b, "RIFF", 4) == 0 || memcmp(b, "LIST", 4) == 0) {
            if (!readAt(in, pos + 8, b + 8, 4))
                break;
            const bool list = memcmp(b, "LIST", 4) == 0;
            if (!list && memcmp(b + 8, "AVIX", 4) != 0)
                break;
            if (!list || memcmp(b + 8, "movi", 4) == 0 || memcmp(b + 8, "rec ", 4) == 0) {
                pos += 12;            // into the segment or list: its size may be unset
                continue;
            }
        }
        if (pos + 8 + qint64(sz) > size)
            break;                    // cut inside this chunk
        if (isVideoChunk(b)) {
            if (sz > kMaxFrame)
                break;
            bool key = true;
            if (probeKeys && s.codec != Codec::Intra) {
                // The picture's header lies near the start; the first frame has more before it.
                int k = -1;
                for (qint64 probe = 256; k < 0 && probe <= kKeyProbe; probe *= 16) {
                    if (!in.seek(pos + 8))
                        break;
                    k = keyFrame(s.codec, in.read(std::min<qint64>(sz, probe)));
                    if (probe >= sz)
                        break;
                }
                key = k == 1;
            }
            s.frames.append(Frame{pos, sz, fourcc(b), key});
        } else if (memcmp(b, "idx1", 4) == 0 && s.idx1End < 0) {
            s.idx1End = pos + 8 + qint64(sz);
        }
        pos += chunkBytes(sz);
    }
    // A pad byte missing after the very last chunk cuts nothing.
    s.endedClean = pos == size || (pos == size + 1 && !s.frames.isEmpty());
    if (s.frames.isEmpty())
        s.error = QStringLiteral("录像中没有完整的画面");
    return s;
}

bool whole(const Scan &s)
{
    // The end of the stream rewrites the header last: its sizes and counts tell it came.
    return s.error.isEmpty() && s.endedClean && s.idx1End == s.riffEnd && s.declaredFrames == s.frames.size();
}

void put32(QByteArray &b, qint64 at, quint32 v)
{
    qToLittleEndian<quint32>(v, b.data() + at);
}

QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(v, b.data());
    return b;
}

QByteArray le64(quint64 v)
{
    QByteArray b(8, '\0');
    qToLittleEndian<quint64>(v, b.data());
    return b;
}

QByteArray chunkHeader(const char *id, quint32 size)
{
    return QByteArray(id, 4) + le32(size);
}

// Copies frames [first, last) of the input, merging the ones that lie one after another.
bool copyFrames(QIODevice &in, QIODevice &out, const QVector<Frame> &frames, int first, int last)
{
    QByteArray buf;
    for (int i = first; i < last;) {
        int j = i + 1;
        qint64 span = chunkBytes(frames[i].size);
        while (j < last && frames[j].pos == frames[i].pos + span) {
            span += chunkBytes(frames[j].size);
            ++j;
        }
        // The pad of the run's last chunk may be missing at the end of the input: written here.
        const bool pad = frames[j - 1].size & 1;
        qint64 left = span - (pad ? 1 : 0);
        if (!in.seek(frames[i].pos))
            return false;
        while (left > 0) {
            buf = in.read(std::min<qint64>(left, 1 << 20));
            if (buf.isEmpty() || out.write(buf) != buf.size())
                return false;
            left -= buf.size();
        }
        if (pad && out.write("\0", 1) != 1)
            return false;
        i = j;
    }
    return true;
}

// An OpenDML standard index of frames [first, last) of a segment that begins at base.
QByteArray standardIndex(const QVector<Frame> &frames, int first, int last, quint32 tag, qint64 base,
                         qint64 firstChunkAt)
{
    QByteArray ix = chunkHeader("ix00", quint32(24 + 8 * (last - first)));
    ix += QByteArray::fromRawData("\x02\x00\x00\x01", 4);   // 2 longs an entry, index of chunks
    ix += le32(quint32(last - first)) + le32(tag) + le64(quint64(base)) + le32(0);
    qint64 at = firstChunkAt;
    for (int i = first; i < last; ++i) {
        ix += le32(quint32(at + 8 - base)) + le32(frames[i].size | (frames[i].key ? 0 : kNotKey));
        at += chunkBytes(frames[i].size);
    }
    return ix;
}

} // namespace

Outcome inspect(QIODevice &in)
{
    const Scan s = scan(in, false);
    Outcome o;
    o.ok = s.error.isEmpty();
    o.whole = whole(s);
    o.frames = int(s.frames.size());
    o.error = s.error;
    return o;
}

Outcome rebuild(QIODevice &in, QIODevice &out, qint64 segmentBytes)
{
    Scan s = scan(in, true);
    Outcome o;
    if (!s.error.isEmpty()) {
        o.error = s.error;
        return o;
    }
    // Segments: a new one where the frames would pass segmentBytes; as many as the
    // superindex has room for (the frames after them are left out); one without the OpenDML
    // header's total count of frames.
    const qint64 room = s.superIndex < 0 || s.dmlh < 0 ? 1 : std::max<qint64>(1, (qint64(s.superIndexSize) - kSuperEntries) / 16);
    QVector<int> starts{0};
    qint64 used = 4;
    int n = int(s.frames.size());
    for (int i = 0; i < n; ++i) {
        const qint64 c = chunkBytes(s.frames[i].size);
        if (i > starts.last() && used + c > std::max<qint64>(segmentBytes, 64)) {
            if (starts.size() == room) {
                n = i;
                break;
            }
            starts.append(i);
            used = 4;
        }
        used += c;
    }
    s.frames.resize(n);
    starts.append(n);
    const int segments = int(starts.size()) - 1;
    const bool odml = segments > 1;
    const quint32 tag = s.frames.first().id;

    // Where everything lands.
    struct Segment {
        qint64 start, moviPayload, riffSize, framesAt, ixAt;
    };
    QVector<Segment> seg(segments);
    qint64 at = 0;
    quint32 maxFrame = 0;
    for (int k = 0; k < segments; ++k) {
        qint64 data = 0;
        for (int i = starts[k]; i < starts[k + 1]; ++i) {
            data += chunkBytes(s.frames[i].size);
            maxFrame = std::max(maxFrame, s.frames[i].size);
        }
        const int count = starts[k + 1] - starts[k];
        const qint64 ix = odml ? 32 + 8 * qint64(count) : 0;
        Segment &g = seg[k];
        g.start = at;
        g.moviPayload = 4 + data + ix;
        const qint64 beforeMovi = k == 0 ? 12 + s.head.size() : 12;
        g.framesAt = at + beforeMovi + 12;
        g.ixAt = g.framesAt + data;
        g.riffSize = (beforeMovi - 8) + 8 + g.moviPayload + (k == 0 ? 8 + 16 * qint64(count) : 0);
        if (g.riffSize > 0xFFFFFFF0LL) {
            o.error = QStringLiteral("录像文件过大");
            return o;
        }
        at += 8 + g.riffSize;
    }

    // The header with the counts and indexes of the clip.
    QByteArray head = s.head;
    put32(head, s.avih + 12, qFromLittleEndian<quint32>(head.constData() + s.avih + 12) | kHasIndex);
    put32(head, s.avih + 16, quint32(starts[1]));
    put32(head, s.strh + 32, quint32(n));
    put32(head, s.strh + 36, maxFrame);
    if (s.dmlh >= 0)
        put32(head, s.dmlh, quint32(n));
    if (s.superIndex >= 0) {
        QByteArray super(int(s.superIndexSize), '\0');
        if (odml) {
            QByteArray e = QByteArray::fromRawData("\x04\x00\x00\x00", 4) + le32(quint32(segments)) + le32(tag)
                           + QByteArray(12, '\0');
            for (int k = 0; k < segments; ++k)
                e += le64(quint64(seg[k].ixAt)) + le32(quint32(32 + 8 * (starts[k + 1] - starts[k])))
                     + le32(quint32(starts[k + 1] - starts[k]));
            super.replace(0, e.size(), e);
        }
        head.replace(s.superIndex, 4, odml ? "indx" : "JUNK");
        head.replace(s.superIndex + 8, super.size(), super);
    }

    for (int k = 0; k < segments; ++k) {
        const Segment &g = seg[k];
        QByteArray top = k == 0 ? chunkHeader("RIFF", quint32(g.riffSize)) + "AVI " + head
                                : chunkHeader("RIFF", quint32(g.riffSize)) + "AVIX";
        top += chunkHeader("LIST", quint32(g.moviPayload)) + "movi";
        if (out.write(top) != top.size() || !copyFrames(in, out, s.frames, starts[k], starts[k + 1])) {
            o.error = QStringLiteral("录像无法写出");
            return o;
        }
        QByteArray tail;
        if (odml)
            tail += standardIndex(s.frames, starts[k], starts[k + 1], tag, g.start, g.framesAt);
        if (k == 0) {
            const qint64 movi = g.framesAt - 4;     // idx1 offsets count from the "movi" tag
            tail += chunkHeader("idx1", quint32(16 * starts[1]));
            qint64 chunk = g.framesAt;
            for (int i = 0; i < starts[1]; ++i) {
                tail += le32(s.frames[i].id) + le32(s.frames[i].key ? kKeyFrame : 0) + le32(quint32(chunk - movi))
                        + le32(s.frames[i].size);
                chunk += chunkBytes(s.frames[i].size);
            }
        }
        if (out.write(tail) != tail.size()) {
            o.error = QStringLiteral("录像无法写出");
            return o;
        }
    }
    o.ok = true;
    o.frames = n;
    return o;
}

namespace {

// Puts from at to, never over anything at to (a link there included, which is neither
// followed nor replaced); errno set on failure.
bool renameNoReplace(const QString &from, const QString &to)
{
    const QByteArray f = QFile::encodeName(from), t = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // A file system without the flag: asked first, the way the clip's name was checked.
    struct stat st {};
    if (::lstat(t.constData(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(f.constData(), t.constData()) == 0;
}

// The rebuilt clip, written beside to under a hidden name of its own (made new, so nothing
// at to, a link above all, is opened), synced, then renamed to to.
bool writeBeside(const QString &to, const std::function<bool(QIODevice &)> &write, QString *why)
{
    const QFileInfo target(to);
    QTemporaryFile tmp(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    if (!tmp.open()) {
        *why = tmp.errorString();
        return false;
    }
    if (!write(tmp) || !tmp.flush() || ::fsync(tmp.handle()) != 0) {
        *why = tmp.error() != QFileDevice::NoError ? tmp.errorString() : QStringLiteral("write failed");
        return false;
    }
    tmp.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (!renameNoReplace(tmp.fileName(), to)) {
        *why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    tmp.setAutoRemove(false);
    return true;
}

} // namespace

Outcome repairFile(const QString &from, const QString &to, qint64 segmentBytes)
{
    Outcome o;
    QFile in(from);
    if (!in.open(QIODevice::ReadOnly)) {
        o.error = QStringLiteral("无法读取：%1").arg(in.errorString());
        return o;
    }
    // A link at the clip's name, one that leads nowhere too, is not the free name asked for:
    // writing there would put the clip where the link points.
    if (QFileInfo::exists(to) || QFileInfo(to).isSymLink()) {
        o.error = QStringLiteral("%1 已经存在").arg(QFileInfo(to).fileName());
        return o;
    }
    o = inspect(in);
    if (o.whole) {
        in.close();
        if (!renameNoReplace(from, to)) {
            o.ok = false;
            o.error = errno == EEXIST ? QStringLiteral("%1 已经存在").arg(QFileInfo(to).fileName())
                                      : QStringLiteral("无法改名为 %1").arg(QFileInfo(to).fileName());
        }
        return o;
    }
    if (!o.ok)
        return o;
    QString why;
    if (!writeBeside(to, [&](QIODevice &out) { o = rebuild(in, out, segmentBytes); return o.ok; }, &why)) {
        if (o.ok || o.error.isEmpty())
            o.error = QStringLiteral("修复后的录像无法写出：%1").arg(why);
        o.ok = false;
        return o;
    }
    // Read back: the clip must hold every frame, whole, before the recording goes.
    QFile back(to);
    const Outcome check = back.open(QIODevice::ReadOnly) ? inspect(back) : Outcome{};
    if (!check.whole || check.frames != o.frames) {
        qCWarning(lcVideo).noquote() << "repaired clip reads back wrong:" << to << check.frames << o.frames;
        QFile::remove(to);
        o.ok = false;
        o.error = QStringLiteral("修复后的录像读回有误");
        return o;
    }
    in.close();
    if (!QFile::remove(from))
        qCWarning(lcVideo).noquote() << "repaired recording stays:" << from;
    return o;
}

} // namespace avirepair
