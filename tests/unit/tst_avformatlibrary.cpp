#include "hls/TBAvFormatLibrary.h"
#include "hls/TBMpegTsAudio.h"

#include <QFile>
#include <QTest>

// FFmpeg is loaded the first time a segment is taken apart, not with the
// program: a start that downloads no HLS track maps none of its libraries.
class TestAvFormatLibrary : public QObject {
    Q_OBJECT

    static bool libavformatMapped() {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/libavformat.so");
    }

private Q_SLOTS:
    void loadedByTheFirstSegmentTakenApart() {
        QVERIFY(!libavformatMapped());
        QByteArray frames;
        QString error;
        // Refused by its first byte, and the size probe's own scan: neither needs FFmpeg.
        QVERIFY(!TBMpegTsAudio::extract(QByteArray(376, 'x'), &frames, &error));
        QCOMPARE(error, QStringLiteral("The segment is not MPEG-TS"));
        QVERIFY(TBMpegTsAudio::firstAudioBytes(QByteArray(376, 'x')).isEmpty());
        QVERIFY(!libavformatMapped());
        // Null packets (PID 0x1fff): a transport stream without any audio.
        QByteArray nulls;
        for (int i = 0; i < 8; ++i)
            nulls += QByteArray("\x47\x1f\xff\x10", 4) + QByteArray(184, '\xff');
        QVERIFY(!TBMpegTsAudio::extract(nulls, &frames, &error));
        QVERIFY(frames.isEmpty());
        QVERIFY(libavformatMapped());
    }

    void functionsOfTheBuiltAgainstVersion() {
        QString error;
        const TBAvFormatLibrary *library = TBAvFormatLibrary::load(&error);
        QVERIFY2(library, qPrintable(error));
        QVERIFY(error.isEmpty());
        QCOMPARE(TBAvFormatLibrary::load(), library);
        AVPacket *packet = library->packetAlloc();
        QVERIFY(packet);
        library->packetFree(&packet);
        QVERIFY(!packet);
        QVERIFY(library->findInputFormat("mpegts"));
    }
};

QTEST_GUILESS_MAIN(TestAvFormatLibrary)
#include "tst_avformatlibrary.moc"
