// The end of the sign-in: the page address the web view reached, checked
// against the blank page, and the "key=value&..." pairs of its fragment.
//
// Input: the page address, then "%%" and the blank page's address
// (default "https://oauth.vk.com/blank.html"). The whole input is also read
// as a bare fragment.
#include "FuzzSupport.h"

#include "account/TBRedirectFragment.h"

// Checks the input twice: first whole, as a bare fragment, then split into a page address and a
// blank page address, from which a fragment may be extracted. Both routes end in the same check,
// which reads one text as pairs and as a sign-in outcome and requires the two readings to agree.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    FuzzSupport::initialize(argc, argv);
    return 0;
}

namespace {

void checkFragment(const QString &fragment) {
    const QHash<QString, QString> pairs = TBRedirectFragment::parsePairs(fragment);
    const TBRedirectFragment result = TBRedirectFragment::fromFragment(fragment);
    switch (result.outcome()) {
    case TBRedirectFragment::Outcome::SignedIn:
        FuzzSupport::require(!result.accessToken().isEmpty() &&
                                 result.accessToken() == pairs.value(QStringLiteral("access_token")),
                             "a sign-in carries the fragment's token", fragment);
        break;
    case TBRedirectFragment::Outcome::Denied:
        FuzzSupport::require(result.error() == QLatin1String("access_denied"), "a denial is access_denied",
                             fragment);
        break;
    case TBRedirectFragment::Outcome::Error:
        FuzzSupport::require(pairs.contains(QStringLiteral("error")), "an error comes from the fragment",
                             fragment);
        break;
    case TBRedirectFragment::Outcome::Unknown:
        // value() returns an empty text for a missing key, so "access_token=" may still be
        // Unknown. The error key is tested by presence instead, so "error=" may not.
        FuzzSupport::require(pairs.value(QStringLiteral("access_token")).isEmpty() &&
                                 !pairs.contains(QStringLiteral("error")),
                             "a fragment with a token or an error is not unknown", fragment);
        break;
    }
    // The limit itself is still allowed to give pairs; only a longer text must give none. Length
    // is counted in QString's UTF-16 units, not in input bytes.
    if (fragment.size() > TBRedirectFragment::maxFragmentLength)
        FuzzSupport::require(pairs.isEmpty(), "an overlong fragment is not parsed");
    for (auto it = pairs.cbegin(); it != pairs.cend(); ++it)
        FuzzSupport::require(!it.key().isEmpty(), "no pair has an empty key", fragment);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QByteArray input = FuzzSupport::bytes(data, size);
    checkFragment(QString::fromUtf8(input));

    const QList<QByteArray> parts = FuzzSupport::splitParts(input);
    const QUrl page(QString::fromUtf8(parts.value(0)));
    // The default applies only when there is no second part. A second part that is present but
    // empty is used as it stands and makes an invalid address.
    const QUrl blank(parts.size() > 1 ? QString::fromUtf8(parts.at(1))
                                      : QStringLiteral("https://oauth.vk.com/blank.html"));
    const std::optional<QString> fragment = TBRedirectFragment::fragmentOfRedirect(page, blank);
    // This tests whether a fragment was returned, not whether it has text, so an empty one is
    // checked too. No fragment is an accepted result.
    if (fragment) {
        FuzzSupport::require(page.isValid() && blank.isValid(), "only valid addresses are a redirect");
        checkFragment(*fragment);
    }
    return 0;
}
