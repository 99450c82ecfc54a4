// The search field: a typed phrase or a pasted VK link turned into one API
// request, and that request's form body.
//
// Input: the phrase, then optionally "%%" and the link marker (the VK domain
// with a slash, "vk.com/" by default).
#include "FuzzSupport.h"

#include "core/TBNetworkManager.h"
#include "core/TBTextCleaner.h"
#include "search/TBSearchPlanner.h"

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    FuzzSupport::initialize(argc, argv);
    return 0;
}

namespace {

void checkRequest(const TBSearchRequest &request) {
    FuzzSupport::require(!request.method.isEmpty(), "a request names its method");
    FuzzSupport::require(request.parameters.value(QStringLiteral("v")) == TBSearchContext().apiVersion,
                         "a request names the API version");
    // What goes on the wire: only unreserved characters and escapes.
    const QByteArray body = TBNetworkManager::formEncode(request.parameters);
    for (const char c : body) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '.' || c == '_' || c == '~' || c == '%' || c == '=' || c == '&';
        FuzzSupport::require(plain, "a form body is escaped", QString::fromLatin1(body));
    }
    (void)TBNetworkManager::methodUrl(QUrl(QStringLiteral("https://api.vk.com")), request.method);
}

// The cleaned phrase shown in the field: no bad character, no whitespace at
// either end, no two spaces in a row, never longer than what was typed.
void checkCleanText(const QString &text, const QString &phrase) {
    FuzzSupport::require(text.size() <= phrase.size(), "cleaning never makes a text longer", phrase);
    for (const QChar c : QStringLiteral(";/?:@&=+$,\\%*|\"<>"))
        FuzzSupport::require(!text.contains(c), "a cleaned text has no bad character", phrase);
    FuzzSupport::require(!text.contains(QStringLiteral("  ")), "a cleaned text has no run of spaces", phrase);
    FuzzSupport::require(text.isEmpty() || (!TBTextCleaner::isWhitespace(text.front()) &&
                                            !TBTextCleaner::isWhitespace(text.back())),
                         "a cleaned text is trimmed", phrase);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QList<QByteArray> parts = FuzzSupport::splitParts(FuzzSupport::bytes(data, size));
    const QString phrase = QString::fromUtf8(parts.at(0));

    TBSearchContext context;
    context.isUserLoggedIn = true;
    context.internetAvailable = true;
    context.userId = QStringLiteral("1001");
    context.accessToken = QStringLiteral("token");
    context.linkMarker = parts.size() > 1 ? QString::fromUtf8(parts.at(1)) : QStringLiteral("vk.com/");

    const TBSearchPlan plan = TBSearchPlanner::plan(phrase, context);
    switch (plan.outcome) {
    case TBSearchPlan::Outcome::Search:
        checkRequest(plan.request);
        break;
    case TBSearchPlan::Outcome::ResolveScreenName:
        checkRequest(plan.request);
        checkRequest(TBSearchPlanner::ownerTrackList(
            plan.request.parameters.value(QStringLiteral("screen_name")), context));
        break;
    case TBSearchPlan::Outcome::NothingToFind:
        break;
    case TBSearchPlan::Outcome::NotLoggedIn:
    case TBSearchPlan::Outcome::Offline:
        FuzzSupport::broken("a signed-in, online search is planned", phrase);
    }
    if (plan.fieldChange == TBSearchPlan::FieldChange::SetText)
        checkCleanText(plan.fieldText, phrase);

    context.internetAvailable = false;
    FuzzSupport::require(TBSearchPlanner::plan(phrase, context).outcome == TBSearchPlan::Outcome::Offline,
                         "nothing is sent offline", phrase);
    context.isUserLoggedIn = false;
    FuzzSupport::require(TBSearchPlanner::plan(phrase, context).outcome == TBSearchPlan::Outcome::NotLoggedIn,
                         "nothing is sent signed out", phrase);
    return 0;
}
