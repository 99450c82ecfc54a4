/*
 * Runs the application object with a fake playback engine and no window, and checks the signals
 * and side effects that link its parts: sign-in, search, the result list, the download queue and
 * the track cache. Where order matters, a test records signals as they arrive and compares the
 * record, since a window relies on that order. A new object is built for each test, so no sign-in
 * carries over within it, while the settings folder is shared by the whole run.
 */
#include "TBFakePlaybackEngine.h"
#include "account/TBSignIn.h"
#include "application/TBApplication.h"
#include "core/TBAudioItem.h"
#include "core/TBSettings.h"
#include "downloads/TBDownloadQueue.h"
#include "downloads/TBTrackCache.h"
#include "search/TBResultList.h"

#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The application object alone, with no window: what it wires between the
// subsystems and what it tells the window, in which order.
class TestApplication : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_dir.isValid());
        // The path has to be set before the defaults are registered and before an application
        // object reads its settings.
        QSettings::setPath(QSettings::defaultFormat(), QSettings::UserScope, m_dir.path());
        TBSettings::registerDefaults();
        TBSettings::setValue(TBSettings::GetMyMusicOnLogin, false);
    }
    void init() { m_app = std::make_unique<TBApplication>(new TBFakePlaybackEngine); }
    void cleanup() { m_app.reset(); }

    void aPhraseHandedInBeforeTheSignInWaitsForIt() {
        QStringList told;
        // Both signals append to one list, so the comparison below checks their order as well as
        // their arrival.
        connect(m_app.get(), &TBApplication::signedIn, this,
                [&told] { told.append(QStringLiteral("signed in")); });
        connect(m_app.get(), &TBApplication::outsideSearchStarted, this,
                [&told](const QString &phrase) { told.append(phrase); });
        m_app->searchFromOutside(QStringLiteral("https://vk.com/music/album/-2000_1_ab"));
        QVERIFY(told.isEmpty());
        signIn();
        // The window shows the signed-in state before the search starts.
        QCOMPARE(told, (QStringList{QStringLiteral("signed in"),
                                    QStringLiteral("https://vk.com/music/album/-2000_1_ab")}));
        // Signed in, a phrase is searched at once, and only once.
        m_app->searchFromOutside(QStringLiteral("Nirvana"));
        // Two entries from the sign-in plus one new one. A fourth would mean that the earlier
        // phrase had been searched again.
        QCOMPARE(told.size(), 3);
        QCOMPARE(told.last(), QStringLiteral("Nirvana"));
    }

    void signingOutIsToldBeforeTheListsEmpty() {
        signIn();
        m_app->resultList()->replaceResults({std::make_shared<TBAudioItem>()});
        // The slot runs inside logout() and notes the row count at that moment: 1 means the list
        // was still filled, 0 that it had been emptied first, and -1 that the signal never came.
        int rowsWhenTold = -1;
        connect(m_app.get(), &TBApplication::signedOut, this,
                [&] { rowsWhenTold = int(m_app->resultList()->results().size()); });
        m_app->logout();
        QCOMPARE(rowsWhenTold, 1);
        QVERIFY(!m_app->isUserLoggedIn());
        QVERIFY(m_app->resultList()->results().isEmpty());
    }

    void aTrackOfTheResultsRedrawsItsRow() {
        const auto first = std::make_shared<TBAudioItem>();
        const auto second = std::make_shared<TBAudioItem>();
        m_app->resultList()->replaceResults({first, second});
        QSignalSpy changed(m_app->resultList(), &QAbstractItemModel::dataChanged);
        // As the download queue tells it of a track whose entry changed.
        Q_EMIT m_app->downloadQueue()->trackDownloadChanged(second);
        // A track that is not in the results must change no row, so the count stays at the one
        // signal for the second track.
        Q_EMIT m_app->downloadQueue()->trackDownloadChanged(std::make_shared<TBAudioItem>());
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.at(0).at(0).toModelIndex().row(), 1);
    }

    void theCacheOfPlayedTracksFollowsItsSize() {
        // The limit follows the setting with no further call: 7 gives 7 mebibytes, and removing
        // the value brings back the default.
        TBSettings::setValue(TBSettings::TrackCacheSize, 7);
        QCOMPARE(m_app->trackCache()->limitBytes(), 7 * TBTrackCache::mebibyte);
        TBSettings::remove(TBSettings::TrackCacheSize);
        QCOMPARE(m_app->trackCache()->limitBytes(), TBTrackCache::limitFromSettings());
    }

private:
    // Plays the end of the OAuth login without a web page or network. The token arrives in the
    // fragment of the redirect address, as in the implicit flow, and pageLoaded() picks it up from
    // there.
    void signIn() {
        QUrl redirect(QStringLiteral("https://oauth.vk.com/blank.html"));
        m_app->signIn()->setOAuthBaseUrl(QUrl(QStringLiteral("https://oauth.vk.com/")));
        redirect.setFragment(QStringLiteral("access_token=t0ken&expires_in=0&user_id=1"));
        m_app->signIn()->pageLoaded(redirect, redirect);
        QVERIFY(m_app->isUserLoggedIn());
    }

    QTemporaryDir m_dir;
    std::unique_ptr<TBApplication> m_app;
};

// Creates a QCoreApplication only, so nothing in these tests may construct a widget.
QTEST_GUILESS_MAIN(TestApplication)
#include "tst_application.moc"
