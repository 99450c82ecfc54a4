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
    // Whether the answer is VK's error 5 ("User authorization failed"): the
    // token is no longer accepted (it was revoked, or the session ended).
    static bool isAuthorizationFailure(const QJsonObject &response);

    // The cause of a transport failure in words ("connection refused",
    // "timed out", "no network", ...), from its code; empty for a code that
    // has none.
    static QString causeText(const TBError &error);
    // What a person is told about a transport failure: "Cannot reach <host>:
    // <cause>" ("Connection error: <cause>" when the host is not known);
    // "Connection error (code <code>)" for a code without words.
    static QString failureText(const TBError &error);

    // Reports a failure; only its code decides, never its domain.
    // NetworkErrorType: logs "###NETWORK_ERROR: <description> (code <code>)";
    //   code -1009 posts "ALERT_CONNECTION_OFF" as an error that stays; any
    //   other code posts failureText() as an unexpected error, hiding by
    //   itself.
    // VKErrorType: logs "###VK_ERROR <code>,: <description>"; no notice.
    // Any other type: nothing.
    // Null services only skip the notice.
    static void showError(const TBError &error, TBErrorType type, TBServices *services);
};
