#include "core/TBTextCleaner.h"

namespace {
const QString kPathBad = QStringLiteral("/\\?%*|\"<>");
// The URL set as one literal; slash and question mark occur twice, which does
// not matter for a set.
const QString kUrlBad = QStringLiteral(";/?:@&=+$,/\\?%*|\"<>");
} // namespace

bool TBTextCleaner::isWhitespace(QChar ch) {
    return ch == QLatin1Char('\t') || ch.category() == QChar::Separator_Space;
}

bool TBTextCleaner::isControl(QChar ch) {
    return ch.category() == QChar::Other_Control || ch == QChar(0x2028) || ch == QChar(0x2029);
}

bool TBTextCleaner::isBidiControl(QChar ch) {
    const char16_t u = ch.unicode();
    return (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069) || u == 0x200E || u == 0x200F ||
           u == 0x061C;
}

QString TBTextCleaner::clear(const QString &text, QStringView badCharacters, Controls controls) {
    // Bad characters become spaces, then every whitespace run collapses to one
    // space and the ends are trimmed. One pass does both steps.
    QString result;
    result.reserve(text.size());
    bool pendingSpace = false;
    for (const QChar ch : text) {
        if (controls == Controls::SpacedAndBidiRemoved && isBidiControl(ch))
            continue;
        if (badCharacters.contains(ch) || isWhitespace(ch) || (controls != Controls::Kept && isControl(ch))) {
            pendingSpace = !result.isEmpty();
            continue;
        }
        if (pendingSpace) {
            result.append(QLatin1Char(' '));
            pendingSpace = false;
        }
        result.append(ch);
    }
    return result;
}

QString TBTextCleaner::clearBadPathSymbols(const QString &text) {
    return clear(text, kPathBad);
}

QString TBTextCleaner::clearBadUrlSymbols(const QString &text) {
    return clear(text, kUrlBad);
}

QString TBTextCleaner::clearForDesktop(const QString &text) {
    return clear(text, kPathBad, Controls::Spaced);
}

QString TBTextCleaner::clearForFileName(const QString &text) {
    return clear(text, kPathBad, Controls::SpacedAndBidiRemoved);
}
