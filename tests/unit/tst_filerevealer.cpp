/*
 * Checks both ways of showing a downloaded file: selecting it through the desktop's file manager
 * over D-Bus, and opening its folder when no bus is connected. The first test starts a private bus
 * and plays the file manager itself, so the user's session is not involved. In both cases the
 * shown signal ends the request, and its second argument tells whether the file manager did the
 * job.
 */
#include "TBUrlCatcher.h"

#include "platform/TBFileRevealer.h"

#include <QDBusConnection>
#include <QDesktopServices>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Stands in for the desktop's file manager on a private bus.
class FakeFileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shownUris;
public Q_SLOTS:
    // Slot name and argument types form the D-Bus method that callers look for, so they must match
    // the FileManager1 interface, including the unused startup id.
    void ShowItems(const QStringList &uris, const QString &startupId) {
        Q_UNUSED(startupId);
        shownUris += uris;
    }
};

class TestFileRevealer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void showsTheFileInTheFileManager();
    void fallsBackToTheFolder();
};

void TestFileRevealer::showsTheFileInTheFileManager() {
    // A private session bus with a stand-in file manager on it.
    QProcess bus;
    // With --nofork the daemon stays this test's child, so terminate reaches it; the address it
    // prints to standard output is read below.
    bus.start("dbus-daemon", {"--session", "--nofork", "--print-address=1"});
    if (!bus.waitForStarted()) {
        QSKIP("dbus-daemon is not available");
    }
    QVERIFY(bus.waitForReadyRead(10000));
    const QString address = QString::fromUtf8(bus.readLine()).trimmed();
    QVERIFY(!address.isEmpty());
    {
        QDBusConnection service = QDBusConnection::connectToBus(address, "tb-filemanager");
        QDBusConnection client = QDBusConnection::connectToBus(address, "tb-client");
        QVERIFY(service.isConnected() && client.isConnected());
        FakeFileManager manager;
        QVERIFY(service.registerObject("/org/freedesktop/FileManager1", &manager,
                                       QDBusConnection::ExportAllSlots));
        QVERIFY(service.registerService("org.freedesktop.FileManager1"));

        QTemporaryDir dir;
        // The spaces and the # need escaping in a URI: "A #1" must arrive as "A%20%231", since a
        // bare # would start a fragment.
        const QString file = dir.filePath("A #1 - T.mp3");
        QFile f0(file);
        QVERIFY(f0.open(QIODevice::WriteOnly));
        f0.close();

        TBFileRevealer revealer(client);
        QSignalSpy shown(&revealer, &TBFileRevealer::shown);
        revealer.showItem(file);
        QVERIFY(shown.wait());
        QCOMPARE(shown.at(0).at(0).toString(), file);
        QCOMPARE(shown.at(0).at(1).toBool(), true);
        QCOMPARE(manager.shownUris, QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)});
    }
    QDBusConnection::disconnectFromBus("tb-filemanager");
    QDBusConnection::disconnectFromBus("tb-client");
    bus.terminate();
    bus.waitForFinished();
}

void TestFileRevealer::fallsBackToTheFolder() {
    QTemporaryDir dir;
    const QString file = dir.filePath("song.mp3");
    QFile f0(file);
    QVERIFY(f0.open(QIODevice::WriteOnly));
    f0.close();
    UrlCatcher catcher;
    // Sends file URLs to the catcher, so openUrl starts no real program.
    QDesktopServices::setUrlHandler("file", &catcher, "open");
    // A bus with nobody on it: no connection at all.
    TBFileRevealer revealer(QDBusConnection(QStringLiteral("tb-no-bus")));
    revealer.setFolderOpener([](const QUrl &folder) { QDesktopServices::openUrl(folder); });
    QSignalSpy shown(&revealer, &TBFileRevealer::shown);
    revealer.showItem(file);
    // Unlike wait, this also passes if the signal was already sent during showItem.
    QTRY_COMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).at(1).toBool(), false);
    QCOMPARE(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(dir.path())});
    // The handler points to a local object, so it must be removed before the function returns.
    QDesktopServices::unsetUrlHandler("file");
}

QTEST_MAIN(TestFileRevealer)
#include "tst_filerevealer.moc"
