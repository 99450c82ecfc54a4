/*
 * Builds HLS renditions of cached mp3 files on disk and keeps an in-memory description of them for
 * the server. prepare() must run before stream() finds anything: it calls make() for formats
 * without a finished folder, under a lock file shared by processes using the same directory, then
 * load() for all requested formats. make() works in a temporary folder and renames it at the end,
 * and the index file inside tells load() the segment numbers, lengths and encryption. Keys are not
 * stored but derived again from the format by keyFor().
 */
#include "TBSandboxHlsCache.h"

#include "TBSandboxAudioCache.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QLockFile>
#include <QProcess>

#include <openssl/evp.h>

#include <cstdio>
#include <memory>

namespace {

// Cutting a twelve-hour file takes a while on a slow disk.
constexpr int kCutTimeoutMs = 30 * 60 * 1000;
// A target, not a promise: with copied audio a cut falls between packets, so the real lengths are
// taken from the list ffmpeg writes.
constexpr double kSegmentSeconds = 10.0;
// Its presence in the final folder is what marks a rendition as finished, so make() writes it
// after all segments are done.
const QString kIndexName = QStringLiteral("segments.txt");

// Has to agree with the "seg-%d.ts" pattern given to ffmpeg and with the names TBSandboxHlsServer
// puts in playlists.
QString segmentName(int sequence) {
    return QStringLiteral("seg-%1.ts").arg(sequence);
}

QByteArray httpDate(const QDateTime &time) {
    return QLocale::c().toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toUtf8();
}

} // namespace

// A format of 180 s at 128 kbps gives "hls-v1-d180-b128". Finished folders are reused by name, so
// a change to the stored layout or the key derivation needs a different name, or old renditions
// would be read under the new rules.
QString TBSandboxHlsCache::folderName(int duration, int kbps) {
    return QStringLiteral("hls-v1-d%1-b%2").arg(duration).arg(kbps);
}

// Depends on nothing but the format, so a process that finds a rendition made by another one gets
// the same key. The 32-byte hash is cut to the 16 bytes AES-128 takes.
QByteArray TBSandboxHlsCache::keyFor(int duration, int kbps) {
    return QCryptographicHash::hash(
               QStringLiteral("tunebox-sandbox key %1/%2").arg(duration).arg(kbps).toUtf8(),
               QCryptographicHash::Sha256)
        .left(16);
}

QByteArray TBSandboxHlsCache::encrypt(const QByteArray &plain, const QByteArray &key, int sequence) {
    unsigned char iv[16] = {};
    // Writes the number big-endian into the last four bytes, the rest staying zero: sequence 258
    // sets iv[14] to 1 and iv[15] to 2.
    for (int i = 0; i < 4; ++i)
        iv[15 - i] = static_cast<unsigned char>((quint32(sequence) >> (8 * i)) & 0xff);
    const std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                                  &EVP_CIPHER_CTX_free);
    // Padding adds 1 to 16 bytes, so 16 spare bytes are enough: 32 bytes of input become 48. The
    // buffer is cut to the real length at the end.
    QByteArray out(plain.size() + 16, Qt::Uninitialized);
    int written = 0;
    int last = 0;
    // The tests run in order, so a null context or a key of the wrong size stops before OpenSSL
    // reads either.
    if (!context || key.size() != 16 ||
        EVP_EncryptInit_ex(context.get(), EVP_aes_128_cbc(), nullptr,
                           reinterpret_cast<const unsigned char *>(key.constData()), iv) != 1 ||
        EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char *>(out.data()), &written,
                          reinterpret_cast<const unsigned char *>(plain.constData()),
                          int(plain.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), reinterpret_cast<unsigned char *>(out.data()) + written, &last) !=
            1)
        return {};
    out.truncate(written + last);
    return out;
}

bool TBSandboxHlsCache::prepare(const QSet<QPair<int, int>> &formats, const TBSandboxAudioCache &audio,
                                QString *error) {
    // Pointers handed out by stream() earlier are invalid from here on, and a failed run leaves
    // just the formats loaded before the failure.
    m_streams.clear();
    if (formats.isEmpty())
        return true;
    const QDir dir(m_directory);
    QList<QPair<int, int>> missing;
    for (const auto &f : formats) {
        // This look without the lock is enough, as a folder gets its final name by a rename once
        // complete. When nothing is missing, the lock is never taken.
        if (!QFileInfo::exists(dir.filePath(folderName(f.first, f.second) + QLatin1Char('/') + kIndexName)))
            missing.append(f);
    }
    if (!missing.isEmpty()) {
        QLockFile lock(dir.filePath(QStringLiteral(".hls.lock")));
        lock.setStaleLockTime(0); // only a dead owner makes the lock stale
        if (!lock.lock()) {
            *error = QStringLiteral("cannot lock %1").arg(m_directory);
            return false;
        }
        // Leftovers of an interrupted run (only the lock holder makes renditions).
        for (const QString &leftover : dir.entryList({QStringLiteral("hls-*.tmp")}, QDir::Dirs))
            QDir(dir.filePath(leftover)).removeRecursively();
        for (const auto &f : std::as_const(missing)) {
            if (QFileInfo::exists(
                    dir.filePath(folderName(f.first, f.second) + QLatin1Char('/') + kIndexName)))
                continue; // another sandbox made it while we waited
            const TBSandboxAudioCache::File *mp3 = audio.file(f.first, f.second);
            if (!mp3) {
                *error = QStringLiteral("no mp3 file for %1 s at %2 kbps").arg(f.first).arg(f.second);
                return false;
            }
            std::fprintf(stderr, "tunebox-sandbox: making HLS segments of %s\n",
                         qPrintable(QFileInfo(mp3->path).fileName()));
            if (!make(f.first, f.second, mp3->path, error))
                return false;
        }
    }
    // Covers the formats that already existed as well as the new ones. The lock is released by
    // now, which is fine because load() only reads finished folders.
    for (const auto &f : formats) {
        if (!load(f.first, f.second, error))
            return false;
    }
    return true;
}

// Several error paths return with the temporary folder still there. It lacks the final name, so it
// is not mistaken for a rendition, and a later run removes it.
bool TBSandboxHlsCache::make(int duration, int kbps, const QString &mp3, QString *error) {
    const QDir dir(m_directory);
    const QString final = dir.filePath(folderName(duration, kbps));
    const QString temporary = final + QStringLiteral(".tmp");
    QDir(temporary).removeRecursively();
    if (!QDir().mkpath(temporary)) {
        *error = QStringLiteral("cannot create %1").arg(temporary);
        return false;
    }
    const QString list = QDir(temporary).filePath(QStringLiteral("list.csv"));
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedOutputChannel);
    // "-map 0:a" takes audio alone, so a cover picture in the mp3 stays out of the segments. The
    // start number makes the file names begin at FirstSequence, which the loop below relies on.
    ffmpeg.start(QStringLiteral("ffmpeg"), {"-nostdin",
                                            "-v",
                                            "error",
                                            "-i",
                                            mp3,
                                            "-map",
                                            "0:a",
                                            "-c",
                                            "copy",
                                            "-f",
                                            "segment",
                                            "-segment_time",
                                            QString::number(kSegmentSeconds),
                                            "-segment_format",
                                            "mpegts",
                                            "-segment_start_number",
                                            QString::number(FirstSequence),
                                            "-segment_list",
                                            list,
                                            "-segment_list_type",
                                            "csv",
                                            QDir(temporary).filePath(QStringLiteral("seg-%d.ts"))});
    // waitForFinished() also returns false when ffmpeg could not be started, so a missing program
    // ends here too.
    if (!ffmpeg.waitForFinished(kCutTimeoutMs) || ffmpeg.exitStatus() != QProcess::NormalExit ||
        ffmpeg.exitCode() != 0) {
        *error = QStringLiteral("ffmpeg could not cut %1 into segments (is it installed?)").arg(mp3);
        QDir(temporary).removeRecursively();
        return false;
    }
    QFile csv(list);
    if (!csv.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("ffmpeg wrote no segment list for %1").arg(mp3);
        return false;
    }
    // "seg-N.ts,START,END" per segment, in order.
    QByteArray index;
    const QByteArray key = keyFor(duration, kbps);
    int sequence = FirstSequence;
    for (const QByteArray &line : csv.readAll().split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        // The text after the last newline is empty and is skipped here.
        if (fields.size() != 3)
            continue;
        const double length = fields.at(2).toDouble() - fields.at(1).toDouble();
        // The names must run on without a gap: the number serves as the IV, and the server finds a
        // segment by its distance from FirstSequence. A line "seg-3.ts,20.0,30.0" gives segment 3
        // a length of 10 s.
        if (fields.at(0) != segmentName(sequence).toLatin1() || length <= 0) {
            *error =
                QStringLiteral("unexpected segment list line for %1: %2").arg(mp3, QString::fromLatin1(line));
            return false;
        }
        const bool encrypted = isEncrypted(sequence);
        if (encrypted) {
            QFile segment(QDir(temporary).filePath(segmentName(sequence)));
            if (!segment.open(QIODevice::ReadOnly)) {
                *error = QStringLiteral("cannot read %1").arg(segment.fileName());
                return false;
            }
            // The file is read whole, closed and then rewritten in place. Padding makes it longer,
            // so load() takes the size from the disk afterwards.
            const QByteArray sealed = encrypt(segment.readAll(), key, sequence);
            segment.close();
            // An empty result can only mean failure, since even empty input is padded to 16 bytes.
            // The flush matters because write() may merely fill a buffer, and a full disk would
            // show up later.
            if (sealed.isEmpty() || !segment.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
                segment.write(sealed) != sealed.size() || !segment.flush()) {
                *error = QStringLiteral("cannot encrypt %1").arg(segment.fileName());
                return false;
            }
        }
        // One line per segment, such as "3 10.005000 aes", split again at the spaces by load().
        index += QByteArray::number(sequence) + ' ' + QByteArray::number(length, 'f', 6) + ' ' +
                 (encrypted ? "aes" : "none") + '\n';
        ++sequence;
    }
    csv.close();
    QFile::remove(list);
    QFile indexFile(QDir(temporary).filePath(kIndexName));
    // An unchanged sequence means the list named no segment, and an empty rendition is refused.
    if (sequence == FirstSequence || !indexFile.open(QIODevice::WriteOnly) ||
        indexFile.write(index) != index.size() || !indexFile.flush()) {
        *error = QStringLiteral("cannot index the segments of %1").arg(mp3);
        return false;
    }
    indexFile.close();
    // The rename needs a free target. A folder found here has no index, or prepare() would not
    // have asked for this format, so nothing finished is lost.
    QDir(final).removeRecursively();
    if (!QDir().rename(temporary, final)) {
        *error = QStringLiteral("cannot rename %1").arg(temporary);
        return false;
    }
    return true;
}

// The stream is put into m_streams after its last segment has checked out, so stream() never
// returns a partial one.
bool TBSandboxHlsCache::load(int duration, int kbps, QString *error) {
    const QDir folder(QDir(m_directory).filePath(folderName(duration, kbps)));
    QFile indexFile(folder.filePath(kIndexName));
    if (!indexFile.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read %1").arg(indexFile.fileName());
        return false;
    }
    Stream stream;
    stream.key = keyFor(duration, kbps);
    stream.lastModified = httpDate(QFileInfo(indexFile).lastModified());
    for (const QByteArray &line : indexFile.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() != 3)
            continue;
        Segment segment;
        segment.sequence = fields.at(0).toInt();
        segment.duration = fields.at(1).toDouble();
        segment.encrypted = fields.at(2) == "aes";
        const QFileInfo info(folder.filePath(segmentName(segment.sequence)));
        segment.path = info.absoluteFilePath();
        segment.size = info.size();
        // Format, number and size in hex: segment 3 with 188000 bytes gets
        // "hls-v1-d180-b128-3-2de60". The modification time is not part of it.
        segment.etag = '"' + folderName(duration, kbps).toUtf8() + '-' +
                       QByteArray::number(segment.sequence) + '-' + QByteArray::number(segment.size, 16) +
                       '"';
        if (!info.isFile()) {
            *error = QStringLiteral("missing segment %1").arg(segment.path);
            return false;
        }
        stream.segments.append(segment);
    }
    m_streams.insert({duration, kbps}, stream);
    return true;
}

// Null for a format that was not loaded. The pointer refers into m_streams and lasts until the
// next prepare().
const TBSandboxHlsCache::Stream *TBSandboxHlsCache::stream(int duration, int kbps) const {
    const auto it = m_streams.constFind({duration, kbps});
    return it == m_streams.constEnd() ? nullptr : &*it;
}
