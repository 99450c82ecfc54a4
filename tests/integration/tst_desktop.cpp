#include "TBChildProgram.h"
#include "TBFakePlaybackEngine.h"
#include "TBPlayerTestSupport.h"
#include "TBPrivateBus.h"
#include "TBSandbox.h"
#include "TBTestPlayer.h"
#include "TestEnv.h"

#include "app/TBMainWindow.h"
#include "application/TBApplication.h"
#include "core/TBAudioItem.h"
#include "core/TBNetworkManager.h"
#include "core/TBServices.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"
#include "platform/TBDesktopNotifications.h"
#include "platform/TBMprisService.h"
#include "player/TBNowPlayingCover.h"
#include "player/TBPlayerController.h"
#include "search/TBSearchRequests.h"
#include "ui/TBPlayerPanel.h"
#include "ui/TBTrayIcon.h"

#include <QAction>
#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QMutex>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// One entry of a com.canonical.dbusmenu layout.
struct MenuNode {
    int id = 0;
    QVariantMap properties;
    QList<MenuNode> children;

    QString label() const { return properties.value(QStringLiteral("label")).toString(); }
    // Absent means enabled, as the protocol leaves out default values.
    bool enabled() const { return properties.value(QStringLiteral("enabled"), true).toBool(); }
    bool isSeparator() const {
        return properties.value(QStringLiteral("type")).toString() == QLatin1String("separator");
    }
};

MenuNode readNode(const QDBusArgument &argument) {
    MenuNode node;
    argument.beginStructure();
    argument >> node.id >> node.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        node.children.append(readNode(child.variant().value<QDBusArgument>()));
    }
    argument.endArray();
    argument.endStructure();
    return node;
}

} // namespace

// The desktop panel's side of the tray: org.kde.StatusNotifierWatcher with a host registered, on a
// thread of its own, because Qt asks it with blocking calls from the GUI thread.
class TrayWatcher : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isStatusNotifierHostRegistered)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ registeredStatusNotifierItems)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
public:
    bool isStatusNotifierHostRegistered() const { return true; }
    QStringList registeredStatusNotifierItems() const {
        const QMutexLocker lock(&m_mutex);
        return m_items;
    }
    int protocolVersion() const { return 0; }

public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString &service) {
        {
            const QMutexLocker lock(&m_mutex);
            m_items.append(service);
        }
        Q_EMIT StatusNotifierItemRegistered(service);
    }
    void RegisterStatusNotifierHost(const QString &) {}

Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString &service);
    void StatusNotifierItemUnregistered(const QString &service);
    void StatusNotifierHostRegistered();

private:
    mutable QMutex m_mutex; // the items are read from the test's thread
    QStringList m_items;
};

// Tunebox on the desktop. The program runs on X (xcb) with a private session bus on which a
// StatusNotifierWatcher stand-in offers a tray and a stand-in notification server records the
// notices. QSystemTrayIcon publishes a StatusNotifierItem with its menu as com.canonical.dbusmenu;
// the test reads the tooltip and the menu and clicks the menu's entries over D-Bus, as a desktop
// panel would. The window goes to the tray when closed (or quits without one), and shows, publishes
// and announces the playing track's cover.
class TestDesktop : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void trayIsOfferedWithTheTrackAsTooltip();
    void menuActionsReachThePlayer();
    void menuFollowsThePanelsButtons();
    void showHideAndQuitAreRequested();
    void closedWindowGoesToTheTray();
    void closingQuits_data();
    void closingQuits();
    void windowShowsAndAnnouncesTheCover();
    void trayThatAppearsLaterGetsTheIcon();

private:
    // The window of the program over the fake engine, shown and playing the first result; with its
    // tray icon when asked.
    void makeWindow(bool withTray);
    // Waits until the notification server holds `count` calls and one more from a probe sent now:
    // what the window sent before reached the server ahead of the probe.
    void expectNotices(int count);
    // Starts the row's track and lets it play.
    void startRow(int row);
    QDBusMessage call(const QString &path, const QString &interface, const QString &method,
                      const QVariantList &arguments = {});
    QVariant itemProperty(const QString &name);
    MenuNode menu();
    // The menu entry whose label (mnemonic marks removed) is the text.
    MenuNode entry(const QString &text);
    void click(const MenuNode &node);

    // A watcher answering on its own thread and connection (named `name`) to the bus at `address`.
    static bool startWatcher(QThread &thread, TrayWatcher *watcher, const QString &name,
                             const QString &address);

    QThread m_watcherThread;
    TrayWatcher *m_watcher = nullptr;
    QDBusConnection m_panel{QString()};
    QString m_item; // the bus name of the tray icon's connection

    std::unique_ptr<TBTestPlayer> m_player;
    TBFakePlaybackEngine *m_engine = nullptr;
    std::unique_ptr<TBPlayerController> m_controller;
    std::unique_ptr<TBTrayIcon> m_tray;
    QList<TBAudioItemPtr> m_results;
    QTemporaryDir m_dir;
    std::unique_ptr<TBNotificationServer> m_notificationServer;
    std::unique_ptr<TBMainWindow> m_window;
};

void TestDesktop::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    TBSettings::registerDefaults();
    TBTranslations::install(QLocale(QLocale::English));
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));

    m_watcher = new TrayWatcher;
    QVERIFY(startWatcher(m_watcherThread, m_watcher, QStringLiteral("tb-tray-watcher"),
                         qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS")));

    m_panel = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "tb-tray-panel");
    QVERIFY(m_panel.isConnected());
    QVERIFY(m_panel.interface()->isServiceRegistered(watcherService));

    // The desktop's notification server, answering from this thread: its clients never block.
    QVERIFY(m_dir.isValid());
    TestEnv::keepSettingsIn(m_dir.path());
    m_notificationServer = std::make_unique<TBNotificationServer>();
    QVERIFY(m_notificationServer->registerOn(
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, "tb-tray-notifications")));
}

bool TestDesktop::startWatcher(QThread &thread, TrayWatcher *watcher, const QString &name,
                               const QString &address) {
    watcher->moveToThread(&thread);
    // Deleted on its own thread, whose signals it relays.
    connect(&thread, &QThread::finished, watcher, &QObject::deleteLater);
    thread.start();
    bool registered = false;
    QMetaObject::invokeMethod(
        watcher,
        [&] {
            QDBusConnection bus = QDBusConnection::connectToBus(address, name);
            registered =
                bus.registerObject(watcherPath, watcher,
                                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                       QDBusConnection::ExportAllProperties) &&
                bus.registerService(watcherService);
        },
        Qt::BlockingQueuedConnection);
    return registered;
}

void TestDesktop::cleanupTestCase() {
    QMetaObject::invokeMethod(
        m_watcher, [] { QDBusConnection::disconnectFromBus("tb-tray-watcher"); },
        Qt::BlockingQueuedConnection);
    m_watcherThread.quit();
    m_watcherThread.wait();
    QDBusConnection::disconnectFromBus("tb-tray-panel");
    m_notificationServer.reset();
    QDBusConnection::disconnectFromBus("tb-tray-notifications");
}

void TestDesktop::init() {
    m_player = std::make_unique<TBTestPlayer>();
    m_engine = new TBFakePlaybackEngine;
    m_controller = std::make_unique<TBPlayerController>(m_player.get(), m_engine);
    m_controller->setLists({[this] { return m_results; }, [this] { return m_results; }, [] {}});
    m_results = {TBPlayerTestSupport::makeTrack(0), TBPlayerTestSupport::makeTrack(1),
                 TBPlayerTestSupport::makeTrack(2)};
    for (const QString &key : TBSettings::keys())
        TBSettings::remove(key);
    m_notificationServer->calls.clear();

    const qsizetype before = m_watcher->registeredStatusNotifierItems().size();
    m_tray = std::make_unique<TBTrayIcon>();
    m_tray->attach(m_controller.get());
    QVERIFY(m_tray->showIfAvailable());
    QTRY_VERIFY_WITH_TIMEOUT(m_watcher->registeredStatusNotifierItems().size() > before, 20000);
    m_item = m_watcher->registeredStatusNotifierItems().last();
    QVERIFY(!m_item.isEmpty());
}

void TestDesktop::cleanup() {
    m_window.reset();
    m_tray.reset();
    m_controller.reset();
    m_player.reset();
}

void TestDesktop::startRow(int row) {
    m_controller->playAudioItem(row, m_results.at(row));
    QVERIFY(TBPlayerTestSupport::becomesPlaying(m_controller.get(), m_engine));
}

QDBusMessage TestDesktop::call(const QString &path, const QString &interface, const QString &method,
                               const QVariantList &arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(m_item, path, interface, method);
    message.setArguments(arguments);
    // The tray icon answers on this thread: wait with the event loop running.
    return m_panel.call(message, QDBus::BlockWithGui, 10000);
}

QVariant TestDesktop::itemProperty(const QString &name) {
    const QDBusMessage reply = call(QStringLiteral("/StatusNotifierItem"), propertiesInterface,
                                    QStringLiteral("Get"), {itemInterface, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

MenuNode TestDesktop::menu() {
    const QString path = itemProperty(QStringLiteral("Menu")).value<QDBusObjectPath>().path();
    if (path.isEmpty())
        return {};
    const QDBusMessage reply = call(path, menuInterface, QStringLiteral("GetLayout"), {0, -1, QStringList()});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        return {};
    return readNode(reply.arguments().at(1).value<QDBusArgument>());
}

MenuNode TestDesktop::entry(const QString &text) {
    for (const MenuNode &node : menu().children) {
        if (node.label().remove(u'_') == text)
            return node;
    }
    return {};
}

void TestDesktop::click(const MenuNode &node) {
    const QString path = itemProperty(QStringLiteral("Menu")).value<QDBusObjectPath>().path();
    const QDBusMessage reply = call(path, menuInterface, QStringLiteral("Event"),
                                    {node.id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)),
                                     uint(QDateTime::currentSecsSinceEpoch())});
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
}

// The texts of the menu without their mnemonic marks.
static QString plain(const char *key) {
    return tbText(key).remove(u'&');
}

void TestDesktop::trayIsOfferedWithTheTrackAsTooltip() {
    QVERIFY(m_tray->isVisible());
    QCOMPARE(itemProperty(QStringLiteral("Id")).toString(), QCoreApplication::applicationName());
    const auto toolTip = [this] {
        const QDBusArgument argument = itemProperty(QStringLiteral("ToolTip")).value<QDBusArgument>();
        // (sa(iiay)ss): icon name, icon pictures, title, description.
        QString icon;
        QString title;
        QString description;
        argument.beginStructure();
        argument >> icon;
        argument.beginArray();
        while (!argument.atEnd()) {
            int width = 0;
            int height = 0;
            QByteArray bytes;
            argument.beginStructure();
            argument >> width >> height >> bytes;
            argument.endStructure();
        }
        argument.endArray();
        argument >> title >> description;
        argument.endStructure();
        return title;
    };
    QCOMPARE(toolTip(), QStringLiteral("Tunebox"));
    startRow(1);
    QTRY_COMPARE(toolTip(), QStringLiteral("Artist 1 - Title 1"));
}

void TestDesktop::menuActionsReachThePlayer() {
    startRow(0);
    // Pause and play again from the menu.
    click(entry(plain("TRAY_PAUSE")));
    QTRY_VERIFY(!m_controller->isPlaying());
    QTRY_VERIFY(entry(plain("TRAY_PLAY")).id != 0);
    click(entry(plain("TRAY_PLAY")));
    QTRY_VERIFY(m_controller->isPlaying());

    click(entry(plain("TRAY_NEXT")));
    QTRY_COMPARE(m_controller->currentAudioItem(), m_results[1]);
    QVERIFY(TBPlayerTestSupport::becomesPlaying(m_controller.get(), m_engine));

    click(entry(plain("TRAY_PREVIOUS")));
    QTRY_COMPARE(m_controller->currentAudioItem(), m_results[0]);
}

void TestDesktop::menuFollowsThePanelsButtons() {
    // Nothing to play yet: the player entries are off, as the panel's buttons are.
    QVERIFY(!m_controller->state().nextEnabled && !m_controller->state().prevEnabled);
    QCOMPARE(entry(plain("TRAY_NEXT")).enabled(), false);
    QCOMPARE(entry(plain("TRAY_PREVIOUS")).enabled(), false);
    QCOMPARE(entry(plain("TRAY_PLAY")).enabled(), m_controller->state().playPauseEnabled);

    startRow(2);
    // The last row: no next track, a previous one.
    QTRY_COMPARE(entry(plain("TRAY_PAUSE")).enabled(), true);
    QCOMPARE(m_controller->state().nextEnabled, false);
    QTRY_COMPARE(entry(plain("TRAY_NEXT")).enabled(), false);
    QCOMPARE(entry(plain("TRAY_PREVIOUS")).enabled(), true);

    // Labels keep their mnemonic in the dbusmenu form.
    QVERIFY2(entry(plain("TRAY_NEXT")).label().contains(u'_'), qPrintable(entry(plain("TRAY_NEXT")).label()));
    // Separators sit between the player, the window and quitting.
    int separators = 0;
    for (const MenuNode &node : menu().children)
        separators += node.isSeparator() ? 1 : 0;
    QCOMPARE(separators, 2);
}

void TestDesktop::showHideAndQuitAreRequested() {
    QSignalSpy showHide(m_tray.get(), &TBTrayIcon::showHideRequested);
    QSignalSpy quit(m_tray.get(), &TBTrayIcon::quitRequested);
    click(entry(plain("TRAY_HIDE")));
    QTRY_COMPARE(showHide.size(), 1);
    m_tray->setWindowShown(false);
    QTRY_VERIFY(entry(plain("TRAY_SHOW")).id != 0);
    click(entry(plain("TRAY_SHOW")));
    QTRY_COMPARE(showHide.size(), 2);

    // A click on the icon itself.
    const QDBusMessage activate =
        call(QStringLiteral("/StatusNotifierItem"), itemInterface, QStringLiteral("Activate"), {0, 0});
    QCOMPARE(activate.type(), QDBusMessage::ReplyMessage);
    QTRY_COMPARE(showHide.size(), 3);

    click(entry(plain("TRAY_QUIT")));
    QTRY_COMPARE(quit.size(), 1);
}

void TestDesktop::makeWindow(bool withTray) {
    auto *engine = new TBFakePlaybackEngine;
    m_window = std::make_unique<TBMainWindow>(engine);
    m_window->application()->setInternetAvailable(true);
    m_window->application()->resultList()->replaceResults(m_results);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    if (withTray)
        QVERIFY(m_window->showTrayIcon());
    m_window->application()->playerController()->playFromActionsCell({0, m_results[0]});
    QVERIFY(TBPlayerTestSupport::becomesPlaying(m_window->application()->playerController(), engine));
}

void TestDesktop::expectNotices(int count) {
    TBDesktopNotifications probe;
    probe.show({QStringLiteral("probe"), QString(), QString(), QString()});
    QTRY_COMPARE_WITH_TIMEOUT(m_notificationServer->calls.size(), count + 1, 20000);
    QCOMPARE(m_notificationServer->calls.constLast().summary, QStringLiteral("probe"));
    m_notificationServer->calls.removeLast();
}

void TestDesktop::closedWindowGoesToTheTray() {
    // Only the tray's notice is looked at here.
    TBSettings::setValue(TBSettings::TrackNotifications, false);
    makeWindow(true);
    if (QTest::currentTestFailed())
        return;
    TBMainWindow *window = m_window.get();
    TBTrayIcon *tray = window->trayIcon();
    QCOMPARE(tray->showHideAction()->text(), tbText("TRAY_HIDE"));
    QSignalSpy quit(window, &TBMainWindow::quitRequested);

    QVERIFY(!window->close());
    QVERIFY(window->isHidden());
    QVERIFY(window->application()->playerController()->isPlaying());
    QCOMPARE(tray->showHideAction()->text(), tbText("TRAY_SHOW"));
    // The first time, the desktop is told where Tunebox went.
    expectNotices(1);
    const TBNotificationServer::Call notice = m_notificationServer->calls.constFirst();
    QCOMPARE(notice.summary, tbText("NOTICE_TRAY_TITLE"));
    QCOMPARE(notice.body, tbText("NOTICE_TRAY_BODY").toHtmlEscaped());
    QTRY_VERIFY(TBSettings::boolValue(TBSettings::TrayNoticeShown));

    // The tray's entry brings it back; the next close says nothing.
    tray->showHideAction()->trigger();
    QVERIFY(window->isVisible());
    QCOMPARE(tray->showHideAction()->text(), tbText("TRAY_HIDE"));
    QVERIFY(!window->close());
    QVERIFY(window->isHidden());
    expectNotices(1);
    QCOMPARE(quit.size(), 0);

    // Quit in the tray's menu quits, and the window then closes as quitting closes every window.
    tray->quitAction()->trigger();
    QCOMPARE(quit.size(), 1);
    QVERIFY(window->close());
    QCOMPARE(quit.size(), 1);
}

void TestDesktop::closingQuits_data() {
    QTest::addColumn<bool>("withTray");
    QTest::addColumn<bool>("keepPlaying");
    QTest::newRow("without a tray") << false << true;
    QTest::newRow("option off") << true << false;
}

void TestDesktop::closingQuits() {
    QFETCH(bool, withTray);
    QFETCH(bool, keepPlaying);
    TBSettings::setValue(TBSettings::TrackNotifications, false);
    TBSettings::setValue(TBSettings::KeepPlayingInTray, keepPlaying);
    makeWindow(withTray);
    if (QTest::currentTestFailed())
        return;
    TBMainWindow *window = m_window.get();
    QCOMPARE(window->trayIcon()->isVisible(), withTray);
    QVERIFY(!window->keepsPlayingInTray());
    QSignalSpy quit(window, &TBMainWindow::quitRequested);
    QVERIFY(window->close());
    QCOMPARE(quit.size(), 1);
    expectNotices(0);
    QVERIFY(!TBSettings::boolValue(TBSettings::TrayNoticeShown));
}

void TestDesktop::windowShowsAndAnnouncesTheCover() {
    TBSandbox sandbox;
    QVERIFY(sandbox.start());
    for (int i = 0; i < 2; ++i)
        m_results[i]->setCoverUrl(
            sandbox.url(QStringLiteral("/covers/1001_50%1_300.png").arg(i + 1)).toString());
    auto *engine = new TBFakePlaybackEngine;
    m_window = std::make_unique<TBMainWindow>(engine);
    m_window->application()->services()->setNetworkManager(
        new TBNetworkManager(sandbox.baseUrl(), m_window.get()));
    m_window->application()->setInternetAvailable(true);
    m_window->application()->resultList()->replaceResults(m_results);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    TBPlayerPanel *panel = m_window->playerPanel();
    QCOMPARE(panel->coverFile(), QString());

    for (int row : {0, 1, 2}) {
        m_window->application()->playerController()->playFromActionsCell({row, m_results[row]});
        QVERIFY(TBPlayerTestSupport::becomesPlaying(m_window->application()->playerController(), engine));
        // The notice comes once the cover is there (or at once without one).
        QTRY_COMPARE_WITH_TIMEOUT(m_notificationServer->calls.size(), row + 1, 20000);
        const TBNotificationServer::Call notice = m_notificationServer->calls.constLast();
        QCOMPARE(notice.summary, QStringLiteral("Title %1").arg(row));
        QCOMPARE(notice.body, QStringLiteral("Artist %1").arg(row));
        const QString file = m_window->application()->nowPlayingCover()->file();
        const QVariant artUrl =
            m_window->application()->mprisService()->metadata().value(QStringLiteral("mpris:artUrl"));
        if (row == 2) {
            // No cover: the icon, no address, no picture.
            QCOMPARE(file, QString());
            QCOMPARE(panel->coverFile(), QString());
            QVERIFY(!artUrl.isValid());
            QVERIFY(!notice.hints.contains(QStringLiteral("image-path")));
            continue;
        }
        QVERIFY(!file.isEmpty());
        QCOMPARE(QImage(file).size(), QSize(300, 300));
        QCOMPARE(panel->coverFile(), file);
        QCOMPARE(artUrl.toString(), QUrl::fromLocalFile(file).toString());
        QCOMPARE(QUrl(notice.hints.value(QStringLiteral("image-path")).toString()).toLocalFile(), file);
    }
    // Each track's notice replaced the one before.
    QCOMPARE(m_notificationServer->calls[1].replacesId, m_notificationServer->calls[0].id);
    QCOMPARE(m_notificationServer->calls[2].replacesId, m_notificationServer->calls[1].id);
}

void TestDesktop::trayThatAppearsLaterGetsTheIcon() {
    // The shipped program on a bus of its own with no tray yet; then a panel
    // starts (a StatusNotifierWatcher with its host), and the icon goes there.
    TBPrivateBus bus;
    QVERIFY(bus.start());
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString config = home.filePath(QStringLiteral("vkapi.json"));
    QFile file(config);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Nothing listens on port 1: sign-in fails at once and the window stays idle.
    file.write(R"({"APP_ID": "4837207", "API_BASE_URL": "http://127.0.0.1:1",
                   "OAUTH_BASE_URL": "http://127.0.0.1:1", "VK_DOMAIN": "vk.com",
                   "WEBSITE_URL": "http://127.0.0.1:1"})");
    file.close();
    QProcessEnvironment env = TBChildProgram::environment(home.path(), bus.address());
    env.insert(QStringLiteral("TUNEBOX_NETWORK"), QStringLiteral("offline"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    QDBusConnection client = bus.connect(QStringLiteral("tb-late-tray-client"));
    QDBusServiceWatcher started(TBMprisService::serviceName, client,
                                QDBusServiceWatcher::WatchForRegistration);
    QSignalSpy registered(&started, &QDBusServiceWatcher::serviceRegistered);
    TBChildProgram program(QString::fromUtf8(TestEnv::tuneboxBinary), {QStringLiteral("--config"), config},
                           env);
    QVERIFY2(registered.wait(60000), program.errTail().constData());
    // Once it answers on the bus its start-up, the tray's first try included, is over.
    QDBusMessage get =
        QDBusMessage::createMethodCall(TBMprisService::serviceName, QStringLiteral("/org/mpris/MediaPlayer2"),
                                       propertiesInterface, QStringLiteral("Get"));
    get << TBMprisService::rootInterface << QStringLiteral("Identity");
    QCOMPARE(client.call(get, QDBus::Block, 30000).type(), QDBusMessage::ReplyMessage);

    QThread thread;
    auto *watcher = new TrayWatcher;
    // Whatever the outcome, the watcher leaves the bus on its own thread.
    const auto stop = qScopeGuard([&thread, watcher] {
        QMetaObject::invokeMethod(
            watcher, [] { QDBusConnection::disconnectFromBus(QStringLiteral("tb-late-tray-watcher")); },
            Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    });
    QVERIFY(startWatcher(thread, watcher, QStringLiteral("tb-late-tray-watcher"), bus.address()));
    QTRY_VERIFY2_WITH_TIMEOUT(!watcher->registeredStatusNotifierItems().isEmpty(),
                              program.errTail().constData(), 30000);
}

// The tray needs the X platform and a session bus of its own: without a display the test runs itself
// again under Xvfb, and always under a private bus (dbus-run-session).
int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsEmpty("TB_DESKTOP_TEST_CHILD")) {
        qputenv("TB_DESKTOP_TEST_CHILD", "1");
        std::vector<const char *> command;
        if (qEnvironmentVariableIsEmpty("DISPLAY")) {
            for (const char *part : {"xvfb-run", "-a", "-s", "-screen 0 1280x800x24"})
                command.push_back(part);
        }
        for (const char *part : {"dbus-run-session", "--"})
            command.push_back(part);
        for (int i = 0; i < argc; ++i)
            command.push_back(argv[i]);
        command.push_back(nullptr);
        execvp(command.front(), const_cast<char *const *>(command.data()));
        std::perror("tst_desktop: cannot start its X display and session bus");
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestDesktop test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_desktop.moc"
