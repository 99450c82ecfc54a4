/*
 * Tests the downloads pane on its own over a queue, without a main window. Entries are put into
 * the queue, rows are selected or buttons clicked in the pane, and the results are read back from
 * the queue, the pane's model and the buttons' enabled state. The message about a lost file is
 * read from the alert view of the player the queue was built on, not from the pane.
 */
#include "TBTestPlayer.h"
#include "core/TBTranslations.h"
#include "downloads/TBDownloadItem.h"
#include "downloads/TBDownloadQueue.h"
#include "ui/TBAlertView.h"
#include "ui/TBColor.h"
#include "ui/TBDownloadsModel.h"
#include "ui/TBDownloadsPane.h"
#include "ui/TBDownloadsTableView.h"

#include <QItemSelectionModel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>

// The downloads pane over a queue, without a window: its buttons follow the
// queue and act on it.
class TestDownloadsPane : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QStandardPaths::setTestModeEnabled(true);
        TBTranslations::install(QLocale(QLocale::English));
    }

    void buttonsFollowTheSelectionAndActOnTheQueue() {
        TBTestPlayer player;
        TBDownloadQueue queue(&player);
        TBDownloadsPane pane(&queue);
        QList<QPushButton *> buttons{pane.startButton(), pane.pauseButton(), pane.removeButton(),
                                     pane.selectAllButton()};
        // With an empty queue there is nothing to start, pause, remove or select.
        for (QPushButton *button : std::as_const(buttons))
            QVERIFY(!button->isEnabled());

        QList<TBDownloadItem *> entries;
        for (int i = 0; i < 2; ++i) {
            auto *entry = new TBDownloadItem;
            entry->setPath(QUrl::fromLocalFile(QStringLiteral("/nowhere/%1.mp3").arg(i)));
            // Paused entries tell the buttons apart: once one is selected, start is offered and
            // pause is not.
            entry->setStatus(DownloadStatusPaused);
            entries.append(entry);
        }
        queue.setDownloads(entries);
        QCOMPARE(pane.model()->rowCount(), 2);

        pane.table()->selectRow(1);
        QVERIFY(pane.startButton()->isEnabled());
        QVERIFY(!pane.pauseButton()->isEnabled());
        QVERIFY(pane.removeButton()->isEnabled());
        QVERIFY(pane.selectAllButton()->isEnabled());

        // Widens the selection from row 1 to both rows, so the remove click that follows must
        // empty the queue.
        QTest::mouseClick(pane.selectAllButton(), Qt::LeftButton);
        QCOMPARE(pane.table()->selectionModel()->selectedRows().size(), 2);
        QTest::mouseClick(pane.removeButton(), Qt::LeftButton);
        // Checked straight after the click, without waiting: the removal has to be done when the
        // click returns.
        QVERIFY(queue.downloads().isEmpty());
        QCOMPARE(pane.model()->rowCount(), 0);
        // The selection went with the rows, so the buttons must fall back to their state over an
        // empty queue.
        QVERIFY(!pane.removeButton()->isEnabled());
        QVERIFY(!pane.selectAllButton()->isEnabled());
    }

    // A double click on a row: a completed entry whose file is gone says so
    // in the banner; one still running shows nothing.
    void doubleClickTellsAMissingFile_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("told");
        QTest::newRow("completed, file gone") << int(DownloadStatusCompleted) << true;
        QTest::newRow("downloading") << int(DownloadStatusDownloading) << false;
    }

    void doubleClickTellsAMissingFile() {
        QFETCH(int, status);
        QFETCH(bool, told);
        TBTestPlayer player;
        TBDownloadQueue queue(&player);
        TBDownloadsPane pane(&queue);
        auto *entry = new TBDownloadItem;
        // The path doesn't exist in either case, so the status alone decides whether the banner
        // appears.
        entry->setPath(QUrl::fromLocalFile(QStringLiteral("/nonexistent/0.mp3")));
        entry->setStatus(static_cast<DownloadStatus>(status));
        queue.setDownloads({entry});
        // Emitting the signal directly needs neither a shown table nor real mouse positions.
        Q_EMIT pane.table()->doubleClicked(pane.model()->index(0, 0));
        TBAlertView *banner = player.alertView();
        QCOMPARE(banner->isShown(), told);
        if (told) {
            QCOMPARE(banner->text(), tbText("File not found"));
            QCOMPARE(banner->color(), pxColorWithHexValue("FF9900"));
            // The banner must have a timer set, besides its text and colour.
            QVERIFY(banner->timer());
        }
    }
};

QTEST_MAIN(TestDownloadsPane)
#include "tst_downloadspane.moc"
