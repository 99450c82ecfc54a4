/*
 * Fills the download table's context menu and enables its entries to suit the selection. Start,
 * Pause and Remove go straight to the queue, while the file entries work out their paths from the
 * selected rows when they are triggered. A table row is used directly as an index into the queue's
 * list, so the two must keep the same order.
 */
#include "ui/TBDownloadsMenu.h"

#include "core/TBTranslations.h"
#include "downloads/TBDownloadItem.h"
#include "downloads/TBDownloadQueue.h"
#include "ui/TBDownloadsTableView.h"

#include <QAction>
#include <QClipboard>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTableView>
#include <QUrl>

#include <algorithm>

TBDownloadsMenu::TBDownloadsMenu(TBDownloadsTableView *table, TBDownloadQueue *queue, QObject *parent)
    : TBTableMenu(table, QStringLiteral("downloadsContextMenu"), parent), m_table(table), m_queue(queue) {
    //% "&Start"
    m_start =
        menu()->addAction(qtTrId("DOWNLOADS_MENU_START"), queue, &TBDownloadQueue::clickDownloadsStartButton);
    //% "&Pause"
    m_pause =
        menu()->addAction(qtTrId("DOWNLOADS_MENU_PAUSE"), queue, &TBDownloadQueue::clickDownloadsPauseButton);
    //% "&Remove"
    m_remove = menu()->addAction(qtTrId("DOWNLOADS_MENU_REMOVE"), queue,
                                 &TBDownloadQueue::clickDownloadsRemoveButton);
    menu()->addSeparator();
    //% "Show in &Folder"
    m_showInFolder = menu()->addAction(qtTrId("DOWNLOADS_MENU_SHOW_IN_FOLDER"), this, [this] {
        // Asked again on the trigger, since the file may have gone after the menu was opened; then
        // nothing happens.
        const QStringList files = selectedFiles();
        if (!files.isEmpty())
            Q_EMIT fileRevealRequested(files.first());
    });
    //% "&Open"
    m_open = menu()->addAction(qtTrId("DOWNLOADS_MENU_OPEN"), this, [this] {
        const QStringList files = selectedFiles();
        if (!files.isEmpty())
            QDesktopServices::openUrl(QUrl::fromLocalFile(files.first()));
    });
    //% "&Copy Path"
    m_copyPath = menu()->addAction(qtTrId("DOWNLOADS_MENU_COPY_PATH"), this, [this] {
        // One path per line, in row order.
        QGuiApplication::clipboard()->setText(selectedFiles().join(u'\n'));
    });
}

QStringList TBDownloadsMenu::selectedFiles() const {
    const QList<TBDownloadItem *> &downloads = m_queue->downloads();
    QList<int> rows;
    for (const QModelIndex &index : m_table->selectionModel()->selectedRows())
        rows.append(index.row());
    // The selection model promises no order. Sorting makes the first file the topmost one: rows
    // selected as 4, 1 are read as 1, 4.
    std::sort(rows.begin(), rows.end());
    QStringList files;
    for (int row : rows) {
        if (row < 0 || row >= downloads.size())
            continue;
        const QString path = downloads.at(row)->localPath();
        // An entry with no path yet, a missing file or a path that names a folder is left out.
        if (!path.isEmpty() && QFileInfo(path).isFile())
            files.append(path);
    }
    return files;
}

void TBDownloadsMenu::updateEntries() {
    const TBDownloadQueue::ButtonsState buttons = m_queue->buttonsState();
    m_start->setEnabled(buttons.start);
    m_pause->setEnabled(buttons.pause);
    m_remove->setEnabled(buttons.remove);
    // One look at the disk decides for the three file entries, so a single existing file among the
    // selected rows enables them.
    const bool onDisk = !selectedFiles().isEmpty();
    m_showInFolder->setEnabled(onDisk);
    m_open->setEnabled(onDisk);
    m_copyPath->setEnabled(onDisk);
}
