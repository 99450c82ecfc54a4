#include "ui/TBColor.h"

namespace {

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

} // namespace

QColor pxColorWithHexValue(const QString &hex) {
    QStringView digits(hex);
    if (digits.size() > 1 && digits.front() == u'#')
        digits = digits.mid(1);

    const qsizetype width = digits.size() == 6 ? 2 : digits.size() == 3 ? 1 : 0;
    if (width == 0)
        return QColor(Qt::black);

    // Every character must be a hexadecimal digit: a component such as "1G"
    // is unreadable as a whole rather than read as its leading "1".
    int components[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        int value = 0;
        for (qsizetype k = 0; k < width; ++k) {
            const int d = hexDigit(digits[i * width + k]);
            if (d < 0)
                return QColor(Qt::black);
            value = value * 16 + d;
        }
        // A short component ("F") stands for the digit repeated ("FF").
        components[i] = width == 1 ? value * 17 : value;
    }
    return QColor(components[0], components[1], components[2]);
}
