// Tracks delivered as HLS: the media playlist, then a segment as the server
// sends it (encrypted with the playlist's key or clear), through what the size
// probe and the download make of it: decryption, the MPEG-TS demultiplexer,
// the first MPEG audio frame's bitrate, the size told, and the frames appended
// to the file.
//
// Input: the playlist's text, then "%%" and the bytes of the segment the probe
// reads, then optionally "%%" and the 16-byte key its #EXT-X-KEY names.
#include "FuzzSupport.h"

#include "downloads/TBHlsSegmentWriter.h"
#include "hls/TBAes128.h"
#include "hls/TBHlsPlaylist.h"
#include "hls/TBHlsProbe.h"
#include "hls/TBMpegAudioHeader.h"
#include "hls/TBMpegTsAudio.h"

#include <QFile>

#include <cmath>

namespace {

const QUrl kPlaylistUrl(QStringLiteral("http://127.0.0.1:8080/hls/1001_10002/index.m3u8?extra=e"));

void checkPlaylist(const TBHlsPlaylist &playlist) {
    const QList<TBHlsPlaylist::Segment> &segments = playlist.segments();
    FuzzSupport::require(!segments.isEmpty(), "an accepted playlist has segments");
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const TBHlsPlaylist::Segment &segment = segments.at(i);
        FuzzSupport::require(segment.url.isValid(), "a segment has an address");
        FuzzSupport::require(TBHlsPlaylist::isWebAddress(segment.url) &&
                                 (!segment.encrypted() || TBHlsPlaylist::isWebAddress(segment.keyUrl)),
                             "a segment and its key are fetched from the web only",
                             segment.url.toString() + u' ' + segment.keyUrl.toString());
        FuzzSupport::require(segment.duration >= 0, "a segment lasts no less than nothing");
        FuzzSupport::require(!segment.encrypted() || segment.iv.size() == 16,
                             "an encrypted segment has an IV");
        FuzzSupport::require(segment.sequence >= 0, "a media sequence number is not negative");
        if (i > 0)
            FuzzSupport::require(segment.sequence == segments.at(i - 1).sequence + 1,
                                 "segments follow each other");
    }
}

// What the probe tells for a bitrate: a size, or -1 when the durations give none; never a wrapped one.
void checkSize(int kbps, double playlistDuration) {
    for (const qint64 trackDuration : {qint64(0), qint64(180), qint64(12 * 3600)}) {
        const qint64 size = TBHlsProbe::sizeFor(kbps, playlistDuration, trackDuration);
        FuzzSupport::require(size >= -1, "a probed size is a size or none",
                             QStringLiteral("%1 kbps, %2 s: %3").arg(kbps).arg(playlistDuration).arg(size));
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    FuzzSupport::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QList<QByteArray> parts = FuzzSupport::splitParts(FuzzSupport::bytes(data, size));
    const QByteArray segment = parts.value(1);
    const QByteArray key = parts.value(2);

    TBHlsPlaylist playlist;
    QString error;
    QByteArray iv = TBHlsPlaylist::sequenceIv(1);
    bool encrypted = !key.isEmpty();
    if (playlist.parse(parts.at(0), kPlaylistUrl, &error)) {
        checkPlaylist(playlist);
        const TBHlsPlaylist::Segment &read = TBHlsProbe::segmentToRead(playlist);
        encrypted = read.encrypted();
        if (encrypted)
            iv = read.iv;
        checkSize(320, playlist.totalDuration());
    } else {
        FuzzSupport::require(!error.isEmpty(), "a refused playlist says why");
        FuzzSupport::require(playlist.segments().isEmpty(), "a refused playlist has no segments");
    }
    (void)TBHlsPlaylist::describeNonMedia(segment.left(512), parts.at(0).left(64));

    // The probe: the first bytes of the segment, decrypted in whole blocks.
    QByteArray clearStart = segment.left(TBHlsProbe::SegmentBytes);
    if (encrypted && !TBAes128::decryptPrefix(clearStart, key, iv, &clearStart))
        clearStart.clear();
    const int kbps = TBHlsProbe::bitrateOf(clearStart);
    FuzzSupport::require(kbps >= 0 && kbps <= 448, "a frame's bitrate is an MPEG bitrate",
                         QString::number(kbps));
    if (kbps > 0 && !playlist.segments().isEmpty())
        checkSize(kbps, playlist.totalDuration());

    // The download: the whole segment decrypted, its frames appended to the file.
    QByteArray clear = segment;
    if (encrypted && !TBAes128::decrypt(segment, key, iv, &clear))
        clear.clear();
    QByteArray frames;
    if (TBMpegTsAudio::extract(clear, &frames, &error)) {
        qsizetype offset = -1;
        const TBMpegAudioHeader header = TBMpegAudioHeader::first(frames, &offset);
        if (header.isValid())
            FuzzSupport::require(offset >= 0 && offset < frames.size() && header.frameLength > 0,
                                 "a frame lies in the frames");
    }
    const QString path = FuzzSupport::scratchDir() + QStringLiteral("/Artist - Title.mp3");
    QFile::remove(path);
    TBHlsSegmentWriter writer(path);
    writer.reset(0);
    int fileError = 0;
    const qint64 length = writer.write(segment, encrypted ? key : QByteArray(), iv, &error, &fileError);
    FuzzSupport::require(fileError == 0, "the scratch file takes what is written", error);
    FuzzSupport::require(writer.close(&error, &fileError), "the scratch file closes", error);
    if (length >= 0)
        FuzzSupport::require(length == QFile(path).size() || (length == 0 && !QFile::exists(path)),
                             "the length told is the file's");
    return 0;
}
