#pragma once

#include <QString>

#include <mpv/client.h>

// libmpv's functions, from the library loaded the first time a player starts
// rather than with the program: libmpv and what it links (FFmpeg, the audio
// and video outputs, some 230 libraries) would otherwise be mapped and bound
// at every start, some 30 ms before the window appears, even in a run that
// plays nothing. The library is the one of the API major version the program
// was built against (libmpv.so.2 for 2.x).
class TBMpvLibrary {
public:
    // The loaded library, or nullptr when it cannot be loaded or lacks a
    // function (why in *error). Loaded once; it stays for the program's run.
    static const TBMpvLibrary *load(QString *error = nullptr);

    decltype(&::mpv_create) create = nullptr;
    decltype(&::mpv_initialize) initialize = nullptr;
    decltype(&::mpv_terminate_destroy) terminateDestroy = nullptr;
    decltype(&::mpv_set_option_string) setOptionString = nullptr;
    decltype(&::mpv_set_property_async) setPropertyAsync = nullptr;
    decltype(&::mpv_observe_property) observeProperty = nullptr;
    decltype(&::mpv_command_async) commandAsync = nullptr;
    decltype(&::mpv_command_node_async) commandNodeAsync = nullptr;
    decltype(&::mpv_request_log_messages) requestLogMessages = nullptr;
    decltype(&::mpv_set_wakeup_callback) setWakeupCallback = nullptr;
    decltype(&::mpv_wait_event) waitEvent = nullptr;
    decltype(&::mpv_error_string) errorString = nullptr;

private:
    TBMpvLibrary() = default;
};
