// Colour texts: "0099DC", "#0099dc", "09D"; anything else reads as black.
#include "FuzzSupport.h"

#include "ui/TBColor.h"

#include <QRegularExpression>

// Reads each input as text through the colour parser and demands an opaque colour whatever the
// text holds. A pattern kept apart from the parser then decides what to expect: black for text
// that does not match, the text's own digits for text that does.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    FuzzSupport::initialize(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString text = QString::fromUtf8(FuzzSupport::bytes(data, size));
    const QColor color = pxColorWithHexValue(text);
    FuzzSupport::require(color.isValid() && color.alpha() == 255, "a colour is opaque", text);

    static const QRegularExpression hex(
        QRegularExpression::anchoredPattern(QStringLiteral("#?([0-9A-Fa-f]{3}|[0-9A-Fa-f]{6})")));
    if (!hex.match(text).hasMatch()) {
        FuzzSupport::require(color == QColor(Qt::black), "text that is not a colour reads as black", text);
        return 0;
    }
    // A readable colour gives back its own digits.
    const QString digits = text.startsWith(u'#') ? text.mid(1) : text;
    // Three digits are shorthand in which each one stands twice, so "09D" is compared as "0099DD";
    // six digits are compared as they are.
    const QString full = digits.size() == 3
                             ? QString(digits[0]) + digits[0] + digits[1] + digits[1] + digits[2] + digits[2]
                             : digits;
    FuzzSupport::require(color.name(QColor::HexRgb).mid(1).compare(full, Qt::CaseInsensitive) == 0,
                         "a colour reads as its digits", text);
    return 0;
}
