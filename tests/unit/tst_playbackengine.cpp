/*
 * Runs the mpv-backed player engine against real files and addresses and checks what a caller
 * sees: item status, position, rate, signals and errors. initTestCase makes the test files once;
 * init gives each test a fresh engine with a null audio output, and cleanup destroys it. Loading
 * and seeking finish later than the calls that ask for them, so the tests run the event loop
 * through waitForStatus, QTRY macros or signal spies before they check results. One test swaps the
 * null output for a pipe that StuckDevice leaves unread, to show that calls return while mpv is
 * blocked.
 */
#include "player/TBMpvEngine.h"
#include "player/TBPlaybackMath.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cmath>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

using Status = TBPlaybackItem::Status;

namespace {

// The reading end of a named pipe that stands for a sound device that has
// stopped taking samples: nothing is read until release() or, should the
// test hang on it, a deadline; from then on everything is read.
class StuckDevice {
public:
    explicit StuckDevice(const QString &path) {
        ::mkfifo(QFile::encodeName(path).constData(), 0600);
        // Open without waiting for a writer, so that mpv's open does not wait either.
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
        m_reader = std::thread([this] { run(); });
    }
    // The order matters: without release() the join could wait for the 15-second deadline, without
    // m_stop the reading loop would not end, and the descriptor may be closed only once the thread
    // has stopped using it.
    ~StuckDevice() {
        release();
        m_stop = true;
        m_reader.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    bool isOpen() const { return m_fd >= 0; }
    // Whether the writer has filled the pipe, so that its next write waits.
    bool isFull() const {
        // FIONREAD gives the bytes queued and F_GETPIPE_SZ the capacity of the pipe. With a
        // capacity of 65536 bytes the pipe counts as full from 61440 on, since a writer can
        // already be waiting while the last 4096 bytes are not filled.
        int queued = 0;
        return ::ioctl(m_fd, FIONREAD, &queued) == 0 && queued >= ::fcntl(m_fd, F_GETPIPE_SZ) - 4096;
    }
    bool releasedByDeadline() const { return m_releasedByDeadline; }
    void release() {
        // The flag is set under the mutex so that run() cannot miss it between testing the flag
        // and going to sleep. A second call, as from the destructor, changes nothing.
        const std::lock_guard lock(m_mutex);
        m_released = true;
        m_wake.notify_all();
    }

private:
    void run() {
        {
            std::unique_lock lock(m_mutex);
            // wait_for returns the last value of the flag, so false means the deadline passed
            // first. Because the flag is tested before sleeping, a release() that came before this
            // thread got here also counts.
            if (!m_wake.wait_for(lock, std::chrono::seconds(15), [this] { return m_released; }))
                m_releasedByDeadline = true;
        }
        char buffer[65536];
        while (!m_stop) {
            // Nothing to read, or no writer at the moment: look again shortly.
            if (::read(m_fd, buffer, sizeof buffer) <= 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    int m_fd = -1;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_released = false;
    std::atomic_bool m_releasedByDeadline = false;
    std::atomic_bool m_stop = false;
    std::thread m_reader;
};

} // namespace

// TBMpvEngine against real files: a 3-second tone made with sox for each run,
// played through mpv's null audio output.
class TestPlaybackEngine : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void mpvTarget_data();
    void mpvTarget();
    void playableCheck_data();
    void playableCheck();
    void playableCompletionIsLaterAndNeedsItsContext();

    void loadsPausedThenPlays();
    void seekMovesThePosition();
    void seekWhileLoadingIsKeptForTheLoadedItem();
    void playsToTheEnd();
    void wholeLocalFileCountsAsBuffered();
    void badItemsFailWithAText_data();
    void badItemsFailWithAText();
    void replacingKeepsOnlyTheNewItem();
    void replacingAnItemByItselfChangesNothing();
    void destroyedCurrentItemIsDropped();
    void initialItemFromResource();
    void volumeIsClamped();
    void stuckSoundDeviceNeverBlocksTheCaller();
    void startsUnderADecimalCommaLocale();

private:
    std::unique_ptr<TBMpvEngine> makeEngine();
    bool waitForStatus(TBPlaybackItem &item, Status status);

    QTemporaryDir m_dir;
    QString m_tone;
    std::unique_ptr<TBMpvEngine> m_engine;
};

// The files made here are shared by the tests and removed with m_dir. A failed check in this
// function keeps Qt Test from running the test functions, so sox has to be installed.
void TestPlaybackEngine::initTestCase() {
    QVERIFY(m_dir.isValid());
    m_tone = m_dir.filePath(QStringLiteral("tone.mp3"));
    QProcess sox;
    // No input (-n), 44100 Hz, one channel, a 440 Hz sine for 3 seconds; the positions and
    // durations checked below depend on that length.
    sox.start(QStringLiteral("sox"),
              {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("44100"), QStringLiteral("-c"),
               QStringLiteral("1"), m_tone, QStringLiteral("synth"), QStringLiteral("3"),
               QStringLiteral("sine"), QStringLiteral("440")});
    QVERIFY2(sox.waitForFinished(30000), "sox did not finish");
    QCOMPARE(sox.exitCode(), 0);
    QVERIFY(QFile::exists(m_tone));

    QFile notAudio(m_dir.filePath(QStringLiteral("not-audio.mp3")));
    QVERIFY(notAudio.open(QIODevice::WriteOnly));
    notAudio.write("<html>404 Not Found</html>\n");
}

// The null output needs no sound hardware. The 50 ms interval lets several periodic ticks arrive
// within the short tone.
std::unique_ptr<TBMpvEngine> TestPlaybackEngine::makeEngine() {
    auto engine = std::make_unique<TBMpvEngine>();
    engine->setAudioOutput(QStringLiteral("null"));
    engine->setPeriodicTimeInterval(std::chrono::milliseconds(50));
    return engine;
}

void TestPlaybackEngine::init() {
    m_engine = makeEngine();
    QCOMPARE(m_engine->status(), Status::ReadyToPlay);
}

void TestPlaybackEngine::cleanup() {
    // Items declared in a test function are already destroyed here, so the engine must have let go
    // of them by then.
    m_engine.reset();
}

bool TestPlaybackEngine::waitForStatus(TBPlaybackItem &item, Status status) {
    // Other statuses on the way are passed over, as the loop goes on until the wanted one is
    // there. The 10 seconds apply to each change, not to the whole wait, and running out of them
    // gives false.
    if (item.status() != status) {
        QSignalSpy spy(&item, &TBPlaybackItem::statusChanged);
        while (item.status() != status) {
            if (!spy.wait(10000))
                return false;
        }
    }
    return true;
}

void TestPlaybackEngine::mpvTarget_data() {
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("target");

    // Network addresses go to mpv percent-encoded, so the space becomes %20; local files go as
    // plain paths, without a file: scheme.
    QTest::newRow("http") << QUrl(QStringLiteral("http://127.0.0.1:8080/a b.mp3?x=1"))
                          << QStringLiteral("http://127.0.0.1:8080/a%20b.mp3?x=1");
    QTest::newRow("https") << QUrl(QStringLiteral("https://cs1.vk.me/u1/audio/x.mp3"))
                           << QStringLiteral("https://cs1.vk.me/u1/audio/x.mp3");
    QTest::newRow("local file") << QUrl::fromLocalFile(QStringLiteral("/music/AC DC - T.N.T..mp3"))
                                << QStringLiteral("/music/AC DC - T.N.T..mp3");
    QTest::newRow("local file named like a protocol")
        << QUrl::fromLocalFile(QStringLiteral("/tmp/lavfi://sine.mp3"))
        << QStringLiteral("/tmp/lavfi://sine.mp3");
    // An empty target means the address is refused. mpv understands lavfi and other protocols by
    // itself, so the rows from here on make sure that such addresses do not reach it.
    QTest::newRow("mpv protocol") << QUrl(QStringLiteral("lavfi://sine")) << QString();
    QTest::newRow("ftp") << QUrl(QStringLiteral("ftp://host/x.mp3")) << QString();
    QTest::newRow("data") << QUrl(QStringLiteral("data:audio/mp3;base64,AAAA")) << QString();
    QTest::newRow("no host") << QUrl(QStringLiteral("http:///x.mp3")) << QString();
    QTest::newRow("relative") << QUrl(QStringLiteral("x.mp3")) << QString();
    QTest::newRow("empty") << QUrl() << QString();
}

void TestPlaybackEngine::mpvTarget() {
    QFETCH(QUrl, url);
    QFETCH(QString, target);
    QCOMPARE(TBMpvEngine::mpvTarget(url), target);
}

void TestPlaybackEngine::playableCheck_data() {
    QTest::addColumn<QString>("address"); // a file name in the test folder, or an address
    QTest::addColumn<bool>("playable");

    QTest::newRow("existing file") << QStringLiteral("tone.mp3") << true;
    QTest::newRow("missing file") << QStringLiteral("missing.mp3") << false;
    // A stream counts as playable by its address alone: badItemsFailWithAText uses the same
    // address and expects loading it to fail.
    QTest::newRow("stream") << QStringLiteral("http://127.0.0.1:1/x.mp3") << true;
    QTest::newRow("unsupported") << QStringLiteral("lavfi://sine") << false;
}

void TestPlaybackEngine::playableCheck() {
    QFETCH(QString, address);
    QFETCH(bool, playable);
    const QUrl url =
        address.contains(QLatin1Char(':')) ? QUrl(address) : QUrl::fromLocalFile(m_dir.filePath(address));
    TBPlaybackItem item(url);
    std::optional<bool> result;
    // context is declared after result and so destroyed first; a completion that comes after a
    // failed check then cannot write to result.
    QObject context;
    m_engine->loadPlayable(&item, &context, [&result](bool ok) { result = ok; });
    QTRY_VERIFY(result.has_value());
    QCOMPARE(*result, playable);
}

void TestPlaybackEngine::playableCompletionIsLaterAndNeedsItsContext() {
    TBPlaybackItem item(QUrl::fromLocalFile(m_tone));
    int calls = 0;
    auto context = std::make_unique<QObject>();
    m_engine->loadPlayable(&item, context.get(), [&calls](bool) { ++calls; });
    QCOMPARE(calls, 0);
    QTRY_COMPARE(calls, 1);

    auto gone = std::make_unique<QObject>();
    m_engine->loadPlayable(&item, gone.get(), [&calls](bool) { ++calls; });
    gone.reset();
    // A second load with a live context completes after the first one would have.
    m_engine->loadPlayable(&item, context.get(), [&calls](bool) { calls += 10; });
    // The different steps tell the callbacks apart: 1 plus 10 gives 11, while a call for the
    // destroyed context would add 1 more and give 12.
    QTRY_COMPARE(calls, 11);
}

void TestPlaybackEngine::loadsPausedThenPlays() {
    TBPlaybackItem item(QUrl::fromLocalFile(m_tone));
    m_engine->replaceCurrentItem(&item);
    QCOMPARE(m_engine->currentItem(), &item);
    // Nothing has been loaded yet when replaceCurrentItem returns: the status is still Unknown and
    // the duration is NaN, not 0.
    QCOMPARE(item.status(), Status::Unknown);
    QVERIFY(std::isnan(m_engine->currentItemDuration()));

    QVERIFY(waitForStatus(item, Status::ReadyToPlay));
    QCOMPARE(m_engine->rate(), 0.0);
    QVERIFY(std::fabs(m_engine->currentItemDuration() - 3.0) < 0.1);
    QCOMPARE(m_engine->currentAssetDuration(), m_engine->currentItemDuration());
    QVERIFY(m_engine->currentTime() < 0.5);
    // The observer rests while nothing plays: loaded and paused ...
    auto *observer = m_engine->findChild<QTimer *>();
    // The timer is found as a child of the engine by type alone, so a second QTimer child could
    // make this test look at the wrong one.
    QVERIFY(observer);
    QVERIFY(!observer->isActive());

    QSignalSpy ticks(m_engine.get(), &TBPlaybackEngine::periodicTimeObserved);
    m_engine->play();
    QCOMPARE(m_engine->rate(), 1.0);
    QTRY_VERIFY_WITH_TIMEOUT(m_engine->currentTime() > 0.5, 10000);
    QTRY_VERIFY(ticks.size() >= 3);
    QVERIFY(ticks.last().at(0).toDouble() > 0.0);

    // ... and paused after playing.
    m_engine->pause();
    QCOMPARE(m_engine->rate(), 0.0);
    QTRY_VERIFY(!observer->isActive());
    const double stoppedAt = m_engine->currentTime();
    m_engine->play();
    QTRY_VERIFY(observer->isActive());
    QVERIFY(m_engine->currentTime() >= stoppedAt);
}

void TestPlaybackEngine::seekMovesThePosition() {
    TBPlaybackItem item(QUrl::fromLocalFile(m_tone));
    m_engine->replaceCurrentItem(&item);
    QVERIFY(waitForStatus(item, Status::ReadyToPlay));

    QSignalSpy ticks(m_engine.get(), &TBPlaybackEngine::periodicTimeObserved);
    m_engine->seek(2.0);
    QTRY_VERIFY(std::fabs(m_engine->currentTime() - 2.0) < 0.1);
    // A jump of the position is reported even while paused.
    const auto reported = [&ticks](double seconds) {
        return std::any_of(ticks.cbegin(), ticks.cend(), [seconds](const QList<QVariant> &tick) {
            return std::fabs(tick.at(0).toDouble() - seconds) < 0.1;
        });
    };
    QTRY_VERIFY(reported(2.0));

    m_engine->seek(0.5);
    QTRY_VERIFY(std::fabs(m_engine->currentTime() - 0.5) < 0.1);
    // NaN is no position; such a seek must leave the item at 0.5.
    m_engine->seek(std::nan(""));
    QTRY_VERIFY(std::fabs(m_engine->currentTime() - 0.5) < 0.1);
}

void TestPlaybackEngine::seekWhileLoadingIsKeptForTheLoadedItem() {
    TBPlaybackItem item(QUrl::fromLocalFile(m_tone));
    m_engine->replaceCurrentItem(&item);
    // The item is still loading, so the engine has to remember the position and apply it once the
    // file is ready.
    m_engine->seek(1.5);
    QVERIFY(waitForStatus(item, Status::ReadyToPlay));
    QTRY_VERIFY(std::fabs(m_engine->currentTime() - 1.5) < 0.1);
}

void TestPlaybackEngine::playsToTheEnd() {
    TBPlaybackItem item(QUrl::fromLocalFile(m_tone));
    QSignalSpy ended(&item, &TBPlaybackItem::didPlayToEnd);
    m_engine->replaceCurrentItem(&item);
    QVERIFY(waitForStatus(item, Status::ReadyToPlay));
    m_engine->seek(2.5);
    m_engine->play();
    QVERIFY(ended.wait(10000));
    QCOMPARE(ended.size(), 1);
    // At its end the item stays in the player, paused, and can be played again;
    // the observer rests meanwhile.
    QCOMPARE(m_engine->rate(), 0.0);
    auto *observer = m_engine->findChild<QTimer *>();
    QVERIFY(observer);
    QTRY_VERIFY(!observer->isActive());
    QCOMPARE(m_engine->currentItem(), &item);
    QVERIFY(m_engine->currentTime() > 2.5);
    m_engine->seek(2.5);
    m_engine->play();
    QVERIFY(ended.wait(10000));
    QCOMPARE(ended.size(), 2);
}

void TestPlaybackEngine::wholeLocalFileCountsAsBuffered() {
    TBPlaybackItem item(QUrl::fromLocalFile(m_tone));
    QCOMPARE(m_engine->availableDuration(), 0.0);
    m_engine->replaceCurrentItem(&item);
    QVERIFY(waitForStatus(item, Status::ReadyToPlay));
    // Once the file has been read to its end, the loaded range reaches the duration.
    const double duration = m_engine->currentItemDuration();
    QTRY_VERIFY(m_engine->availableDuration() >= duration - 0.01);
    const std::optional<TBTimeRange> range = m_engine->firstLoadedRange();
    QVERIFY(range.has_value());
    QVERIFY(range->start >= 0.0);
    QVERIFY(TBPlaybackMath::isFullyBuffered(
        TBPlaybackMath::bufferedShare(m_engine->availableDuration(), m_engine->currentAssetDuration())));
}

void TestPlaybackEngine::badItemsFailWithAText_data() {
    QTest::addColumn<QUrl>("url");
    QTest::addColumn<QString>("error");

    // An empty error in this table means that some text is required but its wording is not
    // checked.
    QTest::newRow("missing file") << QUrl::fromLocalFile(QStringLiteral("/nonexistent/track.mp3"))
                                  << QString();
    QTest::newRow("not audio") << QUrl(QStringLiteral("not-audio.mp3")) << QString();
    QTest::newRow("refused connection") << QUrl(QStringLiteral("http://127.0.0.1:1/x.mp3")) << QString();
    QTest::newRow("unsupported address")
        << QUrl(QStringLiteral("lavfi://sine")) << QStringLiteral("Unsupported address: lavfi://sine");
}

void TestPlaybackEngine::badItemsFailWithAText() {
    QFETCH(QUrl, url);
    QFETCH(QString, error);
    if (url.isRelative())
        url = QUrl::fromLocalFile(m_dir.filePath(url.path()));
    TBPlaybackItem item(url);
    QSignalSpy ended(&item, &TBPlaybackItem::didPlayToEnd);
    m_engine->replaceCurrentItem(&item);
    // Even an unsupported address must not fail inside the call, so that a caller can still
    // connect to statusChanged afterwards.
    QCOMPARE(item.status(), Status::Unknown);
    QVERIFY(waitForStatus(item, Status::Failed));
    QVERIFY(!item.errorString().isEmpty());
    if (!error.isEmpty())
        QCOMPARE(item.errorString(), error);
    QVERIFY(ended.isEmpty());

    // The engine keeps working: the next item plays.
    TBPlaybackItem good(QUrl::fromLocalFile(m_tone));
    m_engine->replaceCurrentItem(&good);
    QVERIFY(waitForStatus(good, Status::ReadyToPlay));
    QCOMPARE(item.status(), Status::Failed);
}

void TestPlaybackEngine::replacingKeepsOnlyTheNewItem() {
    TBPlaybackItem first(QUrl::fromLocalFile(m_tone));
    TBPlaybackItem second(QUrl::fromLocalFile(m_tone));
    TBPlaybackItem third(QUrl::fromLocalFile(m_tone));
    m_engine->replaceCurrentItem(&first);
    QVERIFY(waitForStatus(first, Status::ReadyToPlay));
    m_engine->play();

    // Two replacements in a row: only the last one is loaded and reported.
    QSignalSpy secondStatus(&second, &TBPlaybackItem::statusChanged);
    m_engine->replaceCurrentItem(&second);
    m_engine->replaceCurrentItem(&third);
    // While the third item loads there is no position; the one of the first must not show through.
    QVERIFY(std::isnan(m_engine->currentTime()));
    QVERIFY(waitForStatus(third, Status::ReadyToPlay));
    QCOMPARE(m_engine->currentItem(), &third);
    // The second item was replaced before the event loop ran again, so it must become neither
    // ReadyToPlay nor Failed.
    QCOMPARE(secondStatus.size(), 0);
    QCOMPARE(second.status(), Status::Unknown);
    QVERIFY(m_engine->currentTime() < 1.0);

    QSignalSpy firstEnded(&first, &TBPlaybackItem::didPlayToEnd);
    QSignalSpy thirdEnded(&third, &TBPlaybackItem::didPlayToEnd);
    // play() was called while the first item was current and is not repeated here: playing carries
    // on through the replacements, so the third item reaches its end by itself.
    m_engine->seek(2.8);
    QVERIFY(thirdEnded.wait(10000));
    QCOMPARE(firstEnded.size(), 0);
}

void TestPlaybackEngine::replacingAnItemByItselfChangesNothing() {
    TBPlaybackItem item(QUrl::fromLocalFile(m_tone));
    m_engine->replaceCurrentItem(&item);
    QVERIFY(waitForStatus(item, Status::ReadyToPlay));
    // Position 1.0 serves as a marker: a reload would put it back to the start or to NaN.
    m_engine->seek(1.0);
    QTRY_VERIFY(std::fabs(m_engine->currentTime() - 1.0) < 0.1);

    QSignalSpy status(&item, &TBPlaybackItem::statusChanged);
    m_engine->replaceCurrentItem(&item);
    QCOMPARE(m_engine->currentItem(), &item);
    QVERIFY(std::fabs(m_engine->currentTime() - 1.0) < 0.1);
    m_engine->seek(2.0);
    QTRY_VERIFY(std::fabs(m_engine->currentTime() - 2.0) < 0.1);
    QCOMPARE(status.size(), 0);
}

void TestPlaybackEngine::destroyedCurrentItemIsDropped() {
    auto item = std::make_unique<TBPlaybackItem>(QUrl::fromLocalFile(m_tone));
    m_engine->replaceCurrentItem(item.get());
    // The item dies while it may still be loading, so the engine must drop its pointer and cope
    // with results that arrive afterwards.
    item.reset();
    QCOMPARE(m_engine->currentItem(), nullptr);
    QVERIFY(std::isnan(m_engine->currentTime()));
    // With no current item these calls have nothing to act on, and the next item must load in
    // spite of them.
    m_engine->play();
    m_engine->seek(1.0);

    TBPlaybackItem next(QUrl::fromLocalFile(m_tone));
    m_engine->replaceCurrentItem(&next);
    QVERIFY(waitForStatus(next, Status::ReadyToPlay));
}

void TestPlaybackEngine::initialItemFromResource() {
    // mpv cannot open Qt resource paths, so the engine has to offer the resource as a local file;
    // the checks below require such a URL.
    TBPlaybackItem *initial = m_engine->setInitialItem(QStringLiteral(":/silent.mp3"));
    QVERIFY(initial);
    QCOMPARE(initial->parent(), m_engine.get());
    QCOMPARE(m_engine->currentItem(), initial);
    QVERIFY(initial->url().isLocalFile());
    QVERIFY(waitForStatus(*initial, Status::ReadyToPlay));
    QCOMPARE(m_engine->rate(), 0.0);
    QVERIFY(m_engine->currentItemDuration() > 0.5 && m_engine->currentItemDuration() < 2.0);

    // Playing with no track chosen plays the silent item through.
    QSignalSpy ended(initial, &TBPlaybackItem::didPlayToEnd);
    m_engine->play();
    QVERIFY(ended.wait(10000));
}

void TestPlaybackEngine::volumeIsClamped() {
    m_engine->setVolume(0.25f);
    QCOMPARE(m_engine->volume(), 0.25f);
    m_engine->setVolume(1.5f);
    QCOMPARE(m_engine->volume(), 1.0f);
    m_engine->setVolume(-0.1f);
    QCOMPARE(m_engine->volume(), 0.0f);
    // NaN compares false with both bounds, so a plain clamp could let it through; here it must
    // read as 0.0.
    m_engine->setVolume(std::nanf(""));
    QCOMPARE(m_engine->volume(), 0.0f);
}

void TestPlaybackEngine::stuckSoundDeviceNeverBlocksTheCaller() {
    StuckDevice device(m_dir.filePath(QStringLiteral("device.fifo")));
    QVERIFY(device.isOpen());
    m_engine->setAudioOutput(QStringLiteral("pcm"), m_dir.filePath(QStringLiteral("device.fifo")));
    TBPlaybackItem item(QUrl::fromLocalFile(m_tone));
    m_engine->replaceCurrentItem(&item);
    QVERIFY(waitForStatus(item, Status::ReadyToPlay));
    m_engine->play();
    QTRY_VERIFY(device.isFull());

    // mpv now waits on the device. Everything the panel does meanwhile must
    // come back without waiting for mpv; a call that waited would return
    // only when the device is drained by its deadline.
    TBPlaybackItem next(QUrl::fromLocalFile(m_tone));
    for (int round = 0; round < 3; ++round) {
        m_engine->rate();
        m_engine->currentTime();
        m_engine->currentItemDuration();
        m_engine->firstLoadedRange();
        m_engine->pause();
        m_engine->setVolume(0.5f);
        m_engine->play();
        m_engine->seek(1.0);
    }
    m_engine->replaceCurrentItem(&next);
    // Had one of these calls waited for the device, the 15 seconds would have run out first and
    // set this flag.
    QVERIFY(!device.releasedByDeadline());

    // Once the device takes samples again, the asked-for item comes.
    device.release();
    QVERIFY(waitForStatus(next, Status::ReadyToPlay));
    QVERIFY(!device.releasedByDeadline());
    // The engine goes while device still reads; left to cleanup(), it would be destroyed after the
    // reader is gone.
    m_engine.reset();
}

void TestPlaybackEngine::startsUnderADecimalCommaLocale() {
    // init() has made an engine under the normal locale; this test needs one created after the
    // switch.
    m_engine.reset();
    const char *comma = nullptr;
    for (const char *name : {"de_DE.UTF-8", "ru_RU.UTF-8", "fr_FR.UTF-8"}) {
        if (std::setlocale(LC_NUMERIC, name)) {
            comma = name;
            break;
        }
    }
    if (!comma)
        QSKIP("no locale with a decimal comma is installed");
    // libmpv refuses to create a player unless LC_NUMERIC is C, so the engine has to see to that
    // itself.
    m_engine = makeEngine();
    // The locale belongs to the whole process, so it is put back before the first check that could
    // leave the function early.
    std::setlocale(LC_NUMERIC, "C");
    QCOMPARE(m_engine->status(), Status::ReadyToPlay);
    TBPlaybackItem item(QUrl::fromLocalFile(m_tone));
    m_engine->replaceCurrentItem(&item);
    QVERIFY(waitForStatus(item, Status::ReadyToPlay));
}

// Signals, timers and the QTRY macros need an event loop, hence a core application, but no window
// system.
QTEST_GUILESS_MAIN(TestPlaybackEngine)
#include "tst_playbackengine.moc"
