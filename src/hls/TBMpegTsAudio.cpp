#include "hls/TBMpegTsAudio.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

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
    void operator()(AVIOContext *io) const {
        if (io)
            av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
struct FormatContextClose {
    void operator()(AVFormatContext *format) const { avformat_close_input(&format); }
};
struct PacketFree {
    void operator()(AVPacket *packet) const { av_packet_free(&packet); }
};

bool isMpegAudio(AVCodecID id) {
    return id == AV_CODEC_ID_MP3 || id == AV_CODEC_ID_MP2 || id == AV_CODEC_ID_MP1;
}

} // namespace

bool TBMpegTsAudio::extract(const QByteArray &ts, QByteArray *frames, QString *error, qint64 maxBytes) {
    static const bool quiet = [] {
        av_log_set_level(AV_LOG_QUIET);
        return true;
    }();
    Q_UNUSED(quiet);
    frames->clear();
    // MPEG-TS packets are 188 bytes, each starting with the sync byte 0x47.
    if (ts.size() < 188 || ts.at(0) != 0x47) {
        *error = QStringLiteral("The segment is not MPEG-TS");
        return false;
    }
    MemoryInput input{&ts, 0};
    auto *buffer = static_cast<unsigned char *>(av_malloc(kIoBufferSize));
    std::unique_ptr<AVIOContext, IoContextFree> io(avio_alloc_context(
        buffer, kIoBufferSize, 0, &input, &MemoryInput::read, nullptr, &MemoryInput::seek));
    if (!io) {
        av_free(buffer);
        *error = QStringLiteral("Out of memory");
        return false;
    }
    AVFormatContext *raw = avformat_alloc_context();
    if (!raw) {
        *error = QStringLiteral("Out of memory");
        return false;
    }
    raw->pb = io.get();
    raw->flags |= AVFMT_FLAG_CUSTOM_IO;
    // On failure avformat_open_input frees the context itself.
    // Looked up once: the lookup walks every demultiplexer's names.
    static const AVInputFormat *const mpegts = av_find_input_format("mpegts");
    if (avformat_open_input(&raw, nullptr, mpegts, nullptr) < 0) {
        *error = QStringLiteral("The segment is not MPEG-TS");
        return false;
    }
    const std::unique_ptr<AVFormatContext, FormatContextClose> format(raw);
    const std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    int audio = -1;
    while (packet && av_read_frame(format.get(), packet.get()) >= 0) {
        const AVStream *stream = format->streams[packet->stream_index];
        if (audio < 0 && stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO &&
            isMpegAudio(stream->codecpar->codec_id))
            audio = packet->stream_index;
        if (packet->stream_index == audio)
            frames->append(reinterpret_cast<const char *>(packet->data), packet->size);
        av_packet_unref(packet.get());
        if (maxBytes > 0 && frames->size() >= maxBytes)
            break;
    }
    if (audio < 0) {
        *error = QStringLiteral("The segment carries no MPEG audio");
        return false;
    }
    return true;
}
