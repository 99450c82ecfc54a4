#include "TBSandbox.h"
#include "TBTestPlayer.h"

#include "core/TBAudioItem.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"
#include "player/TBMpvEngine.h"
#include "player/TBPlayerController.h"
#include "ui/TBAlertView.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// In milliseconds, for one step of loading or one answer. Tests that play a track to its end wait
// longer.
constexpr int loadTimeoutMs = 20000;

// What sox reports about a sound file: its length in seconds and its RMS level.
struct SoundInfo {
    // -1 means not measured. It fails the callers' checks by itself: -1 is neither within 0.5 of
    // 19 nor above 0.05.
    double seconds = -1.0;
    double rms = -1.0;
};

// Runs soxi for the length and sox for the level. If a tool is missing, hangs for 30 seconds or
// exits with an error, its field stays at -1 and the other is still filled in.
SoundInfo soundInfo(const QString &file) {
    SoundInfo info;
    QProcess soxi;
    soxi.start(QStringLiteral("soxi"), {QStringLiteral("-D"), file});
    if (soxi.waitForFinished(30000) && soxi.exitCode() == 0)
        info.seconds = QString::fromUtf8(soxi.readAllStandardOutput()).trimmed().toDouble();
    QProcess stat;
    stat.start(QStringLiteral("sox"), {file, QStringLiteral("-n"), QStringLiteral("stat")});
    if (stat.waitForFinished(30000) && stat.exitCode() == 0) {
        // The stat effect writes its report to the error stream; standard output stays empty.
        const QString report = QString::fromUtf8(stat.readAllStandardError());
        const QRegularExpressionMatch m =
            QRegularExpression(QStringLiteral("RMS\\s+amplitude:\\s+([0-9.]+)")).match(report);
        if (m.hasMatch())
            info.rms = m.captured(1).toDouble();
    }
    return info;
}

} // namespace

// The player over libmpv against the local VK stand-in: real mp3 streams over
// HTTP, broken tracks, and the two account requests of the player.
class TestPlayback : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void streamedTrackSoundsToTheEnd();
    void noAudioOutputIsToldAndTriedAgain();
    void badTrackThenNextPlays_data();
    void badTrackThenNextPlays();
    void broadcastOnePerReadyTrack_data();
    void broadcastOnePerReadyTrack();
    void addToMyAudio_data();
    void addToMyAudio();
    void hlsTrackSoundsToTheEnd();
    void hlsTrackSeeksWithinTheBufferedPart();
    void hlsFailuresAreStreamFailures_data();
    void hlsFailuresAreStreamFailures();
    void automaticAdvanceIsGapless_data();
    void automaticAdvanceIsGapless();
    void playingRunsNoMpvScript();

private:
    TBAudioItemPtr track(qint64 owner, qint64 id, qint64 duration) const;
    // The demo user's track as the HLS sandbox hands it out: its playlist's address, query and all.
    TBAudioItemPtr hlsTrack(qint64 id, qint64 duration);
    void makeController(const QString &pcmFile = {});
    // Starts the row's track and waits until it plays.
    bool playRow(int row);

    TBSandbox m_sandbox;
    TBSandbox m_hlsSandbox; // --delivery hls
    QString m_token;
    QString m_userId;
    // Declared before m_controller, which holds plain pointers to it: members are destroyed in
    // reverse order, so the controller goes first.
    std::unique_ptr<TBTestPlayer> m_player;
    std::unique_ptr<TBPlayerController> m_controller;
    QList<TBAudioItemPtr> m_results;
};

void TestPlayback::initTestCase() {
    // Redirects the locations QStandardPaths gives out, so it comes before the settings and
    // anything else that may look one up.
    QStandardPaths::setTestModeEnabled(true);
    TBSettings::registerDefaults();
    TBTranslations::install(QLocale(QLocale::English));
    QVERIFY(m_sandbox.start());
    QVERIFY(m_hlsSandbox.start({"--delivery", "hls"}));
    m_token = m_sandbox.tokenFor(TBSandbox::demoLogin, TBSandbox::demoPassword, &m_userId);
    QVERIFY(!m_token.isEmpty());
}

void TestPlayback::init() {
    // The end of a track must not start another by itself: the tests check the row and the playing
    // state after an end or a failure, and move on with clickPlayerNext().
    TBSettings::setValue(TBSettings::AutoPlayNextTrack, false);
    m_results.clear();
    // The sandboxes outlive the tests, so a fault set by the last one would still be in force. The
    // log is emptied too, as some tests compare the exact list or number of requests.
    QVERIFY(m_sandbox.control({{"clear_faults", true}, {"reset", true}}));
    QVERIFY(m_hlsSandbox.control({{"clear_faults", true}}));
    m_sandbox.clearLog();
}

void TestPlayback::cleanup() {
    // The controller points into m_player and has to be gone before it.
    m_controller.reset();
    m_player.reset();
    TBSettings::remove(TBSettings::AutoPlayNextTrack);
}

TBAudioItemPtr TestPlayback::track(qint64 owner, qint64 id, qint64 duration) const {
    return std::make_shared<TBAudioItem>(
        QStringLiteral("Artist %1").arg(id), QStringLiteral("Title %1").arg(id), duration, 128, 0,
        m_sandbox.url(QStringLiteral("/audio/%1_%2.mp3").arg(owner).arg(id)).toString(), QString::number(id),
        QString::number(owner), false);
}

TBAudioItemPtr TestPlayback::hlsTrack(qint64 id, qint64 duration) {
    const QString url = m_hlsSandbox.demoTrackUrl(id);
    return std::make_shared<TBAudioItem>(QStringLiteral("Artist %1").arg(id),
                                         QStringLiteral("Title %1").arg(id), duration, 0, 0, url,
                                         QString::number(id), QStringLiteral("1001"), false);
}

void TestPlayback::makeController(const QString &pcmFile) {
    m_player = std::make_unique<TBTestPlayer>(m_sandbox.baseUrl());
    auto *engine = new TBMpvEngine;
    // Unless the environment names an output, as a user may.
    if (qEnvironmentVariableIsEmpty(TBMpvEngine::audioOutputVariable))
        engine->setAudioOutput(pcmFile.isEmpty() ? QStringLiteral("null") : QStringLiteral("pcm"), pcmFile);
    engine->setNetworkTimeout(5.0);
    m_controller = std::make_unique<TBPlayerController>(m_player.get(), engine);
    m_controller->setLists({[this] { return m_results; }, [] { return QList<TBAudioItemPtr>(); }, [] {}});
    m_controller->setSessionProvider([this] { return TBSearchRequests::Session{true, m_userId, m_token}; });
    m_controller->setCacheUpdateInterval(std::chrono::milliseconds(20));
}

// The row must exist in m_results. Playing is polled, so this suits the null output, which keeps
// real time; a track written to a file could start and end between two polls and give false.
bool TestPlayback::playRow(int row) {
    m_controller->playFromActionsCell({row, m_results.at(row)});
    return QTest::qWaitFor([this] { return m_controller->isPlaying(); }, loadTimeoutMs);
}

void TestPlayback::streamedTrackSoundsToTheEnd() {
    QTemporaryDir dir;
    const QString pcm = dir.filePath(QStringLiteral("out.wav"));
    makeController(pcm);
    m_results = {track(1001, 10005, 19)};
    // The sound goes to a file, written faster than real time: on a busy
    // machine the track can be over before a poll of isPlaying() runs, so
    // the spies are in place before any event is handled.
    m_controller->playFromActionsCell({0, m_results.at(0)});
    // The item can be deleted by the controller while the test still holds it; a QPointer then
    // turns null.
    QPointer<TBPlaybackItem> item = m_controller->playerItem();
    QVERIFY(item);
    QSignalSpy statuses(item.data(), &TBPlaybackItem::statusChanged);
    QSignalSpy ended(item.data(), &TBPlaybackItem::didPlayToEnd);
    QVERIFY(ended.wait(60000));
    QVERIFY(!statuses.isEmpty());
    QCOMPARE(statuses.first().first().value<TBPlaybackItem::Status>(), TBPlaybackItem::Status::ReadyToPlay);
    QVERIFY(!m_controller->isPlaying());
    QCOMPARE(m_controller->currentAudioRow(), 0);
    // The progress is refreshed at an interval, so it may reach 1 only after the end was
    // signalled.
    QTRY_COMPARE(m_controller->state().cacheProgress, 1.0f);
    QVERIFY(!m_controller->isBuffering());

    // Closing the player finishes the sound file.
    m_controller.reset();
    const SoundInfo info = soundInfo(pcm);
    QVERIFY2(qAbs(info.seconds - 19.0) < 0.5, qPrintable(QString::number(info.seconds)));
    // The length alone would also fit a silent file; silence has an RMS of 0.
    QVERIFY2(info.rms > 0.05, qPrintable(QString::number(info.rms)));
}

void TestPlayback::noAudioOutputIsToldAndTriedAgain() {
    // An output that cannot open, named as a user would: a sound file in a
    // folder that is not there.
    QTemporaryDir dir;
    qputenv(TBMpvEngine::audioOutputVariable, "pcm");
    qputenv(TBMpvEngine::audioFileVariable, QFile::encodeName(dir.filePath(QStringLiteral("gone/out.wav"))));
    makeController();
    qunsetenv(TBMpvEngine::audioOutputVariable);
    qunsetenv(TBMpvEngine::audioFileVariable);
    m_results = {track(1001, 10005, 19)};
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^AVPlayerItem = Failed: .+")));
    m_controller->playFromActionsCell({0, m_results.at(0)});
    QPointer<TBPlaybackItem> item = m_controller->playerItem();
    QTRY_COMPARE_WITH_TIMEOUT(item->status(), TBPlaybackItem::Status::Failed, loadTimeoutMs);
    // Not playing, as the panel (and with it MPRIS) shows; the banner tells why.
    QVERIFY(!m_controller->isPlaying());
    QVERIFY(!m_controller->state().playing);
    QTRY_COMPARE(m_player->alertView()->text(),
                 tbFormat("PLAYBACK_FAILED", tbText("PLAYBACK_CAUSE_NO_AUDIO_OUTPUT")));
    QCOMPARE(m_player->alertView()->color(), TBAlertView::colorOf(TBNotice::Kind::Error));

    // The output is there again: the next press of play tries again.
    static_cast<TBMpvEngine *>(m_controller->player())->setAudioOutput(QStringLiteral("null"), QString());
    m_controller->clickPlayerPlayPause();
    QTRY_VERIFY_WITH_TIMEOUT(m_controller->isPlaying(), loadTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(m_controller->state().positionValue >= 1, loadTimeoutMs);
}

void TestPlayback::badTrackThenNextPlays_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QJsonObject>("fault");
    // Whether the item has to end as Failed. A connection cut after 40000 bytes may already have
    // given mpv enough to start, so that row leaves the outcome open.
    QTest::addColumn<bool>("fails");

    QTest::newRow("404") << QStringLiteral("/audio/1001_99999.mp3") << QJsonObject() << true;
    QTest::newRow("not audio") << QStringLiteral("/images/avatar-1001.png") << QJsonObject() << true;
    QTest::newRow("connection dropped mid-stream")
        << QStringLiteral("/audio/1001_10007.mp3")
        << QJsonObject{{"path", "/audio/1001_10007.mp3"}, {"drop_after", 40000}} << false;
}

void TestPlayback::badTrackThenNextPlays() {
    QFETCH(QString, path);
    QFETCH(QJsonObject, fault);
    QFETCH(bool, fails);
    if (!fault.isEmpty())
        QVERIFY(m_sandbox.control({{"faults", QJsonArray{fault}}}));
    makeController();
    TBAudioItemPtr bad = track(1001, 1, 95);
    bad->setUrl(m_sandbox.url(path).toString());
    m_results = {bad, track(1001, 10001, 44)};

    // Has to be set before playback starts, as the message comes with the failure. It is also a
    // check: the test fails if the message never appears.
    if (fails)
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^AVPlayerItem = Failed: .+")));
    m_controller->playFromActionsCell({0, bad});
    QPointer<TBPlaybackItem> item = m_controller->playerItem();
    if (fails) {
        QTRY_COMPARE_WITH_TIMEOUT(item->status(), TBPlaybackItem::Status::Failed, loadTimeoutMs);
        QVERIFY(!m_controller->isPlaying());
        QVERIFY(!m_controller->isBuffering());
    } else {
        // Whatever the stream does after the drop, the player is not stuck.
        QTRY_VERIFY_WITH_TIMEOUT(item->status() != TBPlaybackItem::Status::Unknown, loadTimeoutMs);
    }

    m_controller->clickPlayerNext();
    QCOMPARE(m_controller->currentAudioRow(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(m_controller->isPlaying(), loadTimeoutMs);
    // The playing state alone does not show that sound advances; the position does.
    QTRY_VERIFY_WITH_TIMEOUT(m_controller->state().positionValue >= 1, loadTimeoutMs);
    // Moving to the next track must have deleted the failed track's item.
    QVERIFY(item.isNull());
}

void TestPlayback::broadcastOnePerReadyTrack_data() {
    QTest::addColumn<int>("answerDelayMs");
    QTest::newRow("prompt answers") << 0;
    // Each answer comes after the next track is ready, and the last one
    // after broadcasting was switched off: a banner may then stand for an
    // earlier request than the last one sent.
    QTest::newRow("slow answers") << 1500;
}

void TestPlayback::broadcastOnePerReadyTrack() {
    QFETCH(int, answerDelayMs);
    const QString method = QStringLiteral("/method/audio.setBroadcast");
    if (answerDelayMs > 0)
        QVERIFY(m_sandbox.control(
            {{"faults", QJsonArray{QJsonObject{{"path", method}, {"delay_ms", answerDelayMs}}}}}));
    const auto broadcast = [this] {
        return m_sandbox.state().value("broadcasts").toObject().value(m_userId).toString();
    };
    const auto sent = [this, &method] {
        QStringList audio;
        for (const QJsonObject &request : m_sandbox.requests(method))
            audio.append(request.value("form").toObject().value("audio").toString());
        return audio;
    };
    makeController();
    m_results = {track(1001, 10001, 44), track(1001, 10002, 44), track(1001, 10003, 31)};
    // Switched on before any track: the status is cleared. The answer comes
    // before the first track starts, whose request could otherwise overtake it.
    m_controller->setBroadcast(true);
    QStringList expected{""};
    QTRY_COMPARE_WITH_TIMEOUT(sent(), expected, loadTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_player->alertView()->text(), tbText("ALERT_BROADCAST_ON"), loadTimeoutMs);
    for (int row = 0; row < m_results.size(); ++row) {
        QVERIFY(playRow(row));
        const QString audio = QStringLiteral("1001_%1").arg(10001 + row);
        expected << audio;
        // Each wait is on what it checks: the service's status, the
        // requests it got, the banner of an answer.
        QTRY_COMPARE_WITH_TIMEOUT(broadcast(), audio, loadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(sent(), expected, loadTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(m_player->alertView()->text(), tbText("ALERT_BROADCAST_ON"), loadTimeoutMs);
    }
    // Pausing sends nothing; switching off clears the status.
    m_controller->stopMusic();
    m_controller->clickBroadcast(false);
    expected << "";
    QTRY_COMPARE_WITH_TIMEOUT(sent(), expected, loadTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!m_sandbox.state().value("broadcasts").toObject().contains(m_userId),
                             loadTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(m_player->alertView()->text(), tbText("ALERT_BROADCAST_OFF"), loadTimeoutMs);
    for (const QJsonObject &request : m_sandbox.requests(method))
        QCOMPARE(request.value("form").toObject().value("v").toString(), QStringLiteral("5.24"));
}

void TestPlayback::addToMyAudio_data() {
    QTest::addColumn<QJsonObject>("fault");
    QTest::addColumn<QString>("banner");
    QTest::addColumn<QString>("color");
    QTest::addColumn<bool>("added");

    QTest::newRow("added") << QJsonObject() << "ALERT_ADDTOVK_SUCCESS"
                           << "0099DC" << true;
    QTest::newRow("VK error") << QJsonObject{{"path", "/method/audio.add"}, {"vk_error", 15}}
                              << "ALERT_ADDTOVK_FAILURE"
                              << "E83425" << false;
    QTest::newRow("transport failure")
        << QJsonObject{{"path", "/method/audio.add"}, {"status", 502}} << "ALERT_ADDTOVK_FAILURE"
        << "E83425" << false;
}

// The press marks the track as added before any answer. Success keeps the mark; an error from the
// service or from the transport takes it back, so that the button works again.
void TestPlayback::addToMyAudio() {
    QFETCH(QJsonObject, fault);
    QFETCH(QString, banner);
    QFETCH(QString, color);
    QFETCH(bool, added);
    if (!fault.isEmpty())
        QVERIFY(m_sandbox.control({{"faults", QJsonArray{fault}}}));
    makeController();
    m_results = {track(1002, 20001, 58)};
    QVERIFY(playRow(0));
    // The track belongs to user 1002, not to the demo user 1001, so it can be added.
    QVERIFY(m_controller->state().addEnabled);

    m_controller->clickPlayerAddToVK();
    // Disabled at once, before any answer: a second press is impossible.
    QVERIFY(m_results.at(0)->addedToVK());
    QVERIFY(!m_controller->state().addEnabled);
    QTRY_COMPARE(m_player->alertView()->text(), tbText(banner.toUtf8().constData()));
    // QColor::name() gives lower-case digits: 0099DC is compared as #0099dc.
    QCOMPARE(m_player->alertView()->color().name(), QStringLiteral("#") + color.toLower());
    // Not waited for: by the time the banner shows, the mark must already be kept or taken back.
    QCOMPARE(m_results.at(0)->addedToVK(), added);
    QCOMPARE(m_controller->state().addEnabled, !added);
    QVERIFY(m_player->errors.isEmpty());

    const QList<QJsonObject> requests = m_sandbox.requests(QStringLiteral("/method/audio.add"));
    // One press is one request; a failed one is not sent again.
    QCOMPARE(requests.size(), 1);
    const QJsonObject form = requests.at(0).value("form").toObject();
    QCOMPARE(form.value("audio_id").toString(), QStringLiteral("20001"));
    QCOMPARE(form.value("owner_id").toString(), QStringLiteral("1002"));
}

// Encrypted HLS through mpv (ffmpeg's HLS demuxer fetches the keys and decrypts): the whole track
// sounds, and the buffered part reaches the end.
void TestPlayback::hlsTrackSoundsToTheEnd() {
    QTemporaryDir dir;
    const QString pcm = dir.filePath(QStringLiteral("out.wav"));
    makeController(pcm);
    m_results = {hlsTrack(10005, 19)};
    // Also catches a lookup in hlsTrack() that found no such track.
    QVERIFY(m_results.at(0)->url().contains("/index.m3u8?extra="));
    m_controller->playFromActionsCell({0, m_results.at(0)});
    QPointer<TBPlaybackItem> item = m_controller->playerItem();
    QVERIFY(item);
    QSignalSpy ended(item.data(), &TBPlaybackItem::didPlayToEnd);
    QVERIFY(ended.wait(60000));
    QCOMPARE(item->status(), TBPlaybackItem::Status::ReadyToPlay);
    QTRY_COMPARE(m_controller->state().cacheProgress, 1.0f);
    m_controller.reset();
    const SoundInfo info = soundInfo(pcm);
    QVERIFY2(qAbs(info.seconds - 19.0) < 0.5, qPrintable(QString::number(info.seconds)));
    QVERIFY2(info.rms > 0.05, qPrintable(QString::number(info.rms)));
    // Every segment and the key were fetched.
    const QString folder = QUrl(m_results.at(0)->url()).path().section('/', 0, -2);
    // path() has dropped the query and section() drops the last part, so /hls/x/index.m3u8 becomes
    // /hls/x, the folder in which the key and segments lie.
    QVERIFY(!m_hlsSandbox.requests(folder + "/key.pub").isEmpty());
    QVERIFY(!m_hlsSandbox.requests(folder + "/seg-2.ts").isEmpty());
}

void TestPlayback::hlsTrackSeeksWithinTheBufferedPart() {
    makeController();
    m_results = {hlsTrack(10011, 187)};
    QVERIFY(playRow(0));
    // 0.8 of 187 seconds is about 149, so second 120 is already buffered when the slider moves
    // there.
    QTRY_VERIFY_WITH_TIMEOUT(m_controller->state().cacheProgress > 0.8f, loadTimeoutMs);
    m_controller->sliderChanged(120);
    QTRY_VERIFY_WITH_TIMEOUT(m_controller->state().positionValue >= 120, loadTimeoutMs);
    // Together with the wait above this puts the position between 120 and the end: the seek
    // neither fell short nor ran the track out.
    QVERIFY(m_controller->state().positionValue < 187);
    QVERIFY(m_controller->isPlaying());
}

void TestPlayback::hlsFailuresAreStreamFailures_data() {
    QTest::addColumn<QJsonObject>("fault");
    QTest::newRow("key 403") << QJsonObject{{"path", "/hls/*/key.pub"}, {"status", 403}};
    QTest::newRow("playlist 404") << QJsonObject{{"path", "/hls/*/index.m3u8"}, {"status", 404}};
    // This answer has a success status, so the failure has to come from the content, which is no
    // playlist.
    QTest::newRow("playlist as a web page") << QJsonObject{{"path", "/hls/*/index.m3u8"}, {"status", 200}};
}

// A track whose key or playlist fails is a failed item, as a broken mp3 stream is; the next one plays.
void TestPlayback::hlsFailuresAreStreamFailures() {
    QFETCH(QJsonObject, fault);
    // The patterns cover only paths under /hls/, so the audio.get request in hlsTrack() below is
    // still answered.
    QVERIFY(m_hlsSandbox.control({{"faults", QJsonArray{fault}}}));
    makeController();
    // The second track comes from the mp3 sandbox, which the fault does not touch; it can play
    // while the fault is still set.
    m_results = {hlsTrack(10002, 44), track(1001, 10001, 44)};
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^AVPlayerItem = Failed: .+")));
    m_controller->playFromActionsCell({0, m_results.at(0)});
    QPointer<TBPlaybackItem> item = m_controller->playerItem();
    QTRY_COMPARE_WITH_TIMEOUT(item->status(), TBPlaybackItem::Status::Failed, loadTimeoutMs);
    QVERIFY(!m_controller->isPlaying());
    m_controller->clickPlayerNext();
    QTRY_VERIFY_WITH_TIMEOUT(m_controller->isPlaying(), loadTimeoutMs);
}

void TestPlayback::automaticAdvanceIsGapless_data() {
    QTest::addColumn<bool>("hls");
    QTest::newRow("mp3") << false;
    QTest::newRow("hls") << true;
}

// With automatic advance the next track is put behind the playing one and
// the advance carries on with that very item; the sound of both is in the
// output whole, without a pause between them.
void TestPlayback::automaticAdvanceIsGapless() {
    QFETCH(bool, hls);
    TBSettings::setValue(TBSettings::AutoPlayNextTrack, true);
    QTemporaryDir dir;
    const QString pcm = dir.filePath(QStringLiteral("out.wav"));
    makeController(pcm);
    m_results = hls ? QList<TBAudioItemPtr>{hlsTrack(10005, 19), hlsTrack(10010, 19)}
                    : QList<TBAudioItemPtr>{track(1001, 10005, 19), track(1001, 10010, 19)};
    QSignalSpy prepared(m_controller.get(), &TBPlayerController::nextTrackPrepared);
    m_controller->playFromActionsCell({0, m_results.at(0)});
    QTRY_VERIFY_WITH_TIMEOUT(m_controller->currentAudioRow() == 1 && m_controller->playerItem() &&
                                 m_controller->playerItem()->status() ==
                                     TBPlaybackItem::Status::ReadyToPlay &&
                                 !m_controller->isPlaying(),
                             60000);
    QCOMPARE(prepared.size(), 1);
    QCOMPARE(prepared.first().first().value<TBPlaybackItem *>(), m_controller->playerItem());
    m_controller.reset();
    const SoundInfo info = soundInfo(pcm);
    QVERIFY2(qAbs(info.seconds - 38.0) < 0.2, qPrintable(QString::number(info.seconds)));
    QVERIFY2(info.rms > 0.05, qPrintable(QString::number(info.rms)));
}

void TestPlayback::playingRunsNoMpvScript() {
    const QDir threads(QStringLiteral("/proc/self/task"));
    if (!threads.exists())
        QSKIP("no /proc to list the threads in");
    makeController();
    m_results = {track(1001, 10005, 19)};
    QVERIFY(playRow(0));
    // mpv names each script's thread "mpv/lua script"; by the time a track
    // plays, every script it loads runs.
    QStringList scripts;
    for (const QString &thread : threads.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile name(threads.filePath(thread + QStringLiteral("/comm")));
        if (name.open(QIODevice::ReadOnly) && name.readAll().startsWith("mpv/lua"))
            scripts << thread;
    }
    QVERIFY2(scripts.isEmpty(), qPrintable(QStringLiteral("script threads: ") + scripts.join(u' ')));
}

QTEST_MAIN(TestPlayback)
#include "tst_playback.moc"
