/*
 * Converts a track's vkID between text and the 64-bit number it is stored as. Text becomes a
 * number only if printing that number gives the same text back, so any other text is kept as it
 * came and vkID() returns what was set. Keys use the same test.
 */
#include "core/TBAudioItem.h"

#include <iterator>

namespace {

// The number whose decimal text (QString::number's) this is, if any.
bool numberOfText(QStringView text, qint64 *number) {
    const QStringView digits = text.startsWith(u'-') ? text.mid(1) : text;
    // "007" and "-0" are refused, as they would come back as "7" and "0".
    if (digits.isEmpty() || digits.size() > 19 || (digits.front() == u'0' && text.size() > 1))
        return false;
    for (const QChar c : digits) {
        if (c < u'0' || c > u'9')
            return false;
    }
    bool ok = false;
    *number = text.toLongLong(&ok);
    // Nineteen digits can still overflow: 9223372036854775808 fails here.
    return ok;
}

} // namespace

TBAudioItem::VkIDKey TBAudioItem::vkIDKeyOf(QStringView vkID) {
    VkIDKey key;
    key.isNumber = numberOfText(vkID, &key.number);
    if (!key.isNumber) {
        key.number = 0;
        key.text = vkID;
    }
    return key;
}

QString TBAudioItem::vkID() const {
    if (!m_vkIDIsNumber)
        return m_vkIDText;
    // QString::number's text, written straight into the string.
    char16_t digits[20]; // the 19 digits and the sign of the most negative
    // Negated as unsigned, because the most negative value has no positive qint64.
    quint64 rest = m_vkNumber < 0 ? 0 - quint64(m_vkNumber) : quint64(m_vkNumber);
    qsizetype first = std::size(digits);
    do {
        digits[--first] = char16_t(u'0' + rest % 10);
        rest /= 10;
    } while (rest);
    if (m_vkNumber < 0)
        digits[--first] = u'-';
    return QString(reinterpret_cast<const QChar *>(digits + first), qsizetype(std::size(digits)) - first);
}

void TBAudioItem::setVkID(const QString &vkID) {
    qint64 number = 0;
    if (numberOfText(vkID, &number)) {
        setVkNumber(number);
        return;
    }
    m_vkNumber = 0;
    m_vkIDText = vkID;
    m_vkIDIsNumber = false;
}
