#pragma once

#include "core/TBError.h"
#include "core/TBNotice.h"

#include <QString>

// What the user is told about each kind of failure, in one table: the text
// key of its notice, the key of its cause in words, the notice's kind (which
// picks the banner's colour) and whether the notice hides by itself.
class TBErrorCatalogue {
public:
    struct Entry {
        // The notice's text key: one that stands as it is ("ALERT_CONNECTION_OFF"),
        // or a format key filled by notice() ("ALERT_CONNECTION_FAILED" with host
        // and cause, "API Error Code" with the code of a kind without words,
        // "API Error" with VK's code, "PLAYBACK_FAILED" with the cause).
        const char *textKey = nullptr;
        // The cause in words ("connection refused"), or null for none.
        const char *causeKey = nullptr;
        TBNotice::Kind noticeKind = TBNotice::Kind::UnexpectedError;
        bool autoHide = true;
    };

    static Entry entry(TBError::Kind kind);

    // The cause of a failure in words ("connection refused", "timed out",
    // "no network", ...); empty for a kind that has none.
    static QString causeText(const TBError &error);
    // What a person is told about a transport failure: "Cannot reach <host>:
    // <cause>" ("Connection error: <cause>" when the host is not known);
    // "Connection error (code <code>)" for a kind without words.
    static QString failureText(const TBError &error);
    // The notice of a reported failure: "No internet connection" when
    // offline, VK's "VK error <code>", the sign-in's "VK sign-in error:
    // <why>" (without the why when none was said), playback's "The track
    // could not be played: <cause>", else failureText().
    static TBNotice notice(const TBError &error);

    // Why a download stopped, in the words of the downloads' messages
    // ("the server stopped sending", "the server answered 503", ...).
    static QString downloadCause(const TBError &error);
    // A download paused after failures in passing: "The download of
    // “<file>” is paused: <cause>. ...".
    static QString downloadPausedText(const QString &fileName, const TBError &error);
    // A file that could not be written to this folder: "Cannot write to the
    // download folder “<folder>”: <cause>", the cause from the system's error
    // number (the system's own words for one without ours).
    static QString folderFailureText(const QString &folder, const TBError &error);
};
