#pragma once

#include "core/TBAudioItemFwd.h"
#include "core/TBError.h"
#include "core/TBNotice.h"
#include "search/TBAudioDecoder.h"
#include "search/TBResultList.h"
#include "search/TBSearchPlanner.h"
#include "search/TBSizeProbeQueue.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class TBDownloadQueue;
class TBServices;

// The search's requests, without widgets: turns a phrase into a VK request
// (the planner), calls VK, decodes the answer into tracks and hands them to
// its result list (resultList()), whose size probes it then sends.
//
// It uses the shared HTTP client, reachability and notices of TBServices and
// has small seams: the signed-in session and the download list.
class TBSearchRequests : public QObject {
    Q_OBJECT
public:
    // The signed-in state that searches need.
    struct Session {
        bool isUserLoggedIn = false;
        QString userId;
        QString accessToken;
    };
    using SessionProvider = std::function<Session()>;

    explicit TBSearchRequests(TBServices *services, QObject *parent = nullptr);

    void setSessionProvider(SessionProvider provider) { m_session = std::move(provider); }
    // The download queue whose entries give their tracks a size without a
    // probe (and follow the newest record of their track); none: every track
    // is probed.
    void setDownloads(TBDownloadQueue *downloads) { m_downloads = downloads; }
    // The marker that makes a phrase a link; by default the configured VK
    // domain followed by "/".
    void setLinkMarker(const QString &marker) { m_linkMarker = marker; }
    QString linkMarker() const;

    // The tracks of the last list that arrived.
    TBResultList *resultList() const { return m_results; }

    // A new sign-in empties every result list; a sign-out only the visible
    // one (the player may still be playing from the others). Either forgets
    // the request to repeat.
    void clearResults();
    void clearVisibleResults();

    // Plans and starts a search (the search field's Return, the panel's
    // buttons, sign-in asking for "%mymusic%").
    void startSearchWithPhrase(const QString &phrase);
    // What a request VK refuses (an error answer) does to the list on screen:
    // a typed phrase or a pasted link lists nothing in its place; a list the
    // user picked (a playlist) leaves the one on screen as it was.
    enum class WhenRefused { ListNothing, KeepList };
    // Sends one VK request and replaces the results with its tracks.
    void startSearchMethod(const QString &method, const QMap<QString, QString> &parameters,
                           const QString &searchMessage, WhenRefused whenRefused = WhenRefused::ListNothing);
    // Repeats the request that VK refused because the session had ended
    // (sessionExpired), with the token of the new session. False when there
    // is none to repeat.
    bool repeatAfterSignIn();
    // Forgets that request (a sign-out, another user signed in).
    void dropRequestToRepeat() { m_toRepeat.reset(); }
    bool hasRequestToRepeat() const { return m_toRepeat.has_value(); }
    // Shows (true) or ends (false) the progress state: searchProcessChanged.
    void setSearchProcess(bool flag);

    // VK's page of audio.get: the most tracks one request lists.
    static constexpr qint64 PageSize = 6000;
    // Tracks asked for by each further page (tests use small pages).
    void setPageSize(qint64 tracks) { m_pageSize = qMax<qint64>(1, tracks); }
    // Fetches the rest of an audio.get list that VK holds beyond what was
    // listed (TBResultList::hasMore), page by page from where it stopped,
    // each page added to the list as it arrives; restFetched at the end. A
    // failure stops it with the pages so far listed and is reported; calling
    // again goes on from there. Nothing while a fetch runs, nor for another
    // list.
    void fetchRest();
    bool isFetchingRest() const { return m_fetchingRest; }

    // The rows of results that the table shows now: their tracks are probed
    // before the others still waiting. A new list starts at row 0 with the
    // same number of rows.
    void setVisibleRows(int first, int count);

Q_SIGNALS:
    // Progress state: field disabled, toggle hidden and the icon turning
    // while true.
    void searchProcessChanged(bool searching);
    // The phrase that stands for the request on its way, as the planner reads
    // what was typed, or again for the list on screen when a search failed.
    void phraseChanged(const QString &phrase);
    // A request of no phrase (the user's own music, recommendations): the
    // phrase and the hint in its place are both empty.
    void phraseCleared();
    // Every notice the search posts, as posted (for logs and tests).
    void noticePosted(const TBNotice &notice);
    // A request for a list is on its way (the playlists follow which one is shown).
    void searchStarted(const QString &method, const QMap<QString, QString> &parameters);
    // A search answer has been handled (success or failure).
    void searchFinished(bool succeeded);
    // A fetch of the rest has ended: every page listed, or a failure.
    void restFetched(bool succeeded);
    // VK refused a request because the session ended (its error 5). The
    // lists stay as they are; the request is kept for repeatAfterSignIn().
    void sessionExpired();

private:
    // A request as sent, and what the search field shows for it.
    struct Request {
        QString method;
        QMap<QString, QString> parameters;
        QString message;
        QString fieldText;
        WhenRefused whenRefused = WhenRefused::ListNothing;
    };
    // The tracks a request asks for ("count" of the audio methods), or -1
    // when it names no number of tracks.
    static qsizetype tracksAsked(const Request &request);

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
    // The notice of a list received, with the count withheld.
    void showReceivedNotice(qint64 received, qint64 hidden);
    // Asks for the page after what is listed, of the request of the list.
    void fetchNextPage();
    // A page's answer, for the list of this generation (else dropped).
    void pageArrived(quint64 generation, const Request &page, const QByteArray &body);
    void restFailed(const TBError &error);
    // Another list, or none: a fetch of the rest under way is dropped.
    void forgetList();
    // The steps after a list was decoded: the shared client narrowed to one
    // request at a time, each track given its download entry's size (the
    // entry taking the track as its own) or a probe.
    void prepareProbes(const QList<TBAudioItemPtr> &items);
    void startSizeProbe(const TBSizeProbeQueue::Probe &probe);

    TBServices *m_services = nullptr;
    SessionProvider m_session;
    TBDownloadQueue *m_downloads = nullptr;
    QString m_linkMarker;
    TBResultList *m_results = nullptr;
    // The size probes waiting, sent in the client's track-file lane.
    TBSizeProbeQueue m_probes;
    int m_visibleFirst = 0;
    int m_visibleCount = 0;

    // What the search field shows for the request on its way, and for the
    // list on screen (put back when a search fails).
    QString m_requestFieldText;
    std::optional<QString> m_shownFieldText;
    std::optional<Request> m_toRepeat;
    // The audio.get request of the list on screen while VK holds more than
    // it listed, whose further pages fetchRest asks for.
    std::optional<Request> m_listRequest;
    quint64 m_listGeneration = 0;
    bool m_fetchingRest = false;
    qint64 m_pageSize = PageSize;
};
