#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QRegularExpression>
#include <QString>

class TBSandboxRequest;
class TBSandboxReply;

// Misbehaviour on demand. A rule names the requests it hits (a path glob where '*' matches anything,
// optionally an HTTP method, optionally only the next N hits) and what goes wrong; every rule that
// hits a request adds its effect.
//
//   {"path": "/audio/*", "method": "GET", "times": 1,
//    "delay_ms": 500, "status": 503, "drop_after": 1000, "ignore_range": true, "etag": "\"other\"",
//    "no_content_length": true, "vk_error": 6, "malformed_json": true,
//    "content_type": "text/html", "drip_bps": 20000}
class TBSandboxFaults {
public:
    struct Effect {
        int delayMs = 0;
        int status = 0;
        qint64 dropAfter = -1;
        bool ignoreRange = false;
        QByteArray etag;
        bool noContentLength = false;
        int vkError = 0;
        bool malformedJson = false;
        QByteArray contentType;
        qint64 dripBytesPerSecond = 0;
    };

    // Replace or extend the rules; on a bad rule nothing changes and *error says why.
    bool setRules(const QJsonArray &rules, QString *error);
    bool addRules(const QJsonArray &rules, QString *error);
    void clear() { m_rules.clear(); }
    QJsonArray toJson() const;

    // The combined effect of the rules hitting this request (counting down limited rules).
    Effect take(const TBSandboxRequest &request);
    // Acts out what concerns the reply's transport and body.
    static void apply(const Effect &effect, TBSandboxReply &reply);

private:
    struct Rule {
        QJsonObject source;
        QRegularExpression path;
        QString method;
        int remaining = -1; // -1: unlimited
        Effect effect;
    };
    static bool parse(const QJsonObject &object, Rule *rule, QString *error);

    QList<Rule> m_rules;
};
