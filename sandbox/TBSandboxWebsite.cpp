/*
 * Serves four fixed paths: a version number as JSON and three small HTML pages. handles() tells
 * the router which paths belong here, and handle() relies on that check having been made. The
 * version is shared by the JSON answer and the download page, so a change shows in both at once.
 */
#include "TBSandboxWebsite.h"

#include "TBSandboxRequest.h"

#include <QJsonObject>

namespace {

QString page(const QString &title, const QString &body) {
    // Both values are filled in by one arg() call, so a "%1" inside the body is not replaced in
    // turn. The title is escaped here, but the body is inserted as HTML, so callers must escape
    // their own text.
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title></head>\n"
                          "<body><h1>%1</h1>\n%2\n</body></html>\n")
        .arg(title.toHtmlEscaped(), body);
}

} // namespace

bool TBSandboxWebsite::handles(const QString &path) const {
    // Exact matches: "/download" without its final slash is not claimed.
    return path == QLatin1String("/") || path == QLatin1String("/lastversion.php") ||
           path == QLatin1String("/download/") || path == QLatin1String("/donate/");
}

TBSandboxReply TBSandboxWebsite::handle(const TBSandboxRequest &request) const {
    if (request.method != QLatin1String("GET") && request.method != QLatin1String("HEAD"))
        return TBSandboxReply::text(QStringLiteral("Method not allowed\n"), 405);
    if (request.path == QLatin1String("/lastversion.php"))
        return TBSandboxReply::json(
            QJsonDocument(QJsonObject{{QStringLiteral("lastVersion"), m_lastVersion}}));
    // The version can be any text sent to the control path, hence the escaping below.
    if (request.path == QLatin1String("/download/"))
        return TBSandboxReply::html(
            page(QStringLiteral("Download Tunebox"),
                 QStringLiteral("<p>The latest version is %1.</p>").arg(m_lastVersion.toHtmlEscaped())));
    if (request.path == QLatin1String("/donate/"))
        return TBSandboxReply::html(
            page(QStringLiteral("Support Tunebox"), QStringLiteral("<p>Thank you for saying thanks.</p>")));
    // Reached for "/", and for any other path if handles() was not asked first.
    return TBSandboxReply::html(
        page(QStringLiteral("Tunebox"), QStringLiteral("<p>A desktop client for VK audio.</p>\n"
                                                       "<p><a href=\"/download/\">Download</a> · "
                                                       "<a href=\"/donate/\">Donate</a></p>")));
}
