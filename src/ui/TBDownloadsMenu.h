#pragma once

#include "ui/TBTableMenu.h"

#include <QList>

class QAction;
class TBDownloadQueue;
class TBDownloadsTableView;

// The context menu of the download table: by right click, the Menu key or
// Shift+F10, over the selected entries (a right click on an unselected row
// selects it first). Start, Pause and Remove do what the buttons under the
// table do; Show in Folder and Open act on the first selected file that is
// on disk; Copy Path copies the paths of every selected file on disk.
// The downloads pane makes it over its table (TBDownloadsPane::menu()).
class TBDownloadsMenu : public TBTableMenu {
    Q_OBJECT
public:
    TBDownloadsMenu(TBDownloadsTableView *table, TBDownloadQueue *queue, QObject *parent);

    QAction *startAction() const { return m_start; }
    QAction *pauseAction() const { return m_pause; }
    QAction *removeAction() const { return m_remove; }
    QAction *showInFolderAction() const { return m_showInFolder; }
    QAction *openAction() const { return m_open; }
    QAction *copyPathAction() const { return m_copyPath; }

Q_SIGNALS:
    // Show in Folder: the file is to be shown in its folder by the desktop.
    void fileRevealRequested(const QString &filePath);

protected:
    void updateEntries() override;

private:
    // The local paths of the selected entries whose files exist, in row order.
    QStringList selectedFiles() const;

    TBDownloadsTableView *m_table = nullptr;
    TBDownloadQueue *m_queue = nullptr;
    QAction *m_start = nullptr;
    QAction *m_pause = nullptr;
    QAction *m_remove = nullptr;
    QAction *m_showInFolder = nullptr;
    QAction *m_open = nullptr;
    QAction *m_copyPath = nullptr;
};
