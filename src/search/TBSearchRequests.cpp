/*
 * Carries out the planner's decisions: it sends the request, decodes the answer into the result
 * list and reports the course of the search through signals and notices. A phrase runs through
 * startSearchWithPhrase(), startSearchMethod() and answerArrived() to listArrived(), with a detour
 * through resolveScreenName() for names and through searchSucceeded() for answers the fast decoder
 * refuses. When VK holds more of an audio.get list, fetchRest() adds it page by page, and
 * m_listGeneration tells the pages of the current list from those of an earlier one.
 * m_requestFieldText belongs to the search being started and m_shownFieldText to the list on
 * screen, so a failed search can put the old text back.
 */
#include "search/TBSearchRequests.h"

#include "core/TBAudioItem.h"
#include "core/TBConfiguration.h"
#include "core/TBErrorReporter.h"
#include "core/TBNetworkManager.h"
#include "core/TBServices.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"
#include "downloads/TBDownloadItem.h"
#include "downloads/TBDownloadQueue.h"
#include "hls/TBHlsProbe.h"
#include "search/TBSearchSummary.h"

#include <utility>

namespace {

constexpr TBNotice::Kind kInfo = TBNotice::Kind::Information;
constexpr TBNotice::Kind kError = TBNotice::Kind::Error;
constexpr TBNotice::Kind kWarning = TBNotice::Kind::Warning;
// listArrived() compares with this name both to choose the limit and to decide whether the rest of
// a list can be fetched.
const QString kAudioGet = QStringLiteral("audio.get");

// The progress message of a planner's key.
QString messageText(const QString &key) {
    if (key == QLatin1String("PROCESS_SEARCH_MESSAGE_MYMUSIC"))
        return tbText("PROCESS_SEARCH_MESSAGE_MYMUSIC");
    if (key == QLatin1String("PROCESS_SEARCH_MESSAGE_RECOMMEND"))
        return tbText("PROCESS_SEARCH_MESSAGE_RECOMMEND");
    if (key == QLatin1String("PROCESS_SEARCH_MESSAGE_OTHER"))
        return tbText("PROCESS_SEARCH_MESSAGE_OTHER");
    // Covers the link key and also any key the tests above do not recognise.
    return tbText("PROCESS_SEARCH_MESSAGE_LINK");
}

QString count(qint64 number) {
    return QString::number(number);
}

} // namespace

// The probe queue gets three callbacks: one to start a probe, one to ask how many file loads a
// host has, and one to learn which rows are visible. They read the members when called, so they
// see the current list and scroll position.
TBSearchRequests::TBSearchRequests(TBServices *services, QObject *parent)
    : QObject(parent), m_services(services), m_results(new TBResultList(this)),
      m_probes(
          TBNetworkManager::TrackHostConnections,
          [this](const TBSizeProbeQueue::Probe &probe) { startSizeProbe(probe); },
          [this](const QString &host) {
              TBNetworkManager *network = m_services ? m_services->networkManager() : nullptr;
              return network ? network->trackFileLoad(host) : 0;
          },
          [this] {
              // The remembered position may lie beyond a list that has since become shorter. With
              // the first row at 50 and only 10 results, the start is held at 10 and mid() returns
              // no rows.
              const QList<TBAudioItemPtr> &rows = m_results->results();
              return rows.mid(qMin<qsizetype>(m_visibleFirst, rows.size()), m_visibleCount);
          }) {
    connect(m_results, &TBResultList::trackFiltered, this, &TBSearchRequests::showFilteredNotice);
}

QString TBSearchRequests::linkMarker() const {
    // The test is for null, not for empty: a marker set to a non-null empty text is used as it is,
    // and the planner then treats no phrase as a link.
    if (!m_linkMarker.isNull())
        return m_linkMarker;
    // Without a domain the marker must stay empty. A lone "/" would make a link of every phrase
    // with a slash, such as "AC/DC".
    const QString domain = TBConfiguration::shared().vkDomain();
    return domain.isEmpty() ? QString() : domain + u'/';
}

TBSearchContext TBSearchRequests::context() const {
    TBSearchContext context;
    // The session and settings are read anew on each call, so a context describes just the moment
    // it was made. Without a session callback a default Session is used, and without services the
    // search counts as offline.
    const Session session = m_session ? m_session() : Session();
    context.isUserLoggedIn = session.isUserLoggedIn;
    context.userId = session.userId;
    context.accessToken = session.accessToken;
    context.internetAvailable = m_services && m_services->internetAvailable();
    context.autoComplete = int(TBSettings::integerValue(TBSettings::CorrectorForSearchRequest));
    context.requestLimit = TBSettings::requestLimit();
    context.myMusicLimit = TBSettings::myMusicLimit();
    context.linkMarker = linkMarker();
    context.apiVersion = TBConfiguration::shared().apiVersion();
    return context;
}

void TBSearchRequests::showAlert(const QString &text, TBNotice::Kind kind, bool autoHide) {
    // Progress messages are posted with autoHide false and results with true. The signal is
    // emitted even when there are no services to post to.
    const TBNotice notice{text, kind, autoHide};
    if (m_services)
        m_services->post(notice);
    Q_EMIT noticePosted(notice);
}

void TBSearchRequests::startSearchWithPhrase(const QString &phrase) {
    const TBSearchContext now = context();
    const TBSearchPlan plan = TBSearchPlanner::plan(phrase, now);
    switch (plan.outcome) {
    case TBSearchPlan::Outcome::NotLoggedIn:
        showAlert(tbText("ALERT_CONNECTION_VK_LOGGEDOUT"), kError, true);
        qInfo("user is not logged in for search");
        return;
    case TBSearchPlan::Outcome::Offline:
        if (m_services)
            m_services->reportError(TBError::of(TBError::Kind::Offline));
        return;
    case TBSearchPlan::Outcome::NothingToFind:
        showAlert(tbText("PROCESS_SEARCH_EMPTY_TEXT"), kWarning, true);
        return;
    case TBSearchPlan::Outcome::ResolveScreenName:
        // The field text has to be set before the lookup, since the list search that follows it
        // copies this member into its Request.
        m_requestFieldText = phrase;
        resolveScreenName(plan.request);
        return;
    case TBSearchPlan::Outcome::Search:
        break;
    }

    // Each case settles m_requestFieldText before startSearchMethod() is called, because that is
    // where the text is tied to the request. A later change would label the list with the wrong
    // phrase.
    switch (plan.fieldChange) {
    case TBSearchPlan::FieldChange::ClearTextAndPlaceholder:
        m_requestFieldText.clear();
        Q_EMIT phraseCleared();
        break;
    case TBSearchPlan::FieldChange::SetText:
        m_requestFieldText = plan.fieldText;
        Q_EMIT phraseChanged(plan.fieldText);
        break;
    case TBSearchPlan::FieldChange::Keep:
        m_requestFieldText = phrase;
        break;
    }
    startSearchMethod(plan.request.method, plan.request.parameters, messageText(plan.request.messageKey));
}

void TBSearchRequests::setSearchProcess(bool flag) {
    Q_EMIT searchProcessChanged(flag);
}

void TBSearchRequests::setVisibleRows(int first, int count) {
    // Negative values, such as a first row of -1, are raised to 0. Both fields are stored before
    // the queue is started because its callback reads them.
    m_visibleFirst = qMax(0, first);
    m_visibleCount = qMax(0, count);
    m_probes.start();
}

void TBSearchRequests::searchSucceeded(const Request &request, const QJsonObject &answer) {
    // Only answers that audioItemsFromAnswer() did not take get here, so VK's errors are sorted
    // out in this method: an expired session, another error, or a list after all.
    const TBError error = TBError::fromAnswer(answer);
    if (error.isVkError(TBError::UserAuthorizationFailed)) {
        // Logged only: the sign-in that follows tells the user what happens.
        TBErrorReporter::log(error);
        // The whole request is kept, with its message and field text, for repeatAfterSignIn().
        // searchFinished is not emitted on this path, as the search is only put off until the user
        // has signed in.
        m_toRepeat = request;
        setSearchProcess(false);
        Q_EMIT sessionExpired();
        return;
    }
    // An error VK answered with is shown, and lists nothing (or keeps the list).
    if (error.isFailure()) {
        TBErrorReporter::showError(error, m_services);
        // With KeepList the rows stay and the field gets back the text they belong to. Otherwise
        // an empty list replaces them, passing through listArrived() so that the field text, the
        // paging state and the signals are updated as for any list.
        if (request.whenRefused == WhenRefused::KeepList) {
            setSearchProcess(false);
            if (m_shownFieldText)
                Q_EMIT phraseChanged(*m_shownFieldText);
            Q_EMIT searchFinished(false);
            return;
        }
        listArrived(request, {}, TBAudioDecoder::audioItemsTotalCountFromJSON(answer));
        return;
    }
    bool listed = false;
    const QList<TBAudioItemPtr> items =
        TBAudioDecoder::audioItemsFromJSON(answer, tracksAsked(request), &listed);
    if (listed)
        prepareProbes(items);
    listArrived(request, items, TBAudioDecoder::audioItemsTotalCountFromJSON(answer));
}

void TBSearchRequests::prepareProbes(const QList<TBAudioItemPtr> &items) {
    // From the first list on, the shared client sends one request at a time.
    if (TBNetworkManager *network = m_services ? m_services->networkManager() : nullptr)
        network->setRequestsAtOnce(1);
    // Callers run this before handing the tracks to m_results, so a downloaded track already has
    // its size when its row appears. They start the queue only afterwards, when the list can find
    // a probed track by its vkID.
    for (const TBAudioItemPtr &item : items) {
        // A track already downloaded has its size; the others are probed.
        if (TBDownloadItem *download = m_downloads ? m_downloads->entryFor(*item) : nullptr) {
            item->setSize(download->size());
            item->setKbps(download->kbps());
            // The entry follows the newest record of its track: the tags it
            // writes and the rows it redraws are this one's.
            download->setAudioItem(item);
        } else {
            m_probes.enqueue(item);
        }
    }
}

qsizetype TBSearchRequests::tracksAsked(const Request &request) {
    // The audio methods count tracks; a wall's count is of posts, which carry
    // several tracks each.
    bool ok = false;
    // A missing or unreadable count clears `ok` and gives -1, meaning that the number of tracks is
    // not known. An audio.get with count "300" gives 300, while a wall.get with "100" gives -1.
    const qsizetype count = request.parameters.value(QStringLiteral("count")).toLongLong(&ok);
    return request.method.startsWith(QLatin1String("audio.")) && ok && count >= 0 ? count : -1;
}

void TBSearchRequests::answerArrived(const Request &request, const QByteArray &body) {
    QList<TBAudioItemPtr> items;
    qint32 total = 0;
    bool listed = false;
    // The quick way needs no QJsonObject; a body it refuses is parsed a second time below, which
    // happens for errors and unusual answers.
    if (TBAudioDecoder::audioItemsFromAnswer(body, &items, &total, tracksAsked(request), &listed)) {
        if (listed)
            prepareProbes(items);
        listArrived(request, items, total);
        return;
    }
    // An error, or an answer simdjson does not take: the usual way.
    QJsonObject answer;
    // A body that cannot be parsed leaves the current list in place through searchFailed(). One
    // that can be parsed may still hold an error of VK's, which searchSucceeded() looks for.
    const TBError error = TBNetworkManager::parseAnswer(body, &answer);
    if (error.isFailure()) {
        searchFailed(error);
        return;
    }
    searchSucceeded(request, answer);
}

void TBSearchRequests::listArrived(const Request &request, const QList<TBAudioItemPtr> &items, qint64 total) {
    // From here on the request's text describes the list on screen, and it is what a later failed
    // search puts back in the field.
    m_shownFieldText = request.fieldText;
    const QString &method = request.method;
    m_results->replaceResults(items);
    // The table shows the new list from its first row.
    m_visibleFirst = 0;
    m_probes.start();
    setSearchProcess(false);

    // Has to match the limit the planner asked with: myMusicLimit for audio.get and requestLimit
    // for searches and recommendations.
    const qint64 limit = method == kAudioGet ? TBSettings::myMusicLimit() : TBSettings::requestLimit();
    const qint64 received = m_results->unsortedResults().size();
    const std::optional<qint64> hidden = TBSearchSummary::hiddenByCopyright(total, received, limit);
    // Must come before the new list's request is stored below, or it would erase it. It also ends
    // a fetch that was still adding pages to the list just replaced.
    forgetList();
    if (!hidden) {
        showAlert(tbText("PROCESS_SEARCH_EMPTY_TEXT"), kWarning, true);
    } else {
        m_results->setHiddenByCopyright(*hidden);
        showReceivedNotice(received, *hidden);
        // A list of audio.get that VK holds more of than was asked for: the
        // rest can be fetched from the offset after it.
        const qsizetype asked = tracksAsked(request);
        // With offset 0, 300 tracks asked for and a total of 1000, the list is marked as covered
        // up to 300 of 1000 and the next page starts at 300. The places asked for are counted, not
        // the tracks received, as withheld tracks take up places too.
        if (method == kAudioGet && asked > 0 && total > asked) {
            m_results->setListed(request.parameters.value(QStringLiteral("offset")).toLongLong() + asked,
                                 total);
            if (m_results->hasMore())
                m_listRequest = request;
        }
    }
    Q_EMIT searchFinished(true);
}

// Used for the first answer and again when the rest has been fetched. The part in parentheses
// appears only if tracks are withheld, for example 290 received and 10 hidden.
void TBSearchRequests::showReceivedNotice(qint64 received, qint64 hidden) {
    if (hidden == 0) {
        showAlert(QStringLiteral("%1 %2").arg(tbText("Recieved:"), count(received)), kInfo, true);
    } else {
        // All texts go into one arg() call, which fills the places in a single pass. In chained
        // calls a "%1" inside a translated text would be replaced as well.
        showAlert(QStringLiteral("%1 %2 (%3 %4)")
                      .arg(tbText("Recieved:"), count(received), tbText("PROCESS_SEARCH_FIN_TEXT_COPYRIGHT"),
                           count(hidden)),
                  kInfo, true);
    }
}

void TBSearchRequests::forgetList() {
    // Page answers still on their way carry the old number and are dropped by pageArrived(), so
    // they cannot add tracks to another list.
    ++m_listGeneration;
    m_listRequest.reset();
    // The flag is cleared before the signal goes out, so a handler already sees the fetch as
    // ended, and each interrupted fetch is reported once.
    if (std::exchange(m_fetchingRest, false))
        Q_EMIT restFetched(false);
}

void TBSearchRequests::fetchRest() {
    // A call is ignored while a fetch is running, so two chains of pages cannot add the same
    // tracks twice.
    if (!m_listRequest || m_fetchingRest || !m_results->hasMore())
        return;
    // Set before the signals below, so that a handler calling fetchRest() again is turned away.
    m_fetchingRest = true;
    setSearchProcess(true);
    showAlert(m_listRequest->message, kInfo, false);
    fetchNextPage();
}

void TBSearchRequests::fetchNextPage() {
    TBNetworkManager *network = m_services ? m_services->networkManager() : nullptr;
    if (!network) {
        restFailed(TBError::of(TBError::Kind::Offline));
        return;
    }
    // Requires a stored m_listRequest. The page is a copy, so the original parameters stay as they
    // were for the next page or another attempt.
    Request page = *m_listRequest;
    // The offset is the number of places covered so far, not the number of rows, which is smaller
    // when tracks are withheld. With 900 of 1000 covered and a page size of 200, the last page
    // asks for 100.
    const qint64 offset = m_results->listed();
    page.parameters.insert(QStringLiteral("offset"), QString::number(offset));
    page.parameters.insert(QStringLiteral("count"),
                           QString::number(qMin(m_pageSize, m_results->total() - offset)));
    // The token is read from the session for each page, since the user may have signed in again
    // after the first list came. It is replaced only where the original request had one.
    if (const auto token = page.parameters.find(QStringLiteral("access_token"));
        token != page.parameters.end())
        *token = m_session ? m_session().accessToken : QString();
    // Both callbacks carry the number that was valid at sending, which lets them notice that the
    // list has been replaced or cleared meanwhile.
    const quint64 generation = m_listGeneration;
    network->callMethodRaw(
        page.method, page.parameters, this,
        [this, generation, page](const QByteArray &body) { pageArrived(generation, page, body); },
        [this, generation](const TBError &error) {
            if (generation == m_listGeneration)
                restFailed(error);
        });
}

void TBSearchRequests::pageArrived(quint64 generation, const Request &page, const QByteArray &body) {
    // Nothing is reported for an outdated page, because forgetList() has already announced the end
    // of its fetch.
    if (generation != m_listGeneration)
        return;
    QList<TBAudioItemPtr> items;
    qint32 total = 0;
    bool listed = false;
    if (!TBAudioDecoder::audioItemsFromAnswer(body, &items, &total, tracksAsked(page), &listed)) {
        QJsonObject answer;
        // Two kinds of failure end the fetch here: a body that cannot be parsed, and a parsed
        // answer in which VK reports an error. If neither applies, the tracks are read from the
        // parsed object.
        TBError error = TBNetworkManager::parseAnswer(body, &answer);
        if (!error.isFailure())
            error = TBError::fromAnswer(answer);
        if (error.isFailure()) {
            restFailed(error);
            return;
        }
        items = TBAudioDecoder::audioItemsFromJSON(answer, tracksAsked(page), &listed);
        total = TBAudioDecoder::audioItemsTotalCountFromJSON(answer);
    }
    if (listed)
        prepareProbes(items);
    m_results->appendResults(items);
    m_probes.start();
    // The places this page covered that VK delivered no track for are withheld.
    const qint64 offset = m_results->listed();
    // From place 300, a page of 100 with a total of 1000 ends at 400; if 97 tracks came, 3 are
    // added to the hidden ones. If the total has meanwhile dropped to 250, the end is held at 300,
    // so the position does not move back and nothing counts as hidden.
    const qint64 end = qMax(offset, qMin<qint64>(offset + tracksAsked(page), total));
    m_results->setHiddenByCopyright(m_results->hiddenByCopyright() +
                                    qMax<qint64>(0, end - offset - items.size()));
    // The total follows VK's latest answer but is kept from falling below the places already
    // covered.
    m_results->setListed(end, qMax<qint64>(end, total));
    // The position has been moved on by now, so the next page is asked for from the new offset.
    // The progress state stays on until the last page.
    if (m_results->hasMore()) {
        fetchNextPage();
        return;
    }
    m_listRequest.reset();
    m_fetchingRest = false;
    setSearchProcess(false);
    // Tracks set aside by a filter are added to the rows, so the notice gives what was received
    // and not just what is visible.
    showReceivedNotice(m_results->unsortedResults().size() + m_results->filteredItems().size(),
                       m_results->hiddenByCopyright());
    Q_EMIT restFetched(true);
}

void TBSearchRequests::restFailed(const TBError &error) {
    // m_listRequest is kept, so fetchRest() can be called again and goes on from the last page
    // that arrived.
    m_fetchingRest = false;
    setSearchProcess(false);
    // The list stays as the pages so far left it.
    if (m_services)
        m_services->reportError(error);
    Q_EMIT restFetched(false);
}

void TBSearchRequests::showFilteredNotice(qint64 shown) {
    const qint64 filtered = m_results->filteredItems().size();
    const qint64 hiddenByCopyright = m_results->hiddenByCopyright();
    if (hiddenByCopyright == 0) {
        showAlert(QStringLiteral("%1 %2 (%3 %4)")
                      .arg(tbText("PROCESS_SEARCH_FIN_TEXT"), count(shown),
                           tbText("PROCESS_SEARCH_FIN_FILTER"), count(filtered)),
                  kInfo, true);
    } else {
        showAlert(QStringLiteral("%1 %2 (%3 %4, %5 %6)")
                      .arg(tbText("PROCESS_SEARCH_FIN_TEXT"), count(shown),
                           tbText("PROCESS_SEARCH_FIN_FILTER"), count(filtered),
                           tbText("PROCESS_SEARCH_FIN_FILTER_COPYRIGHT"), count(hiddenByCopyright)),
                  kInfo, true);
    }
}

void TBSearchRequests::resolveScreenName(const TBSearchRequest &request) {
    TBNetworkManager *network = m_services ? m_services->networkManager() : nullptr;
    if (!network)
        return;
    network->callMethod(
        request.method, request.parameters, this,
        [this](const QJsonObject &answer) {
            // A name VK cannot resolve (no answer, an empty one) names no
            // owner: nothing is listed in its place.
            const QJsonValue response = answer.value(QLatin1String("response"));
            // Checks the id before it is used: without one, the list request would have no owner,
            // and VK would answer it with some other track list.
            if (!response.isObject() ||
                TBAudioDecoder::idText(response.toObject().value(QLatin1String("object_id"))).isEmpty()) {
                showAlert(tbText("PROCESS_SEARCH_EMPTY_TEXT"), kWarning, true);
                Q_EMIT searchFinished(false);
                return;
            }
            // The context is built again because the answer comes later: the user may have signed
            // out in the meantime, and the list needs the token valid now.
            const TBSearchContext now = context();
            if (!now.isUserLoggedIn) {
                Q_EMIT searchFinished(false);
                return;
            }
            // Only this second request goes through startSearchMethod(), so searchStarted and the
            // progress message belong to the list and not to the name lookup.
            const TBSearchRequest list =
                TBSearchPlanner::ownerTrackList(TBAudioDecoder::vkIdFromJSON(answer), now);
            startSearchMethod(list.method, list.parameters, messageText(list.messageKey));
        },
        [this](const TBError &error) {
            // Nor does one VK answers with an error for.
            if (error.kind == TBError::Kind::VkApi) {
                TBErrorReporter::showError(error, m_services);
                Q_EMIT searchFinished(false);
                return;
            }
            searchFailed(error);
        });
}

void TBSearchRequests::startSearchMethod(const QString &method, const QMap<QString, QString> &parameters,
                                         const QString &searchMessage, WhenRefused whenRefused) {
    // The start is announced before the network is checked, so that listeners get a matching
    // searchFinished(false) when there is none. The Request made for the callback copies
    // m_requestFieldText, so a search started before the answer comes does not change the text of
    // this one.
    Q_EMIT searchStarted(method, parameters);
    setSearchProcess(true);
    showAlert(searchMessage, kInfo, false);
    TBNetworkManager *network = m_services ? m_services->networkManager() : nullptr;
    if (!network) {
        setSearchProcess(false);
        Q_EMIT searchFinished(false);
        return;
    }
    // The answer's bytes: a long list is decoded with simdjson, without Qt's JSON classes.
    network->callMethodRaw(
        method, parameters, this,
        [this, request = Request{method, parameters, searchMessage, m_requestFieldText, whenRefused}](
            const QByteArray &body) { answerArrived(request, body); },
        [this](const TBError &error) { searchFailed(error); });
}

void TBSearchRequests::searchFailed(const TBError &error) {
    // Progress ends before the error is reported, and searchFinished comes last, when the field
    // already shows its final text. If no list has been shown, the field keeps what was typed.
    setSearchProcess(false);
    if (m_services)
        m_services->reportError(error);
    // The list on screen stays, and so the field shows what it is the list of.
    if (m_shownFieldText)
        Q_EMIT phraseChanged(*m_shownFieldText);
    Q_EMIT searchFinished(false);
}

bool TBSearchRequests::repeatAfterSignIn() {
    if (!m_toRepeat)
        return false;
    // The stored request is taken out before it is started, so it runs once per sign-in. If the
    // session expires again, searchSucceeded() stores it anew.
    Request request = *std::exchange(m_toRepeat, std::nullopt);
    const auto token = request.parameters.find(QStringLiteral("access_token"));
    // The stored token is the one VK refused, so it has to be replaced before sending. A request
    // without a token is repeated unchanged.
    if (token != request.parameters.end())
        *token = m_session ? m_session().accessToken : QString();
    // Set before startSearchMethod(), which copies it; otherwise the repeated list would carry the
    // text of whatever was searched for last.
    m_requestFieldText = request.fieldText;
    Q_EMIT phraseChanged(request.fieldText);
    startSearchMethod(request.method, request.parameters, request.message);
    return true;
}

void TBSearchRequests::startSizeProbe(const TBSizeProbeQueue::Probe &probe) {
    TBNetworkManager *network = m_services ? m_services->networkManager() : nullptr;
    if (!network)
        return;
    // Only the vkID travels: the track is looked up again on the answer.
    const QString vkID = probe.vkID;
    // Each answer makes way for the next probe first: the handlers after it
    // may start a search or even destroy this controller.
    TBHlsProbe::probeTrack(
        network, QUrl(probe.url), probe.duration, this,
        [this, vkID](const TBHeadResponse &response) {
            // The answer is matched to its track by vkID, so it does not matter if the rows have
            // been sorted or replaced since the probe began.
            m_probes.start();
            m_results->probeAnswered(vkID, response.expectedContentLength);
        },
        [this, vkID](const TBError &error) {
            qInfo("Error: %s", qUtf8Printable(error.description));
            m_probes.start();
            // A failed probe is answered too, with nullopt in place of a size, so that the list
            // can tell it from a length the server reported.
            m_results->probeAnswered(vkID, std::nullopt);
        },
        TBNetworkManager::Lane::TrackFile);
}

void TBSearchRequests::clearResults() {
    // Comes first so that a page still on its way cannot put tracks into the emptied list.
    forgetList();
    m_results->clearResults();
    // With no list left, a later failure must not bring its phrase back, and a sign-in must not
    // repeat the search that was cleared away.
    m_shownFieldText.reset();
    m_toRepeat.reset();
}

void TBSearchRequests::clearVisibleResults() {
    // Drops the same state as clearResults() does, including the paging position; the two differ
    // only in which clearing they ask of m_results.
    forgetList();
    m_results->clearVisibleResults();
    m_shownFieldText.reset();
    m_toRepeat.reset();
}
