/*
 * Binds libmpv's functions at run time. The first call to load() opens the library and fills one
 * table of function pointers; later calls return that first outcome, failure included, without
 * trying again.
 */
#include "player/TBMpvLibrary.h"

#include "core/TBSharedLibrary.h"

namespace {

struct Loaded {
    const TBMpvLibrary *library = nullptr;
    QString error;
};

} // namespace

const TBMpvLibrary *TBMpvLibrary::load(QString *error) {
    static const Loaded loaded = [] {
        // The upper 16 bits of the API version hold the major number, so 2.x headers ask for 2.
        TBSharedLibrary file(QStringLiteral("mpv"), int(MPV_CLIENT_API_VERSION >> 16));
        static TBMpvLibrary library;
        file.resolve(library.create, "mpv_create");
        file.resolve(library.initialize, "mpv_initialize");
        file.resolve(library.terminateDestroy, "mpv_terminate_destroy");
        file.resolve(library.setOptionString, "mpv_set_option_string");
        file.resolve(library.setPropertyAsync, "mpv_set_property_async");
        file.resolve(library.observeProperty, "mpv_observe_property");
        file.resolve(library.commandAsync, "mpv_command_async");
        file.resolve(library.commandNodeAsync, "mpv_command_node_async");
        file.resolve(library.requestLogMessages, "mpv_request_log_messages");
        file.resolve(library.setWakeupCallback, "mpv_set_wakeup_callback");
        file.resolve(library.waitEvent, "mpv_wait_event");
        file.resolve(library.errorString, "mpv_error_string");
        // One check after all the lookups: any error withholds the whole table, so callers never
        // receive a partly filled one.
        if (!file.error().isEmpty())
            return Loaded{nullptr, file.error()};
        return Loaded{&library, QString()};
    }();
    if (error)
        *error = loaded.error;
    return loaded.library;
}
