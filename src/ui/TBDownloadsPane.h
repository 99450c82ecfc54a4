#pragma once

#include <QList>
#include <QWidget>

class QPushButton;
class TBDownloadQueue;
class TBDownloadsMenu;
class TBDownloadsModel;
class TBDownloadsTableView;

// The downloads pane: the list of the download queue and its Start, Pause,
// Remove and Select All buttons below it, which act on the queue and are
// enabled as it says, and the list's context menu (TBDownloadsMenu). Its parts
// are typed members for the keyboard and the accessibility descriptions.
class TBDownloadsPane : public QWidget {
    Q_OBJECT
public:
    explicit TBDownloadsPane(TBDownloadQueue *queue, QWidget *parent = nullptr);

    TBDownloadsTableView *table() const { return m_table; }
    TBDownloadsModel *model() const { return m_model; }
    QPushButton *startButton() const { return m_start; }
    QPushButton *pauseButton() const { return m_pause; }
    QPushButton *removeButton() const { return m_remove; }
    QPushButton *selectAllButton() const { return m_selectAll; }
    TBDownloadsMenu *menu() const { return m_menu; }
    // Its controls in the order Tab visits them.
    QList<QWidget *> tabOrder() const;

    // A button of the window's look, disabled until its subsystem enables it.
    static QPushButton *makeButton(const char *textKey, const QString &objectName, QWidget *parent);

private:
    TBDownloadsModel *m_model = nullptr;
    TBDownloadsTableView *m_table = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_pause = nullptr;
    QPushButton *m_remove = nullptr;
    QPushButton *m_selectAll = nullptr;
    TBDownloadsMenu *m_menu = nullptr;
};
