#pragma once

#include "core/TBAudioItemFwd.h"

#include <QItemSelectionModel>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <functional>

struct TBHeadResponse;
class TBDownloadItem;
class TBServices;

// The download list run as a queue: tracks become entries (newest first), no
// more than "Stream Limit" transfers run at once, a completed transfer starts
// the oldest waiting entry, and the download buttons and menu commands act on
// the selected rows of the download table.
//
// The queue owns its entries and is the only one to start them: every start
// (a new entry, Start, a freed stream, the restore) goes through
// startEntry(), which asks streamFreeFor(). Entries report to the queue
// through their signals; the queue tells whoever follows the list through
// its own (entryAdded, entryChanged, entryRemoved, completed,
// trackDownloadChanged, buttonsChanged).
//
// Between runs, and through a crash: once the list is restored at start it
// is stored whenever it changes (progress at most once per store interval,
// other changes at the next turn of the event loop), each unfinished entry
// with its resume state, so that a crash loses no entry and at most the last
// interval of progress. Where the list is not kept, only the names of the
// partial files are stored, for the next start to remove what a crash left.
// QSettings replaces its file in one step (through QSaveFile).
//
// Widget-free: the table's selection is a QItemSelectionModel over a model of
// this list (row i is downloads()[i]); everything the window shows is asked
// for through signals. The HTTP client, reachability and notices come from
// the TBServices given.
class TBTrackCache;

class TBDownloadQueue : public QObject {
    Q_OBJECT
public:
    // Enabled state of the four download buttons.
    struct ButtonsState {
        bool selectAll = false;
        bool start = false;
        bool pause = false;
        bool remove = false;
        bool operator==(const ButtonsState &) const = default;
    };

    explicit TBDownloadQueue(TBServices *services, QObject *parent = nullptr);
    ~TBDownloadQueue() override;

    // --- set-up ---
    // The download folder, asked each time an entry is made.
    void setDownloadsDirectory(std::function<QString()> provider);
    // The cache of played tracks (none by default): a track kept there is
    // downloaded by copying its entry. The cache must outlive the queue.
    void setTrackCache(TBTrackCache *cache) { m_trackCache = cache; }
    // The chosen download folder when it is missing (else empty), asked
    // before each new entry. While it is missing new downloads are held and
    // downloadsFolderMissing() asks the user; continueHeldDownloads() makes
    // their entries once the folder is there again (or another was chosen),
    // dropHeldDownloads() forgets them.
    void setMissingFolderCheck(std::function<QString()> check);
    void continueHeldDownloads();
    void dropHeldDownloads();
    int heldDownloadCount() const { return int(m_held.size()); }
    // The download table's selection (rows of this list); may be null. Its
    // changes recompute the buttons.
    void setSelectionModel(QItemSelectionModel *selection);
    QItemSelectionModel *selectionModel() const { return m_selection; }
    // While the sign-in page is shown every download button is disabled.
    void setSignInPageShown(bool shown);
    // Gets the answer of the size probe made before downloading a track of
    // unknown size, with the track's vkID, before the entry is made (the
    // search code fills in the track's size and bitrate from it).
    void
    setSizeProbeHandler(std::function<void(const TBHeadResponse &response, const QString &vkID)> handler);

    // --- the list ---
    const QList<TBDownloadItem *> &downloads() const { return m_downloads; }
    int rowOfItem(const TBDownloadItem *item) const;
    // The entry for this track: the one made from this very record, else the
    // first of the list with its vkID (a track found again by a later
    // search); null for none. A track without a vkID has only the entry made
    // from it.
    TBDownloadItem *entryFor(const TBAudioItem &track) const;
    // Replaces the whole list (the history restore); takes ownership, hears
    // each entry's reports, and deletes the previous entries.
    void setDownloads(const QList<TBDownloadItem *> &items);

    // --- between runs ---
    // Puts back the list that an earlier run stored, when the list is kept
    // between runs ("Save Downloads History"): an unfinished entry whose
    // partial file is there comes back Paused with the bytes the file holds,
    // entries that waited in the queue as In queue (the queue starts them as
    // streams allow), other unfinished entries and completed ones whose file
    // is gone as File not found. Stored data that cannot be read is left alone and the list
    // stays empty. Partial files that an earlier run left and no entry takes
    // back are removed. From then on the list is stored as it changes.
    void restoreStoredList();
    // The quit steps of the list: tags being written are finished, the
    // unfinished entries delete their partial files, and the list is stored
    // when it is kept between runs (else the stored one is removed).
    void storeAtQuit();
    // Stores the list now (restoreStoredList() must have run).
    void storeList();
    // The longest time that progress waits to be stored.
    static constexpr int DefaultStoreIntervalMs = 1000;
    // The same for the progress of an HLS download, which comes a segment at a time.
    static constexpr int SegmentStoreIntervalMs = 200;
    void setStoreInterval(int milliseconds);

    // --- adding ---
    // Queues a download of the track: an entry at once when its size is
    // known, else after a size probe.
    void addDownloadFromAudioItem(const TBAudioItemPtr &audioItem);
    // The stream limit: whether a stream is free for this entry, that is
    // whether fewer than streamsLimit() other entries are connecting or
    // downloading.
    bool streamFreeFor(const TBDownloadItem *entry) const;
    // Recomputes which download buttons are enabled (buttonsChanged).
    void updateDownloadsButtons();

    // --- operations of the window ---
    void startDownloadItem(TBDownloadItem *item);
    void clickDownloadsStartButton();
    void clickDownloadsPauseButton();
    void clickDownloadsRemoveButton();
    void clickDownloadsSelectAllButton();
    // Downloads the given tracks (the selected results, in results order),
    // skipping those that already have an entry.
    void clickDownloadTheList(const QList<TBAudioItemPtr> &selectedResults);
    void startAllDownloads();
    void pauseAllDownloads();
    void removeAllDownloads();
    bool downloadsMenuOperationsEnabled() const { return !m_downloads.isEmpty(); }
    // The double click on a row of the download table (negative: no row).
    void doubleClickOnDownload(int row);

    ButtonsState buttonsState() const { return m_buttons; }
    QList<int> selectedRows() const;

Q_SIGNALS:
    // Model notifications, in the order a QAbstractItemModel needs them.
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    void listAboutToBeReset();
    void listReset();
    // What an entry of the list went through, for whoever follows the list:
    // it was put in front, its state or progress changed, it left the list
    // (still valid while the signal is delivered), its file is complete.
    void entryAdded(TBDownloadItem *entry);
    void entryChanged(TBDownloadItem *entry);
    void entryRemoved(TBDownloadItem *entry);
    void completed(TBDownloadItem *entry);
    // What the results show of this track's download changed (an entry made,
    // started or removed, its file found missing).
    void trackDownloadChanged(const TBAudioItemPtr &track);
    // The download buttons were recomputed.
    void buttonsChanged(const TBDownloadQueue::ButtonsState &state);
    // The player panel should refresh (its download button).
    void playerUIUpdateRequested();
    // The results' download-the-list button should refresh.
    void addListButtonUpdateRequested();
    // A new entry was put in front: show the table from its top.
    void scrollToTopRequested();
    // The list (or, when it is not kept, its partial files) was stored.
    void listStored();
    // A completed entry was double-clicked: show its file in the file manager.
    void fileRevealRequested(const QString &filePath);
    // A download was asked for while the chosen folder is missing: the user
    // is to make it again or choose another (once for the downloads held).
    void downloadsFolderMissing(const QString &folder);

private:
    QString downloadsDirectory() const;
    // Starts (or resumes) an entry when a stream is free for it and no other
    // entry's transfer or tag writing holds the same file; else it waits In
    // queue. Whether it started.
    bool startEntry(TBDownloadItem *item);
    // Starts waiting entries, oldest first, while streams are free, at most
    // `most` of them.
    void startWaitingEntries(int most);
    // A stream became free: the oldest waiting entry takes it.
    void streamFreed();
    // An entry reported a change of its state or progress.
    void entryReported(TBDownloadItem *item);
    // An entry leaving the list: deleted, or kept until its tags are written
    // (its file is busy until then).
    void retire(TBDownloadItem *item);
    bool fileHeldByOther(const TBDownloadItem *item) const;
    // Where a new entry's file goes: the track's own earlier file (`old`, an
    // entry of the same track) is replaced; a name that another track's
    // entry in the list holds is passed over for "<artist> - <title>
    // (2).mp3", (3), ... A file that no entry holds is replaced, as before.
    QString freeFilePath(const TBDownloadItem *item, const TBDownloadItem *old) const;
    void removeRow(int row);
    void selectRows(const QList<int> &rows);
    // Runs a button action with every row selected, then restores the selection.
    void runOnAllRows(void (TBDownloadQueue::*action)());
    qint64 countWithStatus(quint64 status) const;
    int streamsLimit() const;
    void probeAndDownload(const TBAudioItemPtr &audioItem);
    // Hears what an entry of the list reports.
    void watch(TBDownloadItem *item);
    // A change to store within the interval, or at the next turn.
    void noteProgress(int interval);
    void noteChange();
    // Removes the stored partial files that no entry owns.
    void removeLeftPartialFiles();
    // Stores the names of the partial files, when they changed.
    void storePartialFiles(QStringList files);

    TBServices *m_services = nullptr;
    QList<TBDownloadItem *> m_downloads;
    // Entries gone from the list whose tags are still being written.
    QList<TBDownloadItem *> m_retiring;
    std::function<QString()> m_downloadsDirectory;
    std::function<QString()> m_missingFolderCheck;
    QList<TBAudioItemPtr> m_held;
    std::function<void(const TBHeadResponse &, const QString &)> m_sizeProbeHandler;
    QPointer<QItemSelectionModel> m_selection;
    bool m_signInPageShown = false;
    ButtonsState m_buttons;
    // Storing the list as it changes (after restoreStoredList()).
    bool m_storing = false;
    int m_storeInterval = DefaultStoreIntervalMs;
    QTimer m_storeTimer;
    QStringList m_storedPartialFiles;
    TBTrackCache *m_trackCache = nullptr;
};
