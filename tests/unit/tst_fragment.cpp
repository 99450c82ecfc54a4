/*
 * Checks how a sign-in redirect's URL fragment becomes key-value pairs, then an outcome, and which
 * page addresses count as that redirect. The checks follow the order in which the data can flow:
 * fragmentOfRedirect() compares a page with the blank page and hands back the fragment,
 * parsePairs() splits and decodes it, and fromFragment() turns it into an outcome with token, user
 * id and error texts. Three of the four tests are table-driven, with their rows in a matching
 * _data slot. The calls under test are static and take all their input as arguments, so the rows
 * share no state and may run in any order.
 */
#include "account/TBRedirectFragment.h"

#include <QTest>

using Outcome = TBRedirectFragment::Outcome;

// Qt Test finds the slots by name: before pairs() it runs pairs_data() and then calls pairs() once
// for each row. Renaming one slot of such a pair without the other leaves the test without its
// rows.
class TestFragment : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pairs_data();
    void pairs();
    void outcome_data();
    void outcome();
    void hugeFragmentIsRefused();
    void redirectPrefix_data();
    void redirectPrefix();
};

void TestFragment::pairs_data() {
    QTest::addColumn<QString>("fragment");
    QTest::addColumn<QStringList>("expected"); // key, value, key, value, ...

    QTest::newRow("token, expiry, user")
        << "access_token=abc&expires_in=86400&user_id=42"
        << QStringList{"access_token", "abc", "expires_in", "86400", "user_id", "42"};
    // A part without "=" is dropped and parsing goes on: "garbage" vanishes, while user_id after
    // it is still read.
    QTest::newRow("part without =") << "access_token=abc&garbage&user_id=7"
                                    << QStringList{"access_token", "abc", "user_id", "7"};
    // An empty key drops the pair, but an empty value keeps it. The next row relies on that
    // difference, so a caller can tell "access_token=" from a fragment with no access_token at
    // all.
    QTest::newRow("empty key") << "=abc&user_id=7" << QStringList{"user_id", "7"};
    QTest::newRow("empty value") << "access_token=&user_id="
                                 << QStringList{"access_token", "", "user_id", ""};
    // A second "=" ends the value, so "ab=cd" yields "ab". A literal "=" or "&" inside a value has
    // to arrive percent-encoded.
    QTest::newRow("value with =") << "access_token=ab=cd" << QStringList{"access_token", "ab"};
    QTest::newRow("duplicate key, last wins") << "user_id=1&user_id=2" << QStringList{"user_id", "2"};
    QTest::newRow("empty fragment") << "" << QStringList{};
    QTest::newRow("only separators") << "&&&" << QStringList{};
    // Decoding must come after the split: %26 becomes "&" inside the value. Decoding first would
    // cut the text at "User denied" and leave "more" as a separate part.
    QTest::newRow("percent-decoded") << "error_description=User%20denied%26more"
                                     << QStringList{"error_description", "User denied&more"};
}

// Compares as hashes, so the order of the pairs doesn't matter, but a missing or an extra key
// fails.
void TestFragment::pairs() {
    QFETCH(QString, fragment);
    QFETCH(QStringList, expected);
    QHash<QString, QString> want;
    // Takes two list entries at a time. The bound i + 1 keeps the second at() within the list, so
    // an empty list gives an empty hash, and an odd last entry would be left out of the
    // comparison.
    for (qsizetype i = 0; i + 1 < expected.size(); i += 2)
        want.insert(expected.at(i), expected.at(i + 1));
    QCOMPARE(TBRedirectFragment::parsePairs(fragment), want);
}

// The four text columns are filled in for every outcome, which pins down what must stay empty: no
// error texts after a sign-in, and no token or user id otherwise.
void TestFragment::outcome_data() {
    QTest::addColumn<QString>("fragment");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("token");
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("description");

    QTest::newRow("success") << "access_token=T0K&expires_in=0&user_id=42" << Outcome::SignedIn << "T0K"
                             << "42"
                             << ""
                             << "";
    QTest::newRow("success, any order")
        << "user_id=42&expires_in=0&access_token=T0K" << Outcome::SignedIn << "T0K"
        << "42"
        << ""
        << "";
    // The token alone decides on SignedIn. A missing user id gives an empty userId(), so callers
    // must be ready for that.
    QTest::newRow("success without user id") << "access_token=T0K" << Outcome::SignedIn << "T0K"
                                             << ""
                                             << ""
                                             << "";
    // An empty token counts as absent, and the user id is then withheld too: user_id=42 is in the
    // fragment, yet userId() is expected to be empty.
    QTest::newRow("empty token is no token") << "access_token=&user_id=42" << Outcome::Unknown << ""
                                             << ""
                                             << ""
                                             << "";
    QTest::newRow("duplicate token, last wins") << "access_token=A&access_token=B" << Outcome::SignedIn << "B"
                                                << ""
                                                << ""
                                                << "";
    // access_denied gets an outcome of its own, while the server_error and invalid_scope rows
    // below give the general Error. The code is still passed on unchanged through error().
    QTest::newRow("denied") << "error=access_denied&error_reason=user_denied&error_description=User%20denied"
                            << Outcome::Denied << ""
                            << ""
                            << "access_denied"
                            << "User denied";
    QTest::newRow("unknown error") << "error=server_error&error_description=Try%20later" << Outcome::Error
                                   << ""
                                   << ""
                                   << "server_error"
                                   << "Try later";
    QTest::newRow("error without description") << "error=invalid_scope" << Outcome::Error << ""
                                               << ""
                                               << "invalid_scope"
                                               << "";
    // Here the key's presence is enough: "error=" is an Error with an empty code, whereas
    // "access_token=" is no sign-in.
    QTest::newRow("empty error value") << "error=" << Outcome::Error << ""
                                       << ""
                                       << ""
                                       << "";
    QTest::newRow("neither token nor error") << "state=1&user_id=5" << Outcome::Unknown << ""
                                             << ""
                                             << ""
                                             << "";
    // Splits into "%%%", "==" and "a": two parts without "=" and one with an empty key. Nothing is
    // left, and malformed percent signs must not upset the parser.
    QTest::newRow("garbage") << "%%%&==&a" << Outcome::Unknown << ""
                             << ""
                             << ""
                             << "";
}

// QTEST compares a value with the named column of the current row, so these four columns need no
// QFETCH.
void TestFragment::outcome() {
    QFETCH(QString, fragment);
    QFETCH(Outcome, outcome);
    const TBRedirectFragment result = TBRedirectFragment::fromFragment(fragment);
    QCOMPARE(result.outcome(), outcome);
    QTEST(result.accessToken(), "token");
    QTEST(result.userId(), "userId");
    QTEST(result.error(), "error");
    QTEST(result.errorDescription(), "description");
}

// An overlong fragment is refused whole, not cut: the token stands at the very start and must
// still not be found. The padding alone is maxFragmentLength long, so the 29 characters before it
// put the total over the limit.
void TestFragment::hugeFragmentIsRefused() {
    const QString padding = QString(u'x').repeated(TBRedirectFragment::maxFragmentLength);
    const QString huge = QStringLiteral("access_token=T&user_id=1&pad=") + padding;
    QVERIFY(TBRedirectFragment::parsePairs(huge).isEmpty());
    QCOMPARE(TBRedirectFragment::fromFragment(huge).outcome(), Outcome::Unknown);

    // Just below the limit still parses.
    const QString fits = QStringLiteral("access_token=T&pad=") + QString(u'x').repeated(1000);
    // This one is 19 + 1000 = 1019 characters long, which shows that a long unknown value doesn't
    // hinder reading the token before it.
    QCOMPARE(TBRedirectFragment::fromFragment(fits).accessToken(), QStringLiteral("T"));
}

void TestFragment::redirectPrefix_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("blank");
    QTest::addColumn<bool>("isRedirect");
    QTest::addColumn<QString>("fragment");

    const QString blank = QStringLiteral("https://oauth.vk.com/blank.html");
    QTest::newRow("redirect") << "https://oauth.vk.com/blank.html#access_token=A&user_id=1" << blank << true
                              << "access_token=A&user_id=1";
    // An empty fragment and no fragment are different answers: with a bare "#" the optional holds
    // an empty string, without it the optional is empty. Callers must test has_value(), not
    // whether the text is empty.
    QTest::newRow("empty fragment") << "https://oauth.vk.com/blank.html#" << blank << true << "";
    QTest::newRow("no fragment") << "https://oauth.vk.com/blank.html" << blank << false << "";
    QTest::newRow("authorise page") << "https://oauth.vk.com/authorize?client_id=1&redirect_uri="
                                       "https://oauth.vk.com/blank.html&display=mobile"
                                    << blank << false << "";
    // The expected address appears here in full, but inside the query. A search for it anywhere in
    // the page's text would take this page for the redirect.
    QTest::newRow("blank page in another site's query")
        << "https://evil.example/page?u=https://oauth.vk.com/blank.html#access_token=X" << blank << false
        << "";
    QTest::newRow("other scheme") << "http://oauth.vk.com/blank.html#access_token=A" << blank << false << "";
    QTest::newRow("other host") << "https://oauth.vk.com.evil.example/blank.html#access_token=A" << blank
                                << false << "";
    QTest::newRow("other port") << "https://oauth.vk.com:8443/blank.html#access_token=A" << blank << false
                                << "";
    // This page begins with the whole blank address, so a plain prefix test would accept it. The
    // path has to match to its end.
    QTest::newRow("longer path") << "https://oauth.vk.com/blank.html.evil#access_token=A" << blank << false
                                 << "";
    QTest::newRow("query before fragment")
        << "https://oauth.vk.com/blank.html?x=1#access_token=A" << blank << false << "";
    // QUrl lowercases the host while parsing, so the two compare equal although the strings
    // differ.
    QTest::newRow("host case is normalised")
        << "https://OAUTH.vk.com/blank.html#access_token=A" << blank << true << "access_token=A";
    QTest::newRow("sandbox with port") << "http://127.0.0.1:8123/blank.html#error=access_denied"
                                       << "http://127.0.0.1:8123/blank.html" << true << "error=access_denied";
}

void TestFragment::redirectPrefix() {
    QFETCH(QString, page);
    QFETCH(QString, blank);
    QFETCH(bool, isRedirect);
    const auto fragment = TBRedirectFragment::fragmentOfRedirect(QUrl(page), QUrl(blank));
    QCOMPARE(fragment.has_value(), isRedirect);
    // The optional may be dereferenced here because has_value() was just found equal to
    // isRedirect, and QCOMPARE leaves the function on a mismatch.
    if (isRedirect)
        QTEST(*fragment, "fragment");
}

QTEST_APPLESS_MAIN(TestFragment)
#include "tst_fragment.moc"
