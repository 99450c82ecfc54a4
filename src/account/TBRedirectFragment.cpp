/*
 * Turns the address at which a sign-in ended into an outcome. fragmentOfRedirect() tells whether
 * an address is the redirect and cuts out its fragment, still percent-encoded; fromFragment() has
 * parsePairs() split that text and then judges it by its keys. The functions are static and share
 * no state.
 */
#include "account/TBRedirectFragment.h"

QHash<QString, QString> TBRedirectFragment::parsePairs(const QString &fragment) {
    QHash<QString, QString> pairs;
    if (fragment.size() > maxFragmentLength)
        return pairs;
    const auto parts = QStringView(fragment).split(u'&');
    for (const QStringView part : parts) {
        const qsizetype eq = part.indexOf(u'=');
        // Covers both a missing "=" (-1) and an empty key (0).
        if (eq <= 0)
            continue;
        const QStringView key = part.left(eq);
        QStringView value = part.mid(eq + 1);
        // For "a=b=c" the value is first "b=c" and is then cut to "b".
        const qsizetype nextEq = value.indexOf(u'=');
        if (nextEq >= 0)
            value = value.left(nextEq);
        // Decoding comes after splitting, so an encoded separator stays part of its value:
        // "k=x%26y" gives "x&y" instead of two parts.
        pairs.insert(QUrl::fromPercentEncoding(key.toUtf8()), QUrl::fromPercentEncoding(value.toUtf8()));
    }
    return pairs;
}

std::optional<QString> TBRedirectFragment::fragmentOfRedirect(const QUrl &pageUrl, const QUrl &blankPage) {
    if (!pageUrl.isValid() || !blankPage.isValid() || blankPage.isRelative())
        return std::nullopt;
    // Both addresses are compared in the same encoded form. The closing "#" keeps a longer path
    // such as /blank.html2 from matching.
    const QString prefix = blankPage.adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded) + u'#';
    const QString page = pageUrl.toString(QUrl::FullyEncoded);
    if (!page.startsWith(prefix))
        return std::nullopt;
    return page.mid(prefix.size());
}

TBRedirectFragment TBRedirectFragment::fromFragment(const QString &fragment) {
    TBRedirectFragment result;
    const QHash<QString, QString> pairs = parsePairs(fragment);
    const QString token = pairs.value(QStringLiteral("access_token"));
    // A token takes precedence, even if the fragment also holds an error.
    if (!token.isEmpty()) {
        result.m_outcome = Outcome::SignedIn;
        result.m_accessToken = token;
        result.m_userId = pairs.value(QStringLiteral("user_id"));
        return result;
    }
    const auto error = pairs.constFind(QStringLiteral("error"));
    // Tests for the key, not its text: "error=" with no value is an Error, while a missing key
    // leaves the outcome Unknown.
    if (error != pairs.constEnd()) {
        result.m_error = error.value();
        result.m_errorDescription = pairs.value(QStringLiteral("error_description"));
        result.m_outcome =
            result.m_error == QLatin1String("access_denied") ? Outcome::Denied : Outcome::Error;
    }
    return result;
}
