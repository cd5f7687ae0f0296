// A recording cut where a kill leaves it becomes a clip that plays every whole frame up to the
// cut, the same pictures the finished recording shows, with its key frames marked; a whole one
// killed before its rename is taken as it is; a clip past a RIFF segment keeps every segment;
// a file that holds no frame is refused and left as it was. The recordings are real: the
// recorder on GStreamer's test source, in this process and in a child killed with SIGKILL.
#include "platform/video/avirepair.h"
#include "platform/video/videosource.h"

#include "common/clipdecode.h"
#include "common/cliprecording.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>
#include <QtEndian>
#include <QtTest>

#include <cstdio>

namespace {

QByteArray bytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

quint32 u32(const QByteArray &b, qint64 at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}

struct Chunk {
    qint64 pos;        // the chunk header, from the start of the file
    quint32 size;
    bool key;
    qint64 end() const { return pos + 8 + size; }
};

// The frames of a finished clip as its own idx1 lists them (its sizes are set: it ended).
QVector<Chunk> indexed(const QByteArray &avi, qint64 *moviAt = nullptr)
{
    QVector<Chunk> out;
    qint64 movi = -1;
    for (qint64 at = 12; at + 8 <= avi.size(); at += 8 + u32(avi, at + 4) + (u32(avi, at + 4) & 1)) {
        if (avi.mid(at, 4) == "LIST" && avi.mid(at + 8, 4) == "movi")
            movi = at + 8;
        if (avi.mid(at, 4) == "idx1" && movi >= 0) {
            // Offsets count from the "movi" tag, or from the start of the file (as the muxer
            // writes them): the first chunk tells which.
            const qint64 base = at + 24 <= avi.size() && u32(avi, at + 16) > movi ? 0 : movi;
            for (qint64 e = at + 8; e + 16 <= at + 8 + u32(avi, at + 4); e += 16)
                out.append(Chunk{base + u32(avi, e + 8), u32(avi, e + 12), (u32(avi, e + 4) & 0x10) != 0});
            break;
        }
    }
    if (moviAt)
        *moviAt = movi;
    return out;
}

// The clip with the frame counts of its header (avih, strh, dmlh, as named) set to count.
QByteArray withCounts(QByteArray avi, const QList<QByteArray> &which, quint32 count)
{
    qint64 head = avi.indexOf("movi");
    if (head < 0)
        head = avi.size();
    for (const QByteArray &name : which) {
        const qint64 at = avi.indexOf(name) + 8 + (name == "avih" ? 16 : name == "strh" ? 32 : 0);
        if (at > 8 && at < head)
            qToLittleEndian<quint32>(count, avi.data() + at);
    }
    return avi;
}

int framesEndingBy(const QVector<Chunk> &chunks, qint64 cut)
{
    return int(std::count_if(chunks.begin(), chunks.end(), [cut](const Chunk &c) { return c.end() <= cut; }));
}

// One recording (common/cliprecording) and the frames of its finished clip.
struct Recording : cliprecording::Recording {
    QVector<Chunk> chunks;
};

const char *kChildEnv = "ES_AVIREPAIR_RECORD_INTO";

// The child: records into the path it is given until it is killed, saying how many frames it
// handed to the recording.
int recordUntilKilled(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    VideoSource::initGStreamer();
    VideoSource src;
    if (!src.open(cliprecording::testSource()) || !src.waitForFrame(10000))
        return 2;
    src.setEncoder(qEnvironmentVariable("ES_AVIREPAIR_ENCODER"));
    if (!src.startRecording(qEnvironmentVariable(kChildEnv)))
        return 3;
    QTimer said;
    QObject::connect(&said, &QTimer::timeout, [&src] {
        std::printf("frames %d\n", src.recordedFrames());
        std::fflush(stdout);
    });
    said.start(20);
    return app.exec();
}

} // namespace

class TestAviRepair : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    QMap<QString, Recording> m_recorded;

    QString part() const { return m_dir.filePath(QStringLiteral(".1.avi.part")); }
    QString clip() const { return m_dir.filePath(QStringLiteral("1.avi")); }

    void clean()
    {
        QFile::remove(part());
        QFile::remove(clip());
    }

    // Repairs data as the recorder's .part into 1.avi; the clip it gives plays exactly frames
    // frames, the finished recording's first ones, with the same key frames.
    void repairsTo(const Recording &r, const QByteArray &data, int frames, bool whole)
    {
        clean();
        QVERIFY(writeBytes(part(), data));
        const avirepair::Outcome o = avirepair::repairFile(part(), clip());
        QVERIFY2(o.ok, qPrintable(o.error));
        QCOMPARE(o.whole, whole);
        QCOMPARE(o.frames, frames);
        QVERIFY(!QFile::exists(part()));
        const QByteArray repaired = bytes(clip());
        if (whole)
            QCOMPARE(repaired, data);
        const clipdecode::Played p = clipdecode::play(clip());
        QCOMPARE(p.count(), frames);
        QCOMPARE(p.frames, r.played.frames.mid(0, frames));
        const QVector<Chunk> index = indexed(repaired);
        QCOMPARE(index.size(), frames);
        for (int i = 0; i < frames; ++i)
            QVERIFY2(index[i].key == r.chunks[i].key && index[i].size == r.chunks[i].size, qPrintable(QString::number(i)));
        // Its header says what it holds (the counts players take the length from), so it is
        // whole as it stands.
        for (const char *count : {"avih", "strh", "dmlh"}) {
            const qint64 at = repaired.indexOf(count) + 8 + (count[0] == 'a' ? 16 : count[0] == 's' ? 32 : 0);
            QVERIFY2(at > 8 && u32(repaired, at) == quint32(frames), count);
        }
        QFile back(clip());
        QVERIFY(back.open(QIODevice::ReadOnly));
        const avirepair::Outcome again = avirepair::inspect(back);
        QVERIFY(again.whole);
        QCOMPARE(again.frames, frames);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(VideoSource::initGStreamer());
        QVERIFY(m_dir.isValid());
        for (const QString &encoder : VideoSource::availableEncoders()) {
            Recording r;
            static_cast<cliprecording::Recording &>(r) = cliprecording::record(m_dir.path(), encoder);
            QVERIFY2(r.error.isEmpty(), qPrintable(r.error));
            qint64 movi = -1;
            r.chunks = indexed(r.finished, &movi);
            QCOMPARE(movi, r.movi);
            QCOMPARE(r.played.count(), r.chunks.size());
            // The file the kill leaves is the finished one before its end and its header.
            QCOMPARE(r.cutAlive.mid(r.movi), r.finished.mid(r.movi, r.cutAlive.size() - r.movi));
            m_recorded.insert(encoder, r);
        }
        if (m_recorded.isEmpty())
            QSKIP("no encoder for AVI recordings is installed");
    }

    void cutRecordingPlaysUpToTheCut_data()
    {
        QTest::addColumn<QString>("encoder");
        QTest::addColumn<QString>("cut");
        for (const QString &e : m_recorded.keys())
            for (const char *cut : {"as the kill left it", "inside the second frame", "at the end of a frame",
                                    "one byte short of a frame", "inside the index the stop writes",
                                    "stopped, before its header", "finished, its index lost",
                                    "at the end of an odd frame, its pad missing",
                                    "finished, its counts never written", "finished, its OpenDML count stale",
                                    "finished, before its rename"})
                QTest::addRow("%s %s", qPrintable(e), cut) << e << QString::fromLatin1(cut);
    }
    void cutRecordingPlaysUpToTheCut()
    {
        QFETCH(QString, encoder);
        QFETCH(QString, cut);
        const Recording &r = m_recorded[encoder];
        const int all = int(r.chunks.size());
        // The header as the recorder writes it first: no sizes, no counts.
        const QByteArray liveHead = r.cutAlive.left(r.movi + 4);
        QByteArray data;
        int frames = 0;
        bool whole = false;
        // Cut from the finished file, with the header it had while it recorded.
        auto cutAt = [&](qint64 size) { return liveHead + r.finished.mid(liveHead.size(), size - liveHead.size()); };
        if (cut == QLatin1String("as the kill left it")) {
            data = r.cutAlive;
            frames = framesEndingBy(r.chunks, data.size());
            QVERIFY(frames >= 30);
        } else if (cut == QLatin1String("inside the second frame")) {
            data = cutAt(r.chunks[1].pos + 8 + r.chunks[1].size / 2);
            frames = 1;
        } else if (cut == QLatin1String("at the end of a frame")) {
            data = cutAt(r.chunks[20].end());
            frames = 21;
        } else if (cut == QLatin1String("one byte short of a frame")) {
            data = cutAt(r.chunks[20].end() - 1);
            frames = 20;
        } else if (cut == QLatin1String("inside the index the stop writes")) {
            data = cutAt(r.finished.size() - 40);
            frames = all;
        } else if (cut == QLatin1String("stopped, before its header")) {
            data = cutAt(r.finished.size());
            frames = all;
        } else if (cut == QLatin1String("finished, its index lost")) {
            data = r.finished.left(r.finished.lastIndexOf("idx1"));
            frames = all;
        } else if (cut == QLatin1String("at the end of an odd frame, its pad missing")) {
            // The pad byte after a chunk of odd size comes with the next chunk: the cut has
            // the whole frame, and the clip gets the pad.
            int odd = 5;
            while (odd < all - 1 && !(r.chunks[odd].size & 1))
                ++odd;
            if (odd == all - 1)
                QSKIP("no frame of odd size in this recording");
            data = cutAt(r.chunks[odd].end());
            frames = odd + 1;
        } else if (cut == QLatin1String("finished, its counts never written")) {
            // Its sizes and index are there, its header's counts as the recording began: the
            // counts are what a player reads the length from, so it is no whole clip.
            data = withCounts(r.finished, {"avih", "strh", "dmlh"}, 0);
            frames = all;
        } else if (cut == QLatin1String("finished, its OpenDML count stale")) {
            data = withCounts(r.finished, {"dmlh"}, quint32(all - 3));
            frames = all;
        } else {
            data = r.finished;
            frames = all;
            whole = true;
        }
        repairsTo(r, data, frames, whole);
    }

    // A clip past the size of a RIFF segment: every segment with its index, the frames of
    // all of them played; the same clip cut in a later segment plays up to the cut.
    void clipBeyondOneSegment()
    {
        const Recording &r = m_recorded.first();
        const int all = int(r.chunks.size());
        QBuffer in, out;
        QByteArray cutAlive = r.cutAlive.left(r.movi + 4) + r.finished.mid(r.movi + 4);
        in.setBuffer(&cutAlive);
        QVERIFY(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        const avirepair::Outcome o = avirepair::rebuild(in, out, r.finished.size() / 4);
        QVERIFY2(o.ok, qPrintable(o.error));
        QCOMPARE(o.frames, all);
        const QByteArray segmented = out.data();
        QVERIFY2(segmented.count("AVIXLIST") >= 3, qPrintable(QString::number(segmented.count("AVIXLIST"))));
        clean();
        QVERIFY(writeBytes(clip(), segmented));
        const clipdecode::Played p = clipdecode::play(clip());
        QCOMPARE(p.count(), all);
        QCOMPARE(p.frames, r.played.frames);
        QBuffer back(const_cast<QByteArray *>(&segmented));
        QVERIFY(back.open(QIODevice::ReadOnly));
        QVERIFY(avirepair::inspect(back).whole);

        // Where each frame's bytes lie in the segmented clip, one after another.
        QVector<qint64> ends;
        qint64 from = 0;
        for (const Chunk &c : r.chunks) {
            const qint64 at = segmented.indexOf(r.finished.mid(c.pos, 8 + c.size), from);
            QVERIFY(at > 0);
            ends << at + 8 + c.size;
            from = ends.last();
        }
        const qint64 cut = ends[all - 5] + 3;
        clean();
        repairsTo(r, segmented.left(cut), all - 4, false);
    }

    // A whole clip whose very last chunk, a frame of odd size, ends the file without its pad
    // byte: taken as it is, not as a cut.
    void wholeClipWithoutItsLastPad()
    {
        const Recording &r = m_recorded.first();
        const int all = int(r.chunks.size());
        const QByteArray tag = r.finished.mid(r.chunks[0].pos, 4);
        const QByteArray frame = r.finished.mid(r.chunks[0].pos + 8, r.chunks[0].size | 1);
        QByteArray segment = QByteArray("RIFF") + QByteArray(4, '\0') + "AVIXLIST" + QByteArray(4, '\0') + "movi" + tag
                             + QByteArray(4, '\0') + frame;
        qToLittleEndian<quint32>(quint32(segment.size() - 8 + 1), segment.data() + 4);
        qToLittleEndian<quint32>(quint32(segment.size() - 20 + 1), segment.data() + 16);
        qToLittleEndian<quint32>(quint32(frame.size()), segment.data() + 28);
        const QByteArray data = withCounts(r.finished, {"dmlh"}, quint32(all + 1)) + segment;
        QBuffer in(const_cast<QByteArray *>(&data));
        QVERIFY(in.open(QIODevice::ReadOnly));
        const avirepair::Outcome seen = avirepair::inspect(in);
        QVERIFY(seen.whole);
        QCOMPARE(seen.frames, all + 1);
        clean();
        QVERIFY(writeBytes(part(), data));
        const avirepair::Outcome o = avirepair::repairFile(part(), clip());
        QVERIFY2(o.ok && o.whole, qPrintable(o.error));
        QCOMPARE(bytes(clip()), data);
        QVERIFY(!QFile::exists(part()));
    }

    // Frames past what the superindex has room for: the clip keeps as many segments as it can
    // index, its header untouched around the superindex, and plays their frames.
    void clipBeyondTheSuperindex()
    {
        const Recording &r = m_recorded.first();
        const int all = int(r.chunks.size());
        const QByteArray head = r.cutAlive.left(r.movi);
        // The room the recorder keeps for it in the stream's list: a JUNK chunk while it
        // records, "indx" once it has ended.
        const qint64 strl = head.indexOf("strl");
        qint64 indx = head.indexOf("indx", strl);
        if (const qint64 junk = head.indexOf("JUNK", strl); junk > strl && (indx < 0 || junk < indx))
            indx = junk;
        if (strl < 0 || indx < 0 || head.indexOf("dmlh") < 0)
            QSKIP("the recorder left no superindex");
        const int room = int((u32(head, indx + 4) - 24) / 16);
        if (room < 2 || room >= all)
            QSKIP("the recording is too short to fill the superindex");
        QBuffer in, out;
        QByteArray cutAlive = r.cutAlive.left(r.movi + 4) + r.finished.mid(r.movi + 4);
        in.setBuffer(&cutAlive);
        QVERIFY(in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly));
        const avirepair::Outcome o = avirepair::rebuild(in, out, 1);   // a segment for each frame
        QVERIFY2(o.ok, qPrintable(o.error));
        QCOMPARE(o.frames, room);
        const QByteArray clipped = out.data();
        QCOMPARE(int(clipped.count("AVIXLIST")), room - 1);
        QCOMPARE(clipped.mid(indx, 4), QByteArray("indx"));
        QCOMPARE(u32(clipped, indx + 12), quint32(room));   // entries in use
        // What follows the superindex in the header is as the recorder wrote it, with the count.
        const qint64 after = indx + 8 + u32(head, indx + 4);
        const qint64 movi = head.size() - 8;   // "LIST" and the movi list's size end the head
        QCOMPARE(clipped.mid(after, movi - after), withCounts(head, {"dmlh"}, quint32(room)).mid(after, movi - after));
        clean();
        QVERIFY(writeBytes(clip(), clipped));
        const clipdecode::Played p = clipdecode::play(clip());
        QCOMPARE(p.count(), room);
        QCOMPARE(p.frames, r.played.frames.mid(0, room));
    }

    // A link at the clip's name, leading nowhere or to a file outside: nothing is written
    // where it points, the link and the recording stay, and the name is said to be taken.
    void linkAtTheClipNameIsRefused_data()
    {
        QTest::addColumn<bool>("whole");
        QTest::addColumn<bool>("dangling");
        QTest::newRow("cut, link leading nowhere") << false << true;
        QTest::newRow("cut, link to a file") << false << false;
        QTest::newRow("whole, link leading nowhere") << true << true;
        QTest::newRow("whole, link to a file") << true << false;
    }
    void linkAtTheClipNameIsRefused()
    {
        QFETCH(bool, whole);
        QFETCH(bool, dangling);
        const Recording &r = m_recorded.first();
        QTemporaryDir outside;
        QVERIFY(outside.isValid());
        const QString pointed = outside.filePath(QStringLiteral("taken.avi"));
        if (!dangling)
            QVERIFY(writeBytes(pointed, "theirs"));
        clean();
        const QByteArray data = whole ? r.finished : r.cutAlive;
        QVERIFY(writeBytes(part(), data));
        QVERIFY(QFile::link(pointed, clip()));
        const avirepair::Outcome o = avirepair::repairFile(part(), clip());
        QVERIFY(!o.ok);
        QCOMPARE(o.error, QStringLiteral("1.avi 已经存在"));
        QCOMPARE(QFileInfo(clip()).symLinkTarget(), pointed);
        QCOMPARE(QDir(outside.path()).entryList(QDir::Files | QDir::Hidden),
                 dangling ? QStringList() : QStringList{QStringLiteral("taken.avi")});
        if (!dangling)
            QCOMPARE(bytes(pointed), QByteArray("theirs"));
        QCOMPARE(bytes(part()), data);
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("*1.avi*")}, QDir::Files | QDir::Hidden | QDir::System),
                 (QStringList{QStringLiteral(".1.avi.part"), QStringLiteral("1.avi")}));
        QFile::remove(clip());
    }

    // Nothing a clip could be made of: said, and the file stays as it was, no clip is made.
    void fileWithoutFramesIsLeftAlone_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("said");
        const Recording &r = m_recorded.first();
        QByteArray noise(3000, '\0');
        QRandomGenerator rng(7);
        for (char &c : noise)
            c = char(rng.bounded(256));
        QByteArray hugeFrame = r.cutAlive.left(r.movi + 8) + QByteArray("00db\xff\xff\xff\x7f", 8) + QByteArray(100, 'x');
        QTest::newRow("empty") << QByteArray() << QStringLiteral("不是录像文件");
        QTest::newRow("noise") << noise << QStringLiteral("不是录像文件");
        QTest::newRow("cut in its header") << r.cutAlive.left(200) << QStringLiteral("录像文件的开头不完整");
        QTest::newRow("header only") << r.cutAlive.left(r.movi + 8) << QStringLiteral("录像中没有完整的画面");
        QTest::newRow("a frame larger than the file") << hugeFrame << QStringLiteral("录像中没有完整的画面");
        QTest::newRow("noise after the header") << r.cutAlive.left(r.movi + 8) + noise << QStringLiteral("录像中没有完整的画面");
    }
    void fileWithoutFramesIsLeftAlone()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, said);
        clean();
        QVERIFY(writeBytes(part(), data));
        const avirepair::Outcome o = avirepair::repairFile(part(), clip());
        QVERIFY(!o.ok);
        QCOMPARE(o.error, said);
        QCOMPARE(bytes(part()), data);
        QVERIFY(!QFile::exists(clip()));
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral("1.avi*"), QStringLiteral(".1.avi*")},
                                               QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral(".1.avi.part")});
    }

    // The recorder in a process killed with SIGKILL while it records: the clip made of what it
    // left plays the frames any player finds in that file, up to the kill.
    void killedRecorderPlaysUpToTheKill()
    {
        const QString encoder = m_recorded.firstKey();
        clean();
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChildEnv), clip());
        env.insert(QStringLiteral("ES_AVIREPAIR_ENCODER"), encoder);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        int reported = 0;
        QByteArray seen;
        while (reported < 60) {
            QVERIFY2(child.state() == QProcess::Running && child.waitForReadyRead(30000), seen.right(200).constData());
            seen += child.readAllStandardOutput();
            const int at = int(seen.lastIndexOf("frames "));
            if (at >= 0)
                reported = seen.mid(at + 7, seen.indexOf('\n', at) - at - 7).toInt();
        }
        child.kill();
        QVERIFY(child.waitForFinished());
        QVERIFY(QFile::exists(part()));
        QVERIFY(!QFile::exists(clip()));
        // What another reader finds in the killed file, scanning it without an index.
        const QString copy = m_dir.filePath(QStringLiteral("killed.avi"));
        QFile::remove(copy);
        QVERIFY(QFile::copy(part(), copy));
        const clipdecode::Played raw = clipdecode::play(copy);

        const avirepair::Outcome o = avirepair::repairFile(part(), clip());
        QVERIFY2(o.ok, qPrintable(o.error));
        QVERIFY(!o.whole);
        // Each frame goes to the disk as it is made: what was handed over a moment before the
        // kill is in the clip.
        QVERIFY2(o.frames >= reported - 25 && o.frames <= reported + 30, qPrintable(QStringLiteral("%1 of %2").arg(o.frames).arg(reported)));
        const clipdecode::Played p = clipdecode::play(clip());
        QCOMPARE(p.count(), o.frames);
        QCOMPARE(p.frames, raw.frames.mid(0, o.frames));
        QVERIFY2(raw.frames.size() <= o.frames + 1, qPrintable(QString::number(raw.frames.size())));
    }
};

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(kChildEnv))
        return recordUntilKilled(argc, argv);
    QCoreApplication app(argc, argv);
    TestAviRepair test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_avirepair.moc"
