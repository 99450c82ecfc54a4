#pragma once

#include <QString>

// A failure as the rest of the program sees it: only the code decides what
// is shown (-1009 no connection, -1005 connection lost, -1001 time-out,
// 2 unwritable file, HTTP statuses as themselves, ...).
struct TBError {
    QString domain;
    long code = 0;
    QString description;
    // The system's error number (errno) behind a failure of a file, else 0.
    int osError = 0;
    // The host the failed request went to, when there was one.
    QString host;
    // The HTTP status of the answer behind the failure, else 0.
    int httpStatus = 0;
};

// Fixed to int, so that a type number outside the two (which showError ignores)
// is still a value of the type rather than undefined.
enum TBErrorType : int { VKErrorType = 0, NetworkErrorType = 1 };

// Platform URL error codes the program tests.
namespace TBErrorCode {
inline constexpr long NotConnected = -1009;
inline constexpr long ConnectionLost = -1005;
inline constexpr long TimedOut = -1001;
inline constexpr long CannotConnect = -1004;
inline constexpr long Cancelled = -999;
inline constexpr long BadServerResponse = -1011;
inline constexpr long CannotParseResponse = -1017;
inline constexpr long BadURL = -1000;
inline constexpr long HostNotFound = -1003;
inline constexpr long TooManyRedirects = -1007;
inline constexpr long SecureConnectionFailed = -1200;
inline constexpr long FileNotWritable = 2;
} // namespace TBErrorCode
