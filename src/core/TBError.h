#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

// A failure as the rest of the program sees it: what went wrong (kind) and
// what is known about it. Whoever meets the failure makes it (the HTTP
// client, a transfer, a file operation); TBErrorCatalogue says what the user
// is told about each kind.
struct TBError {
    Q_GADGET
public:
    enum class Kind {
        None,              // no failure
        Offline,           // no network: unreachable, session failed, any socket-level network error
        ConnectionLost,    // the remote side closed the connection
        TimedOut,          // a socket time-out or the request's transfer time-out
        Stalled,           // a transfer that moved no byte for too long
        Refused,           // connection refused (also by a proxy)
        HostNotFound,      // the host (or the proxy) has no address
        SecureConnection,  // the TLS handshake failed
        TooManyRedirects,  // redirects without end
        UnsupportedUrl,    // an address scheme no transport takes
        NoTransfer,        // a transfer could not be started at all
        HttpStatus,        // an answer with a status outside 200..299 (httpStatus)
        BadResponse,       // a protocol failure, a refused insecure redirect, a web page for a file, ...
        BadAnswer,         // an API answer that is not a JSON object
        TooLarge,          // an answer larger than its request's limit
        Cancelled,         // a transfer stopped on purpose
        FolderNotWritable, // a file could not be written (osError)
        DiskFull,          // a file could not be written for want of room (osError)
        VkApi,             // VK's "error" entry in an answer (vkCode, vkCodeText, description)
        SignInDenied,      // the user did not give VK's sign-in the access asked for
        SignInFailed,      // VK's sign-in failed ("<error>, <error_description>" when it said why)
        NoAudioOutput,     // the sound device could not be opened
        PlaybackFailed,    // the engine could not play the track (its words in the description)
    };
    Q_ENUM(Kind)

    // VK's error 5 ("User authorization failed"): the token is no longer
    // accepted (it was revoked, or the session ended).
    static constexpr int UserAuthorizationFailed = 5;

    Kind kind = Kind::None;
    // What happened, in the words of whoever met it (a log line's text).
    QString description;
    // The system's error number (errno) behind a failure of a file, else 0.
    int osError = 0;
    // The host the failed request went to, when there was one.
    QString host;
    // The HTTP status of the answer behind the failure, else 0.
    int httpStatus = 0;
    // VK's "error_code": as a number (0 when it is none), and as the text
    // the user is shown ("(null)" when it is missing).
    int vkCode = 0;
    QString vkCodeText;

    bool isFailure() const { return kind != Kind::None; }
    // A failure to write a file (the folder refuses it or is full).
    bool isFileFailure() const { return kind == Kind::FolderNotWritable || kind == Kind::DiskFull; }
    // VK's error of this code.
    bool isVkError(int code) const { return kind == Kind::VkApi && vkCode == code; }
    // The number log lines carry: VK's code for VK's errors, else the
    // program's own (-1009 offline, -1005 connection lost, -1001 timed out,
    // -1004 refused, -1011 HTTP status or bad response, 2 unwritable file, ...);
    // 0 for the sign-in's and playback's failures, which are shown, not logged.
    long code() const;

    static TBError of(Kind kind, const QString &description = QString());
    // The failure of an answer whose HTTP status is outside 200..299:
    // "Request failed: Not Found (404)" ("HTTP error" without a reason).
    static TBError httpStatusFailure(int status, const QString &reasonPhrase);
    // A file that could not be written, from the system's error number:
    // DiskFull for ENOSPC and EDQUOT, FolderNotWritable for the rest.
    static TBError fileFailure(int osError, const QString &description);
    // VK's error in a parsed answer (an "error" entry, whatever its value;
    // its parts read as absent when it is not an object), or no failure.
    static TBError fromAnswer(const QJsonObject &answer);
};
