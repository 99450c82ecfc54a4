#include "player/TBMpvLibrary.h"

#include <QLibrary>

#include <type_traits>

namespace {

struct Loaded {
    const TBMpvLibrary *library = nullptr;
    QString error;
};

} // namespace

const TBMpvLibrary *TBMpvLibrary::load(QString *error) {
    static const Loaded loaded = [] {
        QLibrary file(QStringLiteral("mpv"), int(MPV_CLIENT_API_VERSION >> 16));
        if (!file.load())
            return Loaded{nullptr, file.errorString()};
        static TBMpvLibrary library;
        QString missing;
        const auto resolve = [&file, &missing](auto &function, const char *name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(file.resolve(name));
            if (!function && missing.isEmpty())
                missing = QStringLiteral("%1 has no %2").arg(file.fileName(), QString::fromLatin1(name));
        };
        resolve(library.create, "mpv_create");
        resolve(library.initialize, "mpv_initialize");
        resolve(library.terminateDestroy, "mpv_terminate_destroy");
        resolve(library.setOptionString, "mpv_set_option_string");
        resolve(library.setPropertyAsync, "mpv_set_property_async");
        resolve(library.observeProperty, "mpv_observe_property");
        resolve(library.commandAsync, "mpv_command_async");
        resolve(library.commandNodeAsync, "mpv_command_node_async");
        resolve(library.requestLogMessages, "mpv_request_log_messages");
        resolve(library.setWakeupCallback, "mpv_set_wakeup_callback");
        resolve(library.waitEvent, "mpv_wait_event");
        resolve(library.errorString, "mpv_error_string");
        if (!missing.isEmpty())
            return Loaded{nullptr, missing};
        return Loaded{&library, QString()};
    }();
    if (error)
        *error = loaded.error;
    return loaded.library;
}
