#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

// An HLS media playlist (RFC 8216) as far as a track needs it: its segments in order, each with its
// address (relative ones resolved against the playlist's), its duration and how it is encrypted.
//
// Only METHOD=NONE and METHOD=AES-128 are taken; without an IV attribute a segment's IV is its media
// sequence number as a 128-bit big-endian number. Segments and keys must be at http or https addresses
// (after resolving): a playlist naming a local file or any other scheme is refused. A master playlist,
// another method, a playlist without segments or text that is not a playlist at all is refused with a reason,
// and so is a media sequence that is no number from 0, comes after a segment or runs past the largest number.
class TBHlsPlaylist {
public:
    struct Segment {
        QUrl url;
        double duration = 0; // seconds, from #EXTINF
        qint64 sequence = 0; // media sequence number
        QUrl keyUrl;         // empty: not encrypted
        QByteArray iv;       // 16 bytes when encrypted
        bool encrypted() const { return !keyUrl.isEmpty(); }
    };

    // Bytes read of a playlist, a key, and a segment of this many seconds (its largest plausible size
    // with a margin) before the request fails.
    static constexpr qint64 MaximumPlaylistBytes = 4 * 1024 * 1024;
    static constexpr qint64 MaximumKeyBytes = 1024;
    static qint64 segmentByteLimit(double duration);

    // Parses the playlist text fetched from base; false with *error when it cannot be used.
    bool parse(const QByteArray &text, const QUrl &base, QString *error);

    const QList<Segment> &segments() const { return m_segments; }
    double totalDuration() const;
    // What tells one version of the track's playlist from another whatever its addresses (which carry
    // tokens that expire): the number of segments, the first media sequence number and every duration.
    QByteArray shape() const;

    // Whether a segment or key may be fetched from the address: http or https with a host.
    static bool isWebAddress(const QUrl &url);
    // A track's address that names an HLS playlist (its path ends in ".m3u8").
    static bool isPlaylistUrl(const QUrl &url);
    // The IV of a segment without an IV attribute.
    static QByteArray sequenceIv(qint64 sequence);
    // A few words on what a body that should have been audio or a playlist holds instead, for a failure's
    // message: "an empty answer", "a web page", "JSON", "a playlist", "text"; empty when it may be media.
    static QString describeNonMedia(const QByteArray &head, const QByteArray &contentType);
    // The same from the content type alone (for bodies that may be ciphertext); empty for any other type.
    static QString describeContentType(const QByteArray &contentType);

private:
    QList<Segment> m_segments;
};
