#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>

class TBSandboxRequest;

// VK's API error codes and their messages (vk-errors.json, taken from VK's public API schema), and the
// error object VK answers with: {"error": {"error_code", "error_msg", "request_params"}}.
class TBSandboxErrors {
public:
    enum Code {
        UnknownMethod = 3,
        AuthorizationFailed = 5,
        InvalidRequest = 8,
        AccessDenied = 15,
        InvalidParameter = 100,
        NotFound = 104,
        InvalidUserId = 113,
        InvalidAlbumId = 114,
        InvalidGroupId = 125,
        AudioAccessDenied = 201,
    };

    bool load(const QString &path, QString *error);
    bool isKnown(int code) const { return m_messages.contains(code); }
    // The schema's message, with ": detail" appended when a detail is given.
    QString message(int code, const QString &detail = {}) const;
    QJsonObject answer(int code, const QString &method, const TBSandboxRequest &request,
                       const QString &detail = {}) const;

private:
    QHash<int, QString> m_messages;
};
