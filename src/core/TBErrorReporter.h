#pragma once

#include "core/TBError.h"

class TBServices;

// The two ways failures reach the user: a log line (qInfo, plain text on
// stderr) and a notice (TBServices), whose text, kind and auto-hide
// TBErrorCatalogue gives.
class TBErrorReporter {
public:
    // Logs a failure: "VK API Error Code: <code>, description: <error_msg>"
    // for VK's errors, "###NETWORK_ERROR: <description> (code <code>)" for
    // the rest.
    static void log(const TBError &error);
    // Logs a failure and posts its notice (TBErrorCatalogue::notice). Null
    // services only skip the notice.
    static void showError(const TBError &error, TBServices *services);
};
