/*
 * Feeds strings to the cleaning functions of TBTextCleaner and compares the results. Qt Test calls
 * a slot ending in _data first, then runs the slot of the same name once per row, with QFETCH
 * reading the columns by name. The rows share one rule: a run of bad characters and spaces becomes
 * a single space, and the ends are trimmed. What counts as bad differs: path cleaning keeps line
 * breaks, URL cleaning also drops link punctuation, and desktop and file name cleaning replace
 * control characters.
 */
#include "core/TBTextCleaner.h"

#include <QTest>

class TestTextCleaner : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pathSymbols_data();
    void pathSymbols();
    void urlSymbols_data();
    void urlSymbols();
    void forDesktopAndFileNames_data();
    void forDesktopAndFileNames();
    void longText();
    void resultHasNoBadCharacterOrDoubleSpace_data();
    void resultHasNoBadCharacterOrDoubleSpace();
};

void TestTextCleaner::pathSymbols_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    // The slash becomes a space, the two spaces shrink to one, and the space left by the question
    // mark is trimmed from the end.
    QTest::newRow("example") << "a/b  c?"
                             << "a b c";
    QTest::newRow("artist with slash") << "AC/DC"
                                       << "AC DC";
    // A digit between the nine bad characters gives each its own space, so one missing from the
    // set shows up in the result.
    QTest::newRow("all nine") << "1/2\\3?4%5*6|7\"8<9>0"
                              << "1 2 3 4 5 6 7 8 9 0";
    QTest::newRow("only bad") << "/\\?%*|\"<>"
                              << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("only spaces") << " \t  "
                                 << "";
    QTest::newRow("trim") << "  a  "
                          << "a";
    QTest::newRow("tab becomes space") << "a\tb"
                                       << "a b";
    QTest::newRow("no-break space") << QString::fromUtf8("a\u00A0b") << "a b";
    QTest::newRow("ideographic space") << QString::fromUtf8("a\u3000\u2003b") << "a b";
    QTest::newRow("line break kept") << "a\nb"
                                     << "a\nb";
    // A line break is not part of a space run: it splits the run, so the spaces on both sides
    // stay.
    QTest::newRow("line break next to space") << "a \n b"
                                              << "a \n b";
    QTest::newRow("carriage return kept") << "a\r\nb"
                                          << "a\r\nb";
    QTest::newRow("line separator kept") << QString::fromUtf8("a\u2028b") << QString::fromUtf8("a\u2028b");
    // The space also ends the hex escape: without it, \x7fb would be read as one number.
    QTest::newRow("control chars kept") << QStringLiteral("a\x01\x7f b") << QStringLiteral("a\x01\x7f b");
    QTest::newRow("url chars are fine in paths") << "rock & roll: live"
                                                 << "rock & roll: live";
    QTest::newRow("cyrillic") << QString::fromUtf8("Кино / Группа крови")
                              << QString::fromUtf8("Кино Группа крови");
    QTest::newRow("emoji survives") << QString::fromUtf8("a\U0001F3B5/b")
                                    << QString::fromUtf8("a\U0001F3B5 b");
}

void TestTextCleaner::pathSymbols() {
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(TBTextCleaner::clearBadPathSymbols(input), expected);
}

void TestTextCleaner::forDesktopAndFileNames_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("desktop");
    QTest::addColumn<QString>("fileName");
    // This character shows what follows it from right to left, so a name stored as gnp.exe is
    // displayed as exe.png.
    const QString rlo = QString(QChar(0x202E));
    // Escape alone turns into a space, so [31m stays as text; bell, carriage return and line feed
    // together give one space.
    QTest::newRow("escape, bell, line ends")
        << QStringLiteral("Ti\x1b[31mtle\a\r\nnext") << QStringLiteral("Ti [31mtle next")
        << QStringLiteral("Ti [31mtle next");
    QTest::newRow("NUL, DEL and C1") << QStringLiteral("a") + QChar(0) + QStringLiteral("b\x7f c") +
                                            QChar(0x9b) + "d"
                                     << "a b c d"
                                     << "a b c d";
    QTest::newRow("line and paragraph separators") << QString::fromUtf8("a\u2028b\u2029c") << "a b c"
                                                   << "a b c";
    QTest::newRow("path symbols as well") << "AC/DC"
                                          << "AC DC"
                                          << "AC DC";
    // Overrides and isolates are text to a player, but no part of a file name.
    QTest::newRow("right-to-left override") << rlo + "gnp.exe" << rlo + "gnp.exe"
                                            << "gnp.exe";
    QTest::newRow("embeddings, overrides, isolates, marks")
        << QString::fromUtf16(
               u"a\u202Ab\u202Bc\u202Cd\u202De\u2066f\u2067g\u2068h\u2069i\u200Ej\u200Fk\u061Cl")
        << QString::fromUtf16(
               u"a\u202Ab\u202Bc\u202Cd\u202De\u2066f\u2067g\u2068h\u2069i\u200Ej\u200Fk\u061Cl")
        << "abcdefghijkl";
    QTest::newRow("right-to-left text stays")
        << QString::fromUtf8("שלום עולם") << QString::fromUtf8("שלום עולם") << QString::fromUtf8("שלום עולם");
    // U+200D joins two emoji into one picture; removing it along with the direction marks would
    // show them separately.
    QTest::newRow("joiners stay") << QString::fromUtf16(u"\U0001F469\u200D\U0001F4BB")
                                  << QString::fromUtf16(u"\U0001F469\u200D\U0001F4BB")
                                  << QString::fromUtf16(u"\U0001F469\u200D\U0001F4BB");
    QTest::newRow("only controls") << QStringLiteral("\r\n\t") + rlo << rlo << "";
}

void TestTextCleaner::forDesktopAndFileNames() {
    QFETCH(QString, input);
    QFETCH(QString, desktop);
    QFETCH(QString, fileName);
    QCOMPARE(TBTextCleaner::clearForDesktop(input), desktop);
    QCOMPARE(TBTextCleaner::clearForFileName(input), fileName);
}

void TestTextCleaner::urlSymbols_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("example") << "rock & roll: live"
                             << "rock roll live";
    QTest::newRow("all url chars") << "a;b/c?d:e@f&g=h+i$j,k"
                                   << "a b c d e f g h i j k";
    QTest::newRow("path chars too") << "a\\b%c*d|e\"f<g>h"
                                    << "a b c d e f g h";
    QTest::newRow("only bad") << ";/?:@&=+$,\\%*|\"<>"
                              << "";
    // The run :// gives one space; the question mark and the equals sign give one each, while dots
    // and underscores stay.
    QTest::newRow("link") << "https://vk.com/audios1?album_id=2"
                          << "https vk.com audios1 album_id 2";
    QTest::newRow("dot, dash and underscore kept") << "a.b-c_d"
                                                   << "a.b-c_d";
    QTest::newRow("spaces and bad mixed") << " \t& a ,, b ;"
                                          << "a b";
}

void TestTextCleaner::urlSymbols() {
    QFETCH(QString, input);
    QFETCH(QString, expected);
    QCOMPARE(TBTextCleaner::clearBadUrlSymbols(input), expected);
}

void TestTextCleaner::longText() {
    // 10,000 characters alternating a letter and a bad character: every bad
    // character becomes exactly one space.
    QString input;
    for (int i = 0; i < 5000; ++i)
        input += (i % 2 ? QStringLiteral("b?") : QStringLiteral("a/"));
    const QString path = TBTextCleaner::clearBadPathSymbols(input);
    // The text ends in b?, and the space from that last question mark is trimmed: 10,000 - 1 =
    // 9,999 characters.
    QCOMPARE(path.size(), 5000 * 2 - 1);
    QVERIFY(path.startsWith(QStringLiteral("a b a b")));
    QVERIFY(path.endsWith(QStringLiteral("a b")));

    // An ampersand is bad in a URL but allowed in a path, so the same string must come back empty
    // from one function and unchanged from the other.
    const QString onlyBad(10000, QLatin1Char('&'));
    QCOMPARE(TBTextCleaner::clearBadUrlSymbols(onlyBad), QString());
    QCOMPARE(TBTextCleaner::clearBadPathSymbols(onlyBad), onlyBad);
}

void TestTextCleaner::resultHasNoBadCharacterOrDoubleSpace_data() {
    QTest::addColumn<QString>("input");
    // Path cleaning gives ;;a b c d e f g here; URL cleaning also drops the semicolons and gives a
    // b c d e f g.
    QTest::newRow("mixed") << QStringLiteral(" ;;a\t\t/b  ?c%%d** |e\"\"f<>g ");
    QTest::newRow("unicode spaces") << QString::fromUtf8("\u2000\u2001x\u202F\u205Fy\u3000");
    QTest::newRow("bad at ends") << QStringLiteral("?a?");
}

void TestTextCleaner::resultHasNoBadCharacterOrDoubleSpace() {
    QFETCH(QString, input);
    for (const QString &out :
         {TBTextCleaner::clearBadPathSymbols(input), TBTextCleaner::clearBadUrlSymbols(input)}) {
        QVERIFY2(!out.contains(QStringLiteral("  ")), qPrintable(out));
        QVERIFY(!out.startsWith(QLatin1Char(' ')) && !out.endsWith(QLatin1Char(' ')));
        for (const QChar ch : out) {
            QVERIFY(!QStringLiteral("/\\?%*|\"<>").contains(ch));
            // A plain space is the one whitespace character allowed out; a tab or a wide space
            // must have been turned into it.
            QVERIFY(ch == QLatin1Char(' ') || !TBTextCleaner::isWhitespace(ch));
        }
    }
}

QTEST_GUILESS_MAIN(TestTextCleaner)
#include "tst_textcleaner.moc"
