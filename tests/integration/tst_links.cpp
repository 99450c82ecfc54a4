// VK links handed to the window from outside list the tracks behind them, as
// one pasted into the search field does: a link dropped on the window, and one
// opened over MPRIS (OpenUri on a private bus). The window is signed in to a
// tunebox-sandbox with a token, as the sign-in page's redirect gives it.
#include "TBFakePlaybackEngine.h"
#include "TBPrivateBus.h"
#include "TBSandboxSignIn.h"

#include "app/TBMainWindow.h"
#include "application/TBApplication.h"
#include "core/TBSettings.h"
#include "platform/TBMprisService.h"
#include "search/TBSearchRequests.h"
#include "ui/TBSearchBar.h"
#include "ui/TBSearchPane.h"

#include <QDBusMessage>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {
// The demo user's album "Favourites": 12 tracks.
const QString kAlbumLink = QStringLiteral("https://vk.com/audios1001?album_id=501");
} // namespace

class TestLinks : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void droppedLinkIsOpened_data();
    void droppedLinkIsOpened();
    void droppedOtherAddressIsRefused_data();
    void droppedOtherAddressIsRefused();
    void linkOpenedOverMpris();

private:
    static std::unique_ptr<QMimeData> mime(const QList<QUrl> &urls, const QString &text);
    // Sends a drag entering the window and, when it was accepted, the drop; whether it was.
    bool drop(const QMimeData &data);
    // Waits for the search started now to finish; the number of tracks it listed, -1 for none.
    int listed(QSignalSpy &finished);

    QTemporaryDir m_dir;
    TBSandboxSignIn m_service;
    TBPrivateBus m_bus;
    std::unique_ptr<TBMainWindow> m_window;
};

void TestLinks::initTestCase() {
    QVERIFY(m_dir.isValid());
    QVERIFY(m_service.start(m_dir.path()));
    QVERIFY(m_bus.start());
}

void TestLinks::init() {
    m_window = std::make_unique<TBMainWindow>(new TBFakePlaybackEngine);
    // Signed in without my music, and the network reachable from then on.
    QVERIFY(m_service.signIn(m_window->application()));
    m_window->show();
}

void TestLinks::cleanup() {
    m_window.reset();
    TBSettings::remove(TBSettings::GetMyMusicOnLogin);
}

std::unique_ptr<QMimeData> TestLinks::mime(const QList<QUrl> &urls, const QString &text) {
    auto data = std::make_unique<QMimeData>();
    if (!urls.isEmpty())
        data->setUrls(urls);
    if (!text.isEmpty())
        data->setText(text);
    return data;
}

bool TestLinks::drop(const QMimeData &data) {
    const QPoint middle = m_window->rect().center();
    QDragEnterEvent enter(middle, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window.get(), &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent dropped(QPointF(middle), Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton,
                       Qt::NoModifier);
    QCoreApplication::sendEvent(m_window.get(), &dropped);
    return dropped.isAccepted();
}

int TestLinks::listed(QSignalSpy &finished) {
    if (finished.isEmpty() && !finished.wait(30000))
        return -1;
    return finished.constFirst().constFirst().toBool()
               ? int(m_window->application()->resultList()->unsortedResults().size())
               : -1;
}

void TestLinks::droppedLinkIsOpened_data() {
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("text");
    QTest::newRow("an address") << QList<QUrl>{QUrl(kAlbumLink)} << QString();
    QTest::newRow("text from a browser") << QList<QUrl>{} << QStringLiteral("  %1\n").arg(kAlbumLink);
    QTest::newRow("the VK one of two addresses")
        << QList<QUrl>{QUrl(QStringLiteral("https://example.org/")), QUrl(kAlbumLink)} << QString();
}

void TestLinks::droppedLinkIsOpened() {
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, text);
    QSignalSpy finished(m_window->application()->searchRequests(), &TBSearchRequests::searchFinished);
    QVERIFY(drop(*mime(urls, text)));
    QCOMPARE(listed(finished), 12);
    QCOMPARE(m_window->searchPane()->searchBar()->searchField()->text(), kAlbumLink);
}

void TestLinks::droppedOtherAddressIsRefused_data() {
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("text");
    QTest::newRow("another site") << QList<QUrl>{QUrl(QStringLiteral("https://example.org/audios1001"))}
                                  << QString();
    QTest::newRow("a file") << QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/tmp/song.mp3"))} << QString();
    QTest::newRow("words") << QList<QUrl>{} << QStringLiteral("vk.com is where the music is");
}

void TestLinks::droppedOtherAddressIsRefused() {
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, text);
    QSignalSpy started(m_window->application()->searchRequests(), &TBSearchRequests::searchProcessChanged);
    QVERIFY(!drop(*mime(urls, text)));
    QCOMPARE(started.size(), 0);
    QCOMPARE(m_window->searchPane()->searchBar()->searchField()->text(), QString());
}

void TestLinks::linkOpenedOverMpris() {
    QVERIFY(m_window->application()->mprisService()->registerOn(
        m_bus.connect(QStringLiteral("tb-links-player"))));
    QDBusConnection client = m_bus.connect(QStringLiteral("tb-links-client"));
    QSignalSpy finished(m_window->application()->searchRequests(), &TBSearchRequests::searchFinished);
    QDBusMessage call =
        QDBusMessage::createMethodCall(TBMprisService::serviceName, TBMprisService::objectPath,
                                       TBMprisService::playerInterface, QStringLiteral("OpenUri"));
    call << kAlbumLink;
    // The window answers on this thread: wait with the event loop running.
    QCOMPARE(client.call(call, QDBus::BlockWithGui, 10000).type(), QDBusMessage::ReplyMessage);
    QCOMPARE(listed(finished), 12);
    QCOMPARE(m_window->searchPane()->searchBar()->searchField()->text(), kAlbumLink);
    m_window->application()->mprisService()->unregister();
}

QTEST_MAIN(TestLinks)
#include "tst_links.moc"
