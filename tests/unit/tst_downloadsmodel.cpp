/*
 * Checks the table model that shows a download queue: its cell texts, colours and roles, and the
 * signals it sends when the queue, an entry or a setting changes. Nearly every test builds a
 * player, a queue on it and a model on the queue, then hands entries over with setDownloads() and
 * reads cells through model indexes. Entries are usually filled in before they are handed over, so
 * the model has to read their state as it finds it. Signal spies are attached either before or
 * after that call, depending on whether the reset or only later changes should be counted.
 */
#include "TBTestPlayer.h"

#include "core/TBAudioItem.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"
#include "downloads/TBDownloadItem.h"
#include "downloads/TBDownloadQueue.h"
#include "ui/TBColor.h"
#include "ui/TBDownloadsModel.h"
#include "ui/TBTextCellDelegate.h"

#include <QItemSelectionModel>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

class TestDownloadsModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void progressCell_data();
    void progressCell();
    void textColumns_data();
    void textColumns();
    void fullPaths();
    void columns();
    void followsTheQueue();
    void followsRemovalsAndReplacements();
    void entryReportsReachTheModel();
    void speedAndTimeLeft_data();
    void speedAndTimeLeft();
    void stalledEntryIsToldAgain();
};

void TestDownloadsModel::initTestCase() {
    // Sends the standard writable locations to test folders, away from the user's own files.
    QStandardPaths::setTestModeEnabled(true);
    // The English table: the texts below are its own.
    TBTranslations::install(QLocale(QLocale::English));
}

// Runs after a failed test too, so the full path setting turned on by fullPaths() can't change the
// file names other tests read.
void TestDownloadsModel::cleanup() {
    TBSettings::remove(TBSettings::UseFullPaths);
}

void TestDownloadsModel::progressCell_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("downloaded");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("text");
    QTest::addColumn<float>("progress");
    QTest::addColumn<QString>("emptyColor");
    QTest::addColumn<QString>("barColor"); // empty: no bar

    // 2621440 / 1048576 gives 2.50 MB, and 2621440 / 5242880 gives both the 50% in the text and
    // the 0.5 of the bar.
    QTest::newRow("downloading half") << int(DownloadStatusDownloading) << qint64(2621440) << qint64(5242880)
                                      << "2.50 MB [50%]" << 0.5f << "CDD5DA"
                                      << "0099DC";
    QTest::newRow("paused half") << int(DownloadStatusPaused) << qint64(2621440) << qint64(5242880)
                                 << "Paused 2.50 MB [50%]" << 0.5f << "CDD5DA"
                                 << "CEDC00";
    // A finished entry shows its size alone, without a percentage.
    QTest::newRow("completed") << int(DownloadStatusCompleted) << qint64(5242880) << qint64(5242880)
                               << "5.00 MB" << 1.0f << "CDD5DA"
                               << "4CDC00";
    // Here the cell's empty colour changes as well, and no bar is drawn over it.
    QTest::newRow("file not found") << int(DownloadStatusFileNotFound) << qint64(0) << qint64(5242880)
                                    << "File not found" << 0.0f << "D1868F"
                                    << "";
    QTest::newRow("in queue") << int(DownloadStatusInQueue) << qint64(0) << qint64(100) << "In queue" << 0.0f
                              << "CDD5DA"
                              << "";
    QTest::newRow("connecting") << int(DownloadStatusConnecting) << qint64(0) << qint64(100)
                                << "Connecting..." << 0.0f << "CDD5DA"
                                << "";
    // With a size of 0 there is nothing to divide by: the share stays 0 while the downloaded
    // amount is still told, and the bar keeps its downloading colour.
    QTest::newRow("unknown size") << int(DownloadStatusDownloading) << qint64(1048576) << qint64(0)
                                  << "1.00 MB [0%]" << 0.0f << "CDD5DA"
                                  << "0099DC";
}

void TestDownloadsModel::progressCell() {
    QFETCH(int, status);
    QFETCH(qint64, downloaded);
    QFETCH(qint64, size);
    QFETCH(QString, text);
    QFETCH(float, progress);
    QFETCH(QString, emptyColor);
    QFETCH(QString, barColor);

    TBTestPlayer player;
    TBDownloadQueue queue(&player);
    TBDownloadsModel model(&queue);
    auto *item = new TBDownloadItem;
    item->setStatus(static_cast<DownloadStatus>(status));
    item->setSizeDownloaded(downloaded);
    item->setSize(size);
    queue.setDownloads({item});

    const QModelIndex cell = model.index(0, TBDownloadsModel::DownloadBarColumn);
    QCOMPARE(cell.data().toString(), text);
    QCOMPARE(cell.data(TBDownloadsModel::ProgressRole).toFloat(), progress);
    QCOMPARE(cell.data(TBDownloadsModel::EmptyColorRole).value<QColor>(), pxColorWithHexValue(emptyColor));
    const QColor bar = cell.data(TBDownloadsModel::BarColorRole).value<QColor>();
    // Whether there is a bar colour at all is compared first, so a status without a bar must give
    // an invalid colour and not merely some default one.
    QCOMPARE(bar.isValid(), !barColor.isEmpty());
    if (bar.isValid()) {
        QCOMPARE(bar, pxColorWithHexValue(barColor));
    }
    QCOMPARE(cell.data(TBDownloadsModel::StatusRole).toULongLong(), quint64(status));
    // White text belongs to the bar's column; textColumns() expects black in the size column.
    QCOMPARE(cell.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::white));
}

// Sizes are rounded to two decimals, so a single byte reads "0.00 MB". In the last row, 2^32 + 61
// seconds keeps only its low 32 bits, 61, which reads "01:01".
void TestDownloadsModel::textColumns_data() {
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<qint64>("kbps");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("durationText");
    QTest::addColumn<QString>("kbpsText");
    QTest::addColumn<QString>("sizeText");

    // 3725 = 1 * 3600 + 2 * 60 + 5; from an hour up, the hours lead without padding.
    QTest::newRow("over an hour") << qint64(3725) << qint64(320) << qint64(5242880) << "1:02:05"
                                  << "320 kbps"
                                  << "5.00 MB";
    // Under an hour there is no hour part and the minutes are padded to two digits.
    QTest::newRow("minutes") << qint64(125) << qint64(0) << qint64(0) << "02:05"
                             << "0 kbps"
                             << "0.00 MB";
    // The duration is read as a 32-bit number.
    QTest::newRow("beyond 32 bits") << (qint64(1) << 32) + 61 << qint64(128) << qint64(1) << "01:01"
                                    << "128 kbps"
                                    << "0.00 MB";
}

void TestDownloadsModel::textColumns() {
    QFETCH(qint64, duration);
    QFETCH(qint64, kbps);
    QFETCH(qint64, size);
    QFETCH(QString, durationText);
    QFETCH(QString, kbpsText);
    QFETCH(QString, sizeText);

    TBTestPlayer player;
    TBDownloadQueue queue(&player);
    TBDownloadsModel model(&queue);
    auto *item = new TBDownloadItem;
    item->setDuration(duration);
    item->setKbps(kbps);
    item->setSize(size);
    queue.setDownloads({item});
    QCOMPARE(model.index(0, TBDownloadsModel::DurationColumn).data().toString(), durationText);
    QCOMPARE(model.index(0, TBDownloadsModel::KbpsColumn).data().toString(), kbpsText);
    QCOMPARE(model.index(0, TBDownloadsModel::SizeColumn).data().toString(), sizeText);
    QCOMPARE(model.index(0, TBDownloadsModel::SizeColumn).data(Qt::ForegroundRole).value<QColor>(),
             QColor(Qt::black));
}

void TestDownloadsModel::fullPaths() {
    TBTestPlayer player;
    TBDownloadQueue queue(&player);
    TBDownloadsModel model(&queue);
    auto *item = new TBDownloadItem;
    item->setPath(QUrl::fromLocalFile("/home/u/Music/Rock Pop - Song.mp3"));
    queue.setDownloads({item});
    // Used again after the setting changes, which is allowed because the model reports changed
    // data and no reset.
    const QModelIndex file = model.index(0, TBDownloadsModel::FileColumn);
    QCOMPARE(file.data().toString(), QString("Rock Pop - Song.mp3"));
    // Attached after setDownloads(), so it counts only what the setting causes.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    TBSettings::setValue(TBSettings::UseFullPaths, true);
    // No event loop runs in between, so the model must have answered within setValue(), and with
    // one signal only.
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), file);
    QCOMPARE(file.data().toString(), QString("/home/u/Music/Rock Pop - Song.mp3"));
}

// Column numbers and identifiers must map both ways in this order; an unknown identifier gives -1
// and an unknown column an empty string.
void TestDownloadsModel::columns() {
    const QStringList identifiers{"DownloadBar", "File", "Duration", "Kbps", "Size"};
    for (int column = 0; column < identifiers.size(); ++column) {
        QCOMPARE(TBDownloadsModel::columnIdentifier(column), identifiers.at(column));
        QCOMPARE(TBDownloadsModel::columnForIdentifier(identifiers.at(column)), column);
    }
    QCOMPARE(TBDownloadsModel::columnForIdentifier("Actions"), -1);
    QVERIFY(TBDownloadsModel::columnIdentifier(9).isEmpty());
}

void TestDownloadsModel::followsTheQueue() {
    TBTestPlayer player;
    TBDownloadQueue queue(&player);
    TBDownloadsModel model(&queue);
    // Attached before the entries go in: a whole new list must arrive as one reset.
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QList<TBDownloadItem *> items{new TBDownloadItem, new TBDownloadItem, new TBDownloadItem};
    items[1]->setStatus(DownloadStatusCompleted);
    queue.setDownloads(items);
    QCOMPARE(reset.size(), 1);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.itemAt(1), items[1]);
    // Row 3 is one past the last of three entries and gives null, so callers of itemAt() have to
    // check its result.
    QVERIFY(!model.itemAt(3));
    QVERIFY(!model.index(5, 0).data().isValid());
    // The table is flat: a cell has no child rows, as Qt expects of a table model.
    QCOMPARE(model.rowCount(model.index(0, 0)), 0);
}

void TestDownloadsModel::followsRemovalsAndReplacements() {
    // The limit is taken, so the new entry only waits: nothing is sent.
    TBSettings::setValue(TBSettings::StreamLimit, 1);
    // Also runs when a QCOMPARE returns early; cleanup() doesn't remove this setting.
    const auto limit = qScopeGuard([] { TBSettings::remove(TBSettings::StreamLimit); });
    TBTestPlayer player;
    TBDownloadQueue queue(&player);
    TBDownloadsModel model(&queue);
    QItemSelectionModel selection(&model);
    // With a selection model attached, the replacement and the removal below also run through the
    // queue's handling of the selection.
    queue.setSelectionModel(&selection);
    QList<TBDownloadItem *> items{new TBDownloadItem, new TBDownloadItem};
    // This entry takes up the single stream allowed, which keeps the track's new entry waiting.
    items[0]->setStatus(DownloadStatusDownloading);
    items[1]->setStatus(DownloadStatusCompleted);
    const TBAudioItemPtr track =
        std::make_shared<TBAudioItem>("A", "T", 1, 0, 9, "http://x/a.mp3", "7", "1", false);
    items[1]->setAudioItem(track);
    queue.setDownloads(items);
    // A track's new entry takes the place of its old one, in front.
    queue.addDownloadFromAudioItem(track);
    // Still two rows: had the track's old entry stayed beside the new one, there would be three.
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.itemAt(0), queue.entryFor(*track));
    queue.removeAllDownloads();
    QCOMPARE(model.rowCount(), 0);
}

void TestDownloadsModel::entryReportsReachTheModel() {
    TBTestPlayer player;
    TBDownloadQueue queue(&player);
    TBDownloadsModel model(&queue);
    QList<TBDownloadItem *> items{new TBDownloadItem, new TBDownloadItem};
    for (TBDownloadItem *item : std::as_const(items))
        item->setStatus(DownloadStatusDownloading);
    queue.setDownloads(items);
    // Attached once the entries are in place, so that only the report of the second entry is
    // counted.
    QSignalSpy cells(&model, &QAbstractItemModel::dataChanged);
    items[1]->resetWithNoFile();
    QCOMPARE(cells.size(), 1);
    QCOMPARE(cells.at(0).at(0).toModelIndex(), model.index(1, TBDownloadsModel::DownloadBarColumn));
    // The top left and bottom right corners are the same cell, so only the progress cell of row 1
    // is told to repaint.
    QCOMPARE(cells.at(0).at(1).toModelIndex(), model.index(1, TBDownloadsModel::DownloadBarColumn));
}

void TestDownloadsModel::speedAndTimeLeft_data() {
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("bytesPerSecond"); // over the two seconds measured
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("expected");

    // 215040 / 1024 = 210 KB/s. Two seconds brought 430080 bytes, so 4812800 are left; at this
    // speed that is 22.4 seconds, rounded up to 0:23.
    QTest::newRow("kilobytes") << "en" << int(DownloadStatusDownloading) << qint64(215040) << qint64(5242880)
                               << "210 KB/s · 0:23 left";
    // 1468006 / 1048576 is 1.4 MB/s. The 5997063988 bytes left take 4085.2 seconds, rounded up to
    // 4086, which is 1:08:06.
    QTest::newRow("megabytes, over an hour") << "en" << int(DownloadStatusDownloading) << qint64(1468006)
                                             << qint64(6000000000) << "1.4 MB/s · 1:08:06 left";
    // Without a known size there is no time left to tell, so the speed stands alone.
    QTest::newRow("unknown size") << "en" << int(DownloadStatusDownloading) << qint64(102400) << qint64(0)
                                  << "100 KB/s";
    // At zero speed no time can be worked out either, although the size is known.
    QTest::newRow("stalled") << "en" << int(DownloadStatusDownloading) << qint64(0) << qint64(5242880)
                             << "0 KB/s";
    // The rate has samples here too, yet a paused entry says nothing.
    QTest::newRow("paused") << "en" << int(DownloadStatusPaused) << qint64(215040) << qint64(5242880) << "";
    // The decimal sign follows the language, and 2306868 bytes left at this speed take 1.6
    // seconds, rounded up to 0:02.
    QTest::newRow("Russian") << "ru" << int(DownloadStatusDownloading) << qint64(1468006) << qint64(5242880)
                             << QString::fromUtf8("1,4 МБ/с · осталось 0:02");
    // 1022976 / 1024 = 999, still written in kilobytes and without decimals.
    QTest::newRow("Russian, thousands of kilobytes")
        << "ru" << int(DownloadStatusDownloading) << qint64(1022976) << qint64(0)
        << QString::fromUtf8("999 КБ/с");
}

void TestDownloadsModel::speedAndTimeLeft() {
    QFETCH(QString, language);
    QFETCH(int, status);
    QFETCH(qint64, bytesPerSecond);
    QFETCH(qint64, size);
    QFETCH(QString, expected);
    TBTranslations::install(QLocale(language));
    const auto english = qScopeGuard([] { TBTranslations::install(QLocale(QLocale::English)); });

    // Declared before the queue and the entry, so the variable their clock refers to outlives
    // them.
    qint64 clock = 0;
    TBTestPlayer player;
    TBDownloadQueue queue(&player);
    TBDownloadsModel model(&queue);
    auto *item = new TBDownloadItem;
    item->rate().setClock([&clock] { return clock; });
    // Two samples fix the speed: 0 bytes at 0 ms and twice bytesPerSecond at 2000 ms average to
    // bytesPerSecond, with no real waiting.
    item->rate().add(0);
    clock = 2000;
    item->rate().add(2 * bytesPerSecond);
    item->setSizeDownloaded(2 * bytesPerSecond);
    item->setSize(size);
    item->setStatus(static_cast<DownloadStatus>(status));
    queue.setDownloads({item});

    const QModelIndex file = model.index(0, TBDownloadsModel::FileColumn);
    QCOMPARE(file.data(TBTextCellDelegate::AsideRole).toString(), expected);
    // The progress text is the bar's own, whatever the speed.
    QVERIFY(!model.index(0, TBDownloadsModel::DownloadBarColumn).data().toString().contains(u'/'));
}

void TestDownloadsModel::stalledEntryIsToldAgain() {
    // No bytes come, so the queue says nothing: the model tells the speed again by itself.
    TBTestPlayer player;
    TBDownloadQueue queue(&player);
    TBDownloadsModel model(&queue);
    // A short interval in milliseconds, so that several refreshes fit into the wait below.
    model.setRefreshInterval(10);
    auto *running = new TBDownloadItem;
    running->setStatus(DownloadStatusDownloading);
    auto *paused = new TBDownloadItem;
    paused->setStatus(DownloadStatusPaused);
    // The paused entry comes first, so row 1 can only mean the running one.
    queue.setDownloads({paused, running});
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Sent by hand as the one report from the queue; the later changes have to come from the
    // model's own refreshing.
    Q_EMIT queue.entryChanged(running);
    QTRY_VERIFY(changed.size() >= 3);
    // The first change answers the report above and is skipped. Each later one must start at the
    // running entry's file cell, where the speed is shown.
    for (const QList<QVariant> &change : std::as_const(changed).mid(1)) {
        QCOMPARE(change.at(0).toModelIndex().row(), 1);
        QCOMPARE(change.at(0).toModelIndex().column(), int(TBDownloadsModel::FileColumn));
    }
}

QTEST_MAIN(TestDownloadsModel)
#include "tst_downloadsmodel.moc"
