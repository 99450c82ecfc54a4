/*
 * Builds the common kinds of reply, each with its status, content type and UTF-8 body, and gives
 * access to headers without regard to letter case.
 */
#include "TBSandboxReply.h"

// Replaces the first header of that name or appends a new one. Replies that need several headers
// with one name must append to the list directly.
void TBSandboxReply::setHeader(const QByteArray &name, const QByteArray &value) {
    for (auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            h.second = value;
            return;
        }
    }
    headers.append({name, value});
}

// Returns the first match; an absent header and an empty one look the same.
QByteArray TBSandboxReply::header(const QByteArray &name) const {
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return {};
}

// A prefix test, so a charset after the type still counts; a reply served from a file does not.
bool TBSandboxReply::isJson() const {
    return filePath.isEmpty() && contentType.startsWith("application/json");
}

TBSandboxReply TBSandboxReply::json(const QJsonDocument &document, int status) {
    TBSandboxReply reply;
    reply.status = status;
    reply.contentType = "application/json; charset=utf-8";
    reply.body = document.toJson(QJsonDocument::Compact);
    return reply;
}

TBSandboxReply TBSandboxReply::html(const QString &page, int status) {
    TBSandboxReply reply;
    reply.status = status;
    reply.contentType = "text/html; charset=utf-8";
    reply.body = page.toUtf8();
    return reply;
}

// Leaves contentType at the member's default.
TBSandboxReply TBSandboxReply::text(const QString &text, int status) {
    TBSandboxReply reply;
    reply.status = status;
    reply.body = text.toUtf8();
    return reply;
}

// The location is sent as given, so callers must encode it beforehand.
TBSandboxReply TBSandboxReply::redirect(const QString &location) {
    TBSandboxReply reply;
    reply.status = 302;
    reply.setHeader("Location", location.toUtf8());
    return reply;
}
