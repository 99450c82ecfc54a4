/*
 * Turns the raw parts of an HTTP request into decoded fields and answers lookups on them.
 * fromParts() fills the object in one pass and uses parsePairs() for both the query and a form
 * body. The lookups then scan the lists from the front, so the first of several entries with one
 * name wins. Nothing is cached: cookies() parses the headers again on each call, and cookie() goes
 * through it.
 */
#include "TBSandboxRequest.h"

#include <QHostAddress>

QByteArray TBSandboxRequest::header(const QByteArray &name) const {
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    // Also the result for a header sent with an empty value; hasHeader() tells the two apart.
    return {};
}

bool TBSandboxRequest::hasHeader(const QByteArray &name) const {
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// The whole form is searched before the query: with the body "a=1" and the target "/x?a=2",
// value("a") is "1". An empty form value still hides the one in the query.
QString TBSandboxRequest::value(const QString &key) const {
    for (const auto &p : form) {
        if (p.first == key)
            return p.second;
    }
    for (const auto &p : query) {
        if (p.first == key)
            return p.second;
    }
    return {};
}

bool TBSandboxRequest::has(const QString &key) const {
    for (const auto &p : form) {
        if (p.first == key)
            return true;
    }
    for (const auto &p : query) {
        if (p.first == key)
            return true;
    }
    return false;
}

TBSandboxRequest::Pairs TBSandboxRequest::cookies() const {
    Pairs result;
    for (const auto &h : headers) {
        if (h.first.compare("Cookie", Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray &part : h.second.split(';')) {
            const QByteArray item = part.trimmed();
            if (item.isEmpty())
                continue;
            // Only the first '=' separates: "a=1; b=x=y; c" gives (a, 1), (b, x=y) and (c, empty).
            // Values are not percent-decoded.
            const qsizetype eq = item.indexOf('=');
            if (eq < 0)
                result.append({QString::fromUtf8(item), QString()});
            else
                result.append({QString::fromUtf8(item.left(eq).trimmed()),
                               QString::fromUtf8(item.mid(eq + 1).trimmed())});
        }
    }
    return result;
}

QString TBSandboxRequest::cookie(const QString &name) const {
    for (const auto &c : cookies()) {
        if (c.first == name)
            return c.second;
    }
    return {};
}

bool TBSandboxRequest::fromLoopback() const {
    // Text that is no IP address parses to a null address and so does not count as loopback.
    const QHostAddress address(remoteAddress);
    return !address.isNull() && address.isLoopback();
}

TBSandboxRequest::Pairs TBSandboxRequest::parsePairs(const QByteArray &text) {
    Pairs result;
    for (const QByteArray &part : text.split('&')) {
        if (part.isEmpty())
            continue;
        const qsizetype eq = part.indexOf('=');
        QByteArray key = eq < 0 ? part : part.left(eq);
        QByteArray val = eq < 0 ? QByteArray() : part.mid(eq + 1);
        // Must come before the percent-decoding: "a%2Bb+c" becomes "a+b c", while the other order
        // would turn the escaped plus into a space too.
        key.replace('+', ' ');
        val.replace('+', ' ');
        result.append({QString::fromUtf8(QByteArray::fromPercentEncoding(key)),
                       QString::fromUtf8(QByteArray::fromPercentEncoding(val))});
    }
    return result;
}

TBSandboxRequest TBSandboxRequest::fromParts(const QString &method, const QByteArray &target,
                                             const Headers &headers, const QByteArray &body,
                                             const QString &remoteAddress) {
    TBSandboxRequest request;
    request.method = method;
    // Split before decoding, so an escaped "%3F" stays part of the path.
    const qsizetype question = target.indexOf('?');
    const QByteArray rawPath = question < 0 ? target : target.left(question);
    request.path = QString::fromUtf8(QByteArray::fromPercentEncoding(rawPath));
    if (question >= 0) {
        const QByteArray rawQuery = target.mid(question + 1);
        request.rawQuery = QString::fromUtf8(rawQuery);
        request.query = parsePairs(rawQuery);
    }
    request.headers = headers;
    request.body = body;
    // header() reads request.headers, so those are assigned first. The prefix test accepts a type
    // followed by parameters such as "; charset=UTF-8".
    if (request.header("Content-Type").toLower().startsWith("application/x-www-form-urlencoded"))
        request.form = parsePairs(request.body);
    request.remoteAddress = remoteAddress;
    return request;
}
