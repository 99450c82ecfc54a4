#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// One HTTP request as the sandbox's logic sees it: copied out of the server thread, decoded once.
class TBSandboxRequest {
public:
    using Pairs = QList<QPair<QString, QString>>;
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    QString method;   // "GET", "HEAD", "POST", ...
    QString path;     // percent-decoded path without the query
    QString rawQuery; // the text after '?', as received
    Pairs query;      // decoded query pairs, in order
    Pairs form;       // decoded pairs of an application/x-www-form-urlencoded body
    QByteArray body;  // the raw body
    Headers headers;
    QString remoteAddress; // peer address as text

    // First header of that name (case-insensitive); empty when absent.
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;

    // A parameter of the form, else of the query (the API takes both).
    QString value(const QString &key) const;
    bool has(const QString &key) const;

    // Cookie pairs of the Cookie header(s).
    Pairs cookies() const;
    QString cookie(const QString &name) const;

    bool fromLoopback() const;

    // The request as it came off the wire: target is the path with its query, as received. The path
    // is percent-decoded; a form body is decoded when the Content-Type says it is one.
    static TBSandboxRequest fromParts(const QString &method, const QByteArray &target, const Headers &headers,
                                      const QByteArray &body, const QString &remoteAddress);

    // Splits "a=1&b=x+y" into decoded pairs ('+' is a space, %XX escapes decoded as UTF-8).
    static Pairs parsePairs(const QByteArray &text);
};
