/*
 * Drives TBMprisService over a private D-Bus session bus and checks both what a caller gets back
 * and what the player behind the service did. init() builds a fresh fake engine, controller,
 * service and recorder, while the two bus connections made in initTestCase() serve the whole run.
 * A request leaves through playerctl or m_clientBus, reaches the service on m_serviceBus, passes
 * to the controller and ends in the fake engine, whose counters and seek list the tests read;
 * signals travel back into BusRecorder. Service and client share one thread, so waiting for a
 * reply must keep the event loop running, and signals are awaited with the QTRY macros. The last
 * two tests start the real binary, after the in-process service has given up its name.
 */
#include "TBFakePlaybackEngine.h"
#include "TBPlayerTestSupport.h"
#include "TBPrivateBus.h"
#include "TBSandbox.h"
#include "TBTestPlayer.h"
#include "TestEnv.h"

#include "account/TBCookieJar.h"
#include "app/TBMainWindow.h"
#include "application/TBApplication.h"
#include "core/TBAudioItem.h"
#include "core/TBNetworkManager.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"
#include "platform/TBMprisService.h"
#include "player/TBNowPlayingCover.h"
#include "player/TBPlayQueue.h"
#include "player/TBPlayerController.h"
#include "search/TBCoverCache.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusServiceWatcher>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkCookie>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// MPRIS fixes this object path for all players; they differ in their bus names. It therefore
// serves for the calls as well as for the signal matches.
const QString mprisPath = QStringLiteral("/org/mpris/MediaPlayer2");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

using TBPlayerTestSupport::makeTrack;

// Values of a{sv} arrive as QDBusArgument: turn them into plain maps.
QVariant plain(const QVariant &value) {
    // QtDBus turns basic types into ordinary variants but leaves a map nested in a variant packed
    // as a QDBusArgument, on which toMap() would give an empty map.
    if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        const auto argument = value.value<QDBusArgument>();
        // The signature is checked before the cast, because the cast reads the packed data as
        // a{sv} whatever it really holds.
        if (argument.currentSignature() == QLatin1String("a{sv}"))
            return qdbus_cast<QVariantMap>(argument);
    }
    // An argument with another signature comes back still packed, so a caller sees the
    // QDBusArgument and not an empty map.
    return value;
}

} // namespace

// What the player sends on the bus: PropertiesChanged of the Player interface
// and Seeked, in the order they arrive.
class BusRecorder : public QObject {
    Q_OBJECT
public:
    // One map for each PropertiesChanged signal of the Player interface, with nested maps already
    // unpacked by plain().
    QList<QVariantMap> changes;
    QList<qlonglong> seeks;

    // The values that property took in the recorded changes, in order.
    QVariantList valuesOf(const QString &property) const {
        // A change that does not name the property is skipped, and equal values in a row are kept.
        // A test that compares the whole list therefore also notices a value announced twice.
        QVariantList values;
        for (const QVariantMap &change : changes) {
            if (change.contains(property))
                values.append(change.value(property));
        }
        return values;
    }
    // Forgets what has arrived so far. A signal still on its way lands in the lists afterwards, so
    // a test that needs a sharp boundary first waits for a known last change, as
    // positionChangesAreNotAnnounced() does.
    void clear() {
        changes.clear();
        seeks.clear();
    }

public Q_SLOTS:
    // The parameter types must match the SLOT() strings in init() and cleanup(), which are
    // resolved at run time. The third argument, the names of invalidated properties, is ignored: a
    // property sent without its new value is not recorded.
    void propertiesChanged(const QString &interface, const QVariantMap &changed, const QStringList &) {
        // Interfaces on one object share this signal, and the match in init() does not filter by
        // the interface named inside it, so changes of the root interface are dropped here.
        if (interface != TBMprisService::playerInterface)
            return;
        QVariantMap values;
        // Unpacking on arrival lets the tests call toMap() on Metadata and compare the other
        // values with plain variants.
        for (auto it = changed.cbegin(); it != changed.cend(); ++it)
            values.insert(it.key(), plain(it.value()));
        changes.append(values);
        Q_EMIT received();
    }
    // The position is in microseconds, as Seeked carries it: 70 s arrives as 70'000'000.
    void seeked(qlonglong position) {
        seeks.append(position);
        Q_EMIT received();
    }

Q_SIGNALS:
    void received();
};

// The player on a private session bus, driven by the real playerctl and by
// plain D-Bus calls: play state, current track, position and seeks, next and
// previous following the panel's buttons, volume, shuffle, change signals,
// the window commands and the running program itself.
class TestMpris : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls these four by their names: the first two once around the whole run, init() and
    // cleanup() around each test function and each of its data rows.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void rootInterface();
    void idlePlayerDoesNothing();
    // A slot ending in _data fills the table for the slot of the same name, which then runs once
    // for each row and reads it with QFETCH.
    void playWithNothingChosen_data();
    void playWithNothingChosen();
    void playPauseAndStatus();
    void metadataOfTheCurrentTrack();
    void artUrlIsTheCachedCover();
    void metadataHoldsNoControlCharacters();
    void positionAndSeeks();
    void positionStaysWithinTheTrack_data();
    void positionStaysWithinTheTrack();
    void nextAndPrevious();
    void disabledNextDoesNothing();
    void canGoNextFollowsTheQueue();
    void positionChangesAreNotAnnounced();
    void volumeAndShuffle();
    void seekRules_data();
    void seekRules();
    void trackIds_data();
    void trackIds();
    void withoutABus();
    void secondInstanceTakesItsOwnName();
    void windowCommands();
    void openUri_data();
    void openUri();
    void runningProgram();
    void quitWhileBroadcastingClearsTheStatus();

private:
    // Result of one playerctl run. exitCode stays -1 when the program does not start, does not
    // finish in time or crashes, so a comparison with 0 fails in each of these cases.
    struct Run {
        int exitCode = -1;
        QString out;
        QString err;
    };
    QProcessEnvironment busEnvironment() const;
    // The shipped program's surroundings: this bus, a home of its own, no
    // window system, no sound; network "online" or "offline".
    QProcessEnvironment programEnvironment(const QTemporaryDir &home, const QString &network) const;
    // Runs playerctl against the private bus; with forTunebox, for our player only.
    Run playerctl(const QStringList &arguments, bool forTunebox = true);
    // Sends a blocking method call to the service's plain bus name. A D-Bus error or a timeout
    // comes back as a message of type ErrorMessage, which is why the tests look at type().
    QDBusMessage call(const QString &interface, const QString &method, const QVariantList &arguments = {});
    // Reads one property through Get. On an error the result is an invalid QVariant, which
    // converts to false, 0 or an empty string.
    QVariant property(const QString &interface, const QString &name);
    // Starts the row's track and lets it become ready.
    void startRow(int row);

    TBPrivateBus m_bus;
    // QDBusConnection has no default constructor, so both start as unconnected placeholders until
    // initTestCase() assigns the real ones. Two connections give service and client separate
    // unique names on the bus.
    QDBusConnection m_serviceBus{QString()};
    QDBusConnection m_clientBus{QString()};

    // Declared in order of dependence: the controller keeps to this player and the service to this
    // controller, so each must outlive the one after it. cleanup() resets them in reverse.
    std::unique_ptr<TBTestPlayer> m_player;
    // Borrowed: the controller owns the engine, so this pointer is dead from the reset of
    // m_controller in cleanup() until the next init().
    TBFakePlaybackEngine *m_engine = nullptr;
    std::unique_ptr<TBPlayerController> m_controller;
    std::unique_ptr<TBMprisService> m_service;
    std::unique_ptr<BusRecorder> m_recorder;
    // The rows on screen as far as the controller knows. Its list callbacks return a copy of this
    // member at each request, so a test may fill it after init().
    QList<TBAudioItemPtr> m_results;
    // Counts the calls of the third list callback; volumeAndShuffle() expects one when shuffle is
    // switched on.
    int m_remakes = 0;
};

void TestMpris::initTestCase() {
    // Moves the QStandardPaths locations to test directories, so this has to come before anything
    // asks for a path.
    QStandardPaths::setTestModeEnabled(true);
    TBSettings::registerDefaults();
    // Fixes the language, so that translated texts do not depend on the locale of the machine.
    TBTranslations::install(QLocale(QLocale::English));

    // A failed check in initTestCase() keeps Qt Test from running the tests, none of which could
    // work without the bus.
    QVERIFY2(m_bus.start(), "dbus-daemon could not be started");
    m_serviceBus = m_bus.connect(QStringLiteral("tb-mpris-service"));
    m_clientBus = m_bus.connect(QStringLiteral("tb-mpris-client"));
    QVERIFY(m_serviceBus.isConnected());
    QVERIFY(m_clientBus.isConnected());
}

void TestMpris::cleanupTestCase() {
    m_bus.stop();
}

void TestMpris::init() {
    // Built from the inside out, since each object takes a pointer to the one before it: player
    // and engine, controller, service.
    m_player = std::make_unique<TBTestPlayer>();
    m_engine = new TBFakePlaybackEngine;
    m_controller = std::make_unique<TBPlayerController>(m_player.get(), m_engine);
    // The lambdas read the members when they are called, not now, so the lists may still be empty
    // at this point.
    m_controller->setLists(
        {[this] { return m_results; }, [this] { return m_results; }, [this] { ++m_remakes; }});
    m_controller->setCacheUpdateInterval(std::chrono::milliseconds(5));
    m_results.clear();
    m_remakes = 0;
    // Settings outlive the objects of one test, so a stored value is dropped before the next one
    // starts.
    TBSettings::remove(TBSettings::AutoPlayNextTrack);

    m_service = std::make_unique<TBMprisService>(m_controller.get());
    // Success alone does not tell which name was taken: with the plain name in use the service
    // registers under an instance name, as secondInstanceTakesItsOwnName() shows. The calls go to
    // the plain name, so that one is checked as well.
    QVERIFY(m_service->registerOn(m_serviceBus));
    QCOMPARE(m_service->registeredName(), TBMprisService::serviceName);

    m_recorder = std::make_unique<BusRecorder>();
    // An empty service name matches signals from any sender, so the recorder would also hear
    // another player on this bus.
    QVERIFY(m_clientBus.connect(QString(), mprisPath, propertiesInterface,
                                QStringLiteral("PropertiesChanged"), m_recorder.get(),
                                SLOT(propertiesChanged(QString, QVariantMap, QStringList))));
    QVERIFY(m_clientBus.connect(QString(), mprisPath, TBMprisService::playerInterface,
                                QStringLiteral("Seeked"), m_recorder.get(), SLOT(seeked(qlonglong))));
    // The match rules travel ahead of this call on the same connection: once it
    // is answered, the bus forwards every later signal to the recorder.
    QCOMPARE(m_clientBus.interface()->serviceOwner(TBMprisService::serviceName).value(),
             m_serviceBus.baseService());
}

void TestMpris::cleanup() {
    // disconnect() finds the match by its arguments, so they must be the same as in init(). It has
    // to run while the recorder still exists, because its address is one of them.
    m_clientBus.disconnect(QString(), mprisPath, propertiesInterface, QStringLiteral("PropertiesChanged"),
                           m_recorder.get(), SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    m_clientBus.disconnect(QString(), mprisPath, TBMprisService::playerInterface, QStringLiteral("Seeked"),
                           m_recorder.get(), SLOT(seeked(qlonglong)));
    // From here the order is the reverse of init(): the service goes before the controller it
    // follows, and the controller before the player it was given.
    m_recorder.reset();
    m_service.reset();
    m_controller.reset(); // deletes the engine it adopted
    m_player.reset();
}

QProcessEnvironment TestMpris::programEnvironment(const QTemporaryDir &home, const QString &network) const {
    QProcessEnvironment env = busEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    // busEnvironment() starts from the real environment, where the XDG variables may be set and
    // would take precedence over HOME. All three are therefore pointed into the temporary home
    // too.
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("TUNEBOX_NETWORK"), network);
    env.insert(QStringLiteral("TUNEBOX_AUDIO_OUTPUT"), QStringLiteral("null"));
    return env;
}

QProcessEnvironment TestMpris::busEnvironment() const {
    // Starting from the real environment keeps PATH, by which playerctl is found. The bus address
    // is then replaced, so a child process meets the private bus and not the desktop's own.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus.address());
    return env;
}

// Runs the tool as a child process and waits at most 30 s for its end. An early return hands back
// a Run that still holds -1 and empty texts.
TestMpris::Run TestMpris::playerctl(const QStringList &arguments, bool forTunebox) {
    QProcess process;
    process.setProcessEnvironment(busEnvironment());
    // The spy must exist before start(): a short run can end inside waitForStarted(), and its
    // signal would otherwise be lost. The isEmpty() check below then avoids waiting 30 s for a
    // signal that has already come.
    QSignalSpy finished(&process, &QProcess::finished);
    const QStringList player{QStringLiteral("-p"), QStringLiteral("tunebox")};
    process.start(QStringLiteral("playerctl"), forTunebox ? player + arguments : arguments);
    Run run;
    if (!process.waitForStarted())
        return run;
    // The player answers on this thread: keep the event loop running meanwhile.
    if (finished.isEmpty() && !finished.wait(30000))
        return run;
    // A crashed process has no meaningful exit code, so it is reported as -1 like a run that never
    // started.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    // Trimming removes the final line break, so a test can compare with the bare word. Line breaks
    // inside the output stay, and the metadata and list checks split on them.
    run.out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    run.err = QString::fromUtf8(process.readAllStandardError()).trimmed();
    return run;
}

QDBusMessage TestMpris::call(const QString &interface, const QString &method, const QVariantList &arguments) {
    QDBusMessage message =
        QDBusMessage::createMethodCall(TBMprisService::serviceName, mprisPath, interface, method);
    message.setArguments(arguments);
    // The service lives on this thread: wait with the event loop running.
    return m_clientBus.call(message, QDBus::BlockWithGui, 10000);
}

// The value is unwrapped twice: Get returns it inside a QDBusVariant, and plain() then unpacks a
// map such as Metadata.
QVariant TestMpris::property(const QString &interface, const QString &name) {
    const QDBusMessage reply = call(propertiesInterface, QStringLiteral("Get"), {interface, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return plain(reply.arguments().constFirst().value<QDBusVariant>().variant());
}

// row must be a valid index into m_results. A failed QVERIFY here returns from this helper alone:
// the test is marked as failed, but its body runs on.
void TestMpris::startRow(int row) {
    m_controller->playAudioItem(row, m_results.at(row));
    QVERIFY(TBPlayerTestSupport::becomesPlaying(m_controller.get(), m_engine));
}

// ---------------------------------------------------------------- tests

void TestMpris::rootInterface() {
    // "-l" asks for the players on the bus, so the filter for our own name is left out. With the
    // private bus the answer is exactly one name.
    const Run list = playerctl({QStringLiteral("-l")}, false);
    QCOMPARE(list.exitCode, 0);
    QCOMPARE(list.out, QStringLiteral("tunebox"));

    const QDBusMessage all =
        call(propertiesInterface, QStringLiteral("GetAll"), {TBMprisService::rootInterface});
    QCOMPARE(all.type(), QDBusMessage::ReplyMessage);
    // A map as a direct reply argument arrives as a QDBusArgument too, so it needs the cast;
    // toMap() would find nothing.
    const QVariantMap root = qdbus_cast<QVariantMap>(all.arguments().constFirst());
    QCOMPARE(root.value(QStringLiteral("Identity")).toString(), QStringLiteral("Tunebox"));
    QCOMPARE(root.value(QStringLiteral("DesktopEntry")).toString(),
             QStringLiteral("io.github.tunebox.Tunebox"));
    QCOMPARE(root.value(QStringLiteral("CanQuit")).toBool(), true);
    QCOMPARE(root.value(QStringLiteral("CanRaise")).toBool(), true);
    QCOMPARE(root.value(QStringLiteral("HasTrackList")).toBool(), false);
    QCOMPARE(root.value(QStringLiteral("SupportedUriSchemes")).toStringList(),
             (QStringList{QStringLiteral("https"), QStringLiteral("http")}));
    // Just the presence of this property is checked, not its content.
    QVERIFY(root.contains(QStringLiteral("SupportedMimeTypes")));
    // The entry names the desktop file that is installed.
    QVERIFY(QFileInfo::exists(QString::fromUtf8(TestEnv::sourceDir) + QStringLiteral("/resources/") +
                              root.value(QStringLiteral("DesktopEntry")).toString() +
                              QStringLiteral(".desktop")));

    // The service turns Raise and Quit into signals and leaves the work to whoever is connected,
    // so these calls cannot end the test process. windowCommands() checks the window's side.
    QSignalSpy raised(m_service.get(), &TBMprisService::raiseRequested);
    QSignalSpy quit(m_service.get(), &TBMprisService::quitRequested);
    QCOMPARE(call(TBMprisService::rootInterface, QStringLiteral("Raise")).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(raised.size(), 1);
    // Raise must not set off Quit, so the other spy is looked at between the two calls.
    QCOMPARE(quit.size(), 0);
    QCOMPARE(call(TBMprisService::rootInterface, QStringLiteral("Quit")).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(quit.size(), 1);

    // The fixed player properties.
    QCOMPARE(property(TBMprisService::playerInterface, QStringLiteral("Rate")).toDouble(), 1.0);
    // Equal limits of 1.0 tell a client that the speed cannot be changed.
    QCOMPARE(property(TBMprisService::playerInterface, QStringLiteral("MinimumRate")).toDouble(), 1.0);
    QCOMPARE(property(TBMprisService::playerInterface, QStringLiteral("MaximumRate")).toDouble(), 1.0);
    QCOMPARE(property(TBMprisService::playerInterface, QStringLiteral("CanControl")).toBool(), true);
}

void TestMpris::idlePlayerDoesNothing() {
    // No track and no list: the panel's buttons are all disabled, and so is everything here.
    m_controller->updatePlayerUI();
    QCOMPARE(playerctl({QStringLiteral("status")}).out, QStringLiteral("Stopped"));
    // With neither a track nor a list, there is nothing to start, pause, skip to or seek in, so
    // each of these reads false.
    for (const char *name : {"CanPlay", "CanPause", "CanGoNext", "CanGoPrevious", "CanSeek"})
        QCOMPARE(property(TBMprisService::playerInterface, QString::fromLatin1(name)).toBool(), false);
    QVERIFY(property(TBMprisService::playerInterface, QStringLiteral("Metadata")).toMap().isEmpty());
    QCOMPARE(property(TBMprisService::playerInterface, QStringLiteral("Position")).toLongLong(), 0);

    // Sent as direct calls, because a client may hold a command back when the matching Can
    // property is false. The service has to answer normally and leave the engine alone.
    for (const char *method : {"PlayPause", "Play", "Next", "Previous", "Stop", "Pause"}) {
        QCOMPARE(call(TBMprisService::playerInterface, QString::fromLatin1(method)).type(),
                 QDBusMessage::ReplyMessage);
    }
    // Five seconds forward, in microseconds. Without a track there is no position to move, and the
    // empty seek list below shows that none was tried.
    QCOMPARE(call(TBMprisService::playerInterface, QStringLiteral("Seek"), {qlonglong(5'000'000)}).type(),
             QDBusMessage::ReplyMessage);
    QCOMPARE(m_engine->playCount(), 0);
    QVERIFY(m_engine->playableRequests().isEmpty());
    QVERIFY(m_engine->seeks().isEmpty());
    QVERIFY(!m_controller->currentAudioItem());
    QCOMPARE(playerctl({QStringLiteral("status")}).out, QStringLiteral("Stopped"));
}

// Each row pairs the answer of the selection callback with the index in m_results that has to
// start: -1 falls back to row 0, while 2 starts row 2.
void TestMpris::playWithNothingChosen_data() {
    QTest::addColumn<int>("selected"); // the row chosen in the table, -1 for none
    QTest::addColumn<int>("played");
    QTest::newRow("nothing selected: the first row") << -1 << 0;
    QTest::newRow("the selected row") << 2 << 2;
}

void TestMpris::playWithNothingChosen() {
    QFETCH(int, selected);
    QFETCH(int, played);
    // A list on screen and no track played yet: Play starts a result, never
    // the player's silent first item.
    m_results = {makeTrack(0), makeTrack(1), makeTrack(2)};
    // The value is captured by copy, since the controller keeps the callback beyond this
    // statement. init() builds a new controller for each data row, so the choice does not carry
    // over.
    m_controller->setSelectedRow([selected] { return selected; });
    m_controller->updatePlayerUI();
    // A list on screen is enough for CanPlay, even without a current track.
    QCOMPARE(property(TBMprisService::playerInterface, QStringLiteral("CanPlay")).toBool(), true);
    QCOMPARE(call(TBMprisService::playerInterface, QStringLiteral("Play")).type(),
             QDBusMessage::ReplyMessage);
    QVERIFY(TBPlayerTestSupport::becomesPlaying(m_controller.get(), m_engine));
    QCOMPARE(m_controller->currentAudioItem(), m_results.at(played));
    // The whole request list is compared, so asking for some other address first, such as row 0
    // while row 2 is selected, would fail.
    QCOMPARE(m_engine->playableRequests(), QList<QUrl>{QUrl(m_results.at(played)->url())});
    // QTRY_COMPARE evaluates its expression again on each attempt, so every try runs playerctl
    // anew.
    QTRY_COMPARE(playerctl({QStringLiteral("status")}).out, QStringLiteral("Playing"));
}

void TestMpris::playPauseAndStatus() {
    m_results = {makeTrack(0), makeTrack(1)};
    startRow(0);
    QCOMPARE(playerctl({QStringLiteral("status")}).out, QStringLiteral("Playing"));
    // Drops what the start announced, so that the lists compared below begin with the pause.
    m_recorder->clear();

    // Counted relative to this point, because starting a track may already have used the counter.
    const int pauses = m_engine->pauseCount();
    QCOMPARE(playerctl({QStringLiteral("play-pause")}).exitCode, 0);
    QVERIFY(!m_controller->isPlaying());
    QCOMPARE(m_engine->pauseCount(), pauses + 1);
    QCOMPARE(m_controller->currentAudioItem(), m_results.at(0));
    QCOMPARE(playerctl({QStringLiteral("status")}).out, QStringLiteral("Paused"));
    // Equality with a list of one value also rules out a second announcement of the same pause.
    QTRY_COMPARE(m_recorder->valuesOf(QStringLiteral("PlaybackStatus")),
                 QVariantList{QStringLiteral("Paused")});

    QCOMPARE(playerctl({QStringLiteral("play-pause")}).exitCode, 0);
    QVERIFY(m_controller->isPlaying());
    QCOMPARE(playerctl({QStringLiteral("status")}).out, QStringLiteral("Playing"));
    // The recorder was not cleared in between, so the earlier "Paused" is still the first entry.
    QTRY_COMPARE(m_recorder->valuesOf(QStringLiteral("PlaybackStatus")),
                 (QVariantList{QStringLiteral("Paused"), QStringLiteral("Playing")}));

    // Play while playing and pause while paused change nothing.
    const int plays = m_engine->playCount();
    // playerctl may succeed without anything having to happen, so the engine's counter is what
    // shows that Play did not start playback a second time.
    QCOMPARE(playerctl({QStringLiteral("play")}).exitCode, 0);
    QCOMPARE(m_engine->playCount(), plays);
    // Stop acts as a pause: playback halts but the track is kept, so the status reads "Paused" and
    // not the "Stopped" of a player without a track.
    QCOMPARE(playerctl({QStringLiteral("stop")}).exitCode, 0);
    QVERIFY(!m_controller->isPlaying());
    QCOMPARE(playerctl({QStringLiteral("status")}).out, QStringLiteral("Paused"));
    // Stop may have paused the engine, so the count is taken anew before checking that another
    // pause adds nothing.
    const int pausesAfterStop = m_engine->pauseCount();
    QCOMPARE(playerctl({QStringLiteral("pause")}).exitCode, 0);
    QCOMPARE(m_engine->pauseCount(), pausesAfterStop);
    // The panel's own button is seen as well.
    m_controller->clickPlayerPlayPause();
    // Each playerctl run is a new process that reads the state afresh, so this does not depend on
    // a change signal having arrived.
    QCOMPARE(playerctl({QStringLiteral("status")}).out, QStringLiteral("Playing"));
}

void TestMpris::metadataOfTheCurrentTrack() {
    // Chosen to exercise the conversions: 285 s becomes 285 * 1'000'000 = 285000000 microseconds,
    // and owner "-2002" with id "456" becomes n2002_456, since an object path may not contain a
    // minus sign. The texts hold an ampersand, quotes and Cyrillic letters, which must arrive
    // unchanged.
    const TBAudioItemPtr track = std::make_shared<TBAudioItem>(
        QStringLiteral("Кино & Co."), QStringLiteral("Группа крови (1988) — «Live» #1"), 285, 320, 0,
        QStringLiteral("http://127.0.0.1:9/audio/k.mp3"), QStringLiteral("456"), QStringLiteral("-2002"),
        false);
    m_results = {track};
    startRow(0);

    // One field on each line, so that splitting the output at line breaks gives the values back in
    // this order.
    const Run run = playerctl({QStringLiteral("metadata"), QStringLiteral("--format"),
                               QStringLiteral("{{mpris:trackid}}\n{{mpris:length}}\n{{xesam:artist}}\n"
                                              "{{xesam:title}}")});
    QCOMPARE(run.exitCode, 0);
    // playerctl prints an object path in quotes.
    QCOMPARE(run.out.split(u'\n'),
             (QStringList{QStringLiteral("'/org/tunebox/track/n2002_456'"), QStringLiteral("285000000"),
                          QStringLiteral("Кино & Co."), QStringLiteral("Группа крови (1988) — «Live» #1")}));

    // The types on the bus: an object path, microseconds as int64, the artist as a list.
    const QVariantMap metadata =
        property(TBMprisService::playerInterface, QStringLiteral("Metadata")).toMap();
    QCOMPARE(metadata.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path(),
             QStringLiteral("/org/tunebox/track/n2002_456"));
    // toLongLong() would also accept a 32-bit number, so the type itself is compared.
    QCOMPARE(metadata.value(QStringLiteral("mpris:length")).metaType(), QMetaType::fromType<qlonglong>());
    QCOMPARE(metadata.value(QStringLiteral("xesam:artist")).toStringList(),
             QStringList{QStringLiteral("Кино & Co.")});
    // A key with the program's own prefix, carried beside the standard mpris: and xesam: ones.
    QCOMPARE(metadata.value(QStringLiteral("tunebox:kbps")).toLongLong(), 320);
}

void TestMpris::metadataHoldsNoControlCharacters() {
    // A terminal that prints the metadata (playerctl) would obey these.
    m_results = {std::make_shared<TBAudioItem>(QStringLiteral("Art\aist\x1b]0;owned\x07"),
                                               QStringLiteral("Title\x1b[2J\r\nInjected line"), 180, 320, 0,
                                               QStringLiteral("http://127.0.0.1:9/audio/c.mp3"),
                                               QStringLiteral("7"), QStringLiteral("2002"), false)};
    startRow(0);
    const QVariantMap metadata =
        property(TBMprisService::playerInterface, QStringLiteral("Metadata")).toMap();
    // The escape character becomes a space, and carriage return plus line feed together become a
    // single one. The printable rest "[2J" stays, harmless without the escape before it.
    QCOMPARE(metadata.value(QStringLiteral("xesam:title")).toString(),
             QStringLiteral("Title [2J Injected line"));
    // The bell inside the word turns into a space, while the one at the end leaves nothing behind,
    // so no trailing space is expected.
    QCOMPARE(metadata.value(QStringLiteral("xesam:artist")).toStringList(),
             QStringList{QStringLiteral("Art ist ]0;owned")});
}

// Goes through four cases in turn: a cover that is fetched, no cover, a cover that cannot be
// fetched, and a cover that is already in the cache.
void TestMpris::artUrlIsTheCachedCover() {
    TBSandbox sandbox;
    QVERIFY(sandbox.start());
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Builds the sandbox address of the 300 pixel picture: "1001_501" gives
    // /covers/1001_501_300.png.
    const auto cover = [&sandbox](const char *album) {
        return sandbox.url(QStringLiteral("/covers/%1_300.png").arg(QLatin1String(album))).toString();
    };
    m_results = {makeTrack(0), makeTrack(1), makeTrack(2)};
    m_results[0]->setCoverUrl(cover("1001_501"));
    // Track 1 has no cover; track 2 asks for a size its album lacks.
    m_results[2]->setCoverUrl(sandbox.url(QStringLiteral("/covers/1002_503_34.png")).toString());

    m_player->setNetworkManager(new TBNetworkManager(sandbox.baseUrl(), m_player.get()));
    // The cache asks for the network manager through a callback and stores its pictures below dir,
    // which is removed with its content at the end of the test.
    TBCoverCache cache([this] { return m_player->networkManager(); }, dir.filePath(QStringLiteral("covers")));
    TBNowPlayingCover nowPlaying(m_controller.get(), &cache);
    m_service->setCover(&nowPlaying);
    // Gives an invalid QVariant when the key is missing, so isValid() tells "no address" from an
    // address that is empty.
    const auto artUrl = [this] {
        return property(TBMprisService::playerInterface, QStringLiteral("Metadata"))
            .toMap()
            .value(QStringLiteral("mpris:artUrl"));
    };

    startRow(0);
    // Announced once the picture is on disk: a file:// address of a picture of the cover's size.
    QTRY_VERIFY_WITH_TIMEOUT(!m_recorder->valuesOf(QStringLiteral("Metadata")).isEmpty() &&
                                 m_recorder->valuesOf(QStringLiteral("Metadata"))
                                     .constLast()
                                     .toMap()
                                     .contains(QStringLiteral("mpris:artUrl")),
                             20000);
    // The metadata may be announced first without the picture and again once it is there, so the
    // last change is the one to read.
    const QVariantMap announced = m_recorder->valuesOf(QStringLiteral("Metadata")).constLast().toMap();
    const QUrl url(announced.value(QStringLiteral("mpris:artUrl")).toString());
    QCOMPARE(url.scheme(), QStringLiteral("file"));
    QCOMPARE(url.toLocalFile(), nowPlaying.file());
    // The address points into the cache directory of this test, so the desktop reads a local file
    // and need not reach the network.
    QVERIFY(url.toLocalFile().startsWith(dir.path()));
    // Loading the file shows that a whole picture was on disk when its address was announced; a
    // missing or partial file would not give 300 x 300.
    QCOMPARE(QImage(url.toLocalFile()).size(), QSize(300, 300));
    // The address must come with the id of the track it belongs to, not with that of another row.
    QCOMPARE(announced.value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>(),
             TBMprisService::trackId(m_results[0]));
    QCOMPARE(artUrl().toString(), url.toString());
    const Run run = playerctl({QStringLiteral("metadata"), QStringLiteral("mpris:artUrl")});
    QCOMPARE(run.out, url.toString());

    // A track without a cover drops the address at once, with its other metadata.
    m_recorder->clear();
    startRow(1);
    QTRY_VERIFY(!m_recorder->valuesOf(QStringLiteral("Metadata")).isEmpty());
    // Every change since the clear is checked, not just the last: track 0's address in a passing
    // change would show the wrong picture for a moment.
    for (const QVariant &metadata : m_recorder->valuesOf(QStringLiteral("Metadata")))
        QVERIFY(!metadata.toMap().contains(QStringLiteral("mpris:artUrl")));
    QVERIFY(!artUrl().isValid());

    // A cover that cannot be fetched never gives an address.
    m_recorder->clear();
    // Connected before the track starts, so that a quick failure is not missed.
    QSignalSpy failed(&cache, &TBCoverCache::coverFailed);
    startRow(2);
    // Waiting for the failure gives the checks below their meaning: before it, a missing address
    // could just mean that the fetch is still running.
    QVERIFY(failed.wait(20000));
    QTRY_VERIFY(!m_recorder->valuesOf(QStringLiteral("Metadata")).isEmpty());
    for (const QVariant &metadata : m_recorder->valuesOf(QStringLiteral("Metadata")))
        QVERIFY(!metadata.toMap().contains(QStringLiteral("mpris:artUrl")));
    QVERIFY(!artUrl().isValid());

    // Back to the first track: its cover is cached and comes with the track's first change.
    m_recorder->clear();
    startRow(0);
    QTRY_VERIFY(!m_recorder->valuesOf(QStringLiteral("Metadata")).isEmpty());
    // The first change is read here, unlike above: a cached cover needs no fetch, so no
    // announcement without the address may come ahead of it.
    QCOMPARE(m_recorder->valuesOf(QStringLiteral("Metadata"))
                 .constFirst()
                 .toMap()
                 .value(QStringLiteral("mpris:artUrl")),
             QVariant(url.toString()));
    // nowPlaying and cache end with this function, while the service lives until cleanup(), so the
    // service must let go of the pointer first.
    m_service->setCover(nullptr);
}

void TestMpris::positionAndSeeks() {
    m_results = {makeTrack(0), makeTrack(1)};
    startRow(0);
    // Duration and loaded range both cover the full 180 s, so neither limits the seeks below;
    // seekRules() covers the limits.
    m_engine->setDurations(180.0, 180.0);
    m_engine->setLoadedRange(TBTimeRange{0.0, 180.0});
    m_engine->setCurrentTime(42.5);
    // Setting the time is silent; tick() makes the engine report it, and the controller learns the
    // position from that.
    m_engine->tick();
    // Paused, so that playerctl reports the position as it is instead of running it on.
    m_controller->stopMusic();
    // playerctl speaks in seconds and the property in microseconds: 42.5 s is 42'500'000.
    QCOMPARE(playerctl({QStringLiteral("position")}).out.toDouble(), 42.5);
    QCOMPARE(property(TBMprisService::playerInterface, QStringLiteral("Position")).toLongLong(), 42'500'000);
    m_recorder->clear();

    // Absolute (SetPosition with the current track's id), then relative (Seek).
    QCOMPARE(playerctl({QStringLiteral("position"), QStringLiteral("100")}).exitCode, 0);
    // The engine is asked in seconds, so the value has been converted back from the microseconds
    // on the bus.
    QCOMPARE(m_engine->seeks().constLast(), 100.0);
    QCOMPARE(m_controller->state().positionValue, 100);
    QTRY_COMPARE(m_recorder->seeks, QList<qlonglong>{100'000'000});
    // "30-" is playerctl's way to write 30 s back: 100 - 30 = 70.
    QCOMPARE(playerctl({QStringLiteral("position"), QStringLiteral("30-")}).exitCode, 0);
    QCOMPARE(m_engine->seeks().constLast(), 70.0);
    QTRY_COMPARE(m_recorder->seeks, (QList<qlonglong>{100'000'000, 70'000'000}));
    QCOMPARE(playerctl({QStringLiteral("position")}).out.toDouble(), 70.0);

    // The panel's slider is a jump as well.
    m_controller->sliderChanged(20);
    // Tells the service about the jump. Together with the slider call it must give exactly one
    // more Seeked, the third in the list, at 20 s.
    m_service->positionJumped();
    QTRY_COMPARE(m_recorder->seeks.size(), 3);
    QCOMPARE(m_recorder->seeks.constLast(), 20'000'000);
    // Seeks never produce PropertiesChanged for the position.
    for (const QVariantMap &change : std::as_const(m_recorder->changes))
        QVERIFY(!change.contains(QStringLiteral("Position")));
}

// Engine time in seconds against the Position in microseconds. The time is held between 0 and the
// track's 180 s, so -1.0 gives 0, 500.0 gives 180'000'000 and 12.25 passes through as 12'250'000.
void TestMpris::positionStaysWithinTheTrack_data() {
    QTest::addColumn<double>("engineTime");
    QTest::addColumn<qlonglong>("position");
    QTest::newRow("no time yet") << -1.0 << 0LL;
    QTest::newRow("far before the start") << -1e9 << 0LL;
    QTest::newRow("past the end") << 500.0 << 180'000'000LL;
    QTest::newRow("within") << 12.25 << 12'250'000LL;
}

void TestMpris::positionStaysWithinTheTrack() {
    QFETCH(double, engineTime);
    QFETCH(qlonglong, position);
    m_results = {makeTrack(0)}; // 180 s long
    startRow(0);
    m_recorder->clear();
    m_engine->setCurrentTime(engineTime);
    m_engine->tick();
    m_controller->stopMusic();
    QCOMPARE(property(TBMprisService::playerInterface, QStringLiteral("Position")).toLongLong(), position);
    // Jumps (a step back, or one the panel reports) are announced within the track as well.
    m_service->positionJumped();
    // The number of announcements is left open, because the tick above may count as a jump by
    // itself. What matters is that each one lies between 0 and 180 s.
    QTRY_VERIFY(!m_recorder->seeks.isEmpty());
    for (const qlonglong seek : std::as_const(m_recorder->seeks))
        QVERIFY2(seek >= 0 && seek <= 180'000'000, qPrintable(QString::number(seek)));
}

void TestMpris::nextAndPrevious() {
    m_results = {makeTrack(0), makeTrack(1), makeTrack(2)};
    startRow(0);
    m_recorder->clear();

    QCOMPARE(playerctl({QStringLiteral("next")}).exitCode, 0);
    QCOMPARE(m_controller->currentAudioItem(), m_results.at(1));
    QCOMPARE(playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:title")}).out,
             QStringLiteral("Title 1"));
    QTRY_VERIFY(!m_recorder->valuesOf(QStringLiteral("Metadata")).isEmpty());
    // Several metadata changes may arrive for one track change; the last one must name row 1, in
    // the owner_id form that trackIds() checks.
    QCOMPARE(m_recorder->valuesOf(QStringLiteral("Metadata"))
                 .constLast()
                 .toMap()
                 .value(QStringLiteral("mpris:trackid"))
                 .value<QDBusObjectPath>()
                 .path(),
             QStringLiteral("/org/tunebox/track/2002_101"));

    // Within the first seconds "previous" goes back a track ...
    QCOMPARE(playerctl({QStringLiteral("previous")}).exitCode, 0);
    QCOMPARE(m_controller->currentAudioItem(), m_results.at(0));
    // The engine takes the new item over with a delay. Marking the current item as ready before
    // that would hit the previous track's item.
    QTRY_VERIFY(m_engine->currentItem() == m_controller->playerItem());
    m_engine->makeCurrentItemReady();

    // ... later it restarts the track, which is a jump to 0.
    m_engine->setCurrentTime(10.0);
    m_engine->tick();
    m_recorder->clear();
    QCOMPARE(playerctl({QStringLiteral("previous")}).exitCode, 0);
    // At 10 s the same command keeps row 0 and seeks to its start, whereas just before it changed
    // the row.
    QCOMPARE(m_controller->currentAudioItem(), m_results.at(0));
    QCOMPARE(m_engine->seeks().constLast(), 0.0);
    m_engine->tick(); // the engine reports where the seek landed
    QTRY_COMPARE(m_recorder->seeks, QList<qlonglong>{0});

    // At the last row the next button is off, and so is CanGoNext.
    QCOMPARE(playerctl({QStringLiteral("next")}).exitCode, 0);
    // From row 0 the first step leads to row 1 and this one to row 2, the last of three.
    QCOMPARE(playerctl({QStringLiteral("next")}).exitCode, 0);
    QCOMPARE(m_controller->currentAudioItem(), m_results.at(2));
    QVERIFY(!m_controller->state().nextEnabled);
    QTRY_VERIFY(m_recorder->valuesOf(QStringLiteral("CanGoNext")).contains(false));
    QCOMPARE(property(TBMprisService::playerInterface, QStringLiteral("CanGoNext")).toBool(), false);
    // The two directions are independent: at the last row there is still something to go back to.
    QCOMPARE(property(TBMprisService::playerInterface, QStringLiteral("CanGoPrevious")).toBool(), true);
}

void TestMpris::disabledNextDoesNothing() {
    m_results = {makeTrack(0), makeTrack(1)};
    // Row 1 is the last of two, so there is nothing after it.
    startRow(1);
    QVERIFY(!m_controller->state().nextEnabled);
    // Both counters are taken after the start. The current track alone would not reveal that the
    // same one had been loaded again.
    const qsizetype requests = m_engine->playableRequests().size();
    const qsizetype replaced = m_engine->replacedItems().size();

    // playerctl may check CanGoNext itself; a direct call must do nothing too.
    playerctl({QStringLiteral("next")});
    QCOMPARE(call(TBMprisService::playerInterface, QStringLiteral("Next")).type(),
             QDBusMessage::ReplyMessage);
    QCOMPARE(m_controller->currentAudioItem(), m_results.at(1));
    QCOMPARE(m_engine->playableRequests().size(), requests);
    QCOMPARE(m_engine->replacedItems().size(), replaced);
    QVERIFY(m_controller->isPlaying());
    QCOMPARE(playerctl({QStringLiteral("metadata"), QStringLiteral("xesam:title")}).out,
             QStringLiteral("Title 1"));
}

void TestMpris::canGoNextFollowsTheQueue() {
    TBPlayQueue queue;
    m_controller->setPlayQueue(&queue);
    m_results = {makeTrack(0), makeTrack(1)};
    // This track is not in m_results, so it can be reached through the queue and not by stepping
    // to another row.
    const TBAudioItemPtr queued = makeTrack(7);
    startRow(1);
    // The queue is still empty and row 1 is the last, so Next has no target yet.
    QCOMPARE(property(TBMprisService::playerInterface, QStringLiteral("CanGoNext")).toBool(), false);

    // A queued track after the last row: the desktop may go on, and Next takes it.
    m_recorder->clear();
    queue.add({queued});
    QTRY_VERIFY(m_recorder->valuesOf(QStringLiteral("CanGoNext")).contains(true));
    QCOMPARE(property(TBMprisService::playerInterface, QStringLiteral("CanGoNext")).toBool(), true);
    QCOMPARE(playerctl({QStringLiteral("next")}).exitCode, 0);
    QCOMPARE(m_controller->currentAudioItem(), queued);
    QVERIFY(TBPlayerTestSupport::becomesPlaying(m_controller.get(), m_engine));
    // The queue gives a track up when it is played; with nothing left after it, CanGoNext has to
    // turn false again.
    QVERIFY(queue.isEmpty());
    QTRY_VERIFY(m_recorder->valuesOf(QStringLiteral("CanGoNext")).contains(false));
    // The queue is a local of this function and the controller outlives it, so the pointer is
    // taken back before the queue is destroyed.
    m_controller->setPlayQueue(nullptr);
}

void TestMpris::positionChangesAreNotAnnounced() {
    m_results = {makeTrack(0)};
    startRow(0);
    // Let everything the start sent arrive first: one more change marks its end.
    m_controller->volumeSliderChanged(40);
    // The slider counts from 0 to 100 and the bus from 0 to 1, so 40 arrives as 0.4.
    QTRY_VERIFY(m_recorder->valuesOf(QStringLiteral("Volume")).contains(0.4));
    m_recorder->clear();

    for (double second : {1.0, 2.0, 3.0}) {
        m_engine->setCurrentTime(second);
        m_engine->tick();
    }
    // Shows that the ticks did reach the controller; without this, the silence on the bus would
    // prove nothing.
    QCOMPARE(m_controller->state().positionValue, 3);
    // Signals from one sender arrive in order: once the volume's change is here,
    // anything the ticks had sent would be here too.
    m_controller->volumeSliderChanged(55);
    // Exactly one change in total, and the comparison of its whole map shows that no other
    // property came with it.
    QTRY_COMPARE(m_recorder->changes.size(), 1);
    QCOMPARE(m_recorder->changes.constFirst(), (QVariantMap{{QStringLiteral("Volume"), 0.55}}));
    QVERIFY(m_recorder->seeks.isEmpty());
}

void TestMpris::volumeAndShuffle() {
    m_results = {makeTrack(0), makeTrack(1), makeTrack(2)};
    startRow(0);
    m_recorder->clear();

    QCOMPARE(playerctl({QStringLiteral("volume"), QStringLiteral("0.3")}).exitCode, 0);
    // The bus value 0.3 is stored as 30 on the slider's scale and reaches the engine as 0.3 again.
    QCOMPARE(m_controller->volumeValue(), 30);
    QCOMPARE(m_engine->volume(), 0.3f);
    QCOMPARE(playerctl({QStringLiteral("volume")}).out.toDouble(), 0.3);
    QTRY_COMPARE(m_recorder->valuesOf(QStringLiteral("Volume")), QVariantList{0.3});
    // Out of range is clamped.
    QCOMPARE(playerctl({QStringLiteral("volume"), QStringLiteral("1.7")}).exitCode, 0);
    // 1.7 would be 170 on the slider's scale and is held at 100, the upper end.
    QCOMPARE(m_controller->volumeValue(), 100);

    QCOMPARE(playerctl({QStringLiteral("shuffle"), QStringLiteral("On")}).exitCode, 0);
    QVERIFY(m_controller->shuffle());
    // Switching shuffle on has the controller call the third list callback once, which is how the
    // list owner learns that the order must be made again.
    QCOMPARE(m_remakes, 1);
    QVERIFY(m_controller->state().shuffleOn);
    QTRY_COMPARE(m_recorder->valuesOf(QStringLiteral("Shuffle")), QVariantList{true});
    // The panel's toggle shows on the bus.
    m_controller->clickShuffle(false);
    QCOMPARE(playerctl({QStringLiteral("shuffle")}).out, QStringLiteral("Off"));
    QTRY_COMPARE(m_recorder->valuesOf(QStringLiteral("Shuffle")), (QVariantList{true, false}));
}

// Arguments are in microseconds, buffered and expectedSeek in seconds. With the position at 50 s,
// Seek adds its argument: 50 + 10 = 60 for "forward". SetPosition takes its argument as the target
// itself.
void TestMpris::seekRules_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<qlonglong>("argument");
    QTest::addColumn<double>("buffered");
    QTest::addColumn<double>("expectedSeek"); // -1: no seek
    QTest::addColumn<int>("expectedRow");

    // The track is 180 s long and plays at 50 s.
    QTest::newRow("forward") << "Seek" << qlonglong(10'000'000) << 180.0 << 60.0 << 0;
    // 50 - 100 = -50 lies before the start and is held at 0.
    QTest::newRow("back before the start") << "Seek" << qlonglong(-100'000'000) << 180.0 << 0.0 << 0;
    // 50 + 200 = 250 lies past the 180 s of the track, so the request acts as Next: row 1 becomes
    // current and the engine gets no seek.
    QTest::newRow("past the end is next") << "Seek" << qlonglong(200'000'000) << 180.0 << -1.0 << 1;
    // 50 + 70 = 120 lies within the track but past the 60 s that are loaded. One seek is still
    // expected, to 50 s and not to 120 s.
    QTest::newRow("beyond the buffered part") << "Seek" << qlonglong(70'000'000) << 60.0 << 50.0 << 0;
    QTest::newRow("set position") << "SetPosition" << qlonglong(30'000'000) << 180.0 << 30.0 << 0;
    // "SetPositionOther" is a label of this table: seekRules() sends an ordinary SetPosition with
    // the id of row 1 while row 0 plays. Such a request belongs to another track and must change
    // nothing.
    QTest::newRow("set position of another track")
        << "SetPositionOther" << qlonglong(30'000'000) << 180.0 << -1.0 << 0;
    // Unlike Seek, SetPosition does not hold a value before the start at 0: even one microsecond
    // below it is ignored.
    QTest::newRow("set negative position") << "SetPosition" << qlonglong(-1) << 180.0 << -1.0 << 0;
    // 181 s is past the end of a 180 s track. SetPosition ignores it, where Seek would go on to
    // the next row.
    QTest::newRow("set position past the end")
        << "SetPosition" << qlonglong(181'000'000) << 180.0 << -1.0 << 0;
}

void TestMpris::seekRules() {
    QFETCH(QString, method);
    QFETCH(qlonglong, argument);
    QFETCH(double, buffered);
    QFETCH(double, expectedSeek);
    QFETCH(int, expectedRow);

    // Two rows, so that a Seek past the end has a next track to go to.
    m_results = {makeTrack(0), makeTrack(1)};
    startRow(0);
    m_engine->setDurations(180.0, 180.0);
    m_engine->setLoadedRange(TBTimeRange{0.0, buffered});
    m_engine->setCurrentTime(50.0);
    m_engine->tick();
    // The baseline for the counts below, taken after the start so that its own seeks are left out.
    const qsizetype seeks = m_engine->seeks().size();
    m_recorder->clear();

    QDBusMessage reply;
    if (method == QLatin1String("Seek")) {
        reply = call(TBMprisService::playerInterface, method, {argument});
    } else {
        // Any method name other than "SetPosition" gets the id of row 1, the track that is not
        // playing.
        const QDBusObjectPath track = TBMprisService::trackId(
            method == QLatin1String("SetPosition") ? m_results.at(0) : m_results.at(1));
        // fromValue() keeps the id an object path on the bus; as a plain string it would not match
        // the method's signature.
        reply = call(TBMprisService::playerInterface, QStringLiteral("SetPosition"),
                     {QVariant::fromValue(track), argument});
    }
    // An ignored request is still answered normally and not with an error.
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    QCOMPARE(m_controller->currentAudioItem(), m_results.at(expectedRow));
    if (expectedSeek < 0) {
        QCOMPARE(m_engine->seeks().size(), seeks);
        return;
    }
    QCOMPARE(m_engine->seeks().size(), seeks + 1);
    QCOMPARE(m_engine->seeks().constLast(), expectedSeek);
    // One Seeked for the one seek, converted back to microseconds: 60.0 s gives 60'000'000.
    QTRY_COMPARE(m_recorder->seeks, QList<qlonglong>{qlonglong(expectedSeek * 1'000'000)});
}

void TestMpris::trackIds_data() {
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("expected"); // empty: a hashed name

    QTest::newRow("user") << "2002"
                          << "456"
                          << "/org/tunebox/track/2002_456";
    // A minus sign is not allowed in an object path, so a negative owner is written with the
    // letter n.
    QTest::newRow("community") << "-2002"
                               << "456"
                               << "/org/tunebox/track/n2002_456";
    QTest::newRow("no ids") << ""
                            << ""
                            << "";
    // The n form exists for the owner alone; a negative id falls back to a hashed name.
    QTest::newRow("negative id") << "2002"
                                 << "-456"
                                 << "";
    QTest::newRow("symbols") << "a/b c"
                             << "1.2"
                             << "";
    // Object paths allow ASCII letters, digits and underscores, so letters of another alphabet are
    // hashed just like symbols.
    QTest::newRow("cyrillic") << "владелец"
                              << "трек"
                              << "";
}

void TestMpris::trackIds() {
    QFETCH(QString, owner);
    QFETCH(QString, id);
    QFETCH(QString, expected);

    // Builds a new item on each call with the owner and id of the data row, so that two items can
    // differ in nothing but their address.
    auto track = [&](const QString &url) {
        return std::make_shared<TBAudioItem>(QStringLiteral("A"), QStringLiteral("T"), 10, 0, 0, url, id,
                                             owner, false);
    };
    const QString path = TBMprisService::trackId(track(QStringLiteral("http://h/1.mp3"))).path();
    // The character set D-Bus allows in a path element. The plus sign also demands at least one
    // character, since an empty element is not valid.
    static const QRegularExpression safe(QStringLiteral("^/org/tunebox/track/[A-Za-z0-9_]+$"));
    QVERIFY2(safe.match(path).hasMatch(), qPrintable(path));
    if (!expected.isEmpty()) {
        QCOMPARE(path, expected);
        return;
    }
    // Hashed names tell tracks apart and stay the same for the same track.
    QCOMPARE(TBMprisService::trackId(track(QStringLiteral("http://h/1.mp3"))).path(), path);
    // Owner and id are the same for both items here, so the address must be part of what is
    // hashed.
    QVERIFY(TBMprisService::trackId(track(QStringLiteral("http://h/2.mp3"))).path() != path);
}

void TestMpris::withoutABus() {
    // A second service on the same controller; the one from init() stays registered and is not
    // involved.
    TBMprisService service(m_controller.get());
    // The expectation has to be set before the call that logs, and Qt Test fails the test if the
    // message does not come.
    QTest::ignoreMessage(QtInfoMsg,
                         "MPRIS: no D-Bus session bus, the desktop's media controls are not offered");
    // No connection was ever opened under this name, so the object stands for an unconnected bus.
    QVERIFY(!service.registerOn(QDBusConnection(QStringLiteral("tb-no-bus"))));
    QVERIFY(!service.isRegistered());
    // It still follows the player and sends nowhere.
    m_results = {makeTrack(0)};
    startRow(0);
    // Asked of the object directly, as there is no bus to read it from.
    QCOMPARE(service.playbackStatus(), QStringLiteral("Playing"));
    service.playPause();
    QVERIFY(!m_controller->isPlaying());
}

void TestMpris::secondInstanceTakesItsOwnName() {
    // A connection of its own lets the second service compete for the name as another program
    // would; m_serviceBus already owns it.
    QDBusConnection other = QDBusConnection::connectToBus(m_bus.address(), QStringLiteral("tb-mpris-other"));
    QVERIFY(other.isConnected());
    {
        // Lives in a block of its own, so that it is destroyed before its connection is closed
        // below.
        TBMprisService second(m_controller.get());
        QVERIFY(second.registerOn(other));
        // The plain name is taken, so the service adds the process id. playerctl shows the name
        // without the org.mpris.MediaPlayer2 prefix.
        const QString instance = QStringLiteral("tunebox.instance%1").arg(QCoreApplication::applicationPid());
        QCOMPARE(second.registeredName(), QStringLiteral("org.mpris.MediaPlayer2.") + instance);
        const Run list = playerctl({QStringLiteral("-l")}, false);
        QCOMPARE(list.exitCode, 0);
        QStringList players = list.out.split(u'\n');
        // Sorting makes the comparison independent of the order in which playerctl lists the
        // players; "tunebox" is a prefix of the other name and so comes first.
        players.sort();
        QCOMPARE(players, (QStringList{QStringLiteral("tunebox"), instance}));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("tb-mpris-other"));
    // The first one is untouched.
    QCOMPARE(playerctl({QStringLiteral("status")}).out, QStringLiteral("Stopped"));
}

void TestMpris::windowCommands() {
    // The window brings its own application, controller and service, so nothing here touches
    // m_controller.
    TBMainWindow window(new TBFakePlaybackEngine);
    TBMprisService *service = window.application()->mprisService();
    QVERIFY(service);
    // It follows the window's own player.
    window.application()->playerController()->volumeSliderChanged(25);
    QCOMPARE(service->volume(), 0.25);

    // Minimized first, so that raise() has to restore the window and not merely leave it visible.
    window.showMinimized();
    QVERIFY(window.isMinimized());
    // Called directly and not over the bus, as rootInterface() has already covered the way from
    // the bus to the signals.
    service->raise();
    QVERIFY(window.isVisible());
    QVERIFY(!window.isMinimized());

    QSignalSpy quit(&window, &TBMainWindow::quitRequested);
    service->quit();
    QCOMPARE(quit.size(), 1);
}

void TestMpris::openUri_data() {
    QTest::addColumn<QString>("uri");
    QTest::addColumn<bool>("taken");
    // Accepted links cover the main site over https and its mobile subdomain over plain http.
    QTest::newRow("album") << "https://vk.com/audios1001?album_id=501" << true;
    QTest::newRow("mobile site, http") << "http://m.vk.com/wall-2001_120" << true;
    QTest::newRow("another site") << "https://example.org/audios1001" << false;
    // This host begins with vk.com but belongs to example.org, so comparing the start of the name
    // would wrongly take it.
    QTest::newRow("the domain as a prefix") << "https://vk.com.example.org/audios1001" << false;
    QTest::newRow("a local file") << "file:///tmp/song.mp3" << false;
    QTest::newRow("no address") << "" << false;
}

void TestMpris::openUri() {
    // A link into the VK site goes to the window's search; anything else is
    // refused with a D-Bus error, as the interface asks of an address a
    // player cannot open.
    QFETCH(QString, uri);
    QFETCH(bool, taken);
    QSignalSpy opened(m_service.get(), &TBMprisService::openUriRequested);
    const QDBusMessage reply = call(TBMprisService::playerInterface, QStringLiteral("OpenUri"), {uri});
    if (taken) {
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        QCOMPARE(opened.size(), 1);
        // The address is handed on exactly as it came, query included.
        QCOMPARE(opened.constFirst().constFirst().toString(), uri);
    } else {
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
        // A refused address must not reach the window, whatever the caller does with the error.
        QCOMPARE(opened.size(), 0);
    }
}

void TestMpris::runningProgram() {
    // The shipped program on the private bus: found by playerctl, driven by it,
    // and quit over the bus the way its Quit menu item quits (state stored).
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString config = home.filePath(QStringLiteral("vkapi.json"));
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Nothing listens on port 1: sign-in fails at once and the window stays idle.
    file.write(
        R"({"APP_ID": "4837207", "API_BASE_URL": "http://127.0.0.1:1", "OAUTH_BASE_URL": "http://127.0.0.1:1",
                  "VK_DOMAIN": "vk.com", "WEBSITE_URL": "http://127.0.0.1:1"})");
    // Closing flushes the text to disk before the program reads it.
    file.close();

    const QProcessEnvironment env = programEnvironment(home, QStringLiteral("offline"));

    QDBusServiceWatcher watcher(TBMprisService::serviceName, m_clientBus,
                                QDBusServiceWatcher::WatchForRegistration);
    // Both the watcher and its spy are in place before the program starts, so its registration
    // cannot slip past. Watching for registration alone means that giving up our own name below
    // does not count.
    QSignalSpy registered(&watcher, &QDBusServiceWatcher::serviceRegistered);
    // Our own test player holds the plain name: free it for the program.
    m_service->unregister();

    QProcess app;
    app.setProcessEnvironment(env);
    QSignalSpy finished(&app, &QProcess::finished);
    app.start(QString::fromUtf8(TestEnv::tuneboxBinary), {QStringLiteral("--config"), config});
    QVERIFY(app.waitForStarted());
    // Registration is the sign that the program is up; if it does not come within a minute, the
    // program's error output becomes the failure text.
    QVERIFY2(registered.wait(60000), qPrintable(QString::fromLocal8Bit(app.readAllStandardError())));

    QCOMPARE(playerctl({QStringLiteral("-l")}, false).out, QStringLiteral("tunebox"));
    QCOMPARE(playerctl({QStringLiteral("status")}).out, QStringLiteral("Stopped"));
    QCOMPARE(playerctl({QStringLiteral("volume"), QStringLiteral("0.35")}).exitCode, 0);
    QCOMPARE(playerctl({QStringLiteral("volume")}).out.toDouble(), 0.35);
    QCOMPARE(playerctl({QStringLiteral("shuffle"), QStringLiteral("On")}).exitCode, 0);
    QCOMPARE(call(TBMprisService::rootInterface, QStringLiteral("Raise")).type(), QDBusMessage::ReplyMessage);

    // The reply has to leave the program before it exits, otherwise this call would return an
    // error.
    QCOMPARE(call(TBMprisService::rootInterface, QStringLiteral("Quit")).type(), QDBusMessage::ReplyMessage);
    QVERIFY(finished.wait(60000));
    // Normal exit and code 0 together rule out a crash during shutdown.
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);

    // The path follows from XDG_CONFIG_HOME in programEnvironment(), which points to "config"
    // below the temporary home. It is read after the program has ended, when its settings are
    // written.
    QSettings stored(home.filePath(QStringLiteral("config/tunebox/tunebox.conf")), QSettings::IniFormat);
    // Rounded to whole percent, because the stored fraction need not be exactly 0.35.
    QCOMPARE(qRound(stored.value(TBSettings::VolumeDefaultLevel).toDouble() * 100), 35);
    QCOMPARE(stored.value(TBSettings::Shuffle).toBool(), true);
}

void TestMpris::quitWhileBroadcastingClearsTheStatus() {
    // Signed in (a remembered session) with broadcasting on, and the status
    // showing a track, as a run that played it leaves it; quit clears it.
    TBSandbox sandbox;
    QVERIFY(sandbox.start());
    QString userId;
    QByteArray sessionCookie;
    const QString token =
        sandbox.tokenFor(QStringLiteral("demo"), QStringLiteral("demo"), &userId, &sessionCookie);
    QVERIFY(!token.isEmpty());
    // Sets the status straight through the sandbox's API, standing in for an earlier run that
    // played this track.
    QVERIFY(sandbox
                .api(QStringLiteral("audio.setBroadcast"),
                     {{QStringLiteral("audio"), QStringLiteral("1001_10001")},
                      {QStringLiteral("v"), QStringLiteral("5.24")},
                      {QStringLiteral("access_token"), token}})
                .contains(QStringLiteral("response")));
    // Reads what the sandbox now shows for this user. A user without an entry gives an empty
    // string, not an error.
    const auto status = [&sandbox, &userId] {
        return sandbox.state().value(QStringLiteral("broadcasts")).toObject().value(userId).toString();
    };
    // Makes sure there is something to clear; otherwise the empty status at the end would prove
    // nothing.
    QCOMPARE(status(), QStringLiteral("1001_10001"));

    QTemporaryDir home;
    QVERIFY(home.isValid());
    {
        // Jar and settings lie where programEnvironment() sends the program's data and config. The
        // block ends their lives before the program starts, and QSettings writes out its values at
        // the latest when it is destroyed.
        TBCookieJar jar(home.filePath(QStringLiteral("data/tunebox/tunebox/cookies")));
        QVERIFY(jar.setCookiesFromUrl(QNetworkCookie::parseCookies(sessionCookie), sandbox.baseUrl()));
        QSettings settings(home.filePath(QStringLiteral("config/tunebox/tunebox.conf")),
                           QSettings::IniFormat);
        settings.setValue(TBSettings::Broadcast, true);
        settings.setValue(TBSettings::CheckUpdatesOnStart, false);
    }
    QDBusServiceWatcher watcher(TBMprisService::serviceName, m_clientBus,
                                QDBusServiceWatcher::WatchForRegistration);
    QSignalSpy registered(&watcher, &QDBusServiceWatcher::serviceRegistered);
    m_service->unregister();
    // Removes the test's own setBroadcast request from the log, so that the single one counted
    // below is the program's.
    sandbox.clearLog();

    QProcess app;
    app.setProcessEnvironment(programEnvironment(home, QStringLiteral("online")));
    QSignalSpy finished(&app, &QProcess::finished);
    app.start(QString::fromUtf8(TestEnv::tuneboxBinary), {QStringLiteral("--config"), sandbox.configPath()});
    QVERIFY(app.waitForStarted());
    QVERIFY2(registered.wait(60000), qPrintable(QString::fromLocal8Bit(app.readAllStandardError())));
    // Signed in: my music is asked for right after.
    QTRY_VERIFY_WITH_TIMEOUT(!sandbox.requests(QStringLiteral("/method/audio.get")).isEmpty(), 60000);

    // The Quit of the menu, of Ctrl+Q and of the desktop's media controls.
    QCOMPARE(call(TBMprisService::rootInterface, QStringLiteral("Quit")).type(), QDBusMessage::ReplyMessage);
    QVERIFY(finished.wait(60000));
    QCOMPARE(app.exitStatus(), QProcess::NormalExit);
    QCOMPARE(app.exitCode(), 0);

    // Exactly one request: quitting clears the status once, and nothing was played that would have
    // set it.
    const QList<QJsonObject> sent = sandbox.requests(QStringLiteral("/method/audio.setBroadcast"));
    QCOMPARE(sent.size(), 1);
    QCOMPARE(sent.first().value(QStringLiteral("form")).toObject().value(QStringLiteral("audio")).toString(),
             QString());
    // The log shows what was sent, this shows what the sandbox made of it.
    QCOMPARE(status(), QString());
    QSettings stored(home.filePath(QStringLiteral("config/tunebox/tunebox.conf")), QSettings::IniFormat);
    // Clearing the status must not switch the setting itself off, so broadcasting is still on for
    // the next start.
    QCOMPARE(stored.value(TBSettings::Broadcast).toBool(), true);
}

// windowCommands() needs the application object that this macro creates. The include below it
// brings in moc's output, needed because both Q_OBJECT classes are declared in a .cpp file.
QTEST_MAIN(TestMpris)
#include "tst_mpris.moc"
