#pragma once

#include <QByteArray>
#include <QString>

// The MPEG audio frames carried in an MPEG-TS segment, taken out with libavformat's demultiplexer and
// its MPEG audio parser: exactly the packets that `ffmpeg -c copy` would write for the segment's first
// MPEG audio stream, in order.
class TBMpegTsAudio {
public:
    // The frames of a whole segment, or of the first bytes of one (then the frames those bytes hold).
    // maxBytes > 0 stops once at least that much audio has been taken out. False with *error when the
    // data is not MPEG-TS or carries no MPEG audio stream.
    static bool extract(const QByteArray &ts, QByteArray *frames, QString *error, qint64 maxBytes = 0);
};
