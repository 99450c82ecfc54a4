#pragma once

#include <QString>
#include <QStringView>

// Text cleaning for names, file names and search phrases. Both operations turn
// every "bad" character into a space, then collapse whitespace: the result has
// no bad character, no leading or trailing whitespace and no run of more than
// one space; tabs and other space separators become single spaces. Line breaks
// are not whitespace here and are kept as they are.
class TBTextCleaner {
public:
    // Bad characters: / \ ? % * | " < >
    static QString clearBadPathSymbols(const QString &text);
    // Bad characters: ; / ? : @ & = + $ , and those of clearBadPathSymbols.
    static QString clearBadUrlSymbols(const QString &text);

    // Space, tab and the Unicode space separators (category Zs).
    static bool isWhitespace(QChar ch);

private:
    static QString clear(const QString &text, QStringView badCharacters);
};
