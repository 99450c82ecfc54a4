#pragma once

#include "core/TBError.h"

#include <QColor>
#include <QJsonObject>

class TBAlertView;

// The two ways failures reach the user: a log line (qInfo, plain text on
// stderr) and, where the failure is worth showing, a coloured banner message.
class TBErrorReporter {
public:
    // Checks a parsed answer of a successful exchange for a VK error (an
    // "error" entry, whatever its value). When there is one: shows the
    // "API Error" banner with its "error_code" in the error colour, hiding by
    // itself; logs "VK API Error Code: <code>, description: <error_msg>"; and
    // returns true. Otherwise returns false and shows and logs nothing.
    static bool checkResponseForError(const QJsonObject &response, TBAlertView *alert);

    // Reports a failure; only its code decides, never its domain.
    // NetworkErrorType: logs "###NETWORK_ERROR: <description>"; code -1009
    //   shows "ALERT_CONNECTION_OFF" in the error colour and stays; any other
    //   code shows "API Error Code" (the text of "ALERT_CONNECTION_OFF_UNKNOWN"
    //   and the code) in pure red, hiding by itself.
    // VKErrorType: logs "###VK_ERROR <code>,: <description>"; no banner.
    // Any other type: nothing.
    // A null alert view only skips the banner.
    static void showError(const TBError &error, TBErrorType type, TBAlertView *alert);

    // "E83425", the colour of error messages.
    static QColor errorColor();
    // The colour of unexpected transport errors: pure red.
    static QColor unexpectedErrorColor() { return QColor(Qt::red); }
};
