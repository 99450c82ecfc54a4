/*
 * Drives TBTrackCache against a temporary directory and checks which files remain. An entry takes
 * two steps: the bytes are written to the path from partialFile, then commit turns that file into
 * the entry that entryFile and find report. The file's modification time stands for its last use,
 * so the helpers set it back by hand instead of waiting, and the limit tests rely on that order to
 * tell which entry goes first.
 */
#include "core/TBAudioItem.h"
#include "downloads/TBTrackCache.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A failed QVERIFY returns from this helper but not from the test that called it. The file is
// closed on return, so its full size is in place before commit looks at it.
void writeFile(const QString &path, qint64 bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(bytes, 'x'));
}

void setUsed(const QString &path, int secondsAgo) {
    QFile file(path);
    // ReadWrite keeps the content; WriteOnly alone would cut the file to zero bytes. setFileTime
    // needs an open file.
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-secondsAgo),
                             QFileDevice::FileModificationTime));
}

// A finished entry of the given size, last used that long ago.
void putEntry(TBTrackCache &cache, const QString &key, qint64 bytes, int secondsAgo) {
    writeFile(cache.partialFile(key), bytes);
    QVERIFY(cache.commit(key));
    setUsed(cache.entryFile(key), secondsAgo);
}

} // namespace

// The cache of played tracks on disk: keys, whole entries only, the limit by last use.
class TestTrackCache : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keyOfTrack_data();
    void keyOfTrack();
    void entryIsWholeOrAbsent();
    void partialFilesOfACrashedRunGo();
    void limitRemovesTheLeastRecentlyUsed();
    void clearAndALowerLimit();
};

void TestTrackCache::keyOfTrack_data() {
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("key");
    QTest::newRow("user") << "1001"
                          << "10005"
                          << "1001_10005";
    QTest::newRow("community") << "-2001"
                               << "7"
                               << "-2001_7";
    QTest::newRow("no id") << "1001"
                           << ""
                           << "";
    // The key becomes a file name, so an id with path parts must give an empty key.
    QTest::newRow("not a number") << "1001"
                                  << "../x"
                                  << "";
}

void TestTrackCache::keyOfTrack() {
    QFETCH(QString, owner);
    QFETCH(QString, id);
    QFETCH(QString, key);
    // The constructor takes the id before the owner, the reverse of their order in the key.
    const TBAudioItemPtr track =
        std::make_shared<TBAudioItem>("A", "T", 10, 128, 0, "http://h/a.mp3", id, owner, false);
    QCOMPARE(TBTrackCache::keyOf(*track), key);
}

void TestTrackCache::entryIsWholeOrAbsent() {
    QTemporaryDir dir;
    TBTrackCache cache(dir.path());
    const QString key = QStringLiteral("1_2");
    QVERIFY(cache.entryFile(key).isEmpty());
    writeFile(cache.partialFile(key), 10);
    // Being written is not there yet.
    QVERIFY(cache.entryFile(key).isEmpty());
    QVERIFY(cache.find(key).isEmpty());
    QVERIFY(cache.commit(key));
    QCOMPARE(cache.entryFile(key), QDir(dir.path()).filePath("1_2.mp3"));
    QVERIFY(!QFile::exists(cache.partialFile(key)));
    // Nothing to commit, or an empty write: no entry.
    QVERIFY(!cache.commit(QStringLiteral("3_4")));
    writeFile(cache.partialFile(QStringLiteral("3_4")), 0);
    QVERIFY(!cache.commit(QStringLiteral("3_4")));
    QVERIFY(cache.entryFile(QStringLiteral("3_4")).isEmpty());
    QCOMPARE(cache.sizeBytes(), 10);
    // Using an entry makes it the most recent.
    setUsed(cache.entryFile(key), 3600);
    QVERIFY(!cache.find(key).isEmpty());
    // find must have replaced the time set an hour back; a minute leaves room for a slow run.
    QVERIFY(QFileInfo(cache.entryFile(key)).lastModified().secsTo(QDateTime::currentDateTime()) < 60);
}

void TestTrackCache::partialFilesOfACrashedRunGo() {
    QTemporaryDir dir;
    {
        TBTrackCache cache(dir.path());
        putEntry(cache, QStringLiteral("1_1"), 5, 0);
        writeFile(cache.partialFile(QStringLiteral("1_2")), 7); // the run ends here
    }
    // Only the directory links the two caches: the first is gone with its block, and constructing
    // the second must drop the partial file and keep the entry.
    TBTrackCache next(dir.path());
    QVERIFY(!QFile::exists(next.partialFile(QStringLiteral("1_2"))));
    QVERIFY(next.entryFile(QStringLiteral("1_2")).isEmpty());
    QVERIFY(!next.entryFile(QStringLiteral("1_1")).isEmpty());
}

void TestTrackCache::limitRemovesTheLeastRecentlyUsed() {
    QTemporaryDir dir;
    TBTrackCache cache(dir.path(), 250);
    putEntry(cache, QStringLiteral("1_1"), 100, 300);
    putEntry(cache, QStringLiteral("1_2"), 100, 200);
    // 1_1 is played again: 1_2 is now the one used longest ago.
    QVERIFY(!cache.find(QStringLiteral("1_1")).isEmpty());
    // The third entry brings the total to 300 bytes, over the limit of 250, so one entry of 100
    // goes.
    putEntry(cache, QStringLiteral("1_3"), 100, 0);
    QVERIFY(cache.entryFile(QStringLiteral("1_2")).isEmpty());
    QVERIFY(!cache.entryFile(QStringLiteral("1_1")).isEmpty());
    QVERIFY(!cache.entryFile(QStringLiteral("1_3")).isEmpty());
    QCOMPARE(cache.sizeBytes(), 200);
    // An entry larger than the whole limit: the cache still ends within it.
    writeFile(cache.partialFile(QStringLiteral("1_4")), 300);
    // commit returns true although 300 bytes cannot stay within 250, so its result is no promise
    // that the entry is still there.
    QVERIFY(cache.commit(QStringLiteral("1_4")));
    QVERIFY(cache.sizeBytes() <= 250);
}

void TestTrackCache::clearAndALowerLimit() {
    QTemporaryDir dir;
    TBTrackCache cache(dir.path());
    putEntry(cache, QStringLiteral("1_1"), 100, 20);
    putEntry(cache, QStringLiteral("1_2"), 100, 10);
    // Lowering the limit removes entries at once: 200 bytes exceed 150, and 1_1 was used 10
    // seconds earlier than 1_2.
    cache.setLimitBytes(150);
    QVERIFY(cache.entryFile(QStringLiteral("1_1")).isEmpty());
    QVERIFY(!cache.entryFile(QStringLiteral("1_2")).isEmpty());
    cache.clear();
    QCOMPARE(cache.sizeBytes(), 0);
    QVERIFY(cache.entryFile(QStringLiteral("1_2")).isEmpty());
}

QTEST_GUILESS_MAIN(TestTrackCache)
#include "tst_trackcache.moc"
