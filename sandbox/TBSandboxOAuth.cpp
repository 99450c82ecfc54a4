/*
 * Plays the sign-in pages and redirects that end in an access token in the address fragment. The
 * handler keeps no pending sign-in of its own: the OAuth parameters travel through each form as
 * hidden fields and through each redirect as a query, and are checked again at every step that
 * acts on them. Sessions, consent and tokens live in the shared auth object, accounts in the
 * catalogue. A first visit runs authorize, login, authorize again, then grant. setBaseUrl must
 * come first, because redirects and the redirect_uri check are built on that address.
 */
#include "TBSandboxOAuth.h"

#include "TBSandboxAuth.h"
#include "TBSandboxCatalog.h"
#include "TBSandboxRequest.h"

#include <QUrl>

namespace {

// The parameters carried from step to step, by both oauthQuery() and hiddenFields(). A key missing
// here would be lost after the login form, and parameterError() would then reject the next request
// if it needs that key.
const char *const kOAuthKeys[] = {"client_id", "scope", "redirect_uri", "display", "v", "response_type"};

// Escapes the title but inserts the body as it is, so callers must escape any request or catalogue
// text they put into it. Both values go into one arg() call, so a "%1" inside the body is not
// taken for a placeholder.
QString page(const QString &title, const QString &body) {
    return QStringLiteral(
               "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
               "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"
               "<title>%1</title><style>body{font-family:sans-serif;margin:2em auto;max-width:24em;"
               "color:#222}input,button{font-size:1em;margin:.3em 0;padding:.4em;width:100%;"
               "box-sizing:border-box}button.deny{background:#eee}.problem{color:#c0392b}"
               "table{border-collapse:collapse}td{padding:0 1em 0 0;color:#555}</style></head>\n"
               "<body><h2>%1</h2>\n%2\n</body></html>\n")
        .arg(title.toHtmlEscaped(), body);
}

// Percent-encodes text for a redirect fragment, so spaces and '&' cannot break its key=value
// pairs: "User denied your request" becomes "User%20denied%20your%20request".
QString fragmentValue(const QString &text) {
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

} // namespace

// Looks at the path alone; a wrong method on one of these paths is still accepted here and gets
// its 405 from handle().
bool TBSandboxOAuth::handles(const QString &path) const {
    return path == QLatin1String("/authorize") || path == QLatin1String("/login") ||
           path == QLatin1String("/grant") || path == QLatin1String("/logout") ||
           path == QLatin1String("/blank.html");
}

// HEAD takes the same route as GET. The actions that sign in or give consent accept POST only, so
// following a link cannot trigger them.
TBSandboxReply TBSandboxOAuth::handle(const TBSandboxRequest &request) {
    const bool get = request.method == QLatin1String("GET") || request.method == QLatin1String("HEAD");
    const bool post = request.method == QLatin1String("POST");
    if (request.path == QLatin1String("/blank.html") && get)
        return TBSandboxReply::html(
            page(QStringLiteral("OAuth Blank"),
                 QStringLiteral("<p>Please do not copy the address of this page and do "
                                "not share it with anyone.</p>")));
    if (request.path == QLatin1String("/authorize") && (get || post))
        return authorize(request);
    if (request.path == QLatin1String("/login") && post)
        return login(request);
    if (request.path == QLatin1String("/grant") && post)
        return grant(request);
    if (request.path == QLatin1String("/logout") && get)
        return logout(request);
    return TBSandboxReply::text(QStringLiteral("Method not allowed\n"), 405);
}

// The checks run in a fixed order and the first failure decides the error, so a wrong client_id
// hides a bad redirect_uri. Callers must run this before they use redirect_uri as a target.
QString TBSandboxOAuth::parameterError(const TBSandboxRequest &request) const {
    QString error;
    QString description;
    const QUrl redirect(request.value(QStringLiteral("redirect_uri")));
    const QUrl own(m_baseUrl);
    if (request.value(QStringLiteral("client_id")) != m_catalog->appId()) {
        error = QStringLiteral("invalid_client");
        description = QStringLiteral("client_id is incorrect");
    } else if (!redirect.isValid() || redirect.scheme() != own.scheme() || redirect.port() != own.port() ||
               (redirect.host() != own.host() && redirect.host() != QLatin1String("localhost")) ||
               redirect.path() != QLatin1String("/blank.html") || redirect.hasQuery()) {
        error = QStringLiteral("invalid_request");
        description =
            QStringLiteral("redirect_uri is incorrect, check application redirect uri in the settings page");
    } else if (request.value(QStringLiteral("response_type")) != QLatin1String("token")) {
        error = QStringLiteral("unsupported_response_type");
        description = QStringLiteral("response_type is not supported");
    } else {
        // These only have to be present; their values are not judged here.
        for (const char *key : {"scope", "display", "v"}) {
            if (request.value(QLatin1String(key)).isEmpty()) {
                error = QStringLiteral("invalid_request");
                description = QStringLiteral("%1 is missing").arg(QLatin1String(key));
                break;
            }
        }
    }
    if (error.isEmpty())
        return {};
    // Never to an address the sandbox does not own: the error goes to its own blank page.
    return m_baseUrl + QStringLiteral("/blank.html#error=") + error + QStringLiteral("&error_description=") +
           fragmentValue(description);
}

// Writes all the listed keys, with an empty value for those the request lacks, and drops
// everything else, so email, pass, hash and decision do not reach the redirect address.
QString TBSandboxOAuth::oauthQuery(const TBSandboxRequest &request) const {
    QString query;
    for (const char *key : kOAuthKeys) {
        if (!query.isEmpty())
            query += QLatin1Char('&');
        query += QLatin1String(key) + QLatin1Char('=') +
                 QString::fromLatin1(QUrl::toPercentEncoding(request.value(QLatin1String(key))));
    }
    return query;
}

// The form counterpart of oauthQuery(): values are HTML-escaped instead of percent-encoded, since
// the browser does the encoding when it submits the form.
QString TBSandboxOAuth::hiddenFields(const TBSandboxRequest &request) const {
    QString fields;
    for (const char *key : kOAuthKeys)
        fields += QStringLiteral("<input type=\"hidden\" name=\"%1\" value=\"%2\">\n")
                      .arg(QLatin1String(key), request.value(QLatin1String(key)).toHtmlEscaped());
    return fields;
}

// Returns 0 for "not signed in", which callers test as false; without a cookie the auth object is
// not asked.
qint64 TBSandboxOAuth::sessionUser(const TBSandboxRequest &request) const {
    const QString session = request.cookie(QLatin1String(sessionCookie));
    return session.isEmpty() ? 0 : m_auth->sessionUser(session);
}

// Decides by state: no session shows the login page, a session without consent shows the allow
// page, and a user who has allowed before gets a token at once. login() and logout() redirect here
// to reuse this choice.
TBSandboxReply TBSandboxOAuth::authorize(const TBSandboxRequest &request) {
    const QString error = parameterError(request);
    if (!error.isEmpty())
        return TBSandboxReply::redirect(error);
    const qint64 userId = sessionUser(request);
    if (!userId)
        return loginPage(request, {});
    if (m_auth->hasAllowed(userId))
        return tokenRedirect(request, userId);
    return allowPage(request, userId, request.cookie(QLatin1String(sessionCookie)));
}

// The problem text is empty on a first visit and set after a failed login. The form posts the
// OAuth parameters back with the credentials, so login() can check them and continue.
TBSandboxReply TBSandboxOAuth::loginPage(const TBSandboxRequest &request, const QString &problem) const {
    QString accounts;
    for (const TBSandboxCatalog::Owner &o : m_catalog->owners()) {
        // Groups and owners without a login cannot sign in, so they are left out of the table of
        // accounts.
        if (!o.isGroup() && !o.login.isEmpty())
            accounts += QStringLiteral("<tr><td>%1</td><td>%2</td><td>%3</td></tr>\n")
                            .arg(o.login.toHtmlEscaped(), o.password.toHtmlEscaped(),
                                 (o.firstName + QLatin1Char(' ') + o.lastName).toHtmlEscaped());
    }
    QString body = QStringLiteral("<p>Sign in to continue to the application.</p>\n");
    if (!problem.isEmpty())
        body += QStringLiteral("<p class=\"problem\">%1</p>\n").arg(problem.toHtmlEscaped());
    body += QStringLiteral("<form method=\"post\" action=\"/login\">\n%1"
                           "<input name=\"email\" placeholder=\"Login\" autofocus>\n"
                           "<input name=\"pass\" type=\"password\" placeholder=\"Password\">\n"
                           "<button type=\"submit\" id=\"login\">Log in</button>\n</form>\n"
                           "<p>Sandbox accounts (login, password):</p>\n<table>\n%2</table>")
                .arg(hiddenFields(request), accounts);
    return TBSandboxReply::html(page(QStringLiteral("VK"), body));
}

// Puts a hash derived from the session into the form; grant() compares it with the session in the
// cookie, which ties the form to the session it was made for. Both buttons share the name
// "decision", so the one pressed supplies the value.
TBSandboxReply TBSandboxOAuth::allowPage(const TBSandboxRequest &request, qint64 userId,
                                         const QString &session) const {
    const TBSandboxCatalog::Owner *user = m_catalog->owner(userId);
    // A user id that the catalogue does not know leaves the name blank instead of dereferencing
    // null.
    const QString name = user ? user->firstName + QLatin1Char(' ') + user->lastName : QString();
    const QString body =
        QStringLiteral(
            "<p>The application requests access to: %1.</p>\n<p>Signed in as %2. "
            "<a href=\"/logout?%3\">Not you?</a></p>\n"
            "<form method=\"post\" action=\"/grant\">\n%4"
            "<input type=\"hidden\" name=\"hash\" value=\"%5\">\n"
            "<button type=\"submit\" name=\"decision\" value=\"allow\" id=\"allow\">Allow</button>\n"
            "<button type=\"submit\" name=\"decision\" value=\"deny\" id=\"deny\" "
            "class=\"deny\">Cancel</button>\n</form>")
            .arg(request.value(QStringLiteral("scope")).toHtmlEscaped(), name.toHtmlEscaped(),
                 oauthQuery(request).toHtmlEscaped(), hiddenFields(request), m_auth->sessionHash(session));
    return TBSandboxReply::html(page(QStringLiteral("Allow access"), body));
}

// Checks the credentials, opens a session and sends the browser back to /authorize with the
// cookie, where the next step is chosen.
TBSandboxReply TBSandboxOAuth::login(const TBSandboxRequest &request) {
    const QString error = parameterError(request);
    if (!error.isEmpty())
        return TBSandboxReply::redirect(error);
    const TBSandboxCatalog::Owner *user = m_catalog->userByLogin(request.value(QStringLiteral("email")));
    // An unknown login and a wrong password give the same message, on a fresh form that keeps the
    // OAuth parameters.
    if (!user || user->password != request.value(QStringLiteral("pass")))
        return loginPage(request, QStringLiteral("Invalid login or password."));
    const QString session = m_auth->createSession(user->id);
    TBSandboxReply reply =
        TBSandboxReply::redirect(m_baseUrl + QStringLiteral("/authorize?") + oauthQuery(request));
    // Max-Age is in seconds: 2592000 is 30 days. Path=/ makes the browser send the cookie to all
    // the pages here, and logout() must use the same path to delete it.
    reply.headers.append({"Set-Cookie", QByteArray(sessionCookie) + '=' + session.toLatin1() +
                                            "; Path=/; Max-Age=2592000; HttpOnly; SameSite=Lax"});
    return reply;
}

TBSandboxReply TBSandboxOAuth::grant(const TBSandboxRequest &request) {
    const QString error = parameterError(request);
    if (!error.isEmpty())
        return TBSandboxReply::redirect(error);
    const QString session = request.cookie(QLatin1String(sessionCookie));
    const qint64 userId = sessionUser(request);
    // The session may have ended while the page was open; /authorize then shows the login page.
    if (!userId)
        return TBSandboxReply::redirect(m_baseUrl + QStringLiteral("/authorize?") + oauthQuery(request));
    // Comes before the decision is read, so a refusal needs a matching hash as well.
    if (request.value(QStringLiteral("hash")) != m_auth->sessionHash(session))
        return TBSandboxReply::text(QStringLiteral("This form has expired; open the page again.\n"), 403);
    // Any value other than "allow", a missing one included, counts as a refusal. The redirect may
    // use redirect_uri because parameterError() has accepted it above.
    if (request.value(QStringLiteral("decision")) != QLatin1String("allow"))
        return TBSandboxReply::redirect(request.value(QStringLiteral("redirect_uri")) +
                                        QStringLiteral("#error=access_denied&error_reason=user_denied"
                                                       "&error_description=") +
                                        fragmentValue(QStringLiteral("User denied your request")));
    // Records the consent, which lets authorize() skip the allow page next time.
    m_auth->allow(userId);
    return tokenRedirect(request, userId);
}

// Both callers have already passed parameterError(), which this relies on when it sends the token
// to redirect_uri.
TBSandboxReply TBSandboxOAuth::tokenRedirect(const TBSandboxRequest &request, qint64 userId) {
    const QString token = m_auth->grant(userId);
    return TBSandboxReply::redirect(request.value(QStringLiteral("redirect_uri")) +
                                    QStringLiteral("#access_token=%1&expires_in=%2&user_id=%3")
                                        .arg(token)
                                        .arg(tokenLifetime)
                                        .arg(userId));
}

// Ends the session on the server and deletes the cookie in the browser. With a client_id, as in
// the "Not you?" link, it returns to /authorize for another sign-in; otherwise it goes to the site
// root. The parameters are not checked here because both targets start with the base address and
// /authorize checks them itself.
TBSandboxReply TBSandboxOAuth::logout(const TBSandboxRequest &request) {
    m_auth->endSession(request.cookie(QLatin1String(sessionCookie)));
    const bool oauth = request.has(QStringLiteral("client_id"));
    TBSandboxReply reply =
        TBSandboxReply::redirect(oauth ? m_baseUrl + QStringLiteral("/authorize?") + oauthQuery(request)
                                       : m_baseUrl + QStringLiteral("/"));
    // Max-Age=0 makes the browser drop the cookie at once; name and path must match those set in
    // login().
    reply.headers.append(
        {"Set-Cookie", QByteArray(sessionCookie) + "=; Path=/; Max-Age=0; HttpOnly; SameSite=Lax"});
    return reply;
}
