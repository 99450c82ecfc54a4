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
    // For texts handed to other programs (the desktop's media controls, its
    // notifications, the tray's tooltip): clearBadPathSymbols, and control
    // characters (ESC, BEL, CR, LF, DEL, the C1 set) and line and paragraph
    // separators become spaces as well.
    static QString clearForDesktop(const QString &text);
    // For a part of a file name: clearForDesktop, and the bidirectional
    // embeddings, overrides, isolates and marks are removed, so that a name
    // shows as it is stored ("<RLO>gnp.exe" would show as "exe.png").
    static QString clearForFileName(const QString &text);

    // Space, tab and the Unicode space separators (category Zs).
    static bool isWhitespace(QChar ch);
    // Category Cc, and U+2028 and U+2029.
    static bool isControl(QChar ch);
    // U+202A..U+202E, U+2066..U+2069, and the marks LRM, RLM and ALM.
    static bool isBidiControl(QChar ch);

private:
    enum class Controls { Kept, Spaced, SpacedAndBidiRemoved };
    static QString clear(const QString &text, QStringView badCharacters, Controls controls = Controls::Kept);
};
