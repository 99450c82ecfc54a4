/*
 * Starts and quits the application controller inside one process and checks what passes between
 * runs through the settings and the files on disk. A test stores settings as an earlier run would
 * have left them, builds a window and a delegate, calls finishStartUp(), and looks at the download
 * queue; aboutToQuit() then writes the state back. The settings have to be stored before start-up,
 * because that is when they are read. All tests share one temporary folder and one settings store,
 * which is emptied before each test. The last two tests cover the options sheet: keyboard focus
 * and the message about hot keys.
 */
#include "TBFakePlaybackEngine.h"
#include "TestEnv.h"
#include "app/TBAppDelegate.h"
#include "app/TBMainWindow.h"
#include "application/TBApplication.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"
#include "downloads/TBDownloadItem.h"
#include "downloads/TBDownloadQueue.h"
#include "player/TBPlayerController.h"
#include "ui/TBOptionsWindow.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// Launch and quit of the application controller: what one run leaves, the
// next one finds.
class TestAppDelegate : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Creates a file of 14 bytes in the shared folder and returns its path, or an empty string if
    // it can't be opened. The folder lasts for the whole run, so tests use different names to keep
    // out of each other's way.
    QString writeFile(const QString &name) {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            return {};
        }
        file.write("ID3 some bytes");
        return path;
    }

    // Builds one entry of the stored download list. The path is stored as a file URL, and the id
    // is a hash of the path, so that entries in one list differ. The size is fixed at 1000, which
    // makes 1000 downloaded bytes a finished entry and 400 an unfinished one.
    static QJsonObject record(const QString &path, DownloadStatus status, qint64 downloaded) {
        return QJsonObject{{"path", QUrl::fromLocalFile(path).toString()},
                           {"duration", 120},
                           {"size", 1000},
                           {"kbps", 128},
                           {"vkID", QString::number(qHash(path))},
                           {"url", "http://127.0.0.1:1/a.mp3"},
                           {"status", qint64(status)},
                           {"sizeDownloaded", downloaded}};
    }

private Q_SLOTS:
    // The settings are redirected into the temporary folder before initialize() runs, so the test
    // doesn't touch the settings of the user who runs it.
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        TestEnv::keepSettingsIn(m_dir.path());
        TBAppDelegate::initialize();
    }

    // Clears every known key, so a list or switch stored by one test can't show up in the start-up
    // of the next.
    void init() {
        for (const QString &key : TBSettings::keys()) {
            TBSettings::remove(key);
        }
    }

    void historyComesBackWithUnfinishedEntriesReset() {
        const QString finished = writeFile("finished.mp3");
        // This path is only named and no file is created, which stands for a finished download
        // that was deleted between runs.
        const QString deleted = m_dir.filePath("deleted.mp3");
        // The partial file carries the extra ending ".part", while the stored entry names the
        // final path "partial.mp3".
        const QString partial = writeFile("partial.mp3.part");
        TBSettings::setValue(TBSettings::SaveDownloadsHistory, true);
        TBSettings::setJson(TBSettings::DownloadsHistory,
                            QJsonArray{record(finished, DownloadStatusCompleted, 1000),
                                       record(deleted, DownloadStatusCompleted, 1000),
                                       record(m_dir.filePath("partial.mp3"), DownloadStatusPaused, 400)});

        TBMainWindow window(new TBFakePlaybackEngine);
        TBAppDelegate delegate(&window);
        delegate.finishStartUp();

        const QList<TBDownloadItem *> items = window.application()->downloadQueue()->downloads();
        QCOMPARE(items.size(), 3);
        QCOMPARE(items[0]->status(), DownloadStatusCompleted);
        // The finished entry without its file is kept in the list but marked as not found. The
        // paused one gets the same status and loses its 400 bytes: its record has no "resume"
        // object, unlike the one in unfinishedEntryComesBackPaused.
        QCOMPARE(items[1]->status(), DownloadStatusFileNotFound);
        QCOMPARE(items[2]->status(), DownloadStatusFileNotFound);
        QCOMPARE(items[2]->sizeDownloaded(), 0);
        QVERIFY(delegate.optionsMenuEnabled());

        // Quit: the unfinished file goes, the finished one stays, the list is stored.
        delegate.aboutToQuit();
        QVERIFY(QFile::exists(finished));
        QVERIFY(!QFile::exists(partial));
        QCOMPARE(TBSettings::jsonValue(TBSettings::DownloadsHistory).toArray().size(), 3);
    }

    void unfinishedEntryComesBackPaused() {
        // What a crashed run stored: an entry under way, its resume state and
        // its partial file (holding more than the last store counted).
        const QString target = m_dir.filePath("crashed.mp3");
        const QString partial = writeFile("crashed.mp3.part");
        // The entry claims 10 bytes although the file holds 14, as when a run dies after writing
        // data but before storing the list again. The stored count is what comes back.
        QJsonObject entry = record(target, DownloadStatusDownloading, 10);
        entry.insert("resume", QJsonObject{{"etag", "\"v1\""}, {"lastModified", ""}, {"complete", false}});
        TBSettings::setValue(TBSettings::SaveDownloadsHistory, true);
        TBSettings::setJson(TBSettings::DownloadsHistory, QJsonArray{entry});
        // The partial file is also on the list of leftovers. It must survive start-up all the
        // same, since the restored entry needs it to resume.
        TBSettings::setJson(TBSettings::PartialDownloadFiles, QJsonArray{partial});

        TBMainWindow window(new TBFakePlaybackEngine);
        TBAppDelegate delegate(&window);
        delegate.finishStartUp();
        const QList<TBDownloadItem *> items = window.application()->downloadQueue()->downloads();
        QCOMPARE(items.size(), 1);
        QCOMPARE(items[0]->status(), DownloadStatusPaused);
        QCOMPARE(items[0]->sizeDownloaded(), 10);
        QVERIFY(items[0]->canResume());
        QVERIFY(QFile::exists(partial));
        QVERIFY(!QFile::exists(target));
        // Stored as it came back, before anything else changes.
        const auto stored = [] {
            // Reads the settings afresh on each call, which lets QTRY_COMPARE poll until the new
            // list is written. While the list is empty, at(0) is undefined and toObject() gives an
            // empty object, so an early poll merely compares unequal.
            return TBSettings::jsonValue(TBSettings::DownloadsHistory).toArray().at(0).toObject();
        };
        QTRY_COMPARE(stored().value("status").toInt(), int(DownloadStatusPaused));
        QCOMPARE(stored().value("sizeDownloaded").toInt(), 10);
    }

    void partialFilesOfACrashAreRemovedWhenTheListIsNotKept() {
        const QString partial = writeFile("left.mp3.part");
        const QString other = writeFile("not ours.txt");
        TBSettings::setValue(TBSettings::SaveDownloadsHistory, false);
        // The text file is listed as a leftover too, to show that being on the list is not enough
        // to get a file deleted.
        TBSettings::setJson(TBSettings::PartialDownloadFiles, QJsonArray{partial, other});
        TBMainWindow window(new TBFakePlaybackEngine);
        TBAppDelegate delegate(&window);
        delegate.finishStartUp();
        QVERIFY(window.application()->downloadQueue()->downloads().isEmpty());
        QVERIFY(!QFile::exists(partial));
        // Only a partial file's name is ever removed.
        QVERIFY(QFile::exists(other));
        QVERIFY(!TBSettings::hasStoredValue(TBSettings::PartialDownloadFiles));
    }

    void historyOffRemovesTheStoredList() {
        TBSettings::setValue(TBSettings::SaveDownloadsHistory, false);
        // The file of this entry exists, so the empty queue below comes from the switch and not
        // from a missing download.
        TBSettings::setJson(TBSettings::DownloadsHistory,
                            QJsonArray{record(writeFile("kept.mp3"), DownloadStatusCompleted, 1000)});
        TBMainWindow window(new TBFakePlaybackEngine);
        TBAppDelegate delegate(&window);
        delegate.finishStartUp();
        QVERIFY(window.application()->downloadQueue()->downloads().isEmpty());
        delegate.aboutToQuit();
        QVERIFY(!TBSettings::hasStoredValue(TBSettings::DownloadsHistory));
    }

    void undecodableHistoryIsLeftAlone() {
        TBSettings::setValue(TBSettings::SaveDownloadsHistory, true);
        // Stores raw bytes instead of going through setJson(), so start-up meets a value that
        // can't be parsed. The queue stays empty, but the stored value must not be overwritten.
        TBSettings::setValue(TBSettings::DownloadsHistory, QByteArray("not json at all"));
        TBMainWindow window(new TBFakePlaybackEngine);
        TBAppDelegate delegate(&window);
        delegate.finishStartUp();
        QVERIFY(window.application()->downloadQueue()->downloads().isEmpty());
        QCOMPARE(TBSettings::value(TBSettings::DownloadsHistory).toByteArray(),
                 QByteArray("not json at all"));
    }

    void quitStoresPlayerStateAndFrames() {
        TBSettings::setValue(TBSettings::VolumeDefaultLevel, 0.3);
        TBSettings::setValue(TBSettings::Shuffle, true);
        TBMainWindow window(new TBFakePlaybackEngine);
        TBAppDelegate delegate(&window);
        // The stored volume of 0.3 is loaded first, so the 55 found after quitting can only come
        // from the slider.
        window.application()->playerController()->restoreFromSettings();
        delegate.finishStartUp();
        window.application()->playerController()->volumeSliderChanged(55);
        delegate.aboutToQuit();

        // The slider runs in percent while the setting holds a fraction, so 55 is stored as about
        // 0.55. Rounding absorbs the floating-point error of the multiplication.
        QCOMPARE(qRound(TBSettings::doubleValue(TBSettings::VolumeDefaultLevel) * 100), 55);
        QCOMPARE(TBSettings::boolValue(TBSettings::Shuffle), true);
        QVERIFY(TBSettings::jsonValue(TBSettings::TopFrameRect).isObject());
        QVERIFY(TBSettings::jsonValue(TBSettings::BottomFrameRect).isObject());
        // A second quit notification changes nothing.
        TBSettings::setValue(TBSettings::Shuffle, false);
        // The player still has shuffle on, so another store would write true again. The false set
        // just before survives only if this call does nothing.
        delegate.aboutToQuit();
        QCOMPARE(TBSettings::boolValue(TBSettings::Shuffle), false);
    }

    void closingTheSheetGivesTheKeyboardBack() {
        TBMainWindow window(new TBFakePlaybackEngine);
        TBAppDelegate delegate(&window);
        delegate.finishStartUp();
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        delegate.activateSheet();
        QVERIFY(!delegate.optionsMenuEnabled());
        delegate.sheet()->activateWindow();
        // Activation arrives through window system events, so it is polled for rather than checked
        // right after the call.
        QTRY_VERIFY(delegate.sheet()->isActiveWindow());
        QVERIFY(!window.isActiveWindow());

        delegate.closeSheet();
        QVERIFY(delegate.sheet()->isHidden());
        QVERIFY(delegate.optionsMenuEnabled());
        QTRY_VERIFY(window.isActiveWindow());
    }

    void optionsTellWhyTheHotKeysDoNotAct() {
        // Offscreen, with no session bus: neither X11 nor a portal. The
        // sheet says so under the switch, and nothing once they are off.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        TBMainWindow window(new TBFakePlaybackEngine);
        TBAppDelegate delegate(&window);
        QLabel *message = delegate.sheet()->hotKeysMessage();
        QVERIFY(message->isHidden());
        // Must be registered before the switch is turned on. It also makes the message mandatory:
        // the test fails if no line matching the pattern is logged.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^Global hot keys could not be")));
        delegate.turnGlobalHotKeysTo(true);
        QCOMPARE(message->text(), tbText("HOTKEYS_UNAVAILABLE"));
        QVERIFY(!message->isHidden());
        delegate.turnGlobalHotKeysTo(false);
        QVERIFY(message->isHidden());
    }
};

QTEST_MAIN(TestAppDelegate)
#include "tst_appdelegate.moc"
