#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QList>
#include <QPair>
#include <QString>

// What the server thread sends back: a status, headers and either bytes in memory or a slice of a file,
// plus the misbehaviour (delay, drip, dropped connection, missing length) it must act out while sending.
class TBSandboxReply {
public:
    int status = 200;
    QByteArray contentType = "text/plain; charset=utf-8";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;

    // When filePath is set the body is fileLength bytes of that file from fileOffset.
    QString filePath;
    qint64 fileOffset = 0;
    qint64 fileLength = 0;

    int delayMs = 0;                // wait before answering
    qint64 dropAfter = -1;          // close the connection after this many body bytes (-1: never)
    qint64 dripBytesPerSecond = 0;  // send the body slowly (0: at full speed)
    bool omitContentLength = false; // no Content-Length (the body is sent chunked)

    qint64 bodyLength() const { return filePath.isEmpty() ? body.size() : fileLength; }
    void setHeader(const QByteArray &name, const QByteArray &value);
    QByteArray header(const QByteArray &name) const;
    bool isJson() const;

    static TBSandboxReply json(const QJsonDocument &document, int status = 200);
    static TBSandboxReply html(const QString &page, int status = 200);
    static TBSandboxReply text(const QString &text, int status);
    static TBSandboxReply redirect(const QString &location);
};
