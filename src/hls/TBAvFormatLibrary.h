#pragma once

#include <QString>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

// The functions of libavformat (and of libavcodec and libavutil, which it
// links) that take MPEG audio out of a transport stream, from the library
// loaded the first time an HLS segment is taken apart rather than with the
// program: FFmpeg's libraries and what they link (some 80) would otherwise be
// mapped and bound at every start, before the window appears. The library is
// the one of the major version the program was built against.
class TBAvFormatLibrary {
public:
    // The loaded library, or nullptr when it cannot be loaded or lacks a
    // function (why in *error). Loaded once; it stays for the program's run.
    static const TBAvFormatLibrary *load(QString *error = nullptr);

    decltype(&::av_log_set_level) logSetLevel = nullptr;
    decltype(&::av_malloc) malloc = nullptr;
    decltype(&::av_free) free = nullptr;
    decltype(&::av_freep) freep = nullptr;
    decltype(&::avio_alloc_context) ioAllocContext = nullptr;
    decltype(&::avio_context_free) ioContextFree = nullptr;
    decltype(&::avformat_alloc_context) allocContext = nullptr;
    decltype(&::av_find_input_format) findInputFormat = nullptr;
    decltype(&::avformat_open_input) openInput = nullptr;
    decltype(&::avformat_close_input) closeInput = nullptr;
    decltype(&::av_read_frame) readFrame = nullptr;
    decltype(&::av_packet_alloc) packetAlloc = nullptr;
    decltype(&::av_packet_free) packetFree = nullptr;
    decltype(&::av_packet_unref) packetUnref = nullptr;

private:
    TBAvFormatLibrary() = default;
};
