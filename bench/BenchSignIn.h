#pragma once

#include "BenchHarness.h"
#include "BenchPlayer.h"

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

// Signing in to a sandbox from a benchmark, over curl.
namespace Bench {

// Runs curl with the arguments; its standard output, or empty on failure.
inline QByteArray curl(const QStringList &arguments) {
    QProcess process;
    process.start(QStringLiteral("curl"), arguments);
    if (!process.waitForFinished(600000) || process.exitCode() != 0) {
        Bench::err() << "curl failed: " << process.readAllStandardError() << Qt::endl;
        return {};
    }
    return process.readAllStandardOutput();
}

inline QByteArray headerValue(const QByteArray &headers, const QByteArray &name) {
    for (const QByteArray &line : headers.split('\n')) {
        if (line.toLower().startsWith(name.toLower() + ':'))
            return line.mid(name.size() + 1).trimmed();
    }
    return {};
}

// Signs the demo user in through the sandbox's OAuth pages. The session's
// Set-Cookie header, attributes and all, goes to setCookie when given: a
// cookie jar that keeps it signs in again without the pages.
inline QString signIn(const QString &base, const QString &appId, QString *userId,
                      QByteArray *setCookie = nullptr) {
    QUrlQuery oauth;
    oauth.addQueryItem("client_id", appId);
    oauth.addQueryItem("scope", "audio,status");
    oauth.addQueryItem("redirect_uri", base + "/blank.html");
    oauth.addQueryItem("display", "mobile");
    oauth.addQueryItem("v", "5.24");
    oauth.addQueryItem("response_type", "token");
    const QString form = oauth.toString(QUrl::FullyEncoded);

    const QByteArray login = curl({"-s", "-D", "-", "-o", "/dev/null", "-X", "POST", base + "/login",
                                   "--data", form + "&email=demo&pass=demo"});
    QByteArray cookie = headerValue(login, "Set-Cookie");
    if (setCookie)
        *setCookie = cookie;
    cookie = cookie.left(cookie.indexOf(';'));
    if (cookie.isEmpty())
        return {};
    QByteArray page = curl({"-s", "-D", "-", "-H", "Cookie: " + cookie, base + "/authorize?" + form});
    QByteArray location = headerValue(page, "Location");
    if (location.isEmpty()) {
        const QRegularExpression hash(QStringLiteral("name=\"hash\" value=\"([^\"]*)\""));
        const QString value = hash.match(QString::fromUtf8(page)).captured(1);
        page = curl({"-s", "-D", "-", "-o", "/dev/null", "-H", "Cookie: " + cookie, "-X", "POST",
                     base + "/grant", "--data", form + "&hash=" + value + "&decision=allow"});
        location = headerValue(page, "Location");
    }
    const QUrlQuery fragment(QUrl(QString::fromUtf8(location)).fragment());
    *userId = fragment.queryItemValue("user_id");
    return fragment.queryItemValue("access_token");
}

} // namespace Bench
