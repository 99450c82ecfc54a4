/*
 * Decodes MPEG audio frame headers and finds the first believable one in a run of bytes. The
 * search tries each 0xff byte as a header and uses the decoded frame length to look for a second
 * header behind it. A kbps of 0 marks a failed parse throughout.
 */
#include "hls/TBMpegAudioHeader.h"

namespace {

// Bitrates in kbit/s by [version is MPEG-1][layer index 1..3][bitrate index].
constexpr int kBitrates[2][4][16] = {
    {{},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},       // MPEG-2/2.5 layer III
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},       // layer II
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0}}, // layer I
    {{},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0},      // MPEG-1 layer III
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},     // layer II
     {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0}}, // layer I
};
// Rates of MPEG-1; version 2 halves them and 2.5 quarters them, so 44100 becomes 22050 or 11025.
constexpr int kSampleRates[3] = {44100, 48000, 32000};

} // namespace

TBMpegAudioHeader TBMpegAudioHeader::parse(const QByteArray &data, qsizetype offset) {
    TBMpegAudioHeader header;
    if (offset < 0 || offset + 4 > data.size())
        return header;
    const auto byte = [&](qsizetype i) { return quint8(data.at(offset + i)); };
    if (byte(0) != 0xff || (byte(1) & 0xe0) != 0xe0)
        return header;
    const int version = (byte(1) >> 3) & 3; // 0: 2.5, 2: 2, 3: 1
    const int layer = (byte(1) >> 1) & 3;   // 1: III, 2: II, 3: I
    const int bitrateIndex = byte(2) >> 4;
    const int rateIndex = (byte(2) >> 2) & 3;
    const int padding = (byte(2) >> 1) & 1;
    if (version == 1 || layer == 0 || rateIndex == 3)
        return header;
    const bool mpeg1 = version == 3;
    const int kbps = kBitrates[mpeg1 ? 1 : 0][layer][bitrateIndex];
    // The tables hold 0 for both the free-format index 0 and the invalid index 15, so one test
    // refuses both.
    if (kbps == 0)
        return header;
    const int rate = kSampleRates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    // The integer division rounds down as the format requires: layer III at 128 kbit/s and 44100
    // Hz gives 144 × 128000 / 44100 = 417 bytes, or 418 with padding. Layer III of MPEG-2 and 2.5
    // has half the samples in a frame, hence 72.
    int length = 0;
    if (layer == 3)
        length = (12 * kbps * 1000 / rate + padding) * 4;
    else if (layer == 1 && !mpeg1)
        length = 72 * kbps * 1000 / rate + padding;
    else
        length = 144 * kbps * 1000 / rate + padding;
    header.kbps = kbps;
    header.sampleRate = rate;
    header.frameLength = length;
    return header;
}

TBMpegAudioHeader TBMpegAudioHeader::first(const QByteArray &data, qsizetype *offset) {
    for (qsizetype at = data.indexOf('\xff'); at >= 0 && at + 4 <= data.size();
         at = data.indexOf('\xff', at + 1)) {
        const TBMpegAudioHeader header = parse(data, at);
        if (!header.isValid())
            continue;
        const qsizetype next = at + header.frameLength;
        // Audio data can look like a header by chance, so a readable next position must hold one
        // too. Near the end of the data there is nothing to compare, and the candidate is
        // accepted.
        if (next + 4 <= data.size() && !parse(data, next).isValid())
            continue;
        if (offset)
            *offset = at;
        return header;
    }
    return {};
}
