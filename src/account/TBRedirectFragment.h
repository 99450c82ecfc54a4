#pragma once

#include <QHash>
#include <QString>
#include <QUrl>

#include <optional>

// The end of an OAuth implicit-flow sign-in: the blank page's address with
// "key=value&key=value" pairs in its fragment. Pure logic, no widgets.
class TBRedirectFragment {
public:
    enum class Outcome {
        SignedIn, // "access_token" present with a non-empty value
        Denied,   // "error" = "access_denied"
        Error,    // another "error" value
        Unknown,  // neither a token nor an error (or an unusable fragment)
    };

    // Fragments longer than this are not parsed at all (a real one is a few
    // hundred characters); they count as a failed sign-in.
    static constexpr qsizetype maxFragmentLength = 16 * 1024;

    // Splits at every "&" and each part at "="; the first piece is the key,
    // the second the value (a value holding "=" keeps only its text up to
    // that sign). Parts without "=" or with an empty key are skipped; a later
    // duplicate key replaces an earlier one. Values are percent-decoded.
    static QHash<QString, QString> parsePairs(const QString &fragment);

    // The fragment of pageUrl when the page is the redirect: its address
    // starts with the blank page's address followed by "#" (same scheme,
    // host, port and path). Anything else, including an address that merely
    // holds the blank page somewhere in its query, gives no value.
    static std::optional<QString> fragmentOfRedirect(const QUrl &pageUrl, const QUrl &blankPage);

    static TBRedirectFragment fromFragment(const QString &fragment);

    Outcome outcome() const { return m_outcome; }
    QString accessToken() const { return m_accessToken; }
    QString userId() const { return m_userId; }
    QString error() const { return m_error; }
    QString errorDescription() const { return m_errorDescription; }

private:
    Outcome m_outcome = Outcome::Unknown;
    QString m_accessToken;
    QString m_userId;
    QString m_error;
    QString m_errorDescription;
};
