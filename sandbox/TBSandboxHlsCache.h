#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

class TBSandboxAudioCache;

// HLS renditions of the cached mp3 files, one per (duration, bitrate), made once and shared like the mp3
// files: ffmpeg cuts the mp3 into MPEG-TS segments of about ten seconds (the mp3 stream copied, never
// re-encoded), and most segments are then encrypted with AES-128-CBC under the format's key, the IV being
// the segment's media sequence number (RFC 8216, section 5.2). Every fourth segment stays clear, so a
// playlist switches between METHOD=AES-128 and METHOD=NONE. A rendition appears under its final folder
// name only when complete.
class TBSandboxHlsCache {
public:
    // Media sequence number of the first segment.
    static constexpr int FirstSequence = 1;

    struct Segment {
        int sequence = 0;
        QString path;
        qint64 size = 0;
        double duration = 0; // seconds
        bool encrypted = false;
        QByteArray etag;
    };
    struct Stream {
        QList<Segment> segments;
        QByteArray key; // 16 bytes
        QByteArray lastModified;
    };

    explicit TBSandboxHlsCache(const QString &directory) : m_directory(directory) {}

    // Makes the renditions that are missing from the mp3 files of audio and indexes them all.
    bool prepare(const QSet<QPair<int, int>> &formats, const TBSandboxAudioCache &audio, QString *error);
    const Stream *stream(int duration, int kbps) const;

    static bool isEncrypted(int sequence) { return sequence % 4 != 0; }
    static QByteArray keyFor(int duration, int kbps);
    // AES-128-CBC with PKCS#7 padding and the sequence number as IV; empty on failure.
    static QByteArray encrypt(const QByteArray &plain, const QByteArray &key, int sequence);
    static QString folderName(int duration, int kbps);

private:
    bool make(int duration, int kbps, const QString &mp3, QString *error);
    bool load(int duration, int kbps, QString *error);

    QString m_directory;
    QHash<QPair<int, int>, Stream> m_streams;
};
