#pragma once

#include <QList>
#include <QObject>

class QAction;
class QMenu;
class TBDownloadItem;
class TBMainWindow;

// The context menu of the download table: by right click, the Menu key or
// Shift+F10, over the selected entries (a right click on an unselected row
// selects it first). Start, Pause and Remove do what the buttons under the
// table do; Show in Folder and Open act on the first selected file that is
// on disk; Copy Path copies the paths of every selected file on disk.
class TBDownloadsMenu : public QObject {
    Q_OBJECT
public:
    explicit TBDownloadsMenu(TBMainWindow *window);

    QMenu *menu() const { return m_menu; }
    QAction *startAction() const { return m_start; }
    QAction *pauseAction() const { return m_pause; }
    QAction *removeAction() const { return m_remove; }
    QAction *showInFolderAction() const { return m_showInFolder; }
    QAction *openAction() const { return m_open; }
    QAction *copyPathAction() const { return m_copyPath; }

    // Sets the entries for the selection and shows the menu at a point of the viewport.
    void popup(const QPoint &viewportPoint);
    // The same at the row with the cursor (the Menu key, Shift+F10).
    void popupAtCursorRow();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The local paths of the selected entries whose files exist, in row order.
    QStringList selectedFiles() const;
    void updateEntries();

    TBMainWindow *m_window = nullptr;
    QMenu *m_menu = nullptr;
    QAction *m_start = nullptr;
    QAction *m_pause = nullptr;
    QAction *m_remove = nullptr;
    QAction *m_showInFolder = nullptr;
    QAction *m_open = nullptr;
    QAction *m_copyPath = nullptr;
};
