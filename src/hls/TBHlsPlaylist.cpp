/*
 * Turns the text of an HLS media playlist into a list of segments ready to fetch, and offers small
 * helpers for judging addresses, answers and sizes. parse goes through the lines once and carries
 * state from tag lines to the address lines after them: a duration goes to one segment, while a
 * key and its IV hold until the next key tag. A playlist is taken whole or not at all, so
 * totalDuration and shape describe either a complete parse or an empty list.
 */
#include "hls/TBHlsPlaylist.h"

#include <QCryptographicHash>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The value of ATTRIBUTE in an attribute list ("METHOD=AES-128,URI=\"...\""), quotes removed.
QByteArray attribute(const QByteArray &list, const QByteArray &name) {
    // Walks from name to name. In METHOD=AES-128,URI="a,b" the first value ends at the comma at 14
    // and the next name starts at 15; the quoted value runs to its closing quote, so the comma
    // inside does not split it. A list that breaks off before the name is found, at a missing = or
    // an unclosed quote, gives an empty value, the same as an absent attribute.
    qsizetype at = 0;
    while (at < list.size()) {
        const qsizetype eq = list.indexOf('=', at);
        if (eq < 0)
            return {};
        const QByteArray key = list.mid(at, eq - at).trimmed();
        qsizetype end = eq + 1;
        QByteArray value;
        if (end < list.size() && list.at(end) == '"') {
            const qsizetype close = list.indexOf('"', end + 1);
            if (close < 0)
                return {};
            value = list.mid(end + 1, close - end - 1);
            end = close + 1;
        } else {
            const qsizetype comma = list.indexOf(',', end);
            value = list.mid(end, comma < 0 ? -1 : comma - end).trimmed();
            end = comma < 0 ? list.size() : comma;
        }
        if (key == name)
            return value;
        at = end + 1;
    }
    return {};
}

} // namespace

QByteArray TBHlsPlaylist::sequenceIv(qint64 sequence) {
    QByteArray iv(16, '\0');
    // Fills the last eight bytes from the lowest byte up; the first eight stay zero. Sequence 258
    // is 0x0102, so iv[15] becomes 2 and iv[14] becomes 1.
    for (int i = 0; i < 8; ++i)
        iv[15 - i] = char((quint64(sequence) >> (8 * i)) & 0xff);
    return iv;
}

bool TBHlsPlaylist::isWebAddress(const QUrl &url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) &&
           !url.host().isEmpty();
}

qint64 TBHlsPlaylist::segmentByteLimit(double duration) {
    // The highest MPEG audio bitrate (448 kbit/s) twice over, for the
    // transport stream's own bytes and a margin; a short segment still gets a MiB.
    constexpr double bytesPerSecond = 2 * 448000.0 / 8;
    constexpr double floor = 1024 * 1024;
    constexpr double ceiling = 256.0 * 1024 * 1024;
    // Infinity and not-a-number count as 0 seconds, since clamp could not bring the latter into
    // range. Ten seconds give 1048576 + 10 × 112000 = 2168576 bytes; the ceiling takes over from
    // about 2387 seconds.
    const double seconds = std::isfinite(duration) ? std::max(duration, 0.0) : 0.0;
    return qint64(std::clamp(floor + seconds * bytesPerSecond, floor, ceiling));
}

bool TBHlsPlaylist::isPlaylistUrl(const QUrl &url) {
    // Only the path counts: list.M3U8?x=1 is a playlist, while song.mp3?x=.m3u8 is not.
    return url.path().endsWith(QLatin1String(".m3u8"), Qt::CaseInsensitive);
}

QString TBHlsPlaylist::describeContentType(const QByteArray &contentType) {
    const QByteArray type = contentType.trimmed().toLower();
    if (type.contains("mpegurl"))
        return QStringLiteral("a playlist");
    // Has to come before the general text/ test, which would take web pages as well.
    if (type.startsWith("text/html"))
        return QStringLiteral("a web page");
    if (type.contains("json"))
        return QStringLiteral("JSON");
    if (type.startsWith("text/"))
        return QStringLiteral("text");
    return {};
}

QString TBHlsPlaylist::describeNonMedia(const QByteArray &head, const QByteArray &contentType) {
    const QByteArray start = head.left(512).trimmed();
    const QByteArray type = contentType.toLower();
    if (head.isEmpty())
        return QStringLiteral("an empty answer");
    if (start.startsWith("#EXTM3U") || type.contains("mpegurl"))
        return QStringLiteral("a playlist");
    const QByteArray lower = start.left(64).toLower();
    if (type.startsWith("text/html") || lower.startsWith("<!doctype html") || lower.startsWith("<html"))
        return QStringLiteral("a web page");
    if (type.contains("json") || start.startsWith('{') || start.startsWith('['))
        return QStringLiteral("JSON");
    // Readable text: UTF-8 without control characters other than white space.
    const bool printable =
        QUtf8StringView(start).isValidUtf8() && std::all_of(start.begin(), start.end(), [](char c) {
            // Without the cast, bytes from 0x80 up would be negative where char is signed, and
            // UTF-8 letters would fail the test.
            return quint8(c) >= 0x20 || c == '\n' || c == '\r' || c == '\t';
        });
    if (type.startsWith("text/") || lower.startsWith('<') || printable)
        return QStringLiteral("text");
    return {};
}

bool TBHlsPlaylist::parse(const QByteArray &text, const QUrl &base, QString *error) {
    m_segments.clear();
    // A refused playlist has no segments, whichever line refused it.
    auto refused = qScopeGuard([this] { m_segments.clear(); });
    QByteArray body = text;
    // A byte order mark would keep the first line from equalling #EXTM3U.
    if (body.startsWith("\xef\xbb\xbf"))
        body.remove(0, 3);
    const QList<QByteArray> lines = body.split('\n');
    if (lines.isEmpty() || lines.first().trimmed() != "#EXTM3U") {
        // A body with, say, a blank line before #EXTM3U is described as a playlist, because
        // describeNonMedia trims first; the message then says "something else" so as not to
        // contradict itself.
        const QString what = describeNonMedia(text, {});
        *error =
            QStringLiteral("The server answered %1 instead of a playlist")
                .arg(what.isEmpty() || what == QLatin1String("a playlist") ? QStringLiteral("something else")
                                                                           : what);
        return false;
    }
    qint64 sequence = 0;
    // Below 0 means that no #EXTINF has been seen since the last segment.
    double duration = -1;
    QUrl keyUrl;
    QByteArray explicitIv;
    for (const QByteArray &raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith("#EXT-X-MEDIA-SEQUENCE:")) {
            // The first segment's number, so before it: the IVs and the order of segments follow from it.
            bool ok = false;
            sequence = line.mid(22).toLongLong(&ok);
            if (!ok || sequence < 0 || !m_segments.isEmpty()) {
                *error =
                    QStringLiteral("The playlist has a bad media sequence: %1").arg(QString::fromUtf8(line));
                return false;
            }
        } else if (line.startsWith("#EXTINF:")) {
            const qsizetype comma = line.indexOf(',');
            bool ok = false;
            duration = line.mid(8, comma < 0 ? -1 : comma - 8).toDouble(&ok);
            // Not a number and infinity pass a test for "negative": they are no duration either.
            if (!ok || !std::isfinite(duration) || duration < 0) {
                *error = QStringLiteral("The playlist has a bad segment duration: %1")
                             .arg(QString::fromUtf8(line));
                return false;
            }
        } else if (line.startsWith("#EXT-X-STREAM-INF")) {
            *error = QStringLiteral("The playlist lists streams, not segments");
            return false;
        } else if (line.startsWith("#EXT-X-KEY:")) {
            const QByteArray list = line.mid(11);
            const QByteArray method = attribute(list, "METHOD");
            if (method == "NONE") {
                keyUrl.clear();
                explicitIv.clear();
            } else if (method == "AES-128") {
                const QByteArray uri = attribute(list, "URI");
                keyUrl = base.resolved(QUrl::fromEncoded(uri));
                if (uri.isEmpty() || !keyUrl.isValid()) {
                    *error = QStringLiteral("The playlist has a key without an address");
                    return false;
                }
                if (!isWebAddress(keyUrl)) {
                    *error = QStringLiteral("The playlist's key is at %1, not at an http or https address")
                                 .arg(keyUrl.toDisplayString());
                    return false;
                }
                const QByteArray iv = attribute(list, "IV");
                // An IV belongs to its own key tag: without this, a new key that gives none would
                // take over the previous key's IV instead of the sequence number.
                explicitIv.clear();
                if (!iv.isEmpty()) {
                    QByteArray hex = iv.startsWith("0x") || iv.startsWith("0X") ? iv.mid(2) : iv;
                    // Short values are filled with zeros on the left, so 0x1F becomes fifteen zero
                    // bytes and 0x1F. fromHex skips characters that are no hex digits, so a bad
                    // digit shows up as fewer than 16 bytes; the length test catches longer text
                    // that would still shrink to 16.
                    explicitIv = QByteArray::fromHex(hex.rightJustified(32, '0'));
                    if (hex.size() > 32 || explicitIv.size() != 16) {
                        *error = QStringLiteral("The playlist has a bad IV: %1").arg(QString::fromLatin1(iv));
                        return false;
                    }
                }
            } else {
                *error = QStringLiteral("The playlist's encryption %1 is not supported")
                             .arg(QString::fromLatin1(method));
                return false;
            }
        } else if (!line.startsWith('#')) {
            // Checked before the + 1 below, which would overflow a signed number.
            if (!m_segments.isEmpty() && m_segments.last().sequence == std::numeric_limits<qint64>::max()) {
                *error = QStringLiteral("The playlist's media sequence numbers run out");
                return false;
            }
            Segment segment;
            segment.url = base.resolved(QUrl::fromEncoded(line));
            // A segment without #EXTINF gets 0 here, from the -1.
            segment.duration = std::max(0.0, duration);
            segment.sequence = m_segments.isEmpty() ? sequence : m_segments.last().sequence + 1;
            segment.keyUrl = keyUrl;
            if (!keyUrl.isEmpty())
                segment.iv = explicitIv.isEmpty() ? sequenceIv(segment.sequence) : explicitIv;
            if (!segment.url.isValid()) {
                *error =
                    QStringLiteral("The playlist has a bad segment address: %1").arg(QString::fromUtf8(line));
                return false;
            }
            if (!isWebAddress(segment.url)) {
                *error = QStringLiteral("The playlist's segment is at %1, not at an http or https address")
                             .arg(segment.url.toDisplayString());
                return false;
            }
            m_segments.append(segment);
            // One #EXTINF serves one segment only.
            duration = -1;
        }
    }
    if (m_segments.isEmpty()) {
        *error = QStringLiteral("The playlist has no segments");
        return false;
    }
    // Only here does the list survive; every earlier return leaves the guard to empty it.
    refused.dismiss();
    return true;
}

double TBHlsPlaylist::totalDuration() const {
    double total = 0;
    for (const Segment &segment : m_segments)
        total += segment.duration;
    return total;
}

QByteArray TBHlsPlaylist::shape() const {
    if (m_segments.isEmpty())
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha1);
    // Durations are taken to three decimals, so 9.9996 and 10 count as the same. The number of
    // segments and the first sequence number stay readable in front of the 16 hex digits, as in
    // 3/0/ followed by the digits.
    for (const Segment &segment : m_segments)
        hash.addData(QByteArray::number(segment.duration, 'f', 3) + ',');
    return QByteArray::number(m_segments.size()) + '/' + QByteArray::number(m_segments.first().sequence) +
           '/' + hash.result().toHex().left(16);
}
