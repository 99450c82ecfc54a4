/*
 * Drives the router by direct calls, without a network. send() fills the placeholders, parses the
 * text, checks the reply and then lets learn() store the session, hash and token, so each request
 * can use what earlier replies gave. Requests that depend on each other must therefore be sent in
 * order.
 */
#include "SandboxScript.h"

#include "FuzzSupport.h"

#include "TBSandboxRouter.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

TBSandboxReply SandboxScript::send(const QByteArray &request) {
    const TBSandboxReply reply = m_router->handle(parseRequest(fill(request)));
    checkReply(reply);
    learn(reply);
    return reply;
}

// Each step feeds the next through learn(): the login reply should set $SID, the authorize page
// $HASH and the grant redirect $TOKEN. Percent-encoding turns "&" into %26 and "$" into %24, so a
// login can neither add form fields nor be taken for a placeholder.
void SandboxScript::signIn(const QString &login, const QString &password) {
    const QByteArray oauth =
        "client_id=$APPID&scope=audio%2Cstatus&redirect_uri=http%3A%2F%2F127.0.0.1%3A8080%2F"
        "blank.html&display=mobile&v=5.24&response_type=token";
    const QByteArray form = "Content-Type: application/x-www-form-urlencoded\n";
    send("POST /login\n" + form + "\n" + oauth + "&email=" + QUrl::toPercentEncoding(login) +
         "&pass=" + QUrl::toPercentEncoding(password));
    send("GET /authorize?" + oauth + "\nCookie: remixsid=$SID\n");
    send("POST /grant\n" + form + "Cookie: remixsid=$SID\n\n" + oauth + "&hash=$HASH&decision=allow");
}

// A value not learned yet fills in as empty text, so a request can be sent before any sign-in.
QByteArray SandboxScript::fill(QByteArray text) const {
    return text.replace("$SID", m_sid)
        .replace("$HASH", m_hash)
        .replace("$TOKEN", m_token)
        .replace("$APPID", m_appId);
}

void SandboxScript::learn(const TBSandboxReply &reply) {
    for (const auto &header : reply.headers) {
        // For "remixsid=abc; path=/" the semicolon is at 12, so 12 - 9 = 3 characters, "abc", are
        // kept.
        if (header.first.compare("Set-Cookie", Qt::CaseInsensitive) == 0 &&
            header.second.startsWith("remixsid="))
            m_sid = header.second.mid(9, header.second.indexOf(';') - 9);
    }
    // The token travels in the fragment: "blank.html#access_token=abc" gives "abc". A reply
    // without one leaves the earlier token in place.
    const QUrl location(QString::fromUtf8(reply.header("Location")));
    const QString token = QUrlQuery(location.fragment()).queryItemValue(QStringLiteral("access_token"));
    if (!token.isEmpty())
        m_token = token.toUtf8();
    static const QRegularExpression hashField(QStringLiteral(R"re(name="hash" value="([^"]*)")re"));
    const QRegularExpressionMatch match = hashField.match(QString::fromUtf8(reply.body));
    if (match.hasMatch())
        m_hash = match.captured(1).toUtf8();
}

TBSandboxRequest SandboxScript::parseRequest(const QByteArray &text) {
    FuzzSupport::Message message = FuzzSupport::parseMessage(text);
    // Taken out of the headers, so the router sees it only as the peer address.
    const QByteArray remote = message.take("X-Fuzz-Remote");
    const qsizetype space = message.firstLine.indexOf(' ');
    const QByteArray method = space < 0 ? message.firstLine : message.firstLine.left(space);
    const QByteArray target = space < 0 ? QByteArrayLiteral("/") : message.firstLine.mid(space + 1).trimmed();
    return TBSandboxRequest::fromParts(QString::fromUtf8(method), target, message.headers, message.body,
                                       remote.isEmpty() ? QStringLiteral("127.0.0.1")
                                                        : QString::fromUtf8(remote));
}

void SandboxScript::checkReply(const TBSandboxReply &reply) {
    FuzzSupport::require(reply.status >= 100 && reply.status <= 999, "an answer has an HTTP status",
                         QString::number(reply.status));
    if (!reply.filePath.isEmpty()) {
        // The server sends exactly this slice of the file.
        const qint64 size = QFileInfo(reply.filePath).size();
        // Subtracting keeps the sum of offset and length from overflowing. With a file of 100
        // bytes, offset 40 and length 60 pass, while length 61 fails.
        FuzzSupport::require(
            reply.fileOffset >= 0 && reply.fileLength >= 0 && reply.fileOffset <= size - reply.fileLength,
            "a file answer is a slice of the file",
            QStringLiteral("%1+%2 of %3").arg(reply.fileOffset).arg(reply.fileLength).arg(size));
    }
}
