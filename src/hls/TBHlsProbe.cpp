/*
 * Finds out how large a track will be without downloading it. For a playlist address, probeTrack
 * goes to probe, which fetches and parses the playlist, then asks for the start of one segment
 * and, if that is encrypted, for its key. The answers gather in a shared Pending, which computes
 * the bitrate and size once it has what it needs and reports one outcome. Other addresses get a
 * plain HEAD request.
 */
#include "hls/TBHlsProbe.h"

#include "hls/TBAes128.h"
#include "hls/TBHlsPlaylist.h"
#include "hls/TBMpegAudioHeader.h"
#include "hls/TBMpegTsAudio.h"

#include <QPointer>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

TBError probeError(const QString &description) {
    return TBError::of(TBError::Kind::BadResponse, description);
}

// What the requests after the playlist bring in (the key, if needed, and the segment's first bytes),
// whichever answers first.
struct Pending {
    TBHlsPlaylist::Segment segment;
    double playlistDuration = 0;
    qint64 trackDuration = 0;
    QByteArray key;
    QByteArray data;
    bool haveKey = false;
    bool haveData = false;
    // Set before either handler is called, so whatever arrives later, such as the second of two
    // failures, is dropped.
    bool done = false;
    TBHlsProbe::Success success;
    TBNetworkManager::FailureHandler failure;

    void fail(const TBError &error) {
        if (done)
            return;
        done = true;
        if (failure)
            failure(error);
    }
    void finishIfComplete() {
        // Called after each answer, since key and data may come in either order; the last one
        // needed goes on from here.
        if (done || !haveData || (segment.encrypted() && !haveKey))
            return;
        QByteArray clear = data;
        if (segment.encrypted()) {
            if (key.size() != 16) {
                fail(probeError(
                    QStringLiteral("The server answered %1 bytes instead of a 16-byte key").arg(key.size())));
                return;
            }
            if (!TBAes128::decryptPrefix(data, key, segment.iv, &clear)) {
                fail(probeError(QStringLiteral("The segment could not be decrypted")));
                return;
            }
        }
        const int kbps = TBHlsProbe::bitrateOf(clear);
        if (kbps <= 0) {
            fail(probeError(QStringLiteral("The segment holds no MPEG audio frame")));
            return;
        }
        done = true;
        TBHlsProbe::Result result;
        result.kbps = kbps;
        result.playlistDuration = playlistDuration;
        result.size = TBHlsProbe::sizeFor(kbps, playlistDuration, trackDuration);
        if (success)
            success(result);
    }
};

} // namespace

int TBHlsProbe::bitrateOf(const QByteArray &segmentStart) {
    // The transport stream is stripped first, as the header search works on bare audio bytes; when
    // no audio is found, kbps stays 0.
    return TBMpegAudioHeader::first(TBMpegTsAudio::firstAudioBytes(segmentStart)).kbps;
}

const TBHlsPlaylist::Segment &TBHlsProbe::segmentToRead(const TBHlsPlaylist &playlist) {
    const QList<TBHlsPlaylist::Segment> &segments = playlist.segments();
    const auto clear =
        std::find_if(segments.cbegin(), segments.cend(),
                     [](const TBHlsPlaylist::Segment &segment) { return !segment.encrypted(); });
    // first() needs a list that is not empty, which a successful parse guarantees.
    return clear != segments.cend() ? *clear : segments.first();
}

qint64 TBHlsProbe::sizeFor(int kbps, double playlistDuration, qint64 trackDuration) {
    // At 128 kbit/s, with 200.5 seconds from the playlist and 201 from the track, the size is
    // 128000 / 8 × 201 = 3216000 bytes.
    const double seconds = std::max({playlistDuration, double(trackDuration), 0.0});
    const double bytes = double(std::max(kbps, 0)) * 1000.0 / 8.0 * seconds;
    // 2^63: from there on (or for no number at all) the size is no file's.
    if (!(bytes < 9223372036854775808.0))
        return -1;
    return std::llround(bytes);
}

void TBHlsProbe::probe(TBNetworkManager *network, const QUrl &url, qint64 trackDuration, QObject *context,
                       Success success, TBNetworkManager::FailureHandler failure,
                       TBNetworkManager::Lane lane) {
    // The manager may be gone by the time the playlist arrives; the guarded pointer then reads
    // null and no more requests are made.
    QPointer<TBNetworkManager> client(network);
    network->getSmall(
        url, context,
        [client, url, trackDuration, context, lane, success = std::move(success),
         failure](const QByteArray &body) {
            TBHlsPlaylist playlist;
            QString why;
            if (!playlist.parse(body, url, &why)) {
                if (failure)
                    failure(probeError(why));
                return;
            }
            if (!client)
                return;
            auto pending = std::make_shared<Pending>();
            // A copy, because the playlist lives only as long as this handler runs.
            pending->segment = TBHlsProbe::segmentToRead(playlist);
            pending->playlistDuration = playlist.totalDuration();
            pending->trackDuration = trackDuration;
            pending->success = success;
            pending->failure = failure;
            const auto fail = [pending](const TBError &error) { pending->fail(error); };
            // Key and segment are asked for together rather than one after the other. The handlers
            // share ownership of pending, which keeps it alive until the last of them is gone.
            if (pending->segment.encrypted()) {
                client->getSmall(
                    pending->segment.keyUrl, context,
                    [pending](const QByteArray &key) {
                        pending->key = key;
                        pending->haveKey = true;
                        pending->finishIfComplete();
                    },
                    fail, {}, lane, TBHlsPlaylist::MaximumKeyBytes);
            }
            // The range's end is inclusive: 0-8191 is 8192 bytes, or 512 AES blocks, so
            // decryptPrefix loses nothing to a partial block.
            client->getSmall(
                pending->segment.url, context,
                [pending](const QByteArray &data) {
                    pending->data = data;
                    pending->haveData = true;
                    pending->finishIfComplete();
                },
                fail, {{"Range", "bytes=0-" + QByteArray::number(SegmentBytes - 1)}}, lane, SegmentBytes);
        },
        failure, {}, lane, TBHlsPlaylist::MaximumPlaylistBytes);
}

void TBHlsProbe::probeTrack(TBNetworkManager *network, const QUrl &url, qint64 trackDuration,
                            QObject *context, TBNetworkManager::HeadHandler success,
                            TBNetworkManager::FailureHandler failure, TBNetworkManager::Lane lane) {
    if (!TBHlsPlaylist::isPlaylistUrl(url)) {
        network->head(url, context, std::move(success), std::move(failure), lane);
        return;
    }
    probe(
        network, url, trackDuration, context,
        [url, success = std::move(success)](const Result &result) {
            // No HEAD request was made: the response is put together here so that callers can
            // treat both kinds of track alike. A size of -1 passes through as it is.
            TBHeadResponse response;
            response.url = url;
            response.statusCode = 200;
            response.expectedContentLength = result.size;
            if (success)
                success(response);
        },
        std::move(failure), lane);
}
