#pragma once

#include "core/TBAudioItemFwd.h"
#include "search/TBResultOrdering.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QString>
#include <QTimer>

#include <optional>
#include <span>
#include <vector>

class TBDownloadQueue;

// The tracks of a search as a table: one row per track of `results`, in the
// columns of Column, with the roles of Role. Views show it as it is: the
// artist and title as texts, the duration (seconds), bitrate and size as
// numbers, which a view writes out as it likes.
//
// Lists (replaced as whole lists or edited by the operations below):
// - unsortedResults: the tracks in VK's order;
// - results: the same tracks in display order (the current sort), the rows;
// - shuffleResults: the same tracks in random order, for shuffle playback;
// - filteredItems: tracks dropped by the bitrate filter since this search;
// - hiddenByCopyright: how many tracks of the requested list VK withheld.
//
// The rows change with the model's own signals: some or all of the same
// tracks remove the rows of the others and move the rest (selection and
// persistent indexes follow their tracks), anything else resets the table.
class TBResultList : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        ActionsColumn,
        ArtistColumn,
        TitleColumn,
        DurationColumn,
        KbpsColumn,
        SizeColumn,
        ColumnCount
    };
    enum Role {
        // The row's track (TBAudioItemPtr).
        TrackRole = Qt::UserRole + 1,
        // File size in bytes and bitrate in kbit/s; 0 until known, the size
        // -1 when the server did not tell.
        SizeRole,
        KbpsRole,
        // The state of the track's download entry (a DownloadStatus), none
        // when it has none.
        DownloadStateRole,
    };

    explicit TBResultList(QObject *parent = nullptr);

    // The TBAudioItem field a column sorts by; empty for the actions column.
    static QString sortKey(int column);
    static int columnForSortKey(const QString &key);

    TBAudioItemPtr audioItem(int row) const;
    // The download queue that answers which entry is a track's; none: no
    // track has a download.
    void setDownloads(const TBDownloadQueue *downloads) { m_downloads = downloads; }
    // The download entry of this track changed (made, started, removed, its
    // file found missing): the rows of the track show it.
    void downloadChanged(const TBAudioItem &track);
    const QList<TBAudioItemPtr> &results() const { return m_results; }
    const QList<TBAudioItemPtr> &unsortedResults() const { return m_unsortedResults; }
    const QList<TBAudioItemPtr> &shuffleResults() const { return m_shuffleResults; }
    const QList<TBAudioItemPtr> &filteredItems() const { return m_filteredItems; }
    qint64 hiddenByCopyright() const { return m_hiddenByCopyright; }
    void setHiddenByCopyright(qint64 hidden) { m_hiddenByCopyright = hidden; }

    // Replaces the lists with these tracks in VK's order: results in the
    // current sort, a new shuffle order, no filtered tracks.
    void replaceResults(const QList<TBAudioItemPtr> &items);
    // Adds these tracks, which follow the others in VK's order (a further
    // page of the same list): each takes its row in the current sort (the
    // rows there stay, new ones are inserted) and a random place in the
    // shuffle order.
    void appendResults(const QList<TBAudioItemPtr> &items);
    // How many places of VK's list the requests have covered (the tracks
    // delivered and those withheld) and how many it holds in all; both 0
    // for a list of no such total (a new list starts so).
    void setListed(qint64 listed, qint64 total);
    qint64 listed() const { return m_listed; }
    qint64 total() const { return m_total; }
    bool hasMore() const { return m_listed < m_total; }

    // A new sign-in empties every list; a sign-out only the rows (the player
    // may still be playing from the others).
    void clearResults();
    void clearVisibleResults();

    // Ordering.
    TBSort sort() const { return m_sort; }
    // Takes the sort stored in the settings (at start).
    void restoreSort();
    // A click on the header of the column sorted by `key`: the three-step
    // cycle, stored in the settings, then sortResults().
    void clickSortColumn(const QString &key);
    // Rebuilds results from unsortedResults in the current sort.
    void sortResults();
    // A new random order of the current results (also on the shuffle switch).
    void remakeShuffleResults();

    // A probe's answer for the track with this vkID: its file length (-1 when
    // the server did not tell), applied now (after any answers still kept).
    // Also fed by the download queue's own probes.
    void didReceiveResponse(qint64 expectedContentLength, const QString &vkID);

    // Milliseconds answers are kept in a sort by size or bitrate: one frame.
    static constexpr int ProbeAnswerBatchMs = 16;
    // A size probe's answer: the file length, or none when the probe failed;
    // probeFinished follows once it has been applied. It goes to the last
    // track with the vkID, and to the rows of the same file that lack a size;
    // a track whose bitrate falls below the minimum leaves the rows for
    // filteredItems. In VK's order or a sort by another column it is applied
    // at once. In a sort by size or bitrate it is kept with the answers
    // arriving within the same frame and they are applied together: rows move
    // and the table changes once per frame, not once per answer, and stand
    // as the answers one by one would have left them.
    void probeAnswered(const QString &vkID, std::optional<qint64> expectedContentLength);
    // Applies the answers kept so far. Runs by itself at the end of the
    // frame, and before anything that reads the sort or the filter or
    // replaces the lists.
    void applyProbeAnswers();
    bool hasPendingProbeAnswers() const { return !m_pendingAnswers.empty(); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    // The rows took another list or order, or lost tracks (after the model's
    // own signals): once per change.
    void resultsChanged();
    // The rows took another order: a sort, a probed track moved into place,
    // a burst of answers applied. The playing row may be elsewhere.
    void orderChanged();
    void sortChanged(const TBSort &sort);
    // A track left the rows for filteredItems; `shown` rows remain.
    void trackFiltered(qint64 shown);
    // A size probe's answer (or failure) has been handled.
    void probeFinished(const QString &vkID);

private:
    struct ProbeAnswer {
        QString vkID;
        std::optional<qint64> expectedContentLength;
        bool notify = true; // probeFinished once applied
    };

    // The stored minimum bitrate ("Filter Kbps") is read when a list arrives
    // and kept while its probes answer; when the stored one changes (the
    // options sheet closed), it is read again.
    void settingsChanged();
    // Takes `next` as the rows, with the model's signals for the change.
    void publish(QList<TBAudioItemPtr> next);
    // When `next` holds every row in its order and new tracks between them:
    // inserts those, and true; else false, and nothing changed.
    bool insertRowsOf(const QList<TBAudioItemPtr> &next);
    // Removes the rows whose tracks are not among these.
    void removeRowsNotIn(const QHash<const TBAudioItem *, int> &kept);
    void setResults(QList<TBAudioItemPtr> results);
    // The size and bitrate cells of a row changed.
    void emitProbedCells(qsizetype row);
    // Gives the track in this row its probed size: filtered out, or its two
    // cells refreshed, or moved into place in a list sorted by size or bitrate.
    void applyProbedSize(qsizetype index, qint64 expectedContentLength);
    // An answer applied at once, outside a sort by size or bitrate.
    void receiveNow(qint64 expectedContentLength, const QString &vkID);
    // Answers in a sort by size or bitrate, applied in their order: each
    // goes to the last track with its vkID in the sort as the answers before
    // it left it (and to the rows of the same file that lack a size), as one
    // by one; then the rows are put in order at once.
    void applySortedAnswers(const std::vector<ProbeAnswer> &answers);
    bool sortedBySizeOrKbps() const;
    // In a sort by size or bitrate: whether `a` stands before `b` (by the
    // key, equal keys in VK's order, as the stable sort puts them).
    bool standsBefore(const TBAudioItem &a, const TBAudioItem &b) const;
    // Moves the track at this row of results, whose size or bitrate changed,
    // to where sortResults() would put it, the other rows being in order.
    void moveIntoPlace(qsizetype row);
    // Row of the last track of results with this vkID, or -1 (in VK's order
    // or a sort by a column that answers do not change).
    qsizetype lastRowOf(const QString &vkID);
    qint64 filterKbps();

    const TBDownloadQueue *m_downloads = nullptr;
    QList<TBAudioItemPtr> m_results;
    QList<TBAudioItemPtr> m_unsortedResults;
    QList<TBAudioItemPtr> m_shuffleResults;
    QList<TBAudioItemPtr> m_filteredItems;
    qint64 m_hiddenByCopyright = 0;
    qint64 m_listed = 0;
    qint64 m_total = 0;

    TBSort m_sort;
    // For each track of the list: its place in VK's order, which breaks ties
    // of the sort (set when a list arrives), and its row in results or -1
    // (for the last row of a vkID; brought up to date after results changed).
    // One table for both: a pair of 32-bit numbers a track.
    struct Place {
        qint32 rank = -1;
        qint32 row = -1;
    };
    QHash<const TBAudioItem *, Place> m_places;
    bool m_rowIndexValid = false;
    // The list's tracks sorted by vkID (set when a list arrives), the tracks
    // of one vkID last-listed first. The key is read from each track (a
    // listed track keeps its vkID).
    std::vector<const TBAudioItem *> m_tracksByVkID;
    std::span<const TBAudioItem *const> tracksOf(const QString &vkID) const;
    static bool byVkID(const TBAudioItem *a, const TBAudioItem *b);
    std::optional<qint64> m_filterKbps;
    // Answers kept until the end of the frame, in their order.
    std::vector<ProbeAnswer> m_pendingAnswers;
    QTimer m_answerBatch;
};
