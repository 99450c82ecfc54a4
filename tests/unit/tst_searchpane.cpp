/*
 * Emits signals on the application object, its sign-in and its search requests, then reads back
 * what the pane did to its search field. Qt Test runs init() and cleanup() around each test
 * function and each data row, so a pane is made anew every time and no field state carries over.
 * Most checks follow the emit directly with no event loop in between, so the pane has to react
 * within the signal call; focus is the exception and is polled for.
 */
#include "TBPaneFixture.h"
#include "account/TBSignIn.h"
#include "application/TBApplication.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"
#include "search/TBSearchRequests.h"
#include "ui/TBAlternativeSearchView.h"
#include "ui/TBSearchBar.h"
#include "ui/TBSearchPane.h"

#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

// What the application or its sign-in tells the window.
using Tell = std::function<void(TBApplication *)>;
// Lets a std::function travel through QVariant, which addColumn and QFETCH need for the "told"
// column.
Q_DECLARE_METATYPE(Tell)

// The search pane alone over the application object, with no window: the
// field as the sign-in goes, the phrase a search took, what the field says
// was sought, and the Find key.
class TestSearchPane : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    TBPaneFixture<TBSearchPane> m_fixture;

    TBApplication *app() const { return m_fixture.app(); }
    TBSearchPane *pane() const { return m_fixture.pane(); }

    QLineEdit *field() const { return pane()->searchBar()->searchField(); }

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_dir.isValid());
        // Runs once, before the first init() makes a pane.
        TBPaneFixture<TBSearchPane>::setUp(m_dir.path());
    }

    void init() { QVERIFY(m_fixture.make()); }

    void cleanup() { m_fixture.reset(); }

    void theFieldWaitsForTheSignIn() {
        QVERIFY(!field()->isEnabled());
        QVERIFY(pane()->alternativeView()->isHidden());
        pane()->showConnecting();
        QCOMPARE(field()->placeholderText(), tbText("SEARCHFIELD_PLACEHOLDER_CONNECTING"));
    }

    // The text column says whether "typed" survives: a sign-out or a failed sign-in empties the
    // field, while an expired session disables it but keeps the words.
    void theFieldFollowsTheSignIn_data() {
        QTest::addColumn<Tell>("told");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QString>("placeholderKey");
        QTest::addColumn<QString>("text");
        QTest::newRow("signed in") << Tell([](TBApplication *app) { Q_EMIT app->signedIn(); }) << true
                                   << "SEARCHFIELD_PLACEHOLDER"
                                   << "typed";
        QTest::newRow("session renewed") << Tell([](TBApplication *app) { Q_EMIT app->sessionRenewed(); })
                                         << true << "SEARCHFIELD_PLACEHOLDER"
                                         << "typed";
        QTest::newRow("signed out") << Tell([](TBApplication *app) { Q_EMIT app->signedOut(); }) << false
                                    << "SEARCHFIELD_PLACEHOLDER_SIGN_IN"
                                    << "";
        QTest::newRow("sign-in failed")
            << Tell([](TBApplication *app) { Q_EMIT app->signIn()->signInFailed(); }) << false
            << "SEARCHFIELD_PLACEHOLDER_SIGN_IN"
            << "";
        QTest::newRow("session expired") << Tell([](TBApplication *app) { Q_EMIT app->sessionExpired(); })
                                         << false << "SEARCHFIELD_PLACEHOLDER_CONNECTING"
                                         << "typed";
        QTest::newRow("service out of reach") << Tell([](TBApplication *app) {
            Q_EMIT app->signIn()->serviceUnreachable(QStringLiteral("timed out"), 1000);
        }) << true << "SEARCHFIELD_PLACEHOLDER_UNREACHABLE"
                                              << "typed";
        QTest::newRow("sign-in page shown")
            << Tell([](TBApplication *app) { Q_EMIT app->signIn()->webViewShown(); }) << true
            << "SEARCHFIELD_PLACEHOLDER_SIGN_IN"
            << "typed";
    }

    void theFieldFollowsTheSignIn() {
        QFETCH(Tell, told);
        QFETCH(bool, enabled);
        QFETCH(QString, placeholderKey);
        QFETCH(QString, text);
        // A new pane starts with its field disabled and without this text, so rows that expect a
        // disabled or emptied field prove something only after both are set the other way.
        field()->setEnabled(true);
        field()->setText(QStringLiteral("typed"));
        told(app());
        QCOMPARE(field()->isEnabled(), enabled);
        // The temporary from toUtf8() lives to the end of the full expression, long enough for
        // tbText() to read the pointer.
        QCOMPARE(field()->placeholderText(), tbText(placeholderKey.toUtf8().constData()));
        QCOMPARE(field()->text(), text);
    }

    void signedInTheFieldTakesTheFocus() {
        Q_EMIT app()->signedIn();
        // Focus can arrive through the event loop, so this retries until a timeout instead of
        // checking once.
        QTRY_VERIFY(field()->hasFocus());
    }

    void theFieldShowsThePhraseASearchTook() {
        Q_EMIT app()->searchRequests()->phraseChanged(QStringLiteral("Nirvana"));
        QCOMPARE(field()->text(), QStringLiteral("Nirvana"));
        // This signal comes from the application, not from the search requests, and the link must
        // show in the field unaltered.
        Q_EMIT app()->outsideSearchStarted(QStringLiteral("https://vk.com/music/album/-2000_1_ab"));
        QCOMPARE(field()->text(), QStringLiteral("https://vk.com/music/album/-2000_1_ab"));
        // Clearing takes the placeholder along with the text, so soughtText() has no old phrase to
        // fall back on.
        Q_EMIT app()->searchRequests()->phraseCleared();
        QCOMPARE(field()->text(), QString());
        QCOMPARE(field()->placeholderText(), QString());
    }

    void whatWasSoughtIsTheTextElseThePlaceholder() {
        field()->setText(QStringLiteral("cher"));
        pane()->searchBar()->setPlaceholder(QStringLiteral("my music"));
        QCOMPARE(pane()->soughtText(), QStringLiteral("cher"));
        field()->clear();
        QCOMPARE(pane()->soughtText(), QStringLiteral("my music"));
    }

    void findSelectsTheField() {
        // Qt gives no keyboard focus to a disabled widget, and the field starts disabled.
        field()->setEnabled(true);
        field()->setText(QStringLiteral("cher"));
        pane()->focusSearchField();
        QTRY_VERIFY(field()->hasFocus());
        QCOMPARE(field()->selectedText(), QStringLiteral("cher"));
    }
};

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(TestSearchPane)
#include "tst_searchpane.moc"
