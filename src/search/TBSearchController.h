#pragma once

#include "core/TBAudioItemFwd.h"
#include "core/TBError.h"
#include "core/TBNotice.h"
#include "search/TBAudioDecoder.h"
#include "search/TBResultOrdering.h"
#include "search/TBSearchPlanner.h"
#include "search/TBSizeProbeQueue.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

class TBDownloadItem;
class TBPlayer;
class TBServices;

// The search and its results, without widgets: turns a phrase into a VK
// request, fetches it, decodes the tracks, probes their sizes, drops tracks
// below the minimum bitrate, and keeps the result lists in order.
//
// It uses the shared HTTP client, reachability and notices of TBServices,
// starts playback and downloads through TBPlayer, and has small seams: the signed-in session,
// the download list, and the signals below that the window turns into widget
// updates.
//
// Lists (all replaced as whole lists, never edited in place):
// - unsortedResults: the tracks in VK's order;
// - results: the same tracks in display order (the current sort);
// - shuffleResults: the same tracks in random order, for shuffle playback;
// - filteredItems: tracks dropped by the bitrate filter since this search;
// - hiddenByCopyright: how many tracks of the requested list VK withheld.
class TBSearchController : public QObject {
    Q_OBJECT
public:
    // The signed-in state that searches need.
    struct Session {
        bool isUserLoggedIn = false;
        QString user_id;
        QString access_token;
    };
    using SessionProvider = std::function<Session()>;
    using DownloadList = std::function<QList<TBDownloadItem *>()>;

    TBSearchController(TBPlayer *player, TBServices *services, QObject *parent = nullptr);

    void setSessionProvider(SessionProvider provider) { m_session = std::move(provider); }
    void setDownloadList(DownloadList downloads) { m_downloads = std::move(downloads); }
    // The marker that makes a phrase a link; by default the configured VK
    // domain followed by "/".
    void setLinkMarker(const QString &marker) { m_linkMarker = marker; }
    QString linkMarker() const;

    const QList<TBAudioItemPtr> &results() const { return m_results; }
    const QList<TBAudioItemPtr> &unsortedResults() const { return m_unsortedResults; }
    const QList<TBAudioItemPtr> &shuffleResults() const { return m_shuffleResults; }
    const QList<TBAudioItemPtr> &filteredItems() const { return m_filteredItems; }
    qint64 hiddenByCopyright() const { return m_hiddenByCopyright; }

    // A new sign-in empties every result list; a sign-out only the visible
    // one (the player may still be playing from the others).
    void clearResults();
    void clearVisibleResults();

    // Replaces the lists with these tracks in VK's order: results in the
    // current sort, a new shuffle order, no filtered tracks. What a successful
    // search does with its decoded tracks.
    void replaceResults(const QList<TBAudioItemPtr> &items);

    // Plans and starts a search (the search field's Return, the panel's
    // buttons, sign-in asking for "%mymusic%").
    void startSearchWithPhrase(const QString &phrase);
    // Sends one VK request and replaces the results with its tracks.
    void startSearchMethod(const QString &method, const QMap<QString, QString> &parameters,
                           const QString &searchMessage);
    // Repeats the request that VK refused because the session had ended
    // (sessionExpired), with the token of the new session. False when there
    // is none to repeat.
    bool repeatAfterSignIn();
    // Forgets that request (a sign-out, another user signed in).
    void dropRequestToRepeat() { m_toRepeat.reset(); }
    bool hasRequestToRepeat() const { return m_toRepeat.has_value(); }
    // Shows (true) or ends (false) the progress state: searchProcessChanged.
    void setSearchProcess(bool flag);

    // A probe's answer for the track with this vkID: its file length (-1 when
    // the server did not tell), applied now (after any answers still kept).
    // Also fed by the download queue's own probes.
    void didReceiveResponse(qint64 expectedContentLength, const QString &vkID);

    // The rows of results that the table shows now: their tracks are probed
    // before the others still waiting. A new list starts at row 0 with the
    // same number of rows.
    void setVisibleRows(int first, int count);

    // Milliseconds answers are kept in a sort by size or bitrate: one frame.
    static constexpr int ProbeAnswerBatchMs = 16;
    // A size probe's answer: the file length, or none when the probe failed;
    // probeFinished follows once it has been applied. In VK's order or a sort
    // by another column it is applied at once. In a sort by size or bitrate
    // it is kept with the answers arriving within the same frame and they
    // are applied together: rows move and the table changes once per frame,
    // not once per answer, and stand as the answers one by one would have
    // left them.
    void probeAnswered(const QString &vkID, std::optional<qint64> expectedContentLength);
    // Applies the answers kept so far. Runs by itself at the end of the
    // frame, and before anything that reads the sort or the filter or
    // replaces the lists.
    void applyProbeAnswers();
    bool hasPendingProbeAnswers() const { return !m_pendingAnswers.empty(); }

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

    // Double click on a result row: plays or downloads by the setting and Alt.
    void doubleClickOnResult(int row);
    // A key event's modifiers and key: follows the Alt key (the window passes
    // on every key event of the application).
    void flagsChanged(Qt::KeyboardModifiers modifiers, int key);
    bool isAltPressed() const { return m_alt; }
    // Recomputes the enabling of the button that downloads a selection.
    void updateAddListButton(const QList<int> &selectedRows);

Q_SIGNALS:
    // Progress state: field disabled, toggle hidden and the icon turning
    // while true.
    void searchProcessChanged(bool searching);
    // The planner's changes to the search field.
    void searchFieldTextRequested(const QString &text);
    void searchFieldPlaceholderRequested(const QString &text);
    // results was replaced, or put in another order, or lost tracks: the
    // table takes the new list.
    void resultsReloaded();
    // One cell of a row of results changed ("Size" or "Kbps").
    void resultCellChanged(int row, const QString &columnIdentifier);
    // One track of results moved from row `from` to row `to` (the rows in
    // between shifted by one) and its "Size" and "Kbps" changed: a probe's
    // answer in a list sorted by one of them.
    void resultMoved(int from, int to);
    // Row 0 of a new result list should be scrolled into view.
    void scrollToFirstRowRequested();
    // The player panel should refresh (the playing row may have moved).
    void playerUiRefreshRequested();
    void sortChanged(const TBSort &sort);
    void addListButtonEnabledChanged(bool enabled);
    // Every notice the search posts, as posted (for logs and tests).
    void noticePosted(const TBNotice &notice);
    // A search answer has been handled (success or failure).
    void searchFinished(bool succeeded);
    // A size probe's answer (or failure) has been handled.
    void probeFinished(const QString &vkID);
    // VK refused a request because the session ended (its error 5). The
    // lists stay as they are; the request is kept for repeatAfterSignIn().
    void sessionExpired();

private:
    // The stored minimum bitrate ("Filter Kbps") is read when a result list
    // arrives and kept while its probes answer; when the stored one changes
    // (the options sheet closed), it is read again.
    void settingsChanged();
    // A request as sent, and what the search field shows for it.
    struct Request {
        QString method;
        QMap<QString, QString> parameters;
        QString message;
        QString fieldText;
    };
    // The tracks a request asks for ("count" of the audio methods), or -1
    // when it names no number of tracks.
    static qsizetype tracksAsked(const Request &request);
    struct ProbeAnswer {
        QString vkID;
        std::optional<qint64> expectedContentLength;
        bool notify = true; // probeFinished once applied
    };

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
    // The notice of a track dropped by the bitrate filter, with the counts.
    void showFilteredNotice(qint64 shown);
    TBSearchContext context() const;
    void showAlert(const QString &text, TBNotice::Kind kind, bool autoHide);
    void resolveScreenName(const TBSearchRequest &request);
    // A search's answer as it came: decoded from its bytes, or parsed first.
    void answerArrived(const Request &request, const QByteArray &body);
    void searchSucceeded(const Request &request, const QJsonObject &answer);
    // The decoded tracks of a search and the total VK reports.
    void listArrived(const Request &request, const QList<TBAudioItemPtr> &items, qint64 total);
    void searchFailed(const TBError &error);
    void startSizeProbe(const TBSizeProbeQueue::Probe &probe);
    bool sortedBySizeOrKbps() const;
    // In a sort by size or bitrate: whether `a` stands before `b` (by the
    // key, equal keys in VK's order, as the stable sort puts them).
    bool standsBefore(const TBAudioItem &a, const TBAudioItem &b) const;
    // Moves the track at this row of results, whose size or bitrate changed,
    // to where sortResults() would put it, the other rows being in order.
    void moveIntoPlace(qsizetype row);
    void setResults(QList<TBAudioItemPtr> results);
    // Row of the last track of results with this vkID, or -1 (in VK's order
    // or a sort by a column that answers do not change).
    qsizetype lastRowOf(const QString &vkID);
    qint64 filterKbps();

    TBPlayer *m_player = nullptr;
    TBServices *m_services = nullptr;
    SessionProvider m_session;
    DownloadList m_downloads;
    QString m_linkMarker;
    TBAudioDecoder m_decoder;
    // The size probes waiting, sent in the client's track-file lane.
    TBSizeProbeQueue m_probes;
    int m_visibleFirst = 0;
    int m_visibleCount = 0;

    QList<TBAudioItemPtr> m_results;
    QList<TBAudioItemPtr> m_unsortedResults;
    QList<TBAudioItemPtr> m_shuffleResults;
    QList<TBAudioItemPtr> m_filteredItems;
    qint64 m_hiddenByCopyright = 0;
    // What the search field shows for the request on its way, and for the
    // list on screen (put back when a search fails).
    QString m_requestFieldText;
    std::optional<QString> m_shownFieldText;
    std::optional<Request> m_toRepeat;

    TBSort m_sort;
    // Each track's row in results (for the last row of a vkID); rebuilt after results changed.
    QHash<const TBAudioItem *, qsizetype> m_rowOfTrack;
    bool m_rowIndexValid = false;
    // Each track's place in VK's order, which breaks ties of the sort, and
    // the tracks of each vkID (both set when a list arrives).
    QHash<const TBAudioItem *, qsizetype> m_vkRank;
    QMultiHash<QString, const TBAudioItem *> m_tracksByVkID;
    std::optional<qint64> m_filterKbps;
    bool m_alt = false;
    // Answers kept until the end of the frame, in their order.
    std::vector<ProbeAnswer> m_pendingAnswers;
    QTimer m_answerBatch;
};
