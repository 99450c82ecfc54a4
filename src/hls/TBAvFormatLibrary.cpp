#include "hls/TBAvFormatLibrary.h"

#include <QLibrary>

#include <type_traits>

namespace {

struct Loaded {
    const TBAvFormatLibrary *library = nullptr;
    QString error;
};

} // namespace

const TBAvFormatLibrary *TBAvFormatLibrary::load(QString *error) {
    static const Loaded loaded = [] {
        // Its symbols and those of the libraries it links are looked up through it.
        QLibrary file(QStringLiteral("avformat"), LIBAVFORMAT_VERSION_MAJOR);
        if (!file.load())
            return Loaded{nullptr, file.errorString()};
        static TBAvFormatLibrary library;
        QString missing;
        const auto resolve = [&file, &missing](auto &function, const char *name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(file.resolve(name));
            if (!function && missing.isEmpty())
                missing = QStringLiteral("%1 has no %2").arg(file.fileName(), QString::fromLatin1(name));
        };
        resolve(library.logSetLevel, "av_log_set_level");
        resolve(library.malloc, "av_malloc");
        resolve(library.free, "av_free");
        resolve(library.freep, "av_freep");
        resolve(library.ioAllocContext, "avio_alloc_context");
        resolve(library.ioContextFree, "avio_context_free");
        resolve(library.allocContext, "avformat_alloc_context");
        resolve(library.findInputFormat, "av_find_input_format");
        resolve(library.openInput, "avformat_open_input");
        resolve(library.closeInput, "avformat_close_input");
        resolve(library.readFrame, "av_read_frame");
        resolve(library.packetAlloc, "av_packet_alloc");
        resolve(library.packetFree, "av_packet_free");
        resolve(library.packetUnref, "av_packet_unref");
        if (!missing.isEmpty())
            return Loaded{nullptr, missing};
        // Its own messages would go to the standard error.
        library.logSetLevel(AV_LOG_QUIET);
        return Loaded{&library, QString()};
    }();
    if (error)
        *error = loaded.error;
    return loaded.library;
}
