/*
 * Chooses the words and the notice for a TBError. entry() is the table the rest reads: causeText()
 * takes the cause from it, failureText() builds a sentence from cause and host, and notice() adds
 * the banner kind and the hiding rule. The download texts go another way: downloadCause() tries
 * more exact words before it falls back on the table, and folderFailureText() works from osError
 * instead of the kind.
 */
#include "core/TBErrorCatalogue.h"

#include "core/TBTranslations.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace {

using Kind = TBError::Kind;
using Notice = TBNotice::Kind;

// Shared by the table and failureText(), which formats with these keys directly. QT_TRID_NOOP only
// marks a key for the translation tools and yields it unchanged.
constexpr const char *kFailed = QT_TRID_NOOP("ALERT_CONNECTION_FAILED");
constexpr const char *kWithCode = QT_TRID_NOOP("API Error Code");

} // namespace

TBErrorCatalogue::Entry TBErrorCatalogue::entry(TBError::Kind kind) {
    switch (kind) {
    case Kind::None:
        return {};
    case Kind::Offline:
        return {QT_TRID_NOOP("ALERT_CONNECTION_OFF"), QT_TRID_NOOP("NETWORK_CAUSE_NO_NETWORK"), Notice::Error,
                false};
    case Kind::ConnectionLost:
        // Leaving out the last two values takes Entry's defaults: an unexpected-error notice that
        // hides by itself.
        return {kFailed, QT_TRID_NOOP("NETWORK_CAUSE_CONNECTION_LOST")};
    case Kind::TimedOut:
    case Kind::Stalled:
        return {kFailed, QT_TRID_NOOP("NETWORK_CAUSE_TIMED_OUT")};
    case Kind::Refused:
        return {kFailed, QT_TRID_NOOP("NETWORK_CAUSE_REFUSED")};
    case Kind::HostNotFound:
        return {kFailed, QT_TRID_NOOP("NETWORK_CAUSE_HOST_NOT_FOUND")};
    case Kind::SecureConnection:
        return {kFailed, QT_TRID_NOOP("NETWORK_CAUSE_SECURE")};
    case Kind::TooManyRedirects:
        return {kFailed, QT_TRID_NOOP("NETWORK_CAUSE_REDIRECTS")};
    case Kind::HttpStatus:
    case Kind::BadResponse:
        return {kFailed, QT_TRID_NOOP("NETWORK_CAUSE_SERVER_ERROR")};
    case Kind::BadAnswer:
        return {kFailed, QT_TRID_NOOP("NETWORK_CAUSE_BAD_ANSWER")};
    case Kind::UnsupportedUrl:
    case Kind::NoTransfer:
    case Kind::TooLarge:
    case Kind::Cancelled:
    case Kind::FolderNotWritable:
    case Kind::DiskFull:
        // The null cause sends these kinds to the numbered form in failureText(); TooLarge, for
        // instance, is shown with -1103.
        return {kWithCode, nullptr};
    case Kind::VkApi:
        return {QT_TRID_NOOP("API Error"), nullptr, Notice::Error, true};
    case Kind::SignInDenied:
        return {QT_TRID_NOOP("ALERT_CONNECTION_VK_DENIED"), nullptr, Notice::Error, false};
    case Kind::SignInFailed:
        return {QT_TRID_NOOP("ALERT_CONNECTION_VK_ERROR"), nullptr, Notice::Error, false};
    // A missing sound device stays told until playback is tried again.
    case Kind::NoAudioOutput:
        return {QT_TRID_NOOP("PLAYBACK_FAILED"), QT_TRID_NOOP("PLAYBACK_CAUSE_NO_AUDIO_OUTPUT"),
                Notice::Error, false};
    case Kind::PlaybackFailed:
        return {QT_TRID_NOOP("PLAYBACK_FAILED"), nullptr, Notice::Error, true};
    }
    return {};
}

QString TBErrorCatalogue::causeText(const TBError &error) {
    const char *key = entry(error.kind).causeKey;
    return key ? qtTrId(key) : QString();
}

QString TBErrorCatalogue::failureText(const TBError &error) {
    const QString cause = causeText(error);
    // Without a cause the number from code() is all that tells such failures apart, and the host
    // is not shown even when it is known.
    if (cause.isEmpty())
        return tbFormat(kWithCode, tbText("ALERT_CONNECTION_OFF_UNKNOWN"), error.code());
    if (error.host.isEmpty())
        return tbText("ALERT_CONNECTION_OFF_UNKNOWN") + QStringLiteral(": ") + cause;
    return tbFormat(kFailed, error.host, cause);
}

TBNotice TBErrorCatalogue::notice(const TBError &error) {
    const Entry found = entry(error.kind);
    QString text;
    switch (error.kind) {
    case Kind::Offline:
    case Kind::SignInDenied:
        text = qtTrId(found.textKey);
        break;
    case Kind::SignInFailed:
        text = error.description.isEmpty() ? qtTrId(found.textKey)
                                           : qtTrId(found.textKey) + QStringLiteral(": ") + error.description;
        break;
    case Kind::VkApi:
        text = tbFormat(found.textKey, error.vkCodeText);
        break;
    case Kind::NoAudioOutput:
    case Kind::PlaybackFailed: {
        const QString cause = causeText(error);
        // PlaybackFailed has no cause in the table, so the engine's description fills the place;
        // NoAudioOutput has one, and its description is not shown.
        text = tbFormat(found.textKey, cause.isEmpty() ? error.description : cause);
        break;
    }
    default:
        text = failureText(error);
        break;
    }
    return TBNotice{text, found.noticeKind, found.autoHide};
}

QString TBErrorCatalogue::downloadCause(const TBError &error) {
    // Asked first because the table gives Stalled the same words as TimedOut.
    if (error.kind == Kind::Stalled)
        return tbText("DOWNLOAD_CAUSE_STALLED");
    // Comes before the table, which would lose the number: a 503 has only the general server error
    // there. The test is on the field, so a failure of another kind that carries a status gets
    // this text too.
    if (error.httpStatus > 0)
        return tbFormat("DOWNLOAD_CAUSE_STATUS", QString::number(error.httpStatus));
    if (error.kind == Kind::ConnectionLost)
        return tbText("DOWNLOAD_CAUSE_CLOSED");
    const QString words = causeText(error);
    return words.isEmpty() ? error.description : words;
}

QString TBErrorCatalogue::downloadPausedText(const QString &fileName, const TBError &error) {
    return tbFormat("ALERT_DOWNLOAD_PAUSED", fileName, downloadCause(error));
}

QString TBErrorCatalogue::folderFailureText(const QString &folder, const TBError &error) {
    QString cause;
    switch (error.osError) {
    case ENOSPC:
    case EDQUOT:
        cause = tbText("DOWNLOAD_CAUSE_DISK_FULL");
        break;
    case EACCES:
    case EPERM:
        cause = tbText("DOWNLOAD_CAUSE_NO_PERMISSION");
        break;
    case EROFS:
        cause = tbText("DOWNLOAD_CAUSE_READ_ONLY");
        break;
    case ENOENT:
    case ENOTDIR:
        // The same numbers can come from a missing path inside a folder that does exist. Blaming
        // the folder would then be wrong, so the cause stays empty and the system's words are
        // used.
        if (!QFileInfo(folder).isDir())
            cause = tbText("DOWNLOAD_CAUSE_NO_FOLDER");
        break;
    default:
        break;
    }
    if (cause.isEmpty()) {
        // The system's own words for the rest.
        cause = error.osError != 0 ? QString::fromLocal8Bit(std::strerror(error.osError)) : error.description;
    }
    return tbFormat("ALERT_DOWNLOADS_FOLDER_ERROR", QDir::toNativeSeparators(folder), cause);
}
