/*
 * Takes MPEG audio out of an MPEG transport stream held in memory, in two ways. extract runs a
 * whole segment through libavformat, reading by way of MemoryInput, and collects the packets of
 * one audio stream. firstAudioBytes parses the packets by hand and needs no FFmpeg, which lets
 * TBHlsProbe use it on just the start of a segment. The deleters tie each FFmpeg object to a
 * scope, and the order in which extract declares the objects decides the order in which they are
 * freed.
 */
#include "hls/TBMpegTsAudio.h"

#include "hls/TBAvFormatLibrary.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

constexpr int kIoBufferSize = 32 * 1024;

// The segment as libavformat reads it: a seekable stream over the bytes in memory.
struct MemoryInput {
    const QByteArray *data = nullptr;
    qint64 position = 0;

    static int read(void *opaque, uint8_t *buffer, int size) {
        auto *input = static_cast<MemoryInput *>(opaque);
        const qint64 left = input->data->size() - input->position;
        if (left <= 0)
            return AVERROR_EOF;
        const int count = int(std::min<qint64>(left, size));
        std::memcpy(buffer, input->data->constData() + input->position, size_t(count));
        input->position += count;
        return count;
    }
    static int64_t seek(void *opaque, int64_t offset, int whence) {
        auto *input = static_cast<MemoryInput *>(opaque);
        const qint64 size = input->data->size();
        // AVSEEK_FORCE is only a flag added to whence, so it is masked off first. AVSEEK_SIZE asks
        // for the size and leaves the position alone.
        switch (whence & ~AVSEEK_FORCE) {
        case AVSEEK_SIZE:
            return size;
        case SEEK_SET:
            break;
        case SEEK_CUR:
            offset += input->position;
            break;
        case SEEK_END:
            offset += size;
            break;
        default:
            return -1;
        }
        if (offset < 0 || offset > size)
            return -1;
        input->position = offset;
        return offset;
    }
};

struct IoContextFree {
    const TBAvFormatLibrary *av = nullptr;
    void operator()(AVIOContext *io) const {
        // Frees the buffer the context holds now, since libavformat may have replaced the one it
        // was given; avio_context_free does not free it.
        if (io)
            av->freep(&io->buffer);
        av->ioContextFree(&io);
    }
};
struct FormatContextClose {
    const TBAvFormatLibrary *av = nullptr;
    void operator()(AVFormatContext *format) const { av->closeInput(&format); }
};
struct PacketFree {
    const TBAvFormatLibrary *av = nullptr;
    void operator()(AVPacket *packet) const { av->packetFree(&packet); }
};

bool isMpegAudio(AVCodecID id) {
    return id == AV_CODEC_ID_MP3 || id == AV_CODEC_ID_MP2 || id == AV_CODEC_ID_MP1;
}

} // namespace

bool TBMpegTsAudio::extract(const QByteArray &ts, QByteArray *frames, QString *error) {
    // Frames are added only once an audio stream is chosen, so after a failure *frames is empty.
    frames->clear();
    // MPEG-TS packets are 188 bytes, each starting with the sync byte 0x47.
    if (ts.size() < 188 || ts.at(0) != 0x47) {
        *error = QStringLiteral("The segment is not MPEG-TS");
        return false;
    }
    QString loadError;
    const TBAvFormatLibrary *av = TBAvFormatLibrary::load(&loadError);
    if (!av) {
        *error = QStringLiteral("FFmpeg could not be loaded: %1").arg(loadError);
        return false;
    }
    MemoryInput input{&ts, 0};
    auto *buffer = static_cast<unsigned char *>(av->malloc(kIoBufferSize));
    std::unique_ptr<AVIOContext, IoContextFree> io(
        av->ioAllocContext(buffer, kIoBufferSize, 0, &input, &MemoryInput::read, nullptr, &MemoryInput::seek),
        IoContextFree{av});
    if (!io) {
        // With no context the unique_ptr holds null and its deleter does not run, so the buffer is
        // still this method's to free.
        av->free(buffer);
        *error = QStringLiteral("Out of memory");
        return false;
    }
    AVFormatContext *raw = av->allocContext();
    if (!raw) {
        *error = QStringLiteral("Out of memory");
        return false;
    }
    raw->pb = io.get();
    // Marks the I/O context as the caller's, so closing the format leaves it alone. io is declared
    // before format and so destroyed after it, which keeps it usable while the format closes.
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    // On failure avformat_open_input frees the context itself.
    // Looked up once: the lookup walks every demultiplexer's names.
    static const AVInputFormat *const mpegts = av->findInputFormat("mpegts");
    if (av->openInput(&raw, nullptr, mpegts, nullptr) < 0) {
        *error = QStringLiteral("The segment is not MPEG-TS");
        return false;
    }
    // Takes over only now: a failed open has already freed raw.
    const std::unique_ptr<AVFormatContext, FormatContextClose> format(raw, FormatContextClose{av});
    const std::unique_ptr<AVPacket, PacketFree> packet(av->packetAlloc(), PacketFree{av});
    int audio = -1;
    while (packet && av->readFrame(format.get(), packet.get()) >= 0) {
        const AVStream *stream = format->streams[packet->stream_index];
        // The first packet of MPEG audio settles the stream; others are passed over, so two audio
        // tracks never mix in *frames.
        if (audio < 0 && stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO &&
            isMpegAudio(stream->codecpar->codec_id))
            audio = packet->stream_index;
        if (packet->stream_index == audio)
            frames->append(reinterpret_cast<const char *>(packet->data), packet->size);
        av->packetUnref(packet.get());
    }
    if (audio < 0) {
        *error = QStringLiteral("The segment carries no MPEG audio");
        return false;
    }
    return true;
}

QByteArray TBMpegTsAudio::firstAudioBytes(const QByteArray &ts) {
    constexpr qsizetype kPacket = 188;
    const auto *data = reinterpret_cast<const quint8 *>(ts.constData());
    // Found one after the other in a single pass: the table on PID 0 gives the PMT's PID, and the
    // PMT gives the audio's. Audio packets before that are passed over.
    int pmtPid = -1;
    int audioPid = -1;
    bool started = false;
    QByteArray audio;
    for (qsizetype at = 0; at + kPacket <= ts.size(); at += kPacket) {
        const quint8 *packet = data + at;
        if (packet[0] != 0x47)
            break;
        if (packet[1] & 0x80) // transport error indicator
            continue;
        const bool unitStart = packet[1] & 0x40;
        const int pid = ((packet[1] & 0x1f) << 8) | packet[2];
        const int control = (packet[3] >> 4) & 3;
        if (!(control & 1)) // no payload
            continue;
        qsizetype offset = 4;
        // The adaptation field's length byte does not count itself: a length of 7 puts the payload
        // at 4 + 1 + 7 = 12, leaving 176 bytes.
        if (control & 2)
            offset += 1 + packet[4];
        if (offset >= kPacket)
            continue;
        const quint8 *payload = packet + offset;
        const qsizetype length = kPacket - offset;

        if (pid == audioPid) {
            if (unitStart) {
                // 00 00 01, stream id, length, two flag bytes, header data length.
                if (length < 9 || payload[0] != 0 || payload[1] != 0 || payload[2] != 1)
                    continue;
                // With 5 bytes of header data the audio starts at 14. Continuation packets count
                // only after such a start, so the result does not open in the middle of a PES
                // packet.
                const qsizetype skip = 9 + payload[8];
                started = true;
                if (skip < length)
                    audio.append(reinterpret_cast<const char *>(payload + skip), length - skip);
            } else if (started) {
                audio.append(reinterpret_cast<const char *>(payload), length);
            }
            continue;
        }
        if (!unitStart || (pid != 0 && pid != pmtPid) || audioPid >= 0)
            continue;
        // A PSI section: pointer field, then table id and a 12-bit length, then the rest before a CRC.
        const qsizetype section = 1 + payload[0];
        if (section + 3 > length)
            continue;
        const quint8 *table = payload + section;
        // Stops before the CRC and never passes this packet. A section length of 13 gives 3 + 13 -
        // 4 = 12, room for one program entry at 8.
        const qsizetype end =
            std::min<qsizetype>(length - section, 3 + (((table[1] & 0x0f) << 8) | table[2])) - 4;
        if (pid == 0 && table[0] == 0x00) {
            // Program number and PMT PID, four bytes for each program; number 0 names the network PID.
            for (qsizetype i = 8; i + 4 <= end; i += 4) {
                if (((table[i] << 8) | table[i + 1]) != 0) {
                    pmtPid = ((table[i + 2] & 0x1f) << 8) | table[i + 3];
                    break;
                }
            }
        } else if (pid == pmtPid && table[0] == 0x02 && end >= 12) {
            // After the program info: stream type, elementary PID and descriptors for each stream.
            for (qsizetype i = 12 + (((table[10] & 0x0f) << 8) | table[11]); i + 5 <= end;
                 i += 5 + (((table[i + 3] & 0x0f) << 8) | table[i + 4])) {
                // Stream types 3 and 4 are MPEG-1 and MPEG-2 audio. The first one wins, and other
                // streams are stepped over together with their descriptors.
                if (table[i] == 0x03 || table[i] == 0x04) {
                    audioPid = ((table[i + 1] & 0x1f) << 8) | table[i + 2];
                    break;
                }
            }
        }
    }
    return audio;
}
