/*
 * Drives the download queue through its public calls and checks entry states, button states,
 * emitted signals and user notices. Each test builds its own fixture, fills the queue with entries
 * forced into chosen states, selects rows through a real selection model, makes one or more calls
 * and compares the outcome. The stream limit is the exception to that isolation: it lives in the
 * settings, outside the fixture, so it is cleared before each test and written before the fixture
 * is built. Tests that could begin a transfer either leave no stream free or point at a local port
 * and read the states before the event loop runs.
 */
#include "TBQueueRows.h"

#include "core/TBAudioItem.h"
#include "core/TBNotice.h"
#include "core/TBServices.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"
#include "downloads/TBDownloadItem.h"
#include "downloads/TBDownloadQueue.h"

#include <QFile>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using Statuses = QList<int>;

// A queue with a selection over its rows, fed with entries in given states.
struct QueueFixture {
    // The member order matters: the queue takes the address of the services, the rows that of the
    // queue, and the selection that of the rows. Destruction runs in reverse, so nothing outlives
    // what it points to.
    TBServices services;
    TBDownloadQueue queue{&services};
    TBQueueRows listModel{&queue};
    QItemSelectionModel selection{&listModel};
    // The tracks of the queue's trackDownloadChanged, in order.
    QList<TBAudioItemPtr> changedTracks;
    // What the queue told the user, and the failures it reported, in order.
    QList<TBNotice> notices;
    QList<TBError> errors;

    // The lambdas hold this fixture's address, so it must stay where it was built. Everything
    // lives in one thread, so the signals arrive directly and the lists are up to date as soon as
    // a queue call returns.
    QueueFixture() {
        queue.setSelectionModel(&selection);
        QObject::connect(&queue, &TBDownloadQueue::trackDownloadChanged, &queue,
                         [this](const TBAudioItemPtr &track) { changedTracks.append(track); });
        QObject::connect(&services, &TBServices::notice, &queue,
                         [this](const TBNotice &notice) { notices.append(notice); });
        QObject::connect(&services, &TBServices::errorReported, &queue,
                         [this](const TBError &error) { errors.append(error); });
    }

    // Builds one entry per status and hands over the whole list in one call. Row numbers follow
    // the order of the statuses.
    void fill(const Statuses &statuses) {
        QList<TBDownloadItem *> items;
        for (const int status : statuses) {
            auto *item = new TBDownloadItem;
            // The numbers are DownloadStatus values: 0 connecting, 1 waiting in the queue, 2
            // downloading, 3 paused, 4 completed, 5 file not found. The cast checks no range.
            item->setStatus(static_cast<DownloadStatus>(status));
            // The size is read before the append, so row 0 gets 0.mp3 and row 1 gets 1.mp3. The
            // directory is not meant to exist, so a completed entry counts as missing its file
            // until a test sets a real path.
            item->setPath(QUrl::fromLocalFile(QStringLiteral("/nonexistent/%1.mp3").arg(items.size())));
            items.append(item);
        }
        queue.setDownloads(items);
    }

    // Replaces the current selection; an empty list clears it. Each row is its own one-cell range,
    // so the rows need not be adjacent.
    void select(const QList<int> &rows) {
        QItemSelection chosen;
        for (const int row : rows) {
            chosen.select(listModel.index(row), listModel.index(row));
        }
        selection.select(chosen, QItemSelectionModel::ClearAndSelect);
    }

    // The row must be in range. Adding or removing entries shifts the rows, so keep a pointer to
    // follow one entry across such a call.
    TBDownloadItem *at(int row) const { return queue.downloads().at(row); }
};

// Qt Test runs the private slots in order of declaration. initTestCase runs once, init before each
// test and before each data row, and a slot ending in _data feeds rows to the test of the same
// name.
class TestDownloadQueue : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void streamFreeFor_data();
    void streamFreeFor();
    void startFromQueueRespectsTheLimit();
    void startResumesNoMoreThanTheLimit_data();
    void startResumesNoMoreThanTheLimit();
    void buttons_data();
    void buttons();
    void selectAllToggles();
    void menuCommandsRestoreTheSelection();
    void removeKeepsFinishedFiles();
    void removeWithoutSelectionDoesNothing();
    void newEntryReplacesTheTracksOldOne();
    void entryForTrack();
    void offlineAddMakesNoEntry();
    void entryReportsReachTheQueue();
    void doubleClickIgnoresOtherStates_data();
    void doubleClickIgnoresOtherStates();
    void doubleClickOnMissingFile();
    void doubleClickShowsTheFile();
};

void TestDownloadQueue::initTestCase() {
    // Moves the QStandardPaths locations to test directories, so it has to come before anything
    // asks for a path.
    QStandardPaths::setTestModeEnabled(true);
    // Fixes the language so that texts do not vary with the locale of the machine.
    TBTranslations::install(QLocale(QLocale::English));
}

void TestDownloadQueue::init() {
    // A limit written by one test would otherwise carry over into the next, as it is not part of
    // the fixture.
    TBSettings::remove(TBSettings::StreamLimit);
}

void TestDownloadQueue::streamFreeFor_data() {
    QTest::addColumn<Statuses>("statuses");
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("ready");

    // The asking entry is in the list, connecting, and never counts itself.
    QTest::newRow("alone") << Statuses{0} << 1 << true;
    // One other entry is active and the limit is 1, so 1 < 1 fails and no stream is free.
    QTest::newRow("one other downloading, limit 1") << Statuses{0, 2} << 1 << false;
    QTest::newRow("one other connecting, limit 2") << Statuses{0, 0} << 2 << true;
    QTest::newRow("two others active, limit 2") << Statuses{0, 2, 0} << 2 << false;
    QTest::newRow("waiting, paused, done, missing do not count") << Statuses{0, 1, 3, 4, 5} << 1 << true;
    // A limit of 0 falls back to 5: four others leave one stream, while the five in the next row
    // leave none.
    QTest::newRow("limit 0 reads 5: four others") << Statuses{0, 2, 2, 2, 2} << 0 << true;
    QTest::newRow("limit 0 reads 5: five others") << Statuses{0, 2, 2, 2, 2, 2} << 0 << false;
    QTest::newRow("limit above 50 reads 50") << Statuses{0, 2, 2} << 80 << true;
}

void TestDownloadQueue::streamFreeFor() {
    QFETCH(Statuses, statuses);
    QFETCH(int, limit);
    QFETCH(bool, ready);
    TBSettings::setValue(TBSettings::StreamLimit, limit);
    QueueFixture f;
    f.fill(statuses);
    QCOMPARE(f.queue.streamFreeFor(f.at(0)), ready);
}

void TestDownloadQueue::startFromQueueRespectsTheLimit() {
    // Two downloading with a limit of 2: a waiting entry asked to start stays
    // waiting, and nothing is sent.
    TBSettings::setValue(TBSettings::StreamLimit, 2);
    QueueFixture f;
    f.fill({1, 2, 2});
    f.select({0});
    f.queue.clickDownloadsStartButton();
    // Both streams are held by rows 1 and 2, so the click leaves row 0 as it was, with no
    // operation attached.
    QCOMPARE(f.at(0)->status(), DownloadStatusInQueue);
    QVERIFY(!f.at(0)->operation());
}

void TestDownloadQueue::startResumesNoMoreThanTheLimit_data() {
    QTest::addColumn<Statuses>("statuses");
    QTest::addColumn<Statuses>("after");
    // Limit 2, every row selected; the paused entries have bytes to go on
    // from. Connecting entries hold their streams as downloading ones do.
    QTest::newRow("two paused, one connecting") << Statuses{3, 3, 0} << Statuses{3, 2, 0};
    QTest::newRow("paused behind two connecting") << Statuses{3, 0, 0} << Statuses{3, 0, 0};
    // One stream is free and the waiting entry in row 1 is reached first. A waiting entry goes to
    // connecting (0), while a paused one with bytes goes straight to downloading (2).
    QTest::newRow("paused and waiting, one downloading") << Statuses{3, 1, 2} << Statuses{3, 0, 2};
    // Both streams are free: rows 2 and 1 take them and row 0 stays paused.
    QTest::newRow("three paused, none running") << Statuses{3, 3, 3} << Statuses{3, 2, 2};
}

void TestDownloadQueue::startResumesNoMoreThanTheLimit() {
    QFETCH(Statuses, statuses);
    QFETCH(Statuses, after);
    TBSettings::setValue(TBSettings::StreamLimit, 2);
    // Declared before the fixture so that the directory is still there while the queue is being
    // destroyed.
    QTemporaryDir dir;
    QueueFixture f;
    f.fill(statuses);
    QList<int> rows;
    for (int row = 0; row < statuses.size(); ++row) {
        TBDownloadItem *item = f.at(row);
        // A real directory is needed before partialPath() is used below, or the partial file could
        // not be created.
        item->setPath(QUrl::fromLocalFile(dir.filePath(QStringLiteral("%1.mp3").arg(row))));
        // Nobody listens there: a transfer begun fails later, after the checks.
        item->setUrl(QStringLiteral("http://127.0.0.1:9/%1.mp3").arg(row));
        // The file, the resume state and the downloaded size all have to say 4 bytes. The QFile
        // closes at the end of this block, so the bytes are on disk before Start is clicked.
        if (item->status() == DownloadStatusPaused) {
            QFile partial(item->partialPath());
            QVERIFY(partial.open(QIODevice::WriteOnly));
            partial.write("four");
            TBResumeState state;
            state.bytes = 4;
            item->setResumeState(state);
            item->setSizeDownloaded(4);
        }
        rows << row;
    }
    f.select(rows);
    f.queue.clickDownloadsStartButton();
    // The states are read without returning to the event loop, so no network failure can have
    // changed them yet.
    Statuses now;
    for (int row = 0; row < statuses.size(); ++row) {
        now << int(f.at(row)->status());
    }
    QCOMPARE(now, after);
}

void TestDownloadQueue::buttons_data() {
    QTest::addColumn<Statuses>("statuses");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<int>("limit");
    QTest::addColumn<bool>("signIn");
    QTest::addColumn<QList<bool>>("expected"); // select all, start, pause, remove

    using B = QList<bool>;
    QTest::newRow("empty list") << Statuses{} << QList<int>{} << 2 << false << B{false, false, false, false};
    QTest::newRow("nothing selected")
        << Statuses{1, 2} << QList<int>{} << 2 << false << B{true, false, false, false};
    QTest::newRow("waiting selected")
        << Statuses{1, 2} << QList<int>{0} << 2 << false << B{true, true, false, true};
    // Start accepts paused and missing entries as well as waiting ones. Pause stays off because
    // neither entry is running.
    QTest::newRow("paused and missing selected")
        << Statuses{3, 5} << QList<int>{0, 1} << 2 << false << B{true, true, false, true};
    // Connecting and downloading entries enable Pause; none of the three can be started, so Start
    // is off.
    QTest::newRow("only running and completed")
        << Statuses{0, 2, 4} << QList<int>{0, 1, 2} << 2 << false << B{true, false, true, true};
    // Two downloading entries use up the limit of 2, so Start is off even though a waiting entry
    // is selected.
    QTest::newRow("limit reached by downloading")
        << Statuses{1, 2, 2} << QList<int>{0} << 2 << false << B{true, false, false, true};
    // Here only downloading entries count against the limit, unlike in streamFreeFor(), where
    // connecting ones count too.
    QTest::newRow("connecting does not count for Start")
        << Statuses{1, 0, 0} << QList<int>{0} << 2 << false << B{true, true, false, true};
    // The page turns off all four buttons, even with rows selected that would otherwise allow
    // Start, Pause and Remove.
    QTest::newRow("sign-in page shown")
        << Statuses{1, 2} << QList<int>{0, 1} << 2 << true << B{false, false, false, false};
}

void TestDownloadQueue::buttons() {
    QFETCH(Statuses, statuses);
    QFETCH(QList<int>, selected);
    QFETCH(int, limit);
    QFETCH(bool, signIn);
    QFETCH(QList<bool>, expected);
    TBSettings::setValue(TBSettings::StreamLimit, limit);
    QueueFixture f;
    f.fill(statuses);
    f.select(selected);
    // Created after the fill and the selection, so it counts only the signal from
    // setSignInPageShown(), expected once whether the page is shown or not.
    QSignalSpy changed(&f.queue, &TBDownloadQueue::buttonsChanged);
    f.queue.setSignInPageShown(signIn);
    QCOMPARE(changed.size(), 1);
    const TBDownloadQueue::ButtonsState state = f.queue.buttonsState();
    QCOMPARE((QList<bool>{state.selectAll, state.start, state.pause, state.remove}), expected);
    // The menu depends only on the list having entries; it stays enabled while the sign-in page is
    // shown.
    QCOMPARE(f.queue.downloadsMenuOperationsEnabled(), !statuses.isEmpty());
}

void TestDownloadQueue::selectAllToggles() {
    QueueFixture f;
    f.fill({1, 2, 4});
    f.select({1});
    // With only some rows selected the button selects the rest. Once every row is selected, the
    // next click clears them.
    f.queue.clickDownloadsSelectAllButton();
    QCOMPARE(f.queue.selectedRows(), (QList<int>{0, 1, 2}));
    QVERIFY(f.queue.buttonsState().remove);
    f.queue.clickDownloadsSelectAllButton();
    QVERIFY(f.queue.selectedRows().isEmpty());
    QVERIFY(!f.queue.buttonsState().remove);
}

void TestDownloadQueue::menuCommandsRestoreTheSelection() {
    QueueFixture f;
    // Completed entries give start and pause nothing to act on, so no transfer begins and only the
    // handling of the selection is tested.
    f.fill({4, 4, 4});
    f.select({1});
    f.queue.startAllDownloads();
    QCOMPARE(f.queue.selectedRows(), QList<int>{1});
    f.queue.pauseAllDownloads();
    QCOMPARE(f.queue.selectedRows(), QList<int>{1});
    f.queue.removeAllDownloads();
    QVERIFY(f.queue.downloads().isEmpty());
    QVERIFY(f.queue.selectedRows().isEmpty());
    QVERIFY(!f.queue.downloadsMenuOperationsEnabled());
}

void TestDownloadQueue::removeKeepsFinishedFiles() {
    QTemporaryDir dir;
    QueueFixture f;
    f.fill({4, 1});
    const TBAudioItemPtr track = std::make_shared<TBAudioItem>("a", "b", 1, 0, 5, "u", "7", "1", false);
    for (int row = 0; row < 2; ++row) {
        const QString file = dir.filePath(QStringLiteral("%1.mp3").arg(row));
        QFile f0(file);
        // Opening for writing creates the empty file, which is enough for the existence checks
        // below.
        QVERIFY(f0.open(QIODevice::WriteOnly));
        f.at(row)->setPath(QUrl::fromLocalFile(file));
    }
    f.at(0)->setAudioItem(track);
    f.select({0, 1});
    QSignalSpy removed(&f.queue, &TBDownloadQueue::rowRemoved);
    QSignalSpy playerUI(&f.queue, &TBDownloadQueue::playerUIUpdateRequested);
    f.queue.clickDownloadsRemoveButton();
    // Each removed entry reports its own row, but the whole click asks for a single player update.
    QCOMPARE(removed.size(), 2);
    QCOMPARE(playerUI.size(), 1);
    QVERIFY(f.queue.downloads().isEmpty());
    // A completed file and a never-started entry's file both stay.
    QVERIFY(QFile::exists(dir.filePath("0.mp3")));
    QVERIFY(QFile::exists(dir.filePath("1.mp3")));
    QVERIFY(!f.queue.entryFor(*track));
    QVERIFY(f.changedTracks.contains(track));
}

void TestDownloadQueue::removeWithoutSelectionDoesNothing() {
    QueueFixture f;
    f.fill({4});
    // Without a selection the click must return before touching the list or signalling a button
    // change.
    QSignalSpy changed(&f.queue, &TBDownloadQueue::buttonsChanged);
    f.queue.clickDownloadsRemoveButton();
    QCOMPARE(f.queue.downloads().size(), 1);
    QCOMPARE(changed.size(), 0);
}

void TestDownloadQueue::newEntryReplacesTheTracksOldOne() {
    // The limit is taken, so the new entry only waits: nothing is sent.
    TBSettings::setValue(TBSettings::StreamLimit, 1);
    QueueFixture f;
    f.fill({2, 4});
    const TBAudioItemPtr track =
        std::make_shared<TBAudioItem>("A", "T", 1, 0, 9, "http://x/a.mp3", "7", "1", false);
    // A QPointer turns null when its object is destroyed, which lets the end of this test see the
    // deletion.
    QPointer<TBDownloadItem> old = f.at(1);
    old->setAudioItem(track);

    QSignalSpy inserted(&f.queue, &TBDownloadQueue::rowInserted);
    QSignalSpy removed(&f.queue, &TBDownloadQueue::rowRemoved);
    QSignalSpy scrolled(&f.queue, &TBDownloadQueue::scrollToTopRequested);
    QSignalSpy added(&f.queue, &TBDownloadQueue::entryAdded);
    QSignalSpy gone(&f.queue, &TBDownloadQueue::entryRemoved);
    f.queue.addDownloadFromAudioItem(track);
    QCOMPARE(removed.size(), 1);
    // Row 1 is the old entry's place before the insertion. Had the new entry gone in first, the
    // old one would have been removed from row 2.
    QCOMPARE(removed.at(0).at(0).toInt(), 1);
    QCOMPARE(inserted.size(), 1);
    QCOMPARE(inserted.at(0).at(0).toInt(), 0);
    QCOMPARE(scrolled.size(), 1);
    QCOMPARE(f.queue.downloads().size(), 2);
    TBDownloadItem *entry = f.at(0);
    QVERIFY(entry != old);
    QCOMPARE(f.queue.entryFor(*track), entry);
    QCOMPARE(added.size(), 1);
    QCOMPARE(added.at(0).at(0).value<TBDownloadItem *>(), entry);
    QCOMPARE(gone.size(), 1);
    // The old entry must still exist here, or the pointer would be null and the comparison would
    // fail. Receivers of entryRemoved can therefore still use it during the signal.
    QCOMPARE(gone.at(0).at(0).value<TBDownloadItem *>(), old.data());
    QCOMPARE(entry->status(), DownloadStatusInQueue);
    // The queue owns the new entry and hears its reports.
    QCOMPARE(entry->parent(), &f.queue);
    QSignalSpy changed(&f.queue, &TBDownloadQueue::entryChanged);
    entry->resetWithNoFile();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).value<TBDownloadItem *>(), entry);
    // Deletion is deferred, so this keeps running the event loop until the old entry is gone.
    QTRY_VERIFY(!old);
}

void TestDownloadQueue::entryForTrack() {
    QueueFixture f;
    // Each call makes a separate record, so a match with one of these can come only from the id.
    const auto track = [](const QString &vkID) {
        return std::make_shared<TBAudioItem>("A", "T", 1, 0, 0, "http://x/a.mp3", vkID, "1", false);
    };
    QVERIFY(!f.queue.entryFor(*track("12")));
    f.fill({4, 4, 4, 4});
    f.at(0)->setVkID(QString()); // an entry without an id matches no id
    f.at(1)->setVkID("12");
    f.at(2)->setVkID("12"); // later entries of the same id are not reached
    f.at(3)->setVkID("13");
    QCOMPARE(f.queue.entryFor(*track("12")), f.at(1));
    QCOMPARE(f.queue.entryFor(*track("13")), f.at(3));
    QVERIFY(!f.queue.entryFor(*track("14")));
    // An empty id finds nothing, although row 0 has an empty id as well.
    QVERIFY(!f.queue.entryFor(*track(QString())));
    // The entry made from a record is that record's, whatever its id.
    const TBAudioItemPtr made = track("12");
    // Rows 1 and 2 share the id 12, and a lookup by id would stop at row 1. The record itself is
    // compared first, so row 2 is found.
    f.at(2)->setAudioItem(made);
    QCOMPARE(f.queue.entryFor(*made), f.at(2));
    const TBAudioItemPtr withoutID = track(QString());
    // The match by record also works when there is no id to compare.
    f.at(0)->setAudioItem(withoutID);
    QCOMPARE(f.queue.entryFor(*withoutID), f.at(0));
}

void TestDownloadQueue::offlineAddMakesNoEntry() {
    QueueFixture f;
    f.services.setInternetAvailable(false);
    const TBAudioItemPtr track =
        std::make_shared<TBAudioItem>("A", "T", 1, 0, 9, "http://x/a.mp3", "7", "1", false);
    f.queue.addDownloadFromAudioItem(track);
    QVERIFY(f.queue.downloads().isEmpty());
    // Being offline is reported as exactly one error, before an entry is made or a track is
    // announced as changed.
    QCOMPARE(f.errors.size(), 1);
    QCOMPARE(f.errors.at(0).code(), -1009L);
    QVERIFY(f.changedTracks.isEmpty());
}

void TestDownloadQueue::entryReportsReachTheQueue() {
    QueueFixture f;
    f.fill({2, 2});
    QSignalSpy changed(&f.queue, &TBDownloadQueue::entryChanged);
    // Entries passed in through setDownloads() are heard by the queue just like those it makes
    // itself.
    f.at(1)->resetWithNoFile();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).value<TBDownloadItem *>(), f.at(1));
    // An entry of no list reports to nobody.
    TBDownloadItem stranger;
    stranger.resetWithNoFile();
    QCOMPARE(changed.size(), 1);
}

void TestDownloadQueue::doubleClickIgnoresOtherStates_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("row");
    QTest::newRow("connecting") << int(DownloadStatusConnecting) << 0;
    QTest::newRow("downloading") << int(DownloadStatusDownloading) << 0;
    QTest::newRow("paused") << int(DownloadStatusPaused) << 0;
    QTest::newRow("in queue") << int(DownloadStatusInQueue) << 0;
    // The list has one entry, so only row 0 is valid. The entry is completed and its file is
    // missing, so a click wrongly accepted would show up as a changed status and a notice.
    QTest::newRow("outside the rows") << int(DownloadStatusCompleted) << -1;
    QTest::newRow("past the rows") << int(DownloadStatusCompleted) << 5;
}

void TestDownloadQueue::doubleClickIgnoresOtherStates() {
    QFETCH(int, status);
    QFETCH(int, row);
    QueueFixture f;
    f.fill({status});
    QSignalSpy shown(&f.queue, &TBDownloadQueue::fileRevealRequested);
    f.queue.doubleClickOnDownload(row);
    QCOMPARE(int(f.at(0)->status()), status);
    QVERIFY(f.notices.isEmpty());
    QCOMPARE(shown.size(), 0);
}

void TestDownloadQueue::doubleClickOnMissingFile() {
    QueueFixture f;
    // The entry claims to be completed, but its path from fill() leads nowhere, which the queue
    // finds out on the double click.
    f.fill({4});
    const TBAudioItemPtr track = std::make_shared<TBAudioItem>("A", "T", 1, 0, 9, "u", "7", "1", false);
    f.at(0)->setAudioItem(track);
    // Starts above zero so that the reset to 0 can be seen.
    f.at(0)->setSizeDownloaded(9);
    QSignalSpy buttons(&f.queue, &TBDownloadQueue::buttonsChanged);
    f.queue.doubleClickOnDownload(0);
    QCOMPARE(f.at(0)->status(), DownloadStatusFileNotFound);
    QCOMPARE(f.at(0)->sizeDownloaded(), 0);
    QVERIFY(f.changedTracks.contains(track));
    // The exact number of signals is left open; only that the buttons were refreshed matters.
    QVERIFY(buttons.size() >= 1);
    QCOMPARE(f.notices.size(), 1);
    QCOMPARE(f.notices.at(0).text, tbText("File not found"));
    QCOMPARE(f.notices.at(0).kind, TBNotice::Kind::Warning);
    QVERIFY(f.notices.at(0).autoHide);
    // Start accepts it again.
    f.select({0});
    QVERIFY(f.queue.buttonsState().start);
}

void TestDownloadQueue::doubleClickShowsTheFile() {
    QTemporaryDir dir;
    // In a URL a # begins the fragment, so the name checks that the path survives the trip through
    // QUrl uncut, spaces included.
    const QString file = dir.filePath("A #1 - T.mp3");
    QFile f0(file);
    QVERIFY(f0.open(QIODevice::WriteOnly));
    f0.close();

    QueueFixture f;
    f.fill({4});
    f.at(0)->setPath(QUrl::fromLocalFile(file));
    QSignalSpy shown(&f.queue, &TBDownloadQueue::fileRevealRequested);
    f.queue.doubleClickOnDownload(0);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).at(0).toString(), file);
    QCOMPARE(f.at(0)->status(), DownloadStatusCompleted);
    QVERIFY(f.notices.isEmpty());
}

// Supplies main() and the application object whose event loop the waiting checks need. The moc
// output is included after it because the Q_OBJECT class is defined in a .cpp file, not in a
// header.
QTEST_MAIN(TestDownloadQueue)
#include "tst_downloadqueue.moc"
