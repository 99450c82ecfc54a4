/*
 * Checks a journal that keeps listens waiting per service, next to that service's account, in a
 * JSON file. The tests cover reopening the file, changing the account, loading damaged JSON and
 * keeping the file closed to other users. Each test has its own temporary directory; where
 * persistence matters, one journal object writes and a second one reads the file back through
 * load().
 */
#include "scrobble/TBScrobbleJournal.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

class TestScrobbleJournal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keptAcrossRuns();
    void accountChangeDropsItsListens();
    void unreadableFileIsMovedAside();
    void widenedFileIsMadePrivate();
};

namespace {

// The same n gives equal values, so whole lists can be compared; a different n changes artist,
// title and start time.
TBListen listen(int n) {
    TBListen one;
    one.artist = QStringLiteral("Artist %1").arg(n);
    one.title = QStringLiteral("Title %1").arg(n);
    one.durationSeconds = 200;
    one.startedAt = 1700000000 + n;
    return one;
}

// The owner's bits are left out, so masking a file's permissions with this must leave nothing.
constexpr QFileDevice::Permissions othersMay =
    QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther;

} // namespace

void TestScrobbleJournal::keptAcrossRuns() {
    QTemporaryDir dir;
    const QString path = dir.filePath("journal.json");
    {
        // The inner scope destroys this journal before the next one loads, so what is found later
        // came from the file.
        TBScrobbleJournal journal(path);
        journal.load();
        journal.setAccount("lastfm", {"demo", "secret"});
        for (int i = 0; i < 4; ++i)
            journal.append("lastfm", listen(i));
        // The first two were answered: the second is to be sent again.
        journal.replaceFirst("lastfm", 2, {listen(1)});
        QVERIFY(journal.isWritten());
    }
    QCOMPARE(QFileInfo(path).permissions() & othersMay, QFileDevice::Permissions());
    TBScrobbleJournal again(path);
    again.load();
    QCOMPARE(again.account("lastfm").user, QStringLiteral("demo"));
    QCOMPARE(again.account("lastfm").secret, QStringLiteral("secret"));
    // Listens 0, 1, 2, 3 were appended and the first two replaced by 1, which leaves 1, 2, 3 in
    // that order. The extra parentheses keep the commas in the braces from splitting the macro's
    // arguments.
    QVERIFY((again.listens("lastfm") == QList<TBListen>{listen(1), listen(2), listen(3)}));
    QVERIFY(again.listens("listenbrainz").isEmpty());
}

// The user name decides whether waiting listens are kept, not the secret: "demo" with t2 keeps the
// one from t1, while "other" starts empty.
void TestScrobbleJournal::accountChangeDropsItsListens() {
    QTemporaryDir dir;
    TBScrobbleJournal journal(dir.filePath("journal.json"));
    journal.setAccount("listenbrainz", {"demo", "t1"});
    journal.append("listenbrainz", listen(1));
    // The same account connected again (a new token) keeps what waits.
    journal.setAccount("listenbrainz", {"demo", "t2"});
    QCOMPARE(journal.listens("listenbrainz").size(), 1);
    // Another account, or none, does not get the listens of the one before.
    journal.setAccount("listenbrainz", {"other", "t3"});
    QVERIFY(journal.listens("listenbrainz").isEmpty());
    // Puts a listen in the list again, so that the disconnect below has something to drop.
    journal.append("listenbrainz", listen(2));
    journal.setAccount("listenbrainz", {});
    QVERIFY(journal.listens("listenbrainz").isEmpty());
    QVERIFY(!journal.account("listenbrainz").isConnected());
}

void TestScrobbleJournal::unreadableFileIsMovedAside() {
    QTemporaryDir dir;
    const QString path = dir.filePath("journal.json");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The JSON breaks off inside the array, so it cannot be parsed.
    file.write("{\"lastfm\": {\"user\": \"demo\", \"listens\": [");
    file.close();
    TBScrobbleJournal journal(path);
    journal.load();
    QVERIFY(journal.listens("lastfm").isEmpty());
    // load() must free the path and keep the old bytes under the .broken name, unchanged.
    QVERIFY(!QFileInfo::exists(path));
    QFile aside(path + ".broken");
    QVERIFY(aside.open(QIODevice::ReadOnly));
    QCOMPARE(aside.readAll(), QByteArray("{\"lastfm\": {\"user\": \"demo\", \"listens\": ["));
}

void TestScrobbleJournal::widenedFileIsMadePrivate() {
    QTemporaryDir dir;
    const QString path = dir.filePath("journal.json");
    {
        TBScrobbleJournal journal(path);
        journal.setAccount("lastfm", {"demo", "secret"});
    }
    // Only adds a right for others; the owner's rights stay, so the second journal can still read
    // the file.
    QVERIFY(QFile::setPermissions(path, QFileInfo(path).permissions() | QFileDevice::ReadOther));
    TBScrobbleJournal journal(path);
    journal.load();
    // Nothing has been stored since the file was widened, so load() alone has to narrow it.
    QCOMPARE(QFileInfo(path).permissions() & othersMay, QFileDevice::Permissions());
    QCOMPARE(journal.account("lastfm").secret, QStringLiteral("secret"));
}

QTEST_GUILESS_MAIN(TestScrobbleJournal)
#include "tst_scrobblejournal.moc"
