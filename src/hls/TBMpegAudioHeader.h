#pragma once

#include <QByteArray>

// The four-byte header of an MPEG audio frame (MPEG-1, 2 and 2.5, layers I to III).
struct TBMpegAudioHeader {
    int kbps = 0;
    int sampleRate = 0;
    int frameLength = 0; // bytes, header included

    // The header at data[offset], or nullopt-like (kbps 0) when there is none: a free-format or reserved
    // bitrate, a reserved sample rate or layer, or no sync word.
    static TBMpegAudioHeader parse(const QByteArray &data, qsizetype offset);
    // The first header from which a second one follows right after the frame (or the data ends there).
    // *offset receives its position; kbps 0 when there is none.
    static TBMpegAudioHeader first(const QByteArray &data, qsizetype *offset = nullptr);
    bool isValid() const { return kbps > 0; }
};
