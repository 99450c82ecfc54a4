#pragma once

#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QDialog;
class QLabel;
class QListWidget;
class QPushButton;

// "My playlists": the user's own playlists, the followed ones and the albums, each with its cover,
// title and track count, and the buttons that act on them. It holds no playlists of its own: the
// window gives it what to list (setEntries) and turns its requests into calls.
//
// New… and Rename… ask for a title in a window-modal sheet, Delete… asks for a confirmation; each
// request signal follows only once the user said yes. Opening a row (a double click or Return)
// asks for its tracks; a click only chooses it for the buttons.
class TBPlaylistsView : public QWidget {
    Q_OBJECT
public:
    struct Entry {
        QString title;
        int count = 0;
        bool album = false;
        bool following = false;
        bool editable = false; // the user's own
        QIcon cover;           // empty until it arrives
    };

    explicit TBPlaylistsView(QWidget *parent = nullptr);

    void setEntries(const QList<Entry> &entries);
    void setCover(int row, const QIcon &cover);
    // Whether the list on screen is a playlist of someone else that the user may follow.
    void setFollowable(bool followable);
    // The row chosen in the list, -1 for none.
    int currentRow() const;
    void setCurrentRow(int row);
    // Whether tracks are selected in the results (Add Selected needs some).
    void setTracksSelected(bool selected);

    QListWidget *list() const { return m_list; }
    QPushButton *createButton() const { return m_create; }
    QPushButton *renameButton() const { return m_rename; }
    QPushButton *deleteButton() const { return m_delete; }
    QPushButton *addSelectedButton() const { return m_addSelected; }
    QPushButton *followButton() const { return m_follow; }
    // The open title or confirmation sheet, or null.
    QDialog *sheet() const { return m_sheet; }

    // The text of a row: the title, then the count and the kind.
    static QString rowText(const Entry &entry);

Q_SIGNALS:
    void openRequested(int row);
    void createRequested(const QString &title);
    void renameRequested(int row, const QString &title);
    void deleteRequested(int row);
    void addSelectedRequested(int row);
    void followRequested();
    void shown();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void updateButtons();
    void askTitle(const QString &label, const QString &text,
                  const std::function<void(const QString &)> &done);

    QListWidget *m_list = nullptr;
    QLabel *m_empty = nullptr;
    QPushButton *m_create = nullptr;
    QPushButton *m_rename = nullptr;
    QPushButton *m_delete = nullptr;
    QPushButton *m_addSelected = nullptr;
    QPushButton *m_follow = nullptr;
    QList<Entry> m_entries;
    bool m_tracksSelected = false;
    QPointer<QDialog> m_sheet;
};
