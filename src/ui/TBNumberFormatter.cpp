/*
 * Reads whole numbers from text and decides, as a QValidator, which edits a number field may keep.
 * Both public parsers share one scanner: integerValue() takes the number a text starts with, while
 * scanInteger() also demands that only white space follows it. isPartialStringValid() combines the
 * two with the length limit, and validate() turns its answer into a state.
 */
#include "ui/TBNumberFormatter.h"

#include <QApplication>

#include <limits>

namespace {

struct Scan {
    qint64 value = 0;
    qsizetype end = 0; // index after the last digit read
    bool digits = false;
    bool overflow = false;
};

Scan scanLeadingInteger(const QString &text) {
    Scan scan;
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    constexpr qint64 limit = std::numeric_limits<qint64>::max();
    while (i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9') {
        const int digit = text.at(i).unicode() - u'0';
        // Tested before multiplying, so the value cannot wrap: 922337203685477580 still takes a 7
        // but not an 8. Once set, overflow stays set and both callers drop the value.
        if (scan.value > (limit - digit) / 10)
            scan.overflow = true;
        else
            scan.value = scan.value * 10 + digit;
        scan.digits = true;
        ++i;
    }
    if (negative)
        scan.value = -scan.value;
    scan.end = i;
    return scan;
}

} // namespace

TBNumberFormatter::TBNumberFormatter(qint64 length, QObject *parent) : QValidator(parent), m_length(length) {}

qint64 TBNumberFormatter::integerValue(const QString &text) {
    const Scan scan = scanLeadingInteger(text);
    return scan.digits && !scan.overflow ? scan.value : 0;
}

std::optional<qint64> TBNumberFormatter::scanInteger(const QString &text) {
    const Scan scan = scanLeadingInteger(text);
    if (!scan.digits || scan.overflow)
        return std::nullopt;
    for (qsizetype i = scan.end; i < text.size(); ++i) {
        if (!text.at(i).isSpace())
            return std::nullopt;
    }
    return scan.value;
}

bool TBNumberFormatter::isPartialStringValid(const QString &partialString) const {
    const qint64 maxLength = m_length == 0 ? 3 : m_length;
    if (partialString.isEmpty())
        return true;
    // integerValue() gives 0 for overflow or missing digits, so this line catches only length and
    // sign; scanInteger() below then refuses "-" or "12a".
    bool valid = partialString.size() <= maxLength && integerValue(partialString) >= 0;
    if (valid)
        valid = scanInteger(partialString).has_value();
    if (!valid) {
        if (qobject_cast<QApplication *>(QCoreApplication::instance()))
            QApplication::beep();
        Q_EMIT refused();
    }
    return valid;
}

QValidator::State TBNumberFormatter::validate(QString &input, int &pos) const {
    Q_UNUSED(pos)
    return isPartialStringValid(input) ? Acceptable : Invalid;
}
