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

QString TBTextCleaner::clear(const QString &text, QStringView badCharacters) {
    // Bad characters become spaces, then every whitespace run collapses to one
    // space and the ends are trimmed. One pass does both steps.
    QString result;
    result.reserve(text.size());
    bool pendingSpace = false;
    for (const QChar ch : text) {
        if (badCharacters.contains(ch) || isWhitespace(ch)) {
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
