#pragma once

#include <QByteArray>
#include <QString>

// The MPEG audio frames carried in an MPEG-TS segment, taken out with libavformat's demultiplexer and
// its MPEG audio parser: exactly the packets that `ffmpeg -c copy` would write for the segment's first
// MPEG audio stream, in order.
class TBMpegTsAudio {
public:
    // The frames of a whole segment, or of the first bytes of one (then the frames those bytes hold).
    // False with *error when the data is not MPEG-TS or carries no MPEG audio stream.
    static bool extract(const QByteArray &ts, QByteArray *frames, QString *error);

    // A light scan of the first packets of a segment for what the size probe needs: the bytes of the
    // first MPEG audio stream (MPEG-1 or MPEG-2 audio in the first program of the PAT), from its first
    // PES on, with the packets' and the PES headers taken out. No parser runs over them and nothing
    // is checked beyond the headers read; empty when the data holds no such stream before it ends.
    // Sections are read only within their first packet. (Opening libavformat's demultiplexer costs
    // some 25 µs for each segment, a fifth of all the work of probing a track.)
    static QByteArray firstAudioBytes(const QByteArray &ts);
};
