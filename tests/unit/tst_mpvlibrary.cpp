#include "player/TBMpvEngine.h"
#include "player/TBMpvLibrary.h"
#include "player/TBPlaybackItem.h"

#include <QFile>
#include <QTest>

using Status = TBPlaybackItem::Status;

// libmpv is loaded by the first engine call that talks to mpv, not with the
// program: a start that plays nothing maps none of its libraries.
class TestMpvLibrary : public QObject {
    Q_OBJECT

    // Whether this process has libmpv mapped.
    static bool libmpvMapped() {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libmpv.so");
    }

private Q_SLOTS:
    void loadedByTheFirstCallToMpv() {
        QVERIFY(!libmpvMapped());
        TBMpvEngine engine;
        // What the player controller gives a new engine needs no mpv yet.
        TBPlaybackItem *initial = engine.setInitialItem(QStringLiteral("/nonexistent/silent.mp3"));
        engine.setVolume(0.3f);
        QCOMPARE(engine.currentItem(), initial);
        QCOMPARE(engine.volume(), 0.3f);
        QCOMPARE(engine.status(), Status::Unknown);
        QCOMPARE(engine.rate(), 0.0);
        QVERIFY(!libmpvMapped());
        engine.setAudioOutput(QStringLiteral("null"));
        QCOMPARE(engine.status(), Status::ReadyToPlay);
        QVERIFY(libmpvMapped());
        // Once mpv runs, the item that waited is loaded (and this one is missing).
        QTRY_COMPARE(initial->status(), Status::Failed);
    }

    void functionsOfTheBuiltAgainstVersion() {
        QString error;
        const TBMpvLibrary *library = TBMpvLibrary::load(&error);
        QVERIFY2(library, qPrintable(error));
        QVERIFY(error.isEmpty());
        QCOMPARE(TBMpvLibrary::load(), library);
        QCOMPARE(QByteArray(library->errorString(MPV_ERROR_SUCCESS)), QByteArray("success"));
        mpv_handle *handle = library->create();
        QVERIFY(handle);
        library->terminateDestroy(handle);
    }
};

QTEST_GUILESS_MAIN(TestMpvLibrary)
#include "tst_mpvlibrary.moc"
