#pragma once

#include "core/TBNetworkManager.h"
#include "hls/TBHlsPlaylist.h"

#include <QByteArray>
#include <QObject>
#include <QUrl>

#include <functional>

// The size probe of a track delivered as HLS: its playlist, then only the first bytes of one segment,
// decrypted where needed and demultiplexed to the first MPEG audio frame, whose header gives the
// bitrate. The segment read is the first one that is not encrypted, so that no key has to be fetched;
// only when every segment is encrypted is it the first, with its key fetched at the same time. Two small
// requests in all for most tracks, three for the others, through the client's queue and over its
// kept-alive libcurl connections (getSmall).
//
// The size told is bitrate × duration / 8, with the longer of the playlist's total and the track's own
// duration: what the download will write, give or take a frame, without a request per segment.
class TBHlsProbe {
public:
    // Bytes of the segment asked for: a few TS packets, whole AES blocks. An answer that brings more
    // (a server that ignores the range, or sends without end) fails the probe.
    static constexpr qint64 SegmentBytes = 8192;

    struct Result {
        int kbps = 0;
        double playlistDuration = 0; // seconds
        qint64 size = 0;             // bytes the download will write
    };
    using Success = std::function<void(const Result &)>;

    // The size probe of any track: HEAD for a file, probe() for an HLS playlist, whose size then comes
    // as the answer's expected length. Every request of the probe waits in the lane given.
    static void probeTrack(TBNetworkManager *network, const QUrl &url, qint64 trackDuration, QObject *context,
                           TBNetworkManager::HeadHandler success, TBNetworkManager::FailureHandler failure,
                           TBNetworkManager::Lane lane = TBNetworkManager::Lane::Queue);
    static void probe(TBNetworkManager *network, const QUrl &url, qint64 trackDuration, QObject *context,
                      Success success, TBNetworkManager::FailureHandler failure,
                      TBNetworkManager::Lane lane = TBNetworkManager::Lane::Queue);

    // The segment whose first bytes the probe reads: the first clear one, else the first. The playlist
    // has at least one segment.
    static const TBHlsPlaylist::Segment &segmentToRead(const TBHlsPlaylist &playlist);
    // The bitrate of the first MPEG audio frame in the first bytes of a clear segment, or 0.
    static int bitrateOf(const QByteArray &segmentStart);
    // Bitrate × the longer duration / 8; -1 (no size known, as for an answer without a length) when
    // the durations give a size that no file could have.
    static qint64 sizeFor(int kbps, double playlistDuration, qint64 trackDuration);
};
