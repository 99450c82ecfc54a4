#include "core/TBAudioItem.h"
#include "search/TBSizeProbeQueue.h"

#include <QTest>

namespace {

TBAudioItemPtr track(int id, const QString &host = QStringLiteral("cs1.example")) {
    return std::make_shared<TBAudioItem>(QStringLiteral("A"), QStringLiteral("T"), 200, 0, 0,
                                         QStringLiteral("https://%1/%2.mp3").arg(host).arg(id),
                                         QString::number(id), QStringLiteral("-7"), false);
}

// A host's requests as a client would count them: each sent probe is one
// until answer() takes it back.
struct Rig {
    QHash<QString, int> load;
    QStringList sent; // vkIDs in the order sent
    QList<TBAudioItemPtr> shown;
    TBSizeProbeQueue queue{2,
                           [this](const TBSizeProbeQueue::Probe &probe) {
                               sent << probe.vkID;
                               ++load[QUrl(probe.url).host()];
                           },
                           [this](const QString &host) { return load.value(host); },
                           [this] { return shown; }};

    void answer(const QString &host = QStringLiteral("cs1.example")) {
        --load[host];
        queue.start();
    }
};

} // namespace

class TestSizeProbeQueue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hostRoomInOrder();
    void shownRowsFirst();
    void hostsHaveRoomsOfTheirOwn();
    void goneTracksStillProbed();
};

void TestSizeProbeQueue::hostRoomInOrder() {
    Rig rig;
    QList<TBAudioItemPtr> items;
    for (int i = 1; i <= 5; ++i) {
        items << track(i);
        rig.queue.enqueue(items.last());
    }
    // Nothing goes before start().
    QVERIFY(rig.sent.isEmpty());
    rig.queue.start();
    QCOMPARE(rig.sent, (QStringList{"1", "2"}));
    rig.queue.start();
    QCOMPARE(rig.sent.size(), 2);
    rig.answer();
    QCOMPARE(rig.sent, (QStringList{"1", "2", "3"}));
    rig.answer();
    rig.answer();
    QCOMPARE(rig.sent, (QStringList{"1", "2", "3", "4", "5"}));
    QCOMPARE(rig.queue.waitingCount(), 0);
    // A second list waits behind what is left of the first.
    rig.queue.enqueue(track(6));
    rig.queue.start();
    QCOMPARE(rig.sent.size(), 5);
    rig.answer();
    QCOMPARE(rig.sent.last(), QStringLiteral("6"));
}

void TestSizeProbeQueue::shownRowsFirst() {
    Rig rig;
    QList<TBAudioItemPtr> items;
    for (int i = 1; i <= 8; ++i) {
        items << track(i);
        rig.queue.enqueue(items.last());
    }
    // The table shows rows of tracks 5 and 6 (a sort put them on top).
    rig.shown = {items[4], items[5]};
    rig.queue.start();
    QCOMPARE(rig.sent, (QStringList{"5", "6"}));
    // Scrolled to tracks 7 and 5: the one already sent is passed over.
    rig.shown = {items[6], items[4]};
    rig.answer();
    QCOMPARE(rig.sent, (QStringList{"5", "6", "7"}));
    rig.answer();
    rig.answer();
    rig.answer();
    // Then VK's order, without the tracks sent before their turn.
    QCOMPARE(rig.sent, (QStringList{"5", "6", "7", "1", "2", "3"}));
    for (int i = 0; i < 4; ++i)
        rig.answer();
    QCOMPARE(rig.sent, (QStringList{"5", "6", "7", "1", "2", "3", "4", "8"}));
    QCOMPARE(rig.queue.waitingCount(), 0);
}

void TestSizeProbeQueue::hostsHaveRoomsOfTheirOwn() {
    Rig rig;
    for (int i = 1; i <= 3; ++i)
        rig.queue.enqueue(track(i, QStringLiteral("a.example")));
    for (int i = 4; i <= 6; ++i)
        rig.queue.enqueue(track(i, QStringLiteral("b.example")));
    // A shown track of a full host waits; other hosts are not held up by it.
    rig.load[QStringLiteral("a.example")] = 2;
    rig.queue.start();
    QCOMPARE(rig.sent, (QStringList{"4", "5"}));
    rig.answer(QStringLiteral("a.example"));
    QCOMPARE(rig.sent, (QStringList{"4", "5", "1"}));
    rig.answer(QStringLiteral("b.example"));
    QCOMPARE(rig.sent, (QStringList{"4", "5", "1", "6"}));
}

void TestSizeProbeQueue::goneTracksStillProbed() {
    Rig rig;
    rig.queue.enqueue(track(1));
    rig.queue.enqueue(track(2));
    rig.queue.enqueue(track(3));
    // The list that held them was replaced: their probes still go, with what
    // they kept of their tracks.
    rig.shown = {track(9)};
    rig.queue.start();
    rig.answer();
    rig.answer();
    QCOMPARE(rig.sent, (QStringList{"1", "2", "3"}));
}

QTEST_GUILESS_MAIN(TestSizeProbeQueue)
#include "tst_sizeprobequeue.moc"
