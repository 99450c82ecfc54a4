#include "app/TBDownloadsMenu.h"

#include "app/TBMainWindow.h"
#include "core/TBTranslations.h"
#include "downloads/TBDownloadItem.h"
#include "downloads/TBDownloadQueue.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QMenu>
#include <QTableView>
#include <QUrl>

#include <algorithm>

TBDownloadsMenu::TBDownloadsMenu(TBMainWindow *window) : QObject(window), m_window(window) {
    QTableView *table = window->downloadsTableView();
    TBDownloadQueue *queue = window->downloadQueue();
    m_menu = new QMenu(table);
    m_menu->setObjectName(QStringLiteral("downloadsContextMenu"));
    //% "&Start"
    m_start =
        m_menu->addAction(qtTrId("DOWNLOADS_MENU_START"), queue, &TBDownloadQueue::clickDownloadsStartButton);
    //% "&Pause"
    m_pause =
        m_menu->addAction(qtTrId("DOWNLOADS_MENU_PAUSE"), queue, &TBDownloadQueue::clickDownloadsPauseButton);
    //% "&Remove"
    m_remove = m_menu->addAction(qtTrId("DOWNLOADS_MENU_REMOVE"), queue,
                                 &TBDownloadQueue::clickDownloadsRemoveButton);
    m_menu->addSeparator();
    //% "Show in &Folder"
    m_showInFolder = m_menu->addAction(qtTrId("DOWNLOADS_MENU_SHOW_IN_FOLDER"), this, [this] {
        const QStringList files = selectedFiles();
        if (!files.isEmpty())
            m_window->showFileInFolder(files.first());
    });
    //% "&Open"
    m_open = m_menu->addAction(qtTrId("DOWNLOADS_MENU_OPEN"), this, [this] {
        const QStringList files = selectedFiles();
        if (!files.isEmpty())
            QDesktopServices::openUrl(QUrl::fromLocalFile(files.first()));
    });
    //% "&Copy Path"
    m_copyPath = m_menu->addAction(qtTrId("DOWNLOADS_MENU_COPY_PATH"), this, [this] {
        QGuiApplication::clipboard()->setText(selectedFiles().join(u'\n'));
    });

    table->viewport()->installEventFilter(this);
    auto *keys = new QAction(table);
    keys->setShortcuts({QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)});
    keys->setShortcutContext(Qt::WidgetShortcut);
    table->addAction(keys);
    connect(keys, &QAction::triggered, this, &TBDownloadsMenu::popupAtCursorRow);
}

bool TBDownloadsMenu::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::ContextMenu)
        return QObject::eventFilter(watched, event);
    auto *request = static_cast<QContextMenuEvent *>(event);
    if (request->reason() != QContextMenuEvent::Mouse) {
        popupAtCursorRow();
        return true;
    }
    QTableView *table = m_window->downloadsTableView();
    const QModelIndex at = table->indexAt(request->pos());
    if (at.isValid() && !table->selectionModel()->isRowSelected(at.row(), at.parent())) {
        table->setCurrentIndex(at);
        table->selectRow(at.row());
    }
    popup(request->pos());
    return true;
}

QStringList TBDownloadsMenu::selectedFiles() const {
    const QList<TBDownloadItem *> &downloads = m_window->downloadQueue()->downloads();
    QList<int> rows;
    for (const QModelIndex &index : m_window->downloadsTableView()->selectionModel()->selectedRows())
        rows.append(index.row());
    std::sort(rows.begin(), rows.end());
    QStringList files;
    for (int row : rows) {
        if (row < 0 || row >= downloads.size())
            continue;
        const QString path = downloads.at(row)->localPath();
        if (!path.isEmpty() && QFileInfo(path).isFile())
            files.append(path);
    }
    return files;
}

void TBDownloadsMenu::updateEntries() {
    const TBDownloadQueue::ButtonsState buttons = m_window->downloadQueue()->buttonsState();
    m_start->setEnabled(buttons.start);
    m_pause->setEnabled(buttons.pause);
    m_remove->setEnabled(buttons.remove);
    const bool onDisk = !selectedFiles().isEmpty();
    m_showInFolder->setEnabled(onDisk);
    m_open->setEnabled(onDisk);
    m_copyPath->setEnabled(onDisk);
}

void TBDownloadsMenu::popupAtCursorRow() {
    const QTableView *table = m_window->downloadsTableView();
    const QModelIndex current = table->currentIndex();
    popup(current.isValid() ? table->visualRect(current).center() : QPoint(0, 0));
}

void TBDownloadsMenu::popup(const QPoint &viewportPoint) {
    updateEntries();
    m_menu->popup(m_window->downloadsTableView()->viewport()->mapToGlobal(viewportPoint));
}
