/*
 * Turns each request into one JSON object on a line of its own in an append-only file, with
 * secrets masked on the way. write() does nothing until open() has succeeded, and the labels for
 * access tokens come from the callback given to setTokenLabeler().
 */
#include "TBSandboxRequestLog.h"

#include "TBSandboxRequest.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

bool TBSandboxRequestLog::open(const QString &path, QString *error) {
    m_file.setFileName(path);
    // Append mode: every line lands at the end even if a reader truncates the file meanwhile.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        if (error)
            *error = m_file.errorString();
        return false;
    }
    return true;
}

void TBSandboxRequestLog::write(const TBSandboxRequest &request) {
    if (!m_file.isOpen())
        return;
    // Masked parameters keep their names, so a line still shows that a password was sent. The
    // object holds one value for each name, so of a=1&a=2 only the 2 is logged.
    const auto masked = [this](const TBSandboxRequest::Pairs &pairs) {
        QJsonObject object;
        for (const auto &p : pairs) {
            if (p.first == QLatin1String("access_token"))
                object.insert(p.first, m_labeler ? m_labeler(p.second) : QStringLiteral("token#?"));
            else if (p.first == QLatin1String("pass") || p.first == QLatin1String("password") ||
                     p.first == QLatin1String("sk") || p.first == QLatin1String("token"))
                object.insert(p.first, QStringLiteral("***"));
            else
                object.insert(p.first, p.second);
        }
        return object;
    };
    QJsonObject headers;
    // Only these headers are copied, which keeps Authorization out of the file. One the request
    // lacks is left out, not written as empty text.
    for (const char *name : {"Range", "If-Range", "User-Agent", "Accept-Language"}) {
        if (request.hasHeader(name))
            headers.insert(QLatin1String(name), QString::fromUtf8(request.header(name)));
    }
    QJsonArray cookieNames;
    for (const auto &c : request.cookies())
        cookieNames.append(c.first);

    QJsonObject line;
    line.insert(QStringLiteral("time"), QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs));
    line.insert(QStringLiteral("method"), request.method);
    line.insert(QStringLiteral("path"), request.path);
    line.insert(QStringLiteral("query"), masked(request.query));
    line.insert(QStringLiteral("form"), masked(request.form));
    line.insert(QStringLiteral("headers"), headers);
    line.insert(QStringLiteral("cookies"), cookieNames);
    // Compact JSON contains no raw line break, so one line is always one request. The flush lets a
    // reader see it straight away.
    m_file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    m_file.flush();
}
