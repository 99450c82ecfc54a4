#include "TBTestPlayer.h"
#include "downloads/TBDownloadItem.h"
#include "downloads/TBDownloadQueue.h"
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
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void buttonsFollowTheSelectionAndActOnTheQueue() {
        TBTestPlayer player;
        TBDownloadQueue queue(&player);
        TBDownloadsPane pane(&queue);
        QList<QPushButton *> buttons{pane.startButton(), pane.pauseButton(), pane.removeButton(),
                                     pane.selectAllButton()};
        for (QPushButton *button : std::as_const(buttons))
            QVERIFY(!button->isEnabled());

        QList<TBDownloadItem *> entries;
        for (int i = 0; i < 2; ++i) {
            auto *entry = new TBDownloadItem;
            entry->setPath(QUrl::fromLocalFile(QStringLiteral("/nowhere/%1.mp3").arg(i)));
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

        QTest::mouseClick(pane.selectAllButton(), Qt::LeftButton);
        QCOMPARE(pane.table()->selectionModel()->selectedRows().size(), 2);
        QTest::mouseClick(pane.removeButton(), Qt::LeftButton);
        QVERIFY(queue.downloads().isEmpty());
        QCOMPARE(pane.model()->rowCount(), 0);
        QVERIFY(!pane.removeButton()->isEnabled());
        QVERIFY(!pane.selectAllButton()->isEnabled());
    }
};

QTEST_MAIN(TestDownloadsPane)
#include "tst_downloadspane.moc"
