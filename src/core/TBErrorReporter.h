#pragma once

#include "core/TBError.h"

#include <QJsonObject>

class TBServices;

// The two ways failures reach the user: a log line (qInfo, plain text on
// stderr) and, where the failure is worth showing, a notice (TBServices).
class TBErrorReporter {
public:
    // Checks a parsed answer of a successful exchange for a VK error (an
    // "error" entry, whatever its value). When there is one: posts the
    // "API Error" notice with its "error_code" as an error, hiding by itself; logs "VK API Error Code:
    // <code>, description: <error_msg>"; and returns true. Otherwise returns false and shows and logs
    // nothing.
    static bool checkResponseForError(const QJsonObject &response, TBServices *services);

    // Reports a failure; only its code decides, never its domain.
    // NetworkErrorType: logs "###NETWORK_ERROR: <description>"; code -1009
    //   posts "ALERT_CONNECTION_OFF" as an error that stays; any other code
    //   posts "API Error Code" (the text of "ALERT_CONNECTION_OFF_UNKNOWN" and
    //   the code) as an unexpected error, hiding by itself.
    // VKErrorType: logs "###VK_ERROR <code>,: <description>"; no notice.
    // Any other type: nothing.
    // Null services only skip the notice.
    static void showError(const TBError &error, TBErrorType type, TBServices *services);
};
