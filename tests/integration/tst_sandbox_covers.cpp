/*
 * Checks album covers from both ends: what audio.get says about them and what the cover addresses
 * deliver. One sandbox, started in initTestCase() with a demo login, serves the whole class, and
 * the tests only read from it, so their order does not matter. track() fetches the metadata of a
 * single track, while the picture tests build their paths by hand as owner, album and size. The
 * expected ids and sizes are those of the sandbox's default catalogue and must change along with
 * it.
 */
#include "TBSandbox.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QJsonArray>
#include <QtTest>

// Album covers of the sandbox: the album object with its thumb on every track of an album, only the
// sizes an album offers, and real square PNG pictures of those sizes behind the addresses.
class TestSandboxCovers : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void tracksCarryTheirAlbum_data();
    void tracksCarryTheirAlbum();
    void picturesHaveTheirSize_data();
    void picturesHaveTheirSize();
    void sizesNotOfferedAreNotFound_data();
    void sizesNotOfferedAreNotFound();
    void albumsLookDifferentAndStayTheSame();

private:
    QJsonObject track(qint64 ownerId, qint64 trackId);

    TBSandbox m_sandbox;
    QString m_token;
};

// QtTest runs this before the other slots and skips them if it fails, so they can rely on a
// running sandbox and a token.
void TestSandboxCovers::initTestCase() {
    QVERIFY(m_sandbox.start());
    m_token = m_sandbox.tokenFor("demo", "demo");
    QVERIFY(!m_token.isEmpty());
}

// Searches the owner's first 300 tracks and returns an empty object when the id is not among them
// or the call failed. Callers must therefore compare the id before trusting other values.
QJsonObject TestSandboxCovers::track(qint64 ownerId, qint64 trackId) {
    const QJsonObject answer = m_sandbox.api(
        "audio.get",
        {{"owner_id", QString::number(ownerId)}, {"count", "300"}, {"v", "5.24"}, {"access_token", m_token}});
    const QJsonArray items = answer.value("response").toObject().value("items").toArray();
    for (const QJsonValue &item : items) {
        if (item.toObject().value("id").toInteger() == trackId)
            return item.toObject();
    }
    return {};
}

void TestSandboxCovers::tracksCarryTheirAlbum_data() {
    QTest::addColumn<qint64>("ownerId");
    QTest::addColumn<qint64>("trackId");
    QTest::addColumn<qint64>("albumId");
    QTest::addColumn<QList<int>>("sizes");
    const QList<int> all{34, 68, 135, 270, 300, 600, 1200};
    // The casts are needed: QtTest wants the type of each value to match its column exactly, and a
    // bare 1001 is an int.
    QTest::newRow("Favourites") << qint64(1001) << qint64(10001) << qint64(501) << all;
    QTest::newRow("Русское") << qint64(1001) << qint64(10014) << qint64(502) << all;
    QTest::newRow("Road trip, three sizes")
        << qint64(1002) << qint64(20001) << qint64(503) << QList<int>{68, 300, 600};
    // Album id 0 stands for a track that must have no album at all.
    QTest::newRow("no album") << qint64(1001) << qint64(10013) << qint64(0) << QList<int>{};
}

void TestSandboxCovers::tracksCarryTheirAlbum() {
    QFETCH(qint64, ownerId);
    QFETCH(qint64, trackId);
    QFETCH(qint64, albumId);
    QFETCH(QList<int>, sizes);
    const QJsonObject item = track(ownerId, trackId);
    QCOMPARE(item.value("id").toInteger(), trackId);
    // Leaving here also keeps the empty size list of this row away from last(), which needs at
    // least one element.
    if (!albumId) {
        QVERIFY(!item.contains("album"));
        return;
    }
    const QJsonObject album = item.value("album").toObject();
    QCOMPARE(album.value("id").toInteger(), albumId);
    QCOMPARE(album.value("owner_id").toInteger(), ownerId);
    QVERIFY(!album.value("title").toString().isEmpty());
    QVERIFY(!album.value("access_key").toString().isEmpty());
    const QJsonObject thumb = album.value("thumb").toObject();
    // The sizes are listed in ascending order, so the last is the largest: 600 for album 503, 1200
    // for the others.
    QCOMPARE(thumb.value("width").toInt(), sizes.last());
    QCOMPARE(thumb.value("height").toInt(), sizes.last());
    // The loop covers the sizes an album lacks as well: for album 503, photo_68 must be there and
    // photo_34 must not.
    for (int size : {34, 68, 135, 270, 300, 600, 1200}) {
        const QString key = QStringLiteral("photo_%1").arg(size);
        QCOMPARE(thumb.contains(key), sizes.contains(size));
        if (sizes.contains(size))
            QCOMPARE(thumb.value(key).toString(),
                     m_sandbox.url(QStringLiteral("/covers/%1_%2_%3.png").arg(ownerId).arg(albumId).arg(size))
                         .toString());
    }
}

void TestSandboxCovers::picturesHaveTheirSize_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("size");
    QTest::newRow("34") << "/covers/1001_501_34.png" << 34;
    QTest::newRow("300") << "/covers/1001_502_300.png" << 300;
    QTest::newRow("1200") << "/covers/1001_501_1200.png" << 1200;
    QTest::newRow("68 of three") << "/covers/1002_503_68.png" << 68;
}

void TestSandboxCovers::picturesHaveTheirSize() {
    QFETCH(QString, path);
    QFETCH(int, size);
    const auto response = m_sandbox.fetch("GET", m_sandbox.url(path));
    QCOMPARE(response.status, 200);
    QCOMPARE(response.header("Content-Type"), QByteArray("image/png"));
    QVERIFY(!response.header("ETag").isEmpty());
    QImage image;
    // Naming the format makes the load fail for any other kind of picture, whatever the
    // Content-Type says.
    QVERIFY(image.loadFromData(response.body, "PNG"));
    QCOMPARE(image.size(), QSize(size, size));

    // HEAD must announce the very length that GET delivered.
    const auto head = m_sandbox.fetch("HEAD", m_sandbox.url(path));
    QCOMPARE(head.status, 200);
    QCOMPARE(head.header("Content-Length").toLongLong(), response.body.size());
}

void TestSandboxCovers::sizesNotOfferedAreNotFound_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("size the album lacks") << "/covers/1002_503_34.png";
    // 100 is not among the seven sizes, while the row before asks for a real size that this album
    // does not offer.
    QTest::newRow("size VK never has") << "/covers/1001_501_100.png";
    QTest::newRow("unknown album") << "/covers/1001_599_300.png";
    // Album 501 exists, but under owner 1001, so the owner in the path has to be checked too.
    QTest::newRow("album of another owner") << "/covers/1002_501_300.png";
    QTest::newRow("not a cover name") << "/covers/../catalog.json";
    QTest::newRow("no size") << "/covers/1001_501.png";
}

void TestSandboxCovers::sizesNotOfferedAreNotFound() {
    QFETCH(QString, path);
    QCOMPARE(m_sandbox.fetch("GET", m_sandbox.url(path)).status, 404);
}

void TestSandboxCovers::albumsLookDifferentAndStayTheSame() {
    const QByteArray first = m_sandbox.fetch("GET", m_sandbox.url("/covers/1001_501_135.png")).body;
    const QByteArray again = m_sandbox.fetch("GET", m_sandbox.url("/covers/1001_501_135.png")).body;
    const QByteArray other = m_sandbox.fetch("GET", m_sandbox.url("/covers/1001_502_135.png")).body;
    QVERIFY(!first.isEmpty());
    // A cover has to be the same byte for byte on each request.
    QCOMPARE(again, first);
    QImage a;
    QImage b;
    // The pictures are decoded because differing bytes alone would not prove that they look
    // different.
    QVERIFY(a.loadFromData(first));
    QVERIFY(b.loadFromData(other));
    // The corner's colour is chosen by the album.
    QVERIFY(a.pixel(2, 2) != b.pixel(2, 2));
}

// QImage decodes PNG without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TestSandboxCovers)
#include "tst_sandbox_covers.moc"
