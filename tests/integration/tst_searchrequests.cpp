/*
 * Runs searches through TBSearchRequests against a sandbox that plays both the VK API and the
 * track host, and judges them by the requests the sandbox logged, the signals sent and the rows
 * listed. A phrase or link passed to startSearchWithPhrase() leads to POST calls, searchFinished
 * ends the search, and HEAD probes then go on in the background to learn sizes and bitrates.
 * SearchRig bundles the controller with its player and spies. init() resets settings, faults and
 * log before each run, so a test sets its own options and faults before the search they concern.
 */
#include "TBModelRows.h"
#include "TBSandbox.h"
#include "TBTestPlayer.h"
#include "TestEnv.h"

#include "core/TBAudioItem.h"
#include "core/TBConfiguration.h"
#include "core/TBNetworkManager.h"
#include "core/TBSettings.h"
#include "downloads/TBDownloadItem.h"
#include "downloads/TBDownloadQueue.h"
#include "search/TBSearchRequests.h"
#include "ui/TBAlertView.h"
#include "ui/TBResultsModel.h"

#include <QApplication>
#include <QDateTime>
#include <QHeaderView>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Tracks of the catalogue user "cher" (1003), a friend of the demo user: twelve
// tracks, three of them below 128 kbps (96, 96, 64).
const QString kCherTracks = QStringLiteral("https://vk.com/audios1003");

// The form of a logged request without its (masked) token; `token` tells
// whether one was sent.
QJsonObject formWithoutToken(const QJsonObject &request, bool *token) {
    // A copy is edited, so the logged request stays whole. Without an access_token field the value
    // is an empty string and *token becomes false.
    QJsonObject form = request.value("form").toObject();
    *token = form.value("access_token").toString().startsWith(QLatin1String("token#"));
    form.remove("access_token");
    return form;
}

// Splits at the first '=' only, so a value may hold further ones: "q=rock & roll: live" gives the
// key "q" and the value "rock & roll: live". Every pair needs an '='. The values are strings, as
// in the logged forms they are compared with.
QJsonObject formOf(const QStringList &pairs) {
    QJsonObject form;
    for (const QString &pair : pairs) {
        const qsizetype eq = pair.indexOf(u'=');
        form.insert(pair.left(eq), pair.mid(eq + 1));
    }
    return form;
}

// Here the method is the HTTP verb, such as POST or HEAD, not the name of a VK method. The order
// of the log is kept, and callers rely on it to check the sequence of requests.
QList<QJsonObject> requestsWith(const QList<QJsonObject> &log, const QString &method) {
    QList<QJsonObject> out;
    for (const QJsonObject &entry : log) {
        if (entry.value("method").toString() == method)
            out << entry;
    }
    return out;
}

// Milliseconds are kept because filterDropsSlowTracks() tells apart moments less than half a
// second from each other.
QDateTime timeOf(const QJsonObject &entry) {
    return QDateTime::fromString(entry.value("time").toString(), Qt::ISODateWithMs);
}

// Joins the ids in list order, so comparing two strings compares membership and order at once, and
// a failure prints both lists.
QString ids(const QList<TBAudioItemPtr> &items) {
    QStringList out;
    for (const auto &item : items)
        out << item->vkID();
    return out.join(u',');
}

} // namespace

// One search as the main window runs it: the controller with a test player
// whose shared client talks to the sandbox, and spies on what it reports.
class SearchRig {
public:
    // Members are initialised in the order they are declared, not as listed here: the search has
    // to exist before the spies attach to its signals, and the player before the search that
    // receives its address. They are destroyed in reverse, so the player outlives the search.
    SearchRig(const QString &userId, const QString &token)
        : search(&player, &player), finished(&search, &TBSearchRequests::searchFinished),
          banners(&search, &TBSearchRequests::noticePosted),
          progress(&search, &TBSearchRequests::searchProcessChanged),
          probes(search.resultList(), &TBResultList::probeFinished),
          fieldTexts(&search, &TBSearchRequests::phraseChanged),
          placeholders(&search, &TBSearchRequests::phraseCleared) {
        // The captures are copies, so the provider does not depend on the constructor's arguments.
        // A default Session{}, by contrast, counts as signed out, as
        // offlineAndSignedOutSendNothing() shows.
        search.setSessionProvider([userId, token] { return TBSearchRequests::Session{true, userId, token}; });
    }

    // The index must be below banners.size(); at() does not tolerate one out of range.
    TBNotice banner(qsizetype i) const { return banners.at(i).at(0).value<TBNotice>(); }
    QString bannerText(qsizetype i) const { return banner(i).text; }
    // With no banner posted this gives an empty string, so a comparison fails in the ordinary way
    // instead of reaching outside the list.
    QString lastBanner() const { return banners.isEmpty() ? QString() : bannerText(banners.size() - 1); }

    TBTestPlayer player;
    TBSearchRequests search;
    QSignalSpy finished;
    QSignalSpy banners;
    QSignalSpy progress;
    QSignalSpy probes;
    QSignalSpy fieldTexts;
    QSignalSpy placeholders;
};

// Qt Test runs initTestCase() once, and init() before each test function and again before each
// data row, so the rows of links() and playlistLinks() do not see each other's log.
class TestSearchRequests : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void myMusicShowsReceivedAndWithheld();
    void myMusicRestFetchedPageByPage();
    void newListDropsTheRest();
    void freePhraseIsSentUnchanged();
    void links_data();
    void links();
    void emptyLinkSendsNothing();
    void playlistLinks_data();
    void playlistLinks();
    void filterDropsSlowTracks();
    void downloadedTracksAreNotProbed();
    void kbpsSortMovesProbedRows();
    void headerClicksCycleAndStore();
    void newSearchGoesAheadOfProbes();
    void shownRowsProbedFirst();
    void offlineAndSignedOutSendNothing();
    void transportFailureKeepsResults();
    void wallPostTellsTheCount();
    void vkErrorEmptiesResults();
    void malformedAnswer();
    void probeFailures_data();
    void probeFailures();

private:
    // Holds the settings for the run, so clearing them in init() does not touch those of the
    // person running the tests.
    QTemporaryDir m_settingsDir;
    TBSandbox m_sandbox;
    // Obtained once by signing in to the sandbox and then given to the rigs, so a rig needs no
    // sign-in of its own.
    QString m_token;
    QString m_userId;
};

void TestSearchRequests::initTestCase() {
    QVERIFY(m_settingsDir.isValid());
    // Comes before any use of the settings, since init() wipes the store it finds.
    TestEnv::keepSettingsIn(m_settingsDir.path());
    QVERIFY(m_sandbox.start());
    // The shared configuration is loaded because the rigs are given none of their own.
    QCOMPARE(TBConfiguration::shared().load(m_sandbox.configPath()), QString());
    // Also fills m_userId, which the expected forms and the links are built from.
    m_token = m_sandbox.tokenFor(TBSandbox::demoLogin, TBSandbox::demoPassword, &m_userId);
    QVERIFY(!m_token.isEmpty());
}

void TestSearchRequests::init() {
    // Values a test stored must not reach the next one: the bitrate limit of 320 from
    // probeFailures(), say, would drop rows elsewhere. The registered defaults are dropped and set
    // afresh for the same reason.
    QSettings(QSettings::defaultFormat(), QSettings::UserScope, QStringLiteral("tunebox"),
              QStringLiteral("tunebox"))
        .clear();
    TBSettings::clearRegisteredDefaults();
    TBSettings::registerDefaults();
    QVERIFY(m_sandbox.control({{"clear_faults", true}}));
    // Last, so the log a test reads starts with its own requests.
    m_sandbox.clearLog();
}

void TestSearchRequests::myMusicShowsReceivedAndWithheld() {
    // What the service holds for the demo user under the default limit of 300.
    const QJsonObject truth = m_sandbox.api(
        "audio.get", {{"owner_id", m_userId}, {"count", "300"}, {"access_token", m_token}, {"v", "5.24"}});
    // The count covers the tracks the user has, while the items leave out those withheld, so the
    // two differ even where the limit is not reached.
    const qint64 total = truth["response"]["count"].toInteger();
    const qint64 delivered = truth["response"]["items"].toArray().size();
    // Checks the premise of the test: with fewer than 300 tracks, or none withheld, the sums below
    // would prove nothing.
    QVERIFY2(total > 300 && delivered < 300, "the catalogue's first user has more tracks than the limit");
    // The call above asked the same method, and its entry would spoil the count of requests below.
    m_sandbox.clearLog();

    SearchRig rig(m_userId, m_token);
    rig.search.startSearchWithPhrase(QString());
    QVERIFY(rig.finished.wait(20000));
    QCOMPARE(rig.finished.at(0).at(0).toBool(), true);

    const QList<QJsonObject> calls = m_sandbox.requests("/method/audio.get");
    QCOMPARE(calls.size(), 1);
    bool token = false;
    QCOMPARE(formWithoutToken(calls[0], &token),
             formOf({"owner_id=" + m_userId, "offset=0", "count=300", "v=5.24"}));
    QVERIFY(token);

    QCOMPARE(rig.search.resultList()->results().size(), delivered);
    // Counted against the 300 asked for, not against the total: tracks beyond the limit are not
    // yet fetched rather than withheld. Were 290 delivered, the result would be 10.
    QCOMPARE(rig.search.resultList()->hiddenByCopyright(), 300 - delivered);
    // One change to busy and one back, with no flicker between them.
    QCOMPARE(rig.progress.size(), 2);
    QCOMPARE(rig.progress.at(0).at(0).toBool(), true);
    QCOMPARE(rig.progress.at(1).at(0).toBool(), false);
    // The own list empties the field and its placeholder.
    QCOMPARE(rig.fieldTexts.size(), 0);
    QCOMPARE(rig.placeholders.size(), 1);

    QCOMPARE(rig.bannerText(0), qtTrId("PROCESS_SEARCH_MESSAGE_MYMUSIC"));
    // The message of a running search stays up until the result replaces it; the result's own
    // banner below hides by itself.
    QCOMPARE(rig.banner(0).autoHide, false);
    const QString received = QStringLiteral("%1 %2 (%3 %4)")
                                 .arg(qtTrId("Recieved:"))
                                 .arg(delivered)
                                 .arg(qtTrId("PROCESS_SEARCH_FIN_TEXT_COPYRIGHT"))
                                 .arg(300 - delivered);
    QCOMPARE(rig.bannerText(1), received);
    QCOMPARE(TBAlertView::colorOf(rig.banner(1).kind), QColor(0x00, 0x99, 0xDC));
    QCOMPARE(rig.banner(1).autoHide, true);
    // Checks that the banner also reached the player's alert view and was not merely announced by
    // the signal.
    QCOMPARE(rig.player.alertView()->text(), received);

    // The queue is narrowed and every track is probed, one HEAD each.
    QCOMPARE(rig.player.networkManager()->requestsAtOnce(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(rig.probes.size(), int(delivered), 30000);
}

void TestSearchRequests::myMusicRestFetchedPageByPage() {
    // The whole list of the demo user, in VK's order, as one request gives it.
    const QJsonObject truth = m_sandbox.api(
        "audio.get", {{"owner_id", m_userId}, {"count", "6000"}, {"access_token", m_token}, {"v", "5.24"}});
    const qint64 total = truth["response"]["count"].toInteger();
    QStringList all;
    for (const QJsonValue &item : truth["response"]["items"].toArray())
        all << QString::number(item["id"].toInteger());
    // The figures further down rest on these two: 340 places in VK's list, of which 320 yield a
    // row.
    QVERIFY2(total == 340 && all.size() == 320, "the demo user holds 340 tracks, 20 withheld");
    m_sandbox.clearLog();

    // With the limit and the page size both at 100, the 340 places fall into pages of 100, 100,
    // 100 and 40.
    TBSettings::setValue(TBSettings::MyMusicLimit, 100);
    SearchRig rig(m_userId, m_token);
    rig.search.setPageSize(100);
    TBResultList *list = rig.search.resultList();
    QSignalSpy rest(&rig.search, &TBSearchRequests::restFetched);
    QSignalSpy resets(list, &QAbstractItemModel::modelReset);
    rig.search.startSearchWithPhrase(QString());
    QVERIFY(rig.finished.wait(20000));
    // listed() counts places in VK's list, withheld ones included, and not rows. At the end it
    // reaches 340 while the list holds 320 rows.
    QCOMPARE(list->listed(), 100);
    QCOMPARE(list->total(), total);
    QVERIFY(list->hasMore());
    // The further pages take their rows in the sort shown.
    list->clickSortColumn(TBResultList::sortKey(TBResultList::ArtistColumn));
    const QList<TBAudioItemPtr> firstPage = list->results();
    // Taken after the header click, so that a reset caused by the sorting itself is not counted
    // against the paging.
    const int resetsBefore = resets.size();

    // A failure on the way keeps the list as it was and is reported.
    QVERIFY(m_sandbox.control(
        {{"faults", QJsonArray{QJsonObject{{"path", "/method/audio.get"}, {"status", 500}, {"times", 1}}}}}));
    // The fault applies once, so this fetch fails and the one after it gets through without
    // clearing anything.
    rig.search.fetchRest();
    QVERIFY(rest.wait(20000));
    QCOMPARE(rest.last().at(0).toBool(), false);
    // Rows and position both stay, which is what lets the next fetch take up at offset 100.
    QCOMPARE(list->results(), firstPage);
    QCOMPARE(list->listed(), 100);
    QCOMPARE(rig.player.errors.size(), 1);
    QCOMPARE(rig.progress.last().at(0).toBool(), false);

    // Again: every page from where it stopped, added to the rows.
    rig.search.fetchRest();
    QVERIFY(rest.wait(20000));
    QCOMPARE(rest.last().at(0).toBool(), true);
    QCOMPARE(rig.progress.last().at(0).toBool(), false);
    QStringList listed;
    // The unsorted list must match VK's order across the page borders, without gaps or repeats,
    // although the list on screen is sorted by artist.
    for (const TBAudioItemPtr &item : list->unsortedResults())
        listed << item->vkID();
    QCOMPARE(listed, all);
    // A fresh sort of the whole must equal what adding page by page produced.
    QCOMPARE(list->results(), TBResultOrdering::sorted(list->unsortedResults(), list->sort()));
    // The rows are added without a model reset, since a reset makes attached views drop their
    // selection and current row.
    QCOMPARE(resets.size(), resetsBefore);
    // 340 places less 320 rows gives 20. The whole list has been asked for by now, so the total is
    // the right base here, unlike in a search cut off by the limit.
    QCOMPARE(list->hiddenByCopyright(), total - all.size());
    QCOMPARE(list->listed(), total);
    QVERIFY(!list->hasMore());
    // The shuffled list has to grow with the pages too, or the added tracks would be missing from
    // it.
    QCOMPARE(list->shuffleResults().size(), all.size());
    QCOMPARE(rig.lastBanner(), QStringLiteral("%1 %2 (%3 %4)")
                                   .arg(qtTrId("Recieved:"))
                                   .arg(all.size())
                                   .arg(qtTrId("PROCESS_SEARCH_FIN_TEXT_COPYRIGHT"))
                                   .arg(total - all.size()));

    QStringList pages;
    for (const QJsonObject &call : m_sandbox.requests("/method/audio.get")) {
        const QJsonObject form = call.value("form").toObject();
        pages << form.value("offset").toString() + u'+' + form.value("count").toString();
    }
    // In order: the first search, the page that failed, the same page again, the next one, and the
    // remainder of 340 - 300 = 40.
    QCOMPARE(pages, QStringList({"0+100", "100+100", "100+100", "200+100", "300+40"}));
    // Nothing more to fetch.
    rig.search.fetchRest();
    QCOMPARE(m_sandbox.requests("/method/audio.get").size(), 5);
    // Every track of every page is probed.
    QTRY_COMPARE_WITH_TIMEOUT(rig.probes.size(), int(all.size()), 30000);
}

void TestSearchRequests::newListDropsTheRest() {
    TBSettings::setValue(TBSettings::MyMusicLimit, 100);
    SearchRig rig(m_userId, m_token);
    rig.search.setPageSize(100);
    // Attached before the fetch starts, because the fetch is abandoned during the wait for another
    // signal.
    QSignalSpy rest(&rig.search, &TBSearchRequests::restFetched);
    rig.search.startSearchWithPhrase(QString());
    QVERIFY(rig.finished.wait(20000));
    QVERIFY(rig.search.resultList()->hasMore());

    // The first further page is slow; a friend's list is asked for meanwhile and
    // answers between it and the next page, which must not join the new list.
    QVERIFY(m_sandbox.control(
        {{"faults",
          QJsonArray{QJsonObject{{"path", "/method/audio.get"}, {"delay_ms", 700}, {"times", 1}}}}}));
    rig.search.fetchRest();
    rig.search.startSearchWithPhrase(kCherTracks);
    QVERIFY(rig.finished.wait(20000));
    // The abandoned fetch still reports its end, once and as unsuccessful, so a listener is not
    // left waiting.
    QCOMPARE(rest.size(), 1);
    QCOMPARE(rest.at(0).at(0).toBool(), false);
    // Twelve is the whole of the friend's list; rows of the old list would raise the number.
    QCOMPARE(rig.search.resultList()->unsortedResults().size(), 12);
    QVERIFY(!rig.search.resultList()->hasMore());
    QVERIFY(!rig.search.isFetchingRest());
    // The page asked for before the friend's list answered is answered after
    // it, and before a search sent later (the client sends one at a time): it
    // adds no row.
    QSignalSpy inserted(rig.search.resultList(), &QAbstractItemModel::rowsInserted);
    rig.search.startSearchWithPhrase(QStringLiteral("Neon"));
    QVERIFY(rig.finished.wait(20000));
    // The first page, two further pages and the friend's list make four. The search for "Neon"
    // uses audio.search and is not among them.
    QCOMPARE(m_sandbox.requests("/method/audio.get").size(), 4);
    QCOMPARE(inserted.size(), 0);
}

void TestSearchRequests::freePhraseIsSentUnchanged() {
    // With the corrector on, the phrase sent might differ from the one typed; this test wants it
    // as it stands.
    TBSettings::setValue(TBSettings::CorrectorForSearchRequest, false);
    SearchRig rig(m_userId, m_token);
    const QString phrase = QStringLiteral("rock & roll: live");
    rig.search.startSearchWithPhrase(phrase);
    QVERIFY(rig.finished.wait(20000));

    const QList<QJsonObject> calls = m_sandbox.requests("/method/audio.search");
    QCOMPARE(calls.size(), 1);
    bool token = false;
    QCOMPARE(formWithoutToken(calls[0], &token),
             formOf({"q=" + phrase, "auto_complete=0", "lyrics=0", "performer_only=0", "sort=0",
                     "search_own=0", "offset=0", "count=300", "v=5.24"}));
    QVERIFY(token);
    // The field gets a tidied form without '&' and ':', while the request above carried the phrase
    // with both.
    QCOMPARE(rig.fieldTexts.at(0).at(0).toString(), QStringLiteral("rock roll live"));
    QCOMPARE(rig.placeholders.size(), 0);
    QVERIFY(!rig.search.resultList()->results().isEmpty());
}

// The expected requests are listed in the order they must be sent. The last column tells whether
// the search ends with rows in the list.
void TestSearchRequests::links_data() {
    QTest::addColumn<QString>("link");
    // Each request: its path, then its form as "key=value" pairs; "+token" marks a token.
    QTest::addColumn<QList<QStringList>>("expected");
    QTest::addColumn<bool>("filled");

    // The query part is ignored and the owner id keeps its minus sign. No "+token" here: the
    // request for a wall must go out without one.
    QTest::newRow("wall with a query part")
        << "https://vk.com/wall-2001?own=1"
        << QList<QStringList>{{"/method/wall.get", "owner_id=-2001", "offset=0", "count=100", "v=5.24"}}
        << true;
    // The post in the w parameter wins over the page name, so no name is resolved.
    QTest::newRow("post shown over a page")
        << "https://vk.com/tuneboxradio?w=wall-2001_1"
        << QList<QStringList>{{"/method/wall.getById", "posts=-2001_1", "extended=1", "copy_history_depth=2",
                               "v=5.24"}}
        << false;
    // The friend parameter replaces the owner named in the path. m_userId is already known here,
    // as initTestCase() runs before the data functions.
    QTest::newRow("friend's list") << "https://vk.com/audios" + m_userId + "?friend=1003"
                                   << QList<QStringList>{{"/method/audio.get", "owner_id=1003", "offset=0",
                                                          "count=300", "v=5.24", "+token"}}
                                   << true;
    // A link without a scheme is accepted; the album narrows the owner's list instead of replacing
    // the owner.
    QTest::newRow("album") << "vk.com/audios" + m_userId + "?album_id=501"
                           << QList<QStringList>{{"/method/audio.get", "owner_id=" + m_userId, "album_id=501",
                                                  "offset=0", "count=300", "v=5.24", "+token"}}
                           << true;
    // Two steps: the name is resolved without a token, then the tracks of the id it stands for,
    // 1002, are asked for with one.
    QTest::newRow("user's page name")
        << "https://vk.com/anna.petrova"
        << QList<QStringList>{{"/method/utils.resolveScreenName", "screen_name=anna.petrova", "v=5.24"},
                              {"/method/audio.get", "owner_id=1002", "offset=0", "count=300", "v=5.24",
                               "+token"}}
        << true;
    // A community resolves to a negative owner id, -2001, where a user's stays positive.
    QTest::newRow("community's page name")
        << "vk.com/tuneboxradio"
        << QList<QStringList>{{"/method/utils.resolveScreenName", "screen_name=tuneboxradio", "v=5.24"},
                              {"/method/audio.get", "owner_id=-2001", "offset=0", "count=300", "v=5.24",
                               "+token"}}
        << true;
    // A name that resolves to nothing ends the search after the first request.
    QTest::newRow("unknown page name")
        << "vk.com/no.such.page"
        << QList<QStringList>{{"/method/utils.resolveScreenName", "screen_name=no.such.page", "v=5.24"}}
        << false;
    // Without an id after it, "wall" is taken for a page name like any other.
    QTest::newRow("rest exactly wall")
        << "vk.com/wall"
        << QList<QStringList>{{"/method/utils.resolveScreenName", "screen_name=wall", "v=5.24"}} << false;
}

void TestSearchRequests::links() {
    QFETCH(QString, link);
    QFETCH(QList<QStringList>, expected);
    QFETCH(bool, filled);

    SearchRig rig(m_userId, m_token);
    rig.search.startSearchWithPhrase(link);
    // A page name is resolved first, without the progress state.
    if (expected.first().first().endsWith(QLatin1String("resolveScreenName")))
        QCOMPARE(rig.progress.size(), 0);
    QVERIFY(rig.finished.wait(20000));

    // Probes may already be under way and are HEAD requests; taking just the POSTs leaves the API
    // calls, whose number is then fixed.
    const QList<QJsonObject> api = requestsWith(m_sandbox.requests(), QStringLiteral("POST"));
    QCOMPARE(api.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        QStringList pairs = expected[i];
        const QString path = pairs.takeFirst();
        // The marker has to leave the list before formOf() sees it, and the number removed tells
        // whether it was there.
        const bool wantToken = pairs.removeAll(QStringLiteral("+token")) > 0;
        QCOMPARE(api[i].value("path").toString(), path);
        bool token = false;
        QCOMPARE(formWithoutToken(api[i], &token), formOf(pairs));
        // Checked in both directions: a token sent where none belongs fails the test as a missing
        // one does.
        QCOMPARE(token, wantToken);
    }
    // Links leave the search field alone.
    QCOMPARE(rig.fieldTexts.size(), 0);
    QCOMPARE(rig.search.resultList()->results().isEmpty(), !filled);
    // Every listed track gets its size from its probe.
    for (const TBAudioItemPtr &item : rig.search.resultList()->results())
        QTRY_VERIFY2(item->size() > 0, qPrintable(item->vkID()));
    // A lone resolve request means the name led nowhere, so the empty notice is the last banner;
    // otherwise the first banner announces the link.
    if (expected.size() == 1 && expected[0][0].endsWith(QLatin1String("resolveScreenName"))) {
        // Nothing is listed in place of a page that does not exist.
        QCOMPARE(rig.lastBanner(), qtTrId("PROCESS_SEARCH_EMPTY_TEXT"));
    } else {
        QCOMPARE(rig.bannerText(0), qtTrId("PROCESS_SEARCH_MESSAGE_LINK"));
    }
}

void TestSearchRequests::playlistLinks_data() {
    QTest::addColumn<QString>("link");
    QTest::addColumn<QStringList>("form"); // of the one audio.get, besides count, offset, v and the token
    QTest::addColumn<int>("error");        // VK's error code, 0 for none
    QTest::addColumn<QString>("ids");      // the listed tracks, in VK's order

    // The last track belongs to another owner than the playlist, which is why the rows are
    // compared by owner and id together.
    const QString radioPicks = "-2001_60001,-2001_60002,-2001_60003,-2001_60004,-2001_60005,-2001_60006,"
                               "-2002_70001";
    const QString nightDrive = "-2001_60010,-2001_60011,-2001_60012,-2001_60013,-2001_60014,1002_20002";
    const QString forFriends = "1002_20001,1002_20002,1002_20003,1002_20004,1002_20005,-2001_60020";
    const QStringList picks{"owner_id=-2001", "playlist_id=7"};
    const QStringList night{"owner_id=-2001", "playlist_id=9"};

    // Each form, as the sandbox's wall posts share them; with a key, without one, and with a wrong one.
    QTest::newRow("playlist") << "https://vk.com/music/playlist/-2001_7" << picks << 0 << radioPicks;
    QTest::newRow("playlist with key")
        << "https://vk.com/music/playlist/1002_3_abc123"
        << QStringList{"owner_id=1002", "playlist_id=3", "access_key=abc123"} << 0 << forFriends;
    // The album form of the path leads to the same request as the playlist form, with the part
    // after the second underscore as the key.
    QTest::newRow("album with key") << "https://vk.com/music/album/-2001_9_k3y"
                                    << night + QStringList{"access_key=k3y"} << 0 << nightDrive;
    QTest::newRow("z over a track list")
        << "https://vk.com/audios1002?z=audio_playlist-2001_7" << picks << 0 << radioPicks;
    // In the z parameter a slash, not an underscore, sets the key apart.
    QTest::newRow("z with key") << "https://vk.com/audio?z=audio_playlist1002_3/abc123"
                                << QStringList{"owner_id=1002", "playlist_id=3", "access_key=abc123"} << 0
                                << forFriends;
    // The slash arrives percent-encoded and must be decoded before the key is split off, or it
    // would end up in the playlist's id or its key.
    QTest::newRow("z with encoded key")
        << "https://vk.com/audio?section=playlists&z=audio_playlist-2001_9%2Fk3y"
        << night + QStringList{"access_key=k3y"} << 0 << nightDrive;
    // The expected form has no access_key at all; an empty one sent along would not compare equal.
    QTest::newRow("playlist without its key")
        << "https://vk.com/music/playlist/-2001_9" << night << 201 << "";
    QTest::newRow("z without its key")
        << "https://vk.com/audio?z=audio_playlist-2001_9" << night << 201 << "";
    QTest::newRow("playlist with a wrong key")
        << "https://vk.com/music/playlist/-2001_9_key" << night + QStringList{"access_key=key"} << 201 << "";
    // The key is the right one short of its last character: it is sent as given, and a partial
    // match is refused.
    QTest::newRow("z with a wrong key")
        << "https://vk.com/audio?z=audio_playlist1002_3%2Fabc12"
        << QStringList{"owner_id=1002", "playlist_id=3", "access_key=abc12"} << 201 << "";
}

void TestSearchRequests::playlistLinks() {
    QFETCH(QString, link);
    QFETCH(QStringList, form);
    QFETCH(int, error);
    QFETCH(QString, ids);

    // Has to be set before the search, as it applies to messages still to come. It is also a
    // check: Qt Test fails the run if the announced message does not appear.
    if (error)
        QTest::ignoreMessage(QtInfoMsg,
                             QRegularExpression(QStringLiteral("^VK API Error Code: %1, ").arg(error)));
    SearchRig rig(m_userId, m_token);
    rig.search.startSearchWithPhrase(link);
    QVERIFY(rig.finished.wait(20000));

    const QList<QJsonObject> api = requestsWith(m_sandbox.requests(), QStringLiteral("POST"));
    // One request in the refused cases as well: the search does not try again without the key or
    // by another method.
    QCOMPARE(api.size(), 1);
    QCOMPARE(api[0].value("path").toString(), QStringLiteral("/method/audio.get"));
    bool token = false;
    QCOMPARE(formWithoutToken(api[0], &token), formOf(form + QStringList{"offset=0", "count=300", "v=5.24"}));
    QVERIFY(token);
    QCOMPARE(rig.bannerText(0), qtTrId("PROCESS_SEARCH_MESSAGE_LINK"));
    QCOMPARE(rig.fieldTexts.size(), 0);

    QStringList listed;
    for (const TBAudioItemPtr &item : rig.search.resultList()->results())
        listed << item->ownerId() + u'_' + item->vkID();
    // Joined in row order, so this also checks that the playlist's order is kept. For a refused
    // playlist both sides are empty.
    QCOMPARE(listed.join(u','), ids);
    if (error) {
        // Refused: nothing is listed.
        QCOMPARE(rig.lastBanner(), qtTrId("PROCESS_SEARCH_EMPTY_TEXT"));
        // No rows, hence no probes to wait for.
        return;
    }
    for (const TBAudioItemPtr &item : rig.search.resultList()->results())
        QTRY_VERIFY2(item->size() > 0, qPrintable(item->vkID()));
}

void TestSearchRequests::emptyLinkSendsNothing() {
    SearchRig rig(m_userId, m_token);
    for (const QString &link : {QStringLiteral("https://vk.com/"), QStringLiteral("vk.com/?w=")}) {
        rig.search.startSearchWithPhrase(link);
        // Read straight after the call: these links are turned down before startSearchWithPhrase()
        // returns, so there is no signal to wait for.
        QCOMPARE(rig.lastBanner(), qtTrId("PROCESS_SEARCH_EMPTY_TEXT"));
    }
    // A later search proves nothing was queued before it.
    rig.search.startSearchWithPhrase(QStringLiteral("%recommend%"));
    QVERIFY(rig.finished.wait(20000));
    const QList<QJsonObject> log = m_sandbox.requests();
    // Only the first entry is examined, as probes for the recommended tracks may follow it.
    QCOMPARE(log.first().value("path").toString(), QStringLiteral("/method/audio.getRecommendations"));
}

void TestSearchRequests::downloadedTracksAreNotProbed() {
    // The first search tells the tracks' ids.
    QStringList vkIDs;
    {
        // Limited to this block, so the first rig is gone before the log is cleared.
        SearchRig first(m_userId, m_token);
        first.search.startSearchWithPhrase(kCherTracks);
        QVERIFY(first.finished.wait(20000));
        for (const TBAudioItemPtr &item : first.search.resultList()->unsortedResults())
            vkIDs << item->vkID();
        // Waits for the probes too; a late one would otherwise land in the cleared log and upset
        // the count of HEAD requests.
        QTRY_COMPARE_WITH_TIMEOUT(first.probes.size(), vkIDs.size(), 30000);
    }
    QCOMPARE(vkIDs.size(), 12);
    m_sandbox.clearLog();

    // The third track is in the download list: it takes the entry's size and
    // bitrate, and only the others are probed.
    SearchRig rig(m_userId, m_token);
    TBDownloadQueue queue(&rig.player, &rig.player);
    auto *entry = new TBDownloadItem;
    entry->setVkID(vkIDs.at(2));
    entry->setSize(5'000'000);
    entry->setKbps(320);
    // The values set above are meant to be recognisable, so that finding them on the row shows
    // they came from this entry.
    queue.setDownloads({entry});
    // Set before the search, because the match with the download list has to be made before the
    // rows are probed.
    rig.search.setDownloads(&queue);
    rig.search.startSearchWithPhrase(kCherTracks);
    QVERIFY(rig.finished.wait(20000));
    // Twelve tracks less the one already known.
    QTRY_COMPARE_WITH_TIMEOUT(rig.probes.size(), 11, 30000);
    const TBAudioItemPtr downloaded = rig.search.resultList()->unsortedResults().at(2);
    QCOMPARE(downloaded->vkID(), vkIDs.at(2));
    QCOMPARE(downloaded->size(), qint64(5'000'000));
    QCOMPARE(downloaded->kbps(), qint64(320));
    // The entry and the row share one item, not two with equal values.
    QCOMPARE(entry->audioItem(), downloaded);
    // probeFinished carries the track's id, so the spy shows that this track had no probe, and not
    // merely that one is missing.
    QVERIFY(!rig.probes.contains(QVariantList{vkIDs.at(2)}));
    QCOMPARE(requestsWith(m_sandbox.requests(), QStringLiteral("HEAD")).size(), 11);
}

void TestSearchRequests::filterDropsSlowTracks() {
    // The limit itself passes: a track of exactly 128 kbps stays, and the three below it go.
    TBSettings::setValue(TBSettings::FilterKbps, 128);
    // Every probe answers slowly: six go out together, and each further one
    // only once one of the six before it has answered.
    QVERIFY(m_sandbox.control(
        {{"faults", QJsonArray{QJsonObject{{"path", "/audio/*"}, {"method", "HEAD"}, {"delay_ms", 400}}}}}));

    SearchRig rig(m_userId, m_token);
    rig.search.startSearchWithPhrase(kCherTracks);
    QVERIFY(rig.finished.wait(20000));
    // Taken while the delayed probes are still out, since rows vanish from this list as answers
    // arrive.
    const QList<TBAudioItemPtr> vkOrder = rig.search.resultList()->unsortedResults();
    QCOMPARE(vkOrder.size(), 12);
    // No bitrate is known yet, so the first result still counts the slow tracks.
    QCOMPARE(rig.lastBanner(), qtTrId("Recieved:") + " 12");
    QTRY_COMPARE_WITH_TIMEOUT(rig.probes.size(), 12, 30000);

    // One HEAD per track, at most six at a time to the track host: VK's
    // first six tracks together (no table shows the rows), in whatever order
    // they reach the service, then the next six as those answer.
    const QList<QJsonObject> heads = requestsWith(m_sandbox.requests(), QStringLiteral("HEAD"));
    QCOMPARE(heads.size(), 12);
    // Group 0 covers requests 0 to 5 and group 1 covers 6 to 11. Both sides are sorted because
    // requests sent together may arrive in any order; which tracks form a group is still checked.
    for (int group = 0; group < 2; ++group) {
        QStringList sent;
        QStringList listed;
        for (int i = group * 6; i < group * 6 + 6; ++i) {
            sent << heads[i].value("path").toString();
            listed << QUrl(vkOrder[i]->url()).path();
            // An empty form also shows that the token is not handed to the track host.
            QVERIFY(heads[i].value("form").toObject().isEmpty());
        }
        sent.sort();
        listed.sort();
        QCOMPARE(sent, listed);
    }
    // Six requests within less than one delay cannot have waited for each other's answers.
    QVERIFY(timeOf(heads[0]).msecsTo(timeOf(heads[5])) < 400);
    // The seventh needs a free place, and the first one comes free when a delayed answer has
    // arrived, at least 400 ms on.
    QVERIFY(timeOf(heads[0]).msecsTo(timeOf(heads[6])) >= 400);

    // 96, 96 and 64 kbps are gone, with a running count in the banner.
    QCOMPARE(rig.search.resultList()->results().size(), 9);
    // Filtered tracks leave the unsorted list too, not just the visible one, and move to
    // filteredItems(): 9 + 3 = 12.
    QCOMPARE(rig.search.resultList()->unsortedResults().size(), 9);
    QCOMPARE(rig.search.resultList()->filteredItems().size(), 3);
    // The shuffled list is not narrowed by the filter and keeps the three slow tracks.
    QCOMPARE(rig.search.resultList()->shuffleResults().size(), 12);
    for (const TBAudioItemPtr &item : rig.search.resultList()->results())
        QVERIFY(item->kbps() >= 128);
    QStringList filterBanners;
    // Banners 0 and 1 are the link message and the first result; the filter's own start at 2.
    for (qsizetype i = 2; i < rig.banners.size(); ++i)
        filterBanners << rig.bannerText(i);
    const QString fin = qtTrId("PROCESS_SEARCH_FIN_TEXT");
    const QString filtered = qtTrId("PROCESS_SEARCH_FIN_FILTER");
    // One banner for each dropped track and none for those that pass: 12 - 1 = 11, then 10, then
    // 9.
    QCOMPARE(filterBanners, QStringList({fin + " 11 (" + filtered + " 1)", fin + " 10 (" + filtered + " 2)",
                                         fin + " 9 (" + filtered + " 3)"}));
}

void TestSearchRequests::kbpsSortMovesProbedRows() {
    // No filter, so the twelve rows stay and a change in the model can only be one of order.
    TBSettings::setValue(TBSettings::FilterKbps, 0);
    TBSettings::setValue(TBSettings::SortDescriptorColumn, QStringLiteral("kbps"));
    TBSettings::setValue(TBSettings::SortDescriptorAscending, false);
    SearchRig rig(m_userId, m_token);
    // Reads the column and direction stored just above, so it must come after them and before the
    // search.
    rig.search.resultList()->restoreSort();
    TBResultsModel model(rig.search.resultList());
    QSignalSpy moved(&model, &QAbstractItemModel::layoutChanged);

    // After each answer the probed row stands where a fresh sort puts it.
    int checked = 0;
    QString failure;
    // A mismatch is stored rather than checked here, because QVERIFY inside a lambda would leave
    // just the lambda and let the test run on.
    connect(rig.search.resultList(), &TBResultList::probeFinished, this, [&](const QString &vkID) {
        const QList<TBAudioItemPtr> expected = TBResultOrdering::sorted(
            rig.search.resultList()->unsortedResults(), rig.search.resultList()->sort());
        if (ids(modelRows(model)) != ids(expected))
            failure = QStringLiteral("after %1: %2 != %3").arg(vkID, ids(modelRows(model)), ids(expected));
        ++checked;
    });
    rig.search.startSearchWithPhrase(kCherTracks);
    QVERIFY(rig.finished.wait(20000));
    // Waits on the counter raised at the end of the handler, so the twelve comparisons have been
    // made by the time the result is judged.
    QTRY_COMPARE_WITH_TIMEOUT(checked, 12, 30000);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    // The rows moved, once for each frame in which answers arrived.
    QVERIFY(!moved.isEmpty());
    // Several answers within one frame share a single move, so there may be fewer moves than the
    // twelve answers but not more.
    QVERIFY(moved.size() <= 12);

    // Descending bitrate, equal rates in VK's order.
    const QList<TBAudioItemPtr> rows = modelRows(model);
    for (qsizetype i = 1; i < rows.size(); ++i) {
        QVERIFY(rows[i - 1]->kbps() >= rows[i]->kbps());
        if (rows[i - 1]->kbps() == rows[i]->kbps()) {
            // Among equal rates the earlier track in VK's order stays ahead. Without this rule,
            // rows of the same rate could change places with each new answer.
            QVERIFY(rig.search.resultList()->unsortedResults().indexOf(rows[i - 1]) <
                    rig.search.resultList()->unsortedResults().indexOf(rows[i]));
        }
    }
    QCOMPARE(rows.first()->kbps(), 320);
    QCOMPARE(model.data(model.index(0, TBResultList::KbpsColumn)).toString(), QStringLiteral("320 kbps"));
}

void TestSearchRequests::headerClicksCycleAndStore() {
    TBSettings::setValue(TBSettings::FilterKbps, 0);
    SearchRig rig(m_userId, m_token);
    TBResultsModel model(rig.search.resultList());
    QTableView view;
    view.setModel(&model);
    model.attachHeader(view.horizontalHeader());
    view.resize(900, 400);
    view.show();
    // The clicks aim at positions in the header, which are settled once the window is on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    rig.search.startSearchWithPhrase(kCherTracks);
    QVERIFY(rig.finished.wait(20000));
    // VK's own order is kept as the basis for the expected sorts and for the return to no sort at
    // all.
    const QList<TBAudioItemPtr> vk = rig.search.resultList()->unsortedResults();
    QHeaderView *header = view.horizontalHeader();
    // The click goes to the viewport, where a header receives its mouse events, and 10 pixels into
    // the section: at the very edge it would grab the handle for resizing the column.
    auto click = [header] {
        QTest::mouseClick(
            header->viewport(), Qt::LeftButton, {},
            QPoint(header->sectionViewportPosition(TBResultList::DurationColumn) + 10, header->height() / 2));
    };

    click();
    QCOMPARE(ids(modelRows(model)), ids(TBResultOrdering::sorted(vk, TBSortDescriptor{"duration", true})));
    QCOMPARE(TBSettings::stringValue(TBSettings::SortDescriptorColumn), QStringLiteral("duration"));
    QCOMPARE(TBSettings::boolValue(TBSettings::SortDescriptorAscending), true);
    click();
    QCOMPARE(ids(modelRows(model)), ids(TBResultOrdering::sorted(vk, TBSortDescriptor{"duration", false})));
    QCOMPARE(TBSettings::boolValue(TBSettings::SortDescriptorAscending), false);
    // Makes sure the sorted order differs from VK's, as the check after the third click would
    // otherwise pass without any change.
    QVERIFY(ids(modelRows(model)) != ids(vk));
    click();
    QCOMPARE(ids(modelRows(model)), ids(vk));
    // The third click is stored as well, under the name "default" and ascending, so that a restart
    // does not bring back the earlier column.
    QCOMPARE(TBSettings::stringValue(TBSettings::SortDescriptorColumn), QStringLiteral("default"));
    QCOMPARE(TBSettings::boolValue(TBSettings::SortDescriptorAscending), true);

    // A new controller (a restart) takes the stored sort back.
    click();
    click();
    // Its result list is new and knows nothing of the clicks, so the descending sort can only come
    // from the stored settings.
    TBSearchRequests restarted(&rig.player, &rig.player);
    restarted.resultList()->restoreSort();
    QCOMPARE(restarted.resultList()->sort(), TBSort(TBSortDescriptor{"duration", false}));
}

void TestSearchRequests::newSearchGoesAheadOfProbes() {
    // Twelve probes, six at a time and 300 ms each, take at least two rounds, which leaves time to
    // start the second search among them.
    QVERIFY(m_sandbox.control(
        {{"faults", QJsonArray{QJsonObject{{"path", "/audio/*"}, {"method", "HEAD"}, {"delay_ms", 300}}}}}));
    SearchRig rig(m_userId, m_token);
    rig.search.startSearchWithPhrase(kCherTracks);
    QVERIFY(rig.finished.wait(20000));
    const QList<TBAudioItemPtr> firstList = rig.search.resultList()->unsortedResults();
    const qsizetype first = firstList.size();
    // Checks the premise: if the probes were done already, the order of the requests would say
    // nothing.
    QVERIFY(rig.probes.size() < first);

    // The API call does not wait for the file server: it goes out while the
    // first list's probes are still on their way, and they all still answer.
    rig.search.startSearchWithPhrase(QStringLiteral("Glass"));
    QVERIFY(rig.finished.wait(20000));
    const QList<QJsonObject> log = m_sandbox.requests();
    qsizetype searchAt = -1;
    qsizetype headsBefore = 0;
    // Counts the probes logged ahead of the search call. Those logged after it had to let it pass.
    for (qsizetype i = 0; i < log.size(); ++i) {
        if (log[i].value("path").toString() == QLatin1String("/method/audio.search")) {
            searchAt = i;
            break;
        }
        if (log[i].value("method").toString() == QLatin1String("HEAD"))
            ++headsBefore;
    }
    // Rules out both -1, no search call found, and 0, as the first list's own request stands
    // before it.
    QVERIFY(searchAt > 0);
    QVERIFY(headsBefore < first);
    QVERIFY(!rig.search.resultList()->results().isEmpty());
    QVERIFY(rig.search.resultList()->unsortedResults() != firstList);
    // At least as many, not exactly: the probes of the second list report to the same spy.
    QTRY_VERIFY_WITH_TIMEOUT(rig.probes.size() >= first, 20000);
}

void TestSearchRequests::shownRowsProbedFirst() {
    // A first search tells the tracks' addresses.
    TBSettings::setValue(TBSettings::FilterKbps, 0);
    SearchRig rig(m_userId, m_token);
    rig.search.startSearchWithPhrase(kCherTracks);
    QVERIFY(rig.finished.wait(20000));
    // The probes of the first search must be over, or they would take places from the second
    // search and blur its order.
    QTRY_COMPARE_WITH_TIMEOUT(rig.probes.size(), 12, 30000);
    QStringList paths;
    for (const TBAudioItemPtr &item : rig.search.resultList()->unsortedResults())
        paths << QUrl(item->url()).path();
    QCOMPARE(paths.size(), 12);

    // The six probes sent first answer one after another, 150 ms apart; the
    // table is scrolled to rows 9 to 11 meanwhile.
    QJsonArray faults;
    // Delays from 150 to 900 ms free one place at a time, so the next six probes leave in a
    // definite order. With equal delays they would leave together and could not be ranked.
    for (int i = 0; i < 6; ++i)
        faults.append(QJsonObject{{"path", paths[i]}, {"method", "HEAD"}, {"delay_ms", 150 * (i + 1)}});
    QVERIFY(m_sandbox.control({{"faults", faults}}));
    m_sandbox.clearLog();
    rig.search.startSearchWithPhrase(kCherTracks);
    QVERIFY(rig.finished.wait(20000));
    // First row and number of rows, so 9, 10 and 11. The first six probes are already out by now;
    // the call can only reorder those still waiting.
    rig.search.setVisibleRows(9, 3);
    // The spy was not emptied: 12 probes of the first search and 12 of the second.
    QTRY_COMPARE_WITH_TIMEOUT(rig.probes.size(), 24, 30000);

    QStringList heads;
    for (const QJsonObject &head : requestsWith(m_sandbox.requests(), QStringLiteral("HEAD")))
        heads << head.value("path").toString();
    QCOMPARE(heads.size(), 12);
    // The first six left together, so their set is checked and not their sequence.
    QStringList firstSix = heads.mid(0, 6);
    firstSix.sort();
    QStringList expectedSix = paths.mid(0, 6);
    expectedSix.sort();
    QCOMPARE(firstSix, expectedSix);
    // The rows on screen go before the rest of VK's order.
    QCOMPARE(heads.mid(6), (QStringList{paths[9], paths[10], paths[11], paths[6], paths[7], paths[8]}));
}

void TestSearchRequests::offlineAndSignedOutSendNothing() {
    SearchRig rig(m_userId, m_token);
    // The session is valid at first, so the refusal comes from the missing connection alone.
    // Further down it is the other way round, online but signed out.
    rig.player.setInternetAvailable(false);
    rig.search.startSearchWithPhrase(QStringLiteral("anything"));
    // Read without a wait: the refusal is reported before startSearchWithPhrase() returns.
    QCOMPARE(rig.player.errors.size(), 1);
    QCOMPARE(rig.player.errors[0].error.code(), -1009L);
    QCOMPARE(rig.player.alertView()->text(), qtTrId("ALERT_CONNECTION_OFF"));

    rig.search.setSessionProvider([] { return TBSearchRequests::Session{}; });
    rig.player.setInternetAvailable(true);
    rig.search.startSearchWithPhrase(QStringLiteral("anything"));
    QCOMPARE(rig.lastBanner(), qtTrId("ALERT_CONNECTION_VK_LOGGEDOUT"));
    QCOMPARE(TBAlertView::colorOf(rig.banner(rig.banners.size() - 1).kind), QColor(0xE8, 0x34, 0x25));
    // The progress state is not touched by either refusal, so nothing has to be switched back.
    QCOMPARE(rig.progress.size(), 0);
    QVERIFY(m_sandbox.requests().isEmpty());
}

void TestSearchRequests::transportFailureKeepsResults() {
    SearchRig rig(m_userId, m_token);
    rig.search.startSearchWithPhrase(QStringLiteral("Neon"));
    QVERIFY(rig.finished.wait(20000));
    // Kept to show that the failed search leaves the same items in place, in the same order.
    const QList<TBAudioItemPtr> before = rig.search.resultList()->results();
    QVERIFY(!before.isEmpty());

    QVERIFY(m_sandbox.control(
        {{"faults", QJsonArray{QJsonObject{{"path", "/method/audio.search"}, {"status", 500}}}}}));
    rig.search.startSearchWithPhrase(QStringLiteral("Glass"));
    QVERIFY(rig.finished.wait(20000));
    // searchFinished is sent for a failure too, with false, so whoever waits for the end of a
    // search need not listen for errors.
    QCOMPARE(rig.finished.last().at(0).toBool(), false);
    QCOMPARE(rig.search.resultList()->results(), before);
    QCOMPARE(rig.progress.last().at(0).toBool(), false);
    QCOMPARE(rig.player.errors.size(), 1);
    // A 500 answer has its own code, distinct from the -1017 that malformedAnswer() expects for a
    // body that cannot be read.
    QCOMPARE(rig.player.errors[0].error.code(), -1011L);
    // The failure names the host; the field shows the phrase of the list on
    // screen again, not the one that failed.
    QCOMPARE(rig.player.errors[0].error.host, m_sandbox.baseUrl().host());
    QCOMPARE(rig.fieldTexts.last().at(0).toString(), QStringLiteral("Neon"));

    // The same after a list of a link, whose phrase the field kept as typed.
    QVERIFY(m_sandbox.control({{"clear_faults", true}}));
    // The fault has no limit on its use, so it is lifted above for this search and set again for
    // the next.
    rig.search.startSearchWithPhrase(kCherTracks);
    QVERIFY(rig.finished.wait(20000));
    QVERIFY(m_sandbox.control(
        {{"faults", QJsonArray{QJsonObject{{"path", "/method/audio.search"}, {"status", 500}}}}}));
    rig.search.startSearchWithPhrase(QStringLiteral("Glass"));
    QVERIFY(rig.finished.wait(20000));
    // The search for the link sent no text to the field itself; after the failure the link is put
    // back in full, not tidied as a free phrase would be.
    QCOMPARE(rig.fieldTexts.last().at(0).toString(), kCherTracks);
}

void TestSearchRequests::wallPostTellsTheCount() {
    SearchRig rig(m_userId, m_token);
    rig.search.startSearchWithPhrase(QStringLiteral("https://vk.com/wall") + TBSandbox::postWithAudio);
    QVERIFY(rig.finished.wait(20000));
    QCOMPARE(rig.search.resultList()->results().size(), 3);
    // Nothing was withheld, so the banner gives the number alone, without the part in brackets.
    QCOMPARE(rig.lastBanner(), qtTrId("Recieved:") + QStringLiteral(" 3"));
    QCOMPARE(rig.banner(rig.banners.size() - 1).kind, TBNotice::Kind::Information);
}

void TestSearchRequests::vkErrorEmptiesResults() {
    SearchRig rig(m_userId, m_token);
    rig.search.startSearchWithPhrase(kCherTracks);
    QVERIFY(rig.finished.wait(20000));
    QVERIFY(!rig.search.resultList()->results().isEmpty());
    // Remembered because the error answer below empties the rows but leaves this number as it was.
    const qint64 hidden = rig.search.resultList()->hiddenByCopyright();

    // The error comes inside an answer from VK that arrives in good order, unlike the failed
    // transfer in transportFailureKeepsResults(), which keeps the old rows.
    QVERIFY(m_sandbox.control(
        {{"faults", QJsonArray{QJsonObject{{"path", "/method/audio.get"}, {"vk_error", 6}}}}}));
    // An empty phrase asks for the user's own music, which goes through audio.get and so meets the
    // fault.
    rig.search.startSearchWithPhrase(QString());
    QVERIFY(rig.finished.wait(20000));
    QVERIFY(rig.search.resultList()->results().isEmpty());
    QCOMPARE(rig.search.resultList()->hiddenByCopyright(), hidden);
    QCOMPARE(rig.lastBanner(), qtTrId("PROCESS_SEARCH_EMPTY_TEXT"));
    QCOMPARE(TBAlertView::colorOf(rig.banner(rig.banners.size() - 1).kind), QColor(0xFF, 0x99, 0x00));
    // VK's refusal is told by the banner alone; the player's errors stay reserved for failed
    // transfers and unreadable answers.
    QVERIFY(rig.player.errors.isEmpty());
}

void TestSearchRequests::malformedAnswer() {
    QVERIFY(m_sandbox.control({{"faults", QJsonArray{QJsonObject{{"path", "/method/audio.getRecommendations"},
                                                                 {"malformed_json", true}}}}}));
    SearchRig rig(m_userId, m_token);
    rig.search.startSearchWithPhrase(QStringLiteral("%recommend%"));
    QVERIFY(rig.finished.wait(20000));
    QCOMPARE(rig.finished.last().at(0).toBool(), false);
    QCOMPARE(rig.player.errors.size(), 1);
    QCOMPARE(rig.player.errors[0].error.code(), -1017L);
    // The rig ran no search before this one, so the list was empty from the start and must stay
    // so.
    QVERIFY(rig.search.resultList()->results().isEmpty());
    QCOMPARE(rig.progress.last().at(0).toBool(), false);
}

void TestSearchRequests::probeFailures_data() {
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<qint64>("size");
    // An answer without a length gives -1, which keeps it apart from the 0 of a track that was not
    // found. The path covers the track files and not the API calls, so the list itself still
    // arrives.
    QTest::newRow("no length") << QJsonObject{{"path", "/audio/*"}, {"no_content_length", true}}
                               << qint64(-1);
    QTest::newRow("not found") << QJsonObject{{"path", "/audio/*"}, {"status", 404}} << qint64(0);
}

void TestSearchRequests::probeFailures() {
    QFETCH(QJsonObject, fault);
    QFETCH(qint64, size);
    // A high limit makes the test strict: if an unknown bitrate of 0 were compared with 320, the
    // twelve rows would all be dropped.
    TBSettings::setValue(TBSettings::FilterKbps, 320);
    QVERIFY(m_sandbox.control({{"faults", QJsonArray{fault}}}));
    SearchRig rig(m_userId, m_token);
    rig.search.startSearchWithPhrase(kCherTracks);
    QVERIFY(rig.finished.wait(20000));
    // A failed probe still counts as finished, which frees its place for the next one.
    QTRY_COMPARE_WITH_TIMEOUT(rig.probes.size(), 12, 30000);
    // Nothing is dropped and nothing is known.
    QCOMPARE(rig.search.resultList()->results().size(), 12);
    QVERIFY(rig.search.resultList()->filteredItems().isEmpty());
    for (const TBAudioItemPtr &item : rig.search.resultList()->results()) {
        QCOMPARE(item->size(), size);
        QCOMPARE(item->kbps(), 0);
    }
    // Failed probes are not reported as errors to the player; with a dozen of them the messages
    // would pile up.
    QVERIFY(rig.player.errors.isEmpty());
}

QTEST_MAIN(TestSearchRequests)
#include "tst_searchrequests.moc"
