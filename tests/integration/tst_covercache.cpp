/*
 * Runs TBCoverCache against a running sandbox server and judges it by its coverReady and
 * coverFailed signals, the files in its folder and the sandbox's request log. One sandbox serves
 * the whole run, while each test gets an empty folder, a new client and a cleared log, so fetch
 * counts start at zero. The tests build their caches as locals and hand them a function that
 * returns the client. An empty answer from cover() means there is no file yet, and the test then
 * waits in the event loop for a signal.
 */
#include "TBSandbox.h"

#include "core/TBNetworkManager.h"
#include "search/TBCoverCache.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Album covers fetched from the sandbox through the shared HTTP client into a cache folder: once per
// address, kept across restarts, only pictures, and within the size limit by dropping the covers used
// longest ago.
class TestCoverCache : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void fetchedOnceThenServedFromTheFolder();
    void requestsMadeMeanwhileShareOneFetch();
    void goesThroughTheClientsQueue();
    void keptAcrossRestarts();
    void oldestUseGoesFirst();
    void failuresAreNotKeptAndTriedAgain_data();
    void failuresAreNotKeptAndTriedAgain();
    void withoutAClientNothingIsFetched();

private:
    // The sandbox names covers by album and size: "1001_501" and 300 give
    // /covers/1001_501_300.png.
    QString coverUrl(const QString &album, int size) const {
        return m_sandbox.url(QStringLiteral("/covers/%1_%2.png").arg(album).arg(size)).toString();
    }
    int fetchesOf(const QString &url) const { return int(m_sandbox.requests(QUrl(url).path()).size()); }
    // Asks for the cover and waits until the cache has it.
    QString fetched(TBCoverCache &cache, const QString &url);

    TBSandbox m_sandbox;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TBNetworkManager> m_client;
};

void TestCoverCache::initTestCase() {
    QVERIFY(m_sandbox.start());
}

void TestCoverCache::init() {
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_client = std::make_unique<TBNetworkManager>(m_sandbox.baseUrl());
    m_sandbox.clearLog();
}

void TestCoverCache::cleanup() {
    m_client.reset();
    m_dir.reset();
    // The sandbox outlives the test, so a delay left set here would hold up API calls of later
    // tests. cleanup() runs after a failed check too.
    m_sandbox.control({{"clear_faults", true}});
}

// Returns an empty string on a timeout, or when the first signal is for another address, so no
// other fetch may be pending in this cache. The spy is made before cover() so that no signal is
// missed.
QString TestCoverCache::fetched(TBCoverCache &cache, const QString &url) {
    QSignalSpy ready(&cache, &TBCoverCache::coverReady);
    const QString now = cache.cover(url);
    if (!now.isEmpty())
        return now;
    if (!ready.wait(20000))
        return {};
    return ready.first().at(0).toString() == url ? ready.first().at(1).toString() : QString();
}

void TestCoverCache::fetchedOnceThenServedFromTheFolder() {
    TBCoverCache cache([this] { return m_client.get(); }, m_dir->path());
    const QString url = coverUrl("1001_501", 300);
    QSignalSpy ready(&cache, &TBCoverCache::coverReady);
    QVERIFY(cache.cover(url).isEmpty());
    QVERIFY(cache.isFetching(url));
    QVERIFY(ready.wait(20000));
    QCOMPARE(ready.first().at(0).toString(), url);
    const QString file = ready.first().at(1).toString();
    QCOMPARE(QFileInfo(file).absolutePath(), QDir(m_dir->path()).absolutePath());
    QVERIFY2(file.endsWith(".png"), qPrintable(file));
    // The size in the address is also the side of the square picture in pixels.
    QCOMPARE(QImage(file).size(), QSize(300, 300));
    QCOMPARE(cache.size(), QFileInfo(file).size());

    QCOMPARE(cache.cover(url), file);
    QCOMPARE(cache.cachedFile(url), file);
    QVERIFY(!cache.isFetching(url));
    QCOMPARE(fetchesOf(url), 1);
    QVERIFY(cache.cover(QString()).isEmpty());
}

void TestCoverCache::requestsMadeMeanwhileShareOneFetch() {
    TBCoverCache cache([this] { return m_client.get(); }, m_dir->path());
    const QString url = coverUrl("1001_502", 600);
    QSignalSpy ready(&cache, &TBCoverCache::coverReady);
    // The loop never returns to the event loop, so the second and third calls come while the first
    // fetch is still pending.
    for (int i = 0; i < 3; ++i)
        QVERIFY(cache.cover(url).isEmpty());
    QVERIFY(ready.wait(20000));
    QCOMPARE(fetchesOf(url), 1);
    QCOMPARE(ready.size(), 1);
}

void TestCoverCache::goesThroughTheClientsQueue() {
    // One request at a time, and an API call ahead of the cover that the sandbox holds for a while.
    m_client->setRequestsAtOnce(1);
    QVERIFY(
        m_sandbox.control({{"faults", QJsonArray{QJsonObject{{"path", "/method/*"}, {"delay_ms", 1500}}}}}));
    bool apiDone = false;
    // Both callbacks set the flag: it tells that the call has ended, not that it succeeded.
    m_client->callMethod(
        "users.get", {}, nullptr, [&apiDone](const QJsonObject &) { apiDone = true; },
        [&apiDone](const TBError &) { apiDone = true; });

    TBCoverCache cache([this] { return m_client.get(); }, m_dir->path());
    const QString url = coverUrl("1001_501", 68);
    QSignalSpy ready(&cache, &TBCoverCache::coverReady);
    QVERIFY(cache.cover(url).isEmpty());
    // The held call and the waiting cover both count as operations.
    QCOMPARE(m_client->operationCount(), 2);
    QVERIFY(ready.wait(20000));
    // The cover took its turn behind the call.
    QVERIFY(apiDone);
    const QList<QJsonObject> log = m_sandbox.requests();
    QCOMPARE(log.size(), 2);
    QCOMPARE(log.at(0).value("path").toString(), QStringLiteral("/method/users.get"));
    QCOMPARE(log.at(1).value("path").toString(), QUrl(url).path());
    QCOMPARE(log.at(1).value("method").toString(), QStringLiteral("GET"));
}

// A restart is played by destroying the first cache and building a second one on the same folder,
// which can know the cover only from what was left there.
void TestCoverCache::keptAcrossRestarts() {
    const QString url = coverUrl("1002_503", 300);
    QString file;
    {
        TBCoverCache cache([this] { return m_client.get(); }, m_dir->path());
        file = fetched(cache, url);
        QVERIFY(!file.isEmpty());
    }
    // A file that is not one of ours stays untouched and uncounted.
    QFile stranger(QDir(m_dir->path()).filePath("notes.txt"));
    QVERIFY(stranger.open(QIODevice::WriteOnly));
    stranger.write(QByteArray(5000, 'x'));
    stranger.close();

    TBCoverCache again([this] { return m_client.get(); }, m_dir->path());
    QCOMPARE(again.cachedFile(url), file);
    QCOMPARE(again.size(), QFileInfo(file).size());
    QCOMPARE(again.cover(url), file);
    QCOMPARE(fetchesOf(url), 1);

    // A limit of zero takes effect at once and drops every cover, but must not touch the foreign
    // file.
    again.setSizeLimit(0);
    QVERIFY(!QFileInfo::exists(file));
    QVERIFY(stranger.exists());
}

void TestCoverCache::oldestUseGoesFirst() {
    TBCoverCache cache([this] { return m_client.get(); }, m_dir->path());
    const QString a = coverUrl("1001_501", 135);
    const QString b = coverUrl("1001_502", 135);
    const QString c = coverUrl("1002_503", 68);
    const QString fileA = fetched(cache, a);
    const QString fileB = fetched(cache, b);
    QVERIFY(!fileA.isEmpty() && !fileB.isEmpty());
    // Room for these two and no more.
    cache.setSizeLimit(cache.size());
    QCOMPARE(cache.cachedFile(a), fileA);
    QCOMPARE(cache.cachedFile(b), fileB);

    // A is used again after B: B is now the one used longest ago, and goes for the (smaller) third.
    QTRY_VERIFY(QDateTime::currentDateTimeUtc() > QFileInfo(fileB).lastModified().addMSecs(10));
    QCOMPARE(cache.cover(a), fileA);
    const QString fileC = fetched(cache, c);
    QVERIFY(!fileC.isEmpty());
    QVERIFY(cache.size() <= cache.sizeLimit());

    QCOMPARE(cache.cachedFile(a), fileA);
    QVERIFY(cache.cachedFile(b).isEmpty());
    QCOMPARE(cache.cachedFile(c), fileC);
    QVERIFY(QFileInfo::exists(fileA));
    QVERIFY(!QFileInfo::exists(fileB));
    QVERIFY(QFileInfo::exists(fileC));
    // C is smaller than B, so A and C fit once B is gone, and nothing more may be dropped.
    QCOMPARE(cache.size(), QFileInfo(fileA).size() + QFileInfo(fileC).size());
}

void TestCoverCache::failuresAreNotKeptAndTriedAgain_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("not found") << "/covers/1002_503_34.png";
    QTest::newRow("not a picture") << "/";
}

void TestCoverCache::failuresAreNotKeptAndTriedAgain() {
    QFETCH(QString, path);
    const QString url = m_sandbox.url(path).toString();
    TBCoverCache cache([this] { return m_client.get(); }, m_dir->path());
    QSignalSpy failed(&cache, &TBCoverCache::coverFailed);
    QVERIFY(cache.cover(url).isEmpty());
    QVERIFY(failed.wait(20000));
    QCOMPARE(failed.first().at(0).toString(), url);
    QVERIFY(cache.cachedFile(url).isEmpty());
    QCOMPARE(cache.size(), 0);
    QVERIFY(QDir(m_dir->path()).entryList(QDir::Files).isEmpty());

    QVERIFY(cache.cover(url).isEmpty());
    // The spy still holds the first failure; this waits for a further one, which comes only if the
    // address is fetched again.
    QVERIFY(failed.wait(20000));
    QCOMPARE(fetchesOf(url), 2);
}

void TestCoverCache::withoutAClientNothingIsFetched() {
    TBCoverCache cache([] { return nullptr; }, m_dir->path());
    const QString url = coverUrl("1001_501", 300);
    QVERIFY(cache.cover(url).isEmpty());
    // Without a client the address must not stay marked as pending.
    QVERIFY(!cache.isFetching(url));
    QCOMPARE(fetchesOf(url), 0);
}

// No GUI application is needed: QImage reads files without one, and the core application provides
// the event loop the spies wait in.
QTEST_GUILESS_MAIN(TestCoverCache)
#include "tst_covercache.moc"
