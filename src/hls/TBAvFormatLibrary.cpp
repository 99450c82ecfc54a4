/*
 * Fills a table of FFmpeg function pointers from the shared library once per run and hands out the
 * same result from then on. TBMpegTsAudio::extract calls FFmpeg through these pointers, and only
 * after load has given it a table that is not null.
 */
#include "hls/TBAvFormatLibrary.h"

#include "core/TBSharedLibrary.h"

namespace {

struct Loaded {
    const TBAvFormatLibrary *library = nullptr;
    QString error;
};

} // namespace

const TBAvFormatLibrary *TBAvFormatLibrary::load(QString *error) {
    // The first call does the work and later ones reuse its outcome, a failure included, so a
    // library that could not be loaded is not tried again during the run.
    static const Loaded loaded = [] {
        // Its symbols and those of the libraries it links are looked up through it.
        TBSharedLibrary file(QStringLiteral("avformat"), LIBAVFORMAT_VERSION_MAJOR);
        static TBAvFormatLibrary library;
        file.resolve(library.logSetLevel, "av_log_set_level");
        file.resolve(library.malloc, "av_malloc");
        file.resolve(library.free, "av_free");
        file.resolve(library.freep, "av_freep");
        file.resolve(library.ioAllocContext, "avio_alloc_context");
        file.resolve(library.ioContextFree, "avio_context_free");
        file.resolve(library.allocContext, "avformat_alloc_context");
        file.resolve(library.findInputFormat, "av_find_input_format");
        file.resolve(library.openInput, "avformat_open_input");
        file.resolve(library.closeInput, "avformat_close_input");
        file.resolve(library.readFrame, "av_read_frame");
        file.resolve(library.packetAlloc, "av_packet_alloc");
        file.resolve(library.packetFree, "av_packet_free");
        file.resolve(library.packetUnref, "av_packet_unref");
        if (!file.error().isEmpty())
            return Loaded{nullptr, file.error()};
        // Its own messages would go to the standard error.
        library.logSetLevel(AV_LOG_QUIET);
        return Loaded{&library, QString()};
    }();
    // Written on success too, as an empty string.
    if (error)
        *error = loaded.error;
    return loaded.library;
}
