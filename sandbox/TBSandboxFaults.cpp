/*
 * Turns JSON fault rules into an ordered list and works out, for a given request, what should go
 * wrong with it. parse() builds one rule, setRules() and addRules() store finished rules in
 * m_rules, and take() merges the effects of the rules that match while using up the limited ones.
 * Since take() changes m_rules, call it once per request and pass the returned Effect on. apply()
 * then writes the delay, drop, drip, length, body and content type parts onto a built reply;
 * status, etag, ignoreRange and vkError are left to the caller.
 */
#include "TBSandboxFaults.h"

#include "TBSandboxReply.h"
#include "TBSandboxRequest.h"

#include <algorithm>

namespace {

QRegularExpression globToRegex(const QString &glob) {
    QStringList parts = glob.split(QLatin1Char('*'));
    for (QString &part : parts)
        part = QRegularExpression::escape(part);
    return QRegularExpression(QRegularExpression::anchoredPattern(parts.join(QStringLiteral(".*"))));
}

} // namespace

bool TBSandboxFaults::parse(const QJsonObject &object, Rule *rule, QString *error) {
    rule->source = object;
    bool hasEffect = false;
    // Accepts whole JSON numbers from minimum upwards: 1.5 fails because its integer form differs
    // from its double value. *out stays untouched on failure.
    const auto integer = [&](const QJsonValue &value, qint64 minimum, qint64 *out) {
        if (!value.isDouble() || value.toDouble() != double(value.toInteger()) || value.toInteger() < minimum)
            return false;
        *out = value.toInteger();
        return true;
    };
    for (auto it = object.begin(); it != object.end(); ++it) {
        const QString key = it.key();
        const QJsonValue value = it.value();
        qint64 number = 0;
        bool ok = true;
        if (key == QLatin1String("path")) {
            ok = value.isString();
        } else if (key == QLatin1String("method")) {
            ok = value.isString();
            rule->method = value.toString().toUpper();
        } else if (key == QLatin1String("times")) {
            ok = integer(value, 1, &number);
            rule->remaining = int(number);
        } else if (key == QLatin1String("delay_ms")) {
            ok = integer(value, 0, &number) && number <= 600000;
            rule->effect.delayMs = int(number);
        } else if (key == QLatin1String("status")) {
            ok = integer(value, 100, &number) && number <= 599;
            rule->effect.status = int(number);
        } else if (key == QLatin1String("drop_after")) {
            // Zero is a real setting here (drop before the first byte), which is why "no drop" is
            // stored as -1 and not as 0.
            ok = integer(value, 0, &number);
            rule->effect.dropAfter = number;
        } else if (key == QLatin1String("ignore_range")) {
            ok = value.isBool();
            rule->effect.ignoreRange = value.toBool();
        } else if (key == QLatin1String("etag")) {
            ok = value.isString() && !value.toString().isEmpty();
            rule->effect.etag = value.toString().toUtf8();
        } else if (key == QLatin1String("no_content_length")) {
            ok = value.isBool();
            rule->effect.noContentLength = value.toBool();
        } else if (key == QLatin1String("vk_error")) {
            ok = integer(value, 1, &number);
            rule->effect.vkError = int(number);
        } else if (key == QLatin1String("malformed_json")) {
            ok = value.isBool();
            rule->effect.malformedJson = value.toBool();
        } else if (key == QLatin1String("content_type")) {
            ok = value.isString() && !value.toString().isEmpty();
            rule->effect.contentType = value.toString().toUtf8();
        } else if (key == QLatin1String("drip_bps")) {
            ok = integer(value, 1, &number);
            rule->effect.dripBytesPerSecond = number;
        } else {
            *error = QStringLiteral("unknown fault key \"%1\"").arg(key);
            return false;
        }
        if (!ok) {
            *error = QStringLiteral("bad value for fault key \"%1\"").arg(key);
            return false;
        }
        // These three keys only select requests. Any other key counts as an effect, even with a
        // neutral value such as false or a delay of 0.
        if (key != QLatin1String("path") && key != QLatin1String("method") && key != QLatin1String("times"))
            hasEffect = true;
    }
    if (!hasEffect) {
        *error = QStringLiteral("a fault rule needs something to do");
        return false;
    }
    // Without a "path" key the glob is "*", so the rule hits any path.
    rule->path = globToRegex(object.value(QStringLiteral("path")).toString(QStringLiteral("*")));
    return true;
}

// Rules are collected in a local list and stored after the last one has parsed, so a failure
// halfway leaves m_rules as it was.
bool TBSandboxFaults::setRules(const QJsonArray &rules, QString *error) {
    QList<Rule> parsed;
    for (const QJsonValue &value : rules) {
        Rule rule;
        if (!value.isObject()) {
            *error = QStringLiteral("a fault rule is a JSON object");
            return false;
        }
        if (!parse(value.toObject(), &rule, error))
            return false;
        parsed.append(rule);
    }
    m_rules = parsed;
    return true;
}

bool TBSandboxFaults::addRules(const QJsonArray &rules, QString *error) {
    const QList<Rule> kept = m_rules;
    if (!setRules(rules, error))
        return false;
    // Older rules stay in front. The order matters because in take() a later rule overrides an
    // earlier one's status, etag, vkError, content type and drip rate.
    m_rules = kept + m_rules;
    return true;
}

QJsonArray TBSandboxFaults::toJson() const {
    QJsonArray result;
    for (const Rule &rule : m_rules) {
        QJsonObject object = rule.source;
        // Shows the hits still left, not the number first given: "times": 3 reads 2 after one hit.
        // Unlimited rules hold -1 and keep their source object unchanged.
        if (rule.remaining >= 0)
            object.insert(QStringLiteral("times"), rule.remaining);
        result.append(object);
    }
    return result;
}

TBSandboxFaults::Effect TBSandboxFaults::take(const TBSandboxRequest &request) {
    Effect total;
    // The index advances inside the body, since removing a used-up rule moves the next one into
    // the same position.
    for (qsizetype i = 0; i < m_rules.size();) {
        Rule &rule = m_rules[i];
        if (!rule.path.match(request.path).hasMatch() ||
            (!rule.method.isEmpty() && rule.method != request.method)) {
            ++i;
            continue;
        }
        const Effect &e = rule.effect;
        // Delays add up, so rules of 500 and 200 ms hold the reply for 700 ms.
        total.delayMs += e.delayMs;
        if (e.status)
            total.status = e.status;
        // The earliest drop wins: 1000 and 400 give 400. The test for a negative total is needed
        // because std::min would otherwise keep the -1 that means unset.
        if (e.dropAfter >= 0)
            total.dropAfter = total.dropAfter < 0 ? e.dropAfter : std::min(total.dropAfter, e.dropAfter);
        total.ignoreRange = total.ignoreRange || e.ignoreRange;
        if (!e.etag.isEmpty())
            total.etag = e.etag;
        total.noContentLength = total.noContentLength || e.noContentLength;
        if (e.vkError)
            total.vkError = e.vkError;
        total.malformedJson = total.malformedJson || e.malformedJson;
        if (!e.contentType.isEmpty())
            total.contentType = e.contentType;
        if (e.dripBytesPerSecond)
            total.dripBytesPerSecond = e.dripBytesPerSecond;
        // Must stay the last use of rule and e, as both refer into the list entry that removeAt()
        // destroys. An unlimited rule (-1) fails the first test and is never counted down.
        if (rule.remaining > 0 && --rule.remaining == 0)
            m_rules.removeAt(i);
        else
            ++i;
    }
    return total;
}

void TBSandboxFaults::apply(const Effect &effect, TBSandboxReply &reply) {
    reply.delayMs = effect.delayMs;
    reply.dropAfter = effect.dropAfter;
    reply.dripBytesPerSecond = effect.dripBytesPerSecond;
    reply.omitContentLength = effect.noContentLength;
    // isJson() is asked before the content type is replaced below, so a faked type cannot change
    // the answer.
    if (effect.malformedJson && reply.isJson())
        reply.body = reply.body.left(reply.body.size() / 2); // an object cut in half never parses
    if (!effect.contentType.isEmpty())
        reply.contentType = effect.contentType;
}
