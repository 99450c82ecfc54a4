#pragma once

#include <QFile>
#include <QString>

#include <functional>

class TBSandboxRequest;

// Writes one JSON line per request: time, HTTP method, path, query and form parameters, the headers
// Range, If-Range, User-Agent and Accept-Language, and the names (never the values) of the cookies.
// An access token is written only as the label the token registry gives it ("token#N"); a password,
// a Last.fm session key (sk) or token, and the Authorization header not at all.
class TBSandboxRequestLog {
public:
    using TokenLabeler = std::function<QString(const QString &token)>;

    TBSandboxRequestLog() = default;
    bool open(const QString &path, QString *error);
    bool isOpen() const { return m_file.isOpen(); }
    void setTokenLabeler(TokenLabeler labeler) { m_labeler = std::move(labeler); }

    void write(const TBSandboxRequest &request);

private:
    QFile m_file;
    TokenLabeler m_labeler;
};
