/*
 * Takes a search from the typed phrase to rows on screen and keeps those rows right while size
 * probes answer. A phrase becomes a plan, the plan a request, and the answer's bytes a track list
 * that replaceResults installs, sorts and shuffles before the size probes are started. Probe
 * answers return by vkID through probeAnswered and either change rows at once or wait in
 * m_pendingAnswers for a shared pass. Code that changes the sort, the minimum bitrate or the lists
 * calls applyProbeAnswers first, so kept answers are judged by the state they arrived in. Rows are
 * found through m_tracksByVkID and a row index that is rebuilt on demand.
 */
#include "search/TBSearchController.h"

#include "core/TBAudioItem.h"
#include "core/TBConfiguration.h"
#include "core/TBErrorReporter.h"
#include "core/TBNetworkManager.h"
#include "core/TBPlayer.h"
#include "core/TBServices.h"
#include "core/TBSettingValue.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"
#include "hls/TBHlsProbe.h"
#include "search/TBBitrate.h"
#include "search/TBSearchSummary.h"

#include <QPointer>
#include <QSet>

#include <algorithm>
#include <utility>

namespace {

constexpr TBNotice::Kind kInfo = TBNotice::Kind::Information;
constexpr TBNotice::Kind kError = TBNotice::Kind::Error;
constexpr TBNotice::Kind kWarning = TBNotice::Kind::Warning;
const QString kAudioGet = QStringLiteral("audio.get");

// The progress message of a planner's key.
QString messageText(const QString &key) {
    if (key == QLatin1String("PROCESS_SEARCH_MESSAGE_MYMUSIC"))
        return tbText("PROCESS_SEARCH_MESSAGE_MYMUSIC");
    if (key == QLatin1String("PROCESS_SEARCH_MESSAGE_RECOMMEND"))
        return tbText("PROCESS_SEARCH_MESSAGE_RECOMMEND");
    if (key == QLatin1String("PROCESS_SEARCH_MESSAGE_OTHER"))
        return tbText("PROCESS_SEARCH_MESSAGE_OTHER");
    // Any other key falls back to the message for a link.
    return tbText("PROCESS_SEARCH_MESSAGE_LINK");
}

QString format(const char *format, const QVariantList &arguments) {
    return TBTranslations::format(QString::fromLatin1(format), arguments);
}

} // namespace

TBSearchController::TBSearchController(TBPlayer *player, TBServices *services, QObject *parent)
    : QObject(parent), m_player(player), m_services(services),
      m_probes(
          TBNetworkManager::TrackHostConnections,
          [this](const TBSizeProbeQueue::Probe &probe) { startSizeProbe(probe); },
          [this](const QString &host) {
              TBNetworkManager *network = m_services ? m_services->networkManager() : nullptr;
              return network ? network->trackFileLoad(host) : 0;
          },
          [this] {
              // The start is clamped to the list, so a view position left from a longer list gives
              // no tracks instead of a bad range. With 50 tracks, first 40 and count 20, the last
              // 10 are returned.
              return m_results.mid(qMin<qsizetype>(m_visibleFirst, m_results.size()), m_visibleCount);
          }) {
    connect(new TBSettingValue<qint64>(TBSettings::FilterKbps, this), &TBLiveSetting::changed, this,
            &TBSearchController::settingsChanged);
    m_decoder.setErrorCheck([this](const QJsonObject &response) {
        return TBErrorReporter::checkResponseForError(response, m_services);
    });
    // Asked through a callback at the time of use, so the decoder sees the current downloads;
    // without a callback it gets an empty list.
    m_decoder.setDownloadList([this] { return m_downloads ? m_downloads() : QList<TBDownloadItem *>(); });
    m_decoder.setQueueNarrowing([this] {
        if (TBNetworkManager *network = m_services ? m_services->networkManager() : nullptr)
            network->setMaxConcurrentOperationCount(1);
    });
    // Decoding a list feeds the probe queue track by track; replaceResults calls start() once the
    // list those answers refer to is in place.
    m_decoder.setSizeProbe([this](const TBAudioItemPtr &item) { m_probes.enqueue(item); });
    // Single shot: the first answer kept starts the timer, and applyProbeAnswers stops it, also
    // when something else applies the batch early.
    m_answerBatch.setSingleShot(true);
    m_answerBatch.setInterval(ProbeAnswerBatchMs);
    connect(&m_answerBatch, &QTimer::timeout, this, &TBSearchController::applyProbeAnswers);
}

QString TBSearchController::linkMarker() const {
    // Tests for null, not for empty, so a marker set to an empty text still overrides the one made
    // from the domain.
    if (!m_linkMarker.isNull())
        return m_linkMarker;
    const QString domain = TBConfiguration::shared().vkDomain();
    return domain.isEmpty() ? QString() : domain + u'/';
}

// Built afresh from the session, settings and network state at each call. A caller that waits for
// an answer must take a new one afterwards, as resolveScreenName does, since the user may have
// signed out meanwhile.
TBSearchContext TBSearchController::context() const {
    TBSearchContext context;
    const Session session = m_session ? m_session() : Session();
    context.isUserLoggedIn = session.isUserLoggedIn;
    context.user_id = session.user_id;
    context.access_token = session.access_token;
    context.internetAvailable = m_services && m_services->internetAvailable();
    context.autoComplete = int(TBSettings::integerValue(TBSettings::CorrectorForSearchRequest));
    context.requestLimit = TBSettings::requestLimit();
    context.myMusicLimit = TBSettings::myMusicLimit();
    context.linkMarker = linkMarker();
    context.apiVersion = TBConfiguration::shared().apiVersion();
    return context;
}

// The notice goes two ways, to the services when there are any and out as a signal, so listeners
// of the signal get it without services too.
void TBSearchController::showAlert(const QString &text, TBNotice::Kind kind, bool autoHide) {
    const TBNotice notice{text, kind, autoHide};
    if (m_services)
        m_services->post(notice);
    Q_EMIT noticePosted(notice);
}

// The planner decides and this method carries it out. Outcomes other than Search return from the
// first switch; only a Search reaches the field changes and the request below.
void TBSearchController::startSearchWithPhrase(const QString &phrase) {
    const TBSearchContext now = context();
    const TBSearchPlan plan = TBSearchPlanner::plan(phrase, now);
    switch (plan.outcome) {
    case TBSearchPlan::Outcome::NotLoggedIn:
        showAlert(tbText("ALERT_CONNECTION_VK_LOGGEDOUT"), kError, true);
        qInfo("user is not logged in for search");
        return;
    case TBSearchPlan::Outcome::Offline:
        if (m_services)
            m_services->reportError(TBError{QString(), TBErrorCode::NotConnected, QString()},
                                    NetworkErrorType);
        return;
    case TBSearchPlan::Outcome::NothingToFind:
        showAlert(tbText("PROCESS_SEARCH_EMPTY_TEXT"), kWarning, true);
        return;
    case TBSearchPlan::Outcome::ResolveScreenName:
        // Remembered now because the track list is requested later, from the answer's handler, and
        // startSearchMethod copies this text into that request.
        m_requestFieldText = phrase;
        resolveScreenName(plan.request);
        return;
    case TBSearchPlan::Outcome::Search:
        break;
    }

    // m_requestFieldText must match what the field will show before startSearchMethod runs, since
    // the request carries a copy for a failed search or a repeat to restore.
    switch (plan.fieldChange) {
    case TBSearchPlan::FieldChange::ClearTextAndPlaceholder:
        m_requestFieldText.clear();
        Q_EMIT searchFieldTextRequested(QString());
        Q_EMIT searchFieldPlaceholderRequested(QString());
        break;
    case TBSearchPlan::FieldChange::SetText:
        m_requestFieldText = plan.fieldText;
        Q_EMIT searchFieldTextRequested(plan.fieldText);
        break;
    case TBSearchPlan::FieldChange::Keep:
        m_requestFieldText = phrase;
        break;
    }
    startSearchMethod(plan.request.method, plan.request.parameters, messageText(plan.request.messageKey));
}

void TBSearchController::setSearchProcess(bool flag) {
    Q_EMIT searchProcessChanged(flag);
}

// Replacing m_results by any other way would leave m_rowOfTrack describing old rows. The one other
// change of order, in moveIntoPlace, clears the flag itself.
void TBSearchController::setResults(QList<TBAudioItemPtr> results) {
    m_results = std::move(results);
    m_rowIndexValid = false;
}

// The index is built on the first lookup after a change, so a run of answers that leaves the rows
// alone costs one pass over the list, not one each. A vkID held by rows 3 and 17 gives 17; an
// unknown one gives -1.
qsizetype TBSearchController::lastRowOf(const QString &vkID) {
    if (!m_rowIndexValid) {
        m_rowOfTrack.clear();
        m_rowOfTrack.reserve(m_results.size());
        for (qsizetype row = 0; row < m_results.size(); ++row)
            m_rowOfTrack.insert(m_results.at(row).get(), row);
        m_rowIndexValid = true;
    }
    // Every track of results is one of the list's, whose tracks of each vkID are known.
    qsizetype last = -1;
    for (auto it = m_tracksByVkID.constFind(vkID); it != m_tracksByVkID.cend() && it.key() == vkID; ++it)
        last = qMax(last, m_rowOfTrack.value(*it, -1));
    return last;
}

// Read from the settings once and cached, so all answers for a list meet the same minimum until
// replaceResults or settingsChanged resets it.
qint64 TBSearchController::filterKbps() {
    if (!m_filterKbps)
        m_filterKbps = TBSettings::integerValue(TBSettings::FilterKbps);
    return *m_filterKbps;
}

void TBSearchController::settingsChanged() {
    // Answers that arrived before the change were judged by the old minimum.
    applyProbeAnswers();
    // Only the cache is dropped: the new minimum is read by the next answer, and rows already
    // judged are not judged again here.
    m_filterKbps.reset();
}

void TBSearchController::replaceResults(const QList<TBAudioItemPtr> &items) {
    // Must come before the lists change: the kept answers belong to the old tracks, and applying
    // them later would look up their vkIDs in the new list.
    applyProbeAnswers();
    QList<TBAudioItemPtr> results = items;
    // Nulls go first, because the loop below and the sort dereference every track.
    results.removeAll(nullptr);
    m_unsortedResults = results;
    // Both tables hold bare pointers. They stay valid because a listed track remains in
    // m_unsortedResults or moves to m_filteredItems, and the tables are emptied whenever a new
    // list replaces those.
    m_vkRank.clear();
    m_vkRank.reserve(results.size());
    m_tracksByVkID.clear();
    m_tracksByVkID.reserve(results.size());
    for (qsizetype rank = 0; rank < results.size(); ++rank) {
        // The rank is the place in the list as received. It breaks ties in standsBefore and is not
        // renumbered when tracks are filtered out, since only the relative order counts.
        m_vkRank.insert(results.at(rank).get(), rank);
        m_tracksByVkID.insert(results.at(rank)->vkID(), results.at(rank).get());
    }
    setResults(std::move(results));
    m_filterKbps.reset();
    // Sorting comes before shuffling, because remakeShuffleResults copies its tracks from
    // m_results.
    sortResults();
    remakeShuffleResults();
    m_filteredItems = {};
    // The table shows the new list from its first row.
    m_visibleFirst = 0;
    // Last, so that the queue finds the new list and its first rows when it asks which tracks are
    // visible.
    m_probes.start();
}

void TBSearchController::setVisibleRows(int first, int count) {
    // Negative values become 0, which keeps the range handed to mid() valid; a count of 0 means no
    // track is on view.
    m_visibleFirst = qMax(0, first);
    m_visibleCount = qMax(0, count);
    m_probes.start();
}

void TBSearchController::searchSucceeded(const Request &request, const QJsonObject &answer) {
    if (TBErrorReporter::isAuthorizationFailure(answer)) {
        // Logged only: the sign-in that follows tells the user what happens.
        TBErrorReporter::checkResponseForError(answer, nullptr);
        // The whole request is kept, with its field text and message, so repeatAfterSignIn can
        // send it again under the new token.
        m_toRepeat = request;
        setSearchProcess(false);
        Q_EMIT sessionExpired();
        return;
    }
    const QList<TBAudioItemPtr> items = m_decoder.audioItemsFromJSON(answer, tracksAsked(request));
    listArrived(request, items, TBAudioDecoder::audioItemsTotalCountFromJSON(answer));
}

// Gives the decoder the number of tracks to expect, or -1 for unknown. An "audio." method with
// count "200" gives 200; a missing, unreadable or negative count, or any other method, gives -1.
qsizetype TBSearchController::tracksAsked(const Request &request) {
    // The audio methods count tracks; a wall's count is of posts, which carry
    // several tracks each.
    bool ok = false;
    const qsizetype count = request.parameters.value(QStringLiteral("count")).toLongLong(&ok);
    return request.method.startsWith(QLatin1String("audio.")) && ok && count >= 0 ? count : -1;
}

void TBSearchController::answerArrived(const Request &request, const QByteArray &body) {
    QList<TBAudioItemPtr> items;
    qint32 total = 0;
    // The direct path for a plain list. When the decoder refuses the body, the same bytes are
    // parsed again below, where errors and expired sessions are told apart.
    if (m_decoder.audioItemsFromAnswer(body, &items, &total, tracksAsked(request))) {
        listArrived(request, items, total);
        return;
    }
    // An error, or an answer simdjson does not take: the usual way.
    QJsonObject answer;
    const TBError error = TBNetworkManager::parseAnswer(body, &answer);
    if (error.code != 0) {
        searchFailed(error);
        return;
    }
    searchSucceeded(request, answer);
}

void TBSearchController::listArrived(const Request &request, const QList<TBAudioItemPtr> &items,
                                     qint64 total) {
    // Taken from the request, not from the current field, which the user may have edited while
    // waiting. searchFailed puts this text back when a later search fails.
    m_shownFieldText = request.fieldText;
    const QString &method = request.method;
    replaceResults(items);
    if (!m_results.isEmpty())
        Q_EMIT scrollToFirstRowRequested();
    setSearchProcess(false);
    Q_EMIT playerUiRefreshRequested();

    // The limit must be the one that applied to this kind of request, as hiddenByCopyright weighs
    // the total against both it and the number received.
    const qint64 limit = method == kAudioGet ? TBSettings::myMusicLimit() : TBSettings::requestLimit();
    const qint64 received = m_unsortedResults.size();
    const std::optional<qint64> hidden = TBSearchSummary::hiddenByCopyright(total, received, limit);
    if (!hidden) {
        showAlert(tbText("PROCESS_SEARCH_EMPTY_TEXT"), kWarning, true);
    } else {
        m_hiddenByCopyright = *hidden;
        if (m_hiddenByCopyright == 0) {
            showAlert(format("%@ %lu", {tbText("Recieved:"), received}), kInfo, true);
        } else {
            showAlert(
                format("%@ %lu (%@ %lu)", {tbText("Recieved:"), received,
                                           tbText("PROCESS_SEARCH_FIN_TEXT_COPYRIGHT"), m_hiddenByCopyright}),
                kInfo, true);
        }
    }
    Q_EMIT searchFinished(true);
}

void TBSearchController::didReceiveResponse(qint64 expectedContentLength, const QString &vkID) {
    // An answer may be applied at once only when none is waiting, or it would overtake earlier
    // ones. Otherwise it joins the end of the batch and the whole batch is applied now.
    if (m_pendingAnswers.empty() && !sortedBySizeOrKbps()) {
        receiveNow(expectedContentLength, vkID);
        return;
    }
    // The false means no probeFinished for this answer, in keeping with the direct path above,
    // which does not emit it either.
    m_pendingAnswers.push_back({vkID, expectedContentLength, false});
    applyProbeAnswers();
}

void TBSearchController::probeAnswered(const QString &vkID, std::optional<qint64> expectedContentLength) {
    if (m_pendingAnswers.empty() && !sortedBySizeOrKbps()) {
        if (expectedContentLength)
            receiveNow(*expectedContentLength, vkID);
        // Emitted for failures as well, so a listener waiting for this track is released either
        // way.
        Q_EMIT probeFinished(vkID);
        return;
    }
    m_pendingAnswers.push_back({vkID, expectedContentLength, true});
    // The timer is not restarted by later answers, so a steady stream cannot postpone the batch:
    // it ends one interval after its first answer.
    if (!m_answerBatch.isActive())
        m_answerBatch.start();
}

void TBSearchController::applyProbeAnswers() {
    m_answerBatch.stop();
    if (m_pendingAnswers.empty())
        return;
    // The batch is taken out of the member before any signal is emitted. A handler that calls back
    // into here then finds nothing pending, and no answer is applied twice.
    const std::vector<ProbeAnswer> answers = std::exchange(m_pendingAnswers, {});
    if (sortedBySizeOrKbps()) {
        applySortedAnswers(answers);
    } else {
        for (const ProbeAnswer &answer : answers) {
            if (answer.expectedContentLength)
                receiveNow(*answer.expectedContentLength, answer.vkID);
        }
    }
    // Last: a handler may start a search or even destroy this controller.
    const QPointer<TBSearchController> alive(this);
    for (const ProbeAnswer &answer : answers) {
        if (!alive)
            return;
        if (answer.notify)
            Q_EMIT probeFinished(answer.vkID);
    }
}

// Works in two stages: first every answer is written to its tracks, with drops and changes only
// noted, then the rows are rebuilt once. m_results stays untouched during the first stage, which
// keeps the row numbers in rowOf usable throughout.
void TBSearchController::applySortedAnswers(const std::vector<ProbeAnswer> &answers) {
    if (m_results.isEmpty())
        return;
    // The rows of the batch's start; a track dropped meanwhile loses its row.
    QHash<const TBAudioItem *, qsizetype> rowOf;
    rowOf.reserve(m_results.size());
    for (qsizetype row = 0; row < m_results.size(); ++row)
        rowOf.insert(m_results.at(row).get(), row);
    QSet<const TBAudioItem *> changed;
    QSet<const TBAudioItem *> dropped;
    const qint64 minimum = filterKbps();

    for (const ProbeAnswer &answer : answers) {
        if (!answer.expectedContentLength)
            continue;
        const qint64 length = *answer.expectedContentLength;
        // The rows in the sort are in standsBefore's order, so the last one
        // is the greatest.
        const TBAudioItem *last = nullptr;
        for (auto it = m_tracksByVkID.constFind(answer.vkID);
             it != m_tracksByVkID.cend() && it.key() == answer.vkID; ++it) {
            // The keys are read as earlier answers of this batch left them, so a second answer for
            // the same vkID may choose another track than the first did.
            if (rowOf.contains(*it) && (!last || standsBefore(*last, **it)))
                last = *it;
        }
        if (!last)
            continue;
        QList<const TBAudioItem *> targets{last};
        for (auto it = m_tracksByVkID.constFind(answer.vkID);
             it != m_tracksByVkID.cend() && it.key() == answer.vkID; ++it) {
            // Tracks of one vkID count as the same file only when their url matches too, and a
            // size already known is not overwritten.
            if (*it != last && (*it)->size() == 0 && (*it)->url() == last->url() && rowOf.contains(*it))
                targets.append(*it);
        }
        for (const TBAudioItem *target : std::as_const(targets)) {
            const TBAudioItemPtr &item = m_results.at(rowOf.value(target));
            item->setSize(length);
            const qint64 kbps = TBBitrate::kbps(item->size(), item->duration());
            if (TBBitrate::isFilteredOut(kbps, minimum)) {
                // Removed before the notice, whose count is of the remaining rows. It also keeps
                // later answers in the batch from choosing this track again.
                rowOf.remove(target);
                // An earlier answer in the same batch may have kept the track; a track must not be
                // in both sets.
                changed.remove(target);
                dropped.insert(target);
                m_filteredItems.append(item);
                showFilteredNotice(rowOf.size());
            } else {
                item->setKbps(kbps);
                changed.insert(target);
            }
        }
    }
    if (changed.isEmpty() && dropped.isEmpty())
        return;

    // One answer that keeps its track: the row moves, or its cells change.
    if (dropped.isEmpty() && changed.size() == 1) {
        // Binary search needs all other rows in order, which holds here because exactly one track
        // changed and none was dropped.
        moveIntoPlace(rowOf.value(*changed.cbegin()));
        return;
    }

    // The tracks not answered are still in order: the answered ones, put in
    // order among themselves, merge into them.
    QList<TBAudioItemPtr> staying;
    QList<TBAudioItemPtr> moving;
    staying.reserve(m_results.size());
    moving.reserve(changed.size());
    for (const TBAudioItemPtr &item : std::as_const(m_results)) {
        if (dropped.contains(item.get()))
            continue;
        (changed.contains(item.get()) ? moving : staying).append(item);
    }
    const auto before = [this](const TBAudioItemPtr &a, const TBAudioItemPtr &b) {
        return standsBefore(*a, *b);
    };
    // An unstable sort is enough: the rank decides between equal keys, so two different tracks of
    // the list never compare as equal.
    std::sort(moving.begin(), moving.end(), before);
    QList<TBAudioItemPtr> merged;
    merged.reserve(staying.size() + moving.size());
    // Ascending by size, staying 10, 30, 50 and moving 20, 40 merge into 10, 20, 30, 40, 50. Only
    // the answered tracks are sorted, which is cheap when a few answers meet a long list.
    std::merge(staying.cbegin(), staying.cend(), moving.cbegin(), moving.cend(), std::back_inserter(merged),
               before);

    if (!dropped.isEmpty()) {
        // Dropped tracks must leave this list too, since sortResults rebuilds the rows from it and
        // would bring them back.
        m_unsortedResults.removeIf(
            [&dropped](const TBAudioItemPtr &item) { return dropped.contains(item.get()); });
    } else if (merged == m_results) {
        // Nothing moved: only the answered rows' cells change.
        for (qsizetype row = 0; row < m_results.size(); ++row) {
            if (!changed.contains(m_results.at(row).get()))
                continue;
            Q_EMIT resultCellChanged(int(row), QStringLiteral("Size"));
            Q_EMIT resultCellChanged(int(row), QStringLiteral("Kbps"));
        }
        return;
    }
    setResults(std::move(merged));
    Q_EMIT resultsReloaded();
    Q_EMIT playerUiRefreshRequested();
}

void TBSearchController::showFilteredNotice(qint64 shown) {
    const qint64 filtered = m_filteredItems.size();
    if (m_hiddenByCopyright == 0) {
        showAlert(format("%@ %lu (%@ %lu)", {tbText("PROCESS_SEARCH_FIN_TEXT"), shown,
                                             tbText("PROCESS_SEARCH_FIN_FILTER"), filtered}),
                  kInfo, true);
    } else {
        showAlert(format("%@ %lu (%@ %lu, %@ %lu)",
                         {tbText("PROCESS_SEARCH_FIN_TEXT"), shown, tbText("PROCESS_SEARCH_FIN_FILTER"),
                          filtered, tbText("PROCESS_SEARCH_FIN_FILTER_COPYRIGHT"), m_hiddenByCopyright}),
                  kInfo, true);
    }
}

void TBSearchController::receiveNow(qint64 expectedContentLength, const QString &vkID) {
    // The last track with this vkID: the one a newer search may have brought.
    const qsizetype index = lastRowOf(vkID);
    if (index < 0)
        return;
    // A file listed more than once (a wall lists a reposted track again) gets
    // its size on each of its rows that still lacks one, not only on the last.
    QList<const TBAudioItem *> repeats;
    // The repeats are collected before anything is applied, because applying can remove the row
    // and shift the index.
    const TBAudioItem *answered = m_results.at(index).get();
    for (auto it = m_tracksByVkID.constFind(vkID); it != m_tracksByVkID.cend() && it.key() == vkID; ++it) {
        if (*it != answered && (*it)->size() == 0 && (*it)->url() == answered->url())
            repeats.append(*it);
    }
    applyProbedSize(index, expectedContentLength);
    for (const TBAudioItem *repeat : std::as_const(repeats)) {
        // The row is searched for again each time, as the call before may have removed one. The
        // track is compared by address only, so one that has left the list is simply not found.
        const auto row = std::find_if(m_results.cbegin(), m_results.cend(),
                                      [repeat](const TBAudioItemPtr &item) { return item.get() == repeat; });
        if (row != m_results.cend())
            applyProbedSize(row - m_results.cbegin(), expectedContentLength);
    }
}

void TBSearchController::applyProbedSize(qsizetype index, qint64 expectedContentLength) {
    // A copy of the pointer, not a reference into m_results: the filter branch replaces that list
    // while the track is still needed.
    const TBAudioItemPtr item = m_results.at(index);
    item->setSize(expectedContentLength);
    const qint64 kbps = TBBitrate::kbps(item->size(), item->duration());
    const qint64 minimum = filterKbps();

    if (TBBitrate::isFilteredOut(kbps, minimum)) {
        QList<TBAudioItemPtr> results = m_results;
        results.removeAll(item);
        QList<TBAudioItemPtr> unsorted = m_unsortedResults;
        // Taken out of both lists, or the next sort would show the track again. The shuffle order
        // is left as it is.
        unsorted.removeAll(item);
        setResults(std::move(results));
        m_unsortedResults = std::move(unsorted);
        m_filteredItems.append(item);
        showFilteredNotice(m_results.size());
        Q_EMIT resultsReloaded();
        return;
    }

    // Set only for a track that stays; a filtered one gets its size but keeps its former bitrate.
    item->setKbps(kbps);
    if (sortedBySizeOrKbps()) {
        moveIntoPlace(index);
    } else {
        Q_EMIT resultCellChanged(int(index), QStringLiteral("Size"));
        Q_EMIT resultCellChanged(int(index), QStringLiteral("Kbps"));
    }
}

bool TBSearchController::sortedBySizeOrKbps() const {
    return m_sort && (m_sort->key == TBResultOrdering::kKbps || m_sort->key == TBResultOrdering::kSize);
}

// Requires a sort by size or bitrate: m_sort is dereferenced unchecked, and any key but size is
// read as bitrate.
bool TBSearchController::standsBefore(const TBAudioItem &a, const TBAudioItem &b) const {
    const bool bySize = m_sort->key == TBResultOrdering::kSize;
    const qint64 keyA = bySize ? a.size() : a.kbps();
    const qint64 keyB = bySize ? b.size() : b.kbps();
    if (keyA != keyB)
        return m_sort->ascending ? keyA < keyB : keyA > keyB;
    // Rank order holds in both directions. Two tracks of 320 with ranks 2 and 7 stand in that
    // order whether ascending or descending, just as the stable sort leaves them.
    return m_vkRank.value(&a, -1) < m_vkRank.value(&b, -1);
}

// Finds the new row by binary search over the other rows, so one answer costs few comparisons.
// Ascending sizes 10, 50, 30, 40 with the 50 at row 1 just changed: low goes 0, 2, 3, and the
// track moves to row 3, giving 10, 30, 40, 50.
void TBSearchController::moveIntoPlace(qsizetype from) {
    const TBAudioItemPtr item = m_results.at(from);
    // The other rows are in order: the item goes before the first of them
    // that does not stand before it (rows counted without the item).
    qsizetype low = 0;
    qsizetype high = m_results.size() - 1;
    while (low < high) {
        const qsizetype middle = low + (high - low) / 2;
        // Positions at or beyond the moved track are shifted by one, which skips it: it must not
        // be compared with itself.
        if (standsBefore(*m_results.at(middle < from ? middle : middle + 1), *item))
            low = middle + 1;
        else
            high = middle;
    }
    const qsizetype to = low;
    if (to == from) {
        Q_EMIT resultCellChanged(int(from), QStringLiteral("Size"));
        Q_EMIT resultCellChanged(int(from), QStringLiteral("Kbps"));
        return;
    }
    // QList::move takes the final index, which is what `low` counts, so no correction is needed
    // when moving down.
    m_results.move(from, to);
    m_rowIndexValid = false;
    Q_EMIT resultMoved(int(from), int(to));
    Q_EMIT playerUiRefreshRequested();
}

void TBSearchController::restoreSort() {
    applyProbeAnswers();
    m_sort = TBResultOrdering::sortFromSettings(TBSettings::stringValue(TBSettings::SortDescriptorColumn),
                                                TBSettings::boolValue(TBSettings::SortDescriptorAscending));
    // Announces the sort without ordering any rows; a list that arrives later is sorted by it in
    // replaceResults.
    Q_EMIT sortChanged(m_sort);
}

void TBSearchController::clickSortColumn(const QString &key) {
    if (!TBResultOrdering::isSortKey(key))
        return;
    // Before m_sort changes: kept answers are merged into rows that are in order only under the
    // old sort.
    applyProbeAnswers();
    m_sort = TBResultOrdering::sortAfterHeaderClick(m_sort, key);
    TBSettings::setValue(TBSettings::SortDescriptorColumn, TBResultOrdering::settingsColumn(m_sort));
    TBSettings::setValue(TBSettings::SortDescriptorAscending, TBResultOrdering::settingsAscending(m_sort));
    // Announced before the rows are rebuilt, so a header can show the new direction by the time
    // resultsReloaded arrives.
    Q_EMIT sortChanged(m_sort);
    sortResults();
}

void TBSearchController::sortResults() {
    applyProbeAnswers();
    // Sorts from the list as received, not from the current rows. Ties then fall in rank order, as
    // standsBefore expects, and clearing the sort gives the received order back.
    setResults(TBResultOrdering::sorted(m_unsortedResults, m_sort));
    Q_EMIT resultsReloaded();
    Q_EMIT playerUiRefreshRequested();
}

void TBSearchController::remakeShuffleResults() {
    // Copied from the rows, so tracks already filtered out are not in the new shuffle order.
    QList<TBAudioItemPtr> shuffled = m_results;
    TBResultOrdering::shuffle(shuffled);
    m_shuffleResults = std::move(shuffled);
}

void TBSearchController::doubleClickOnResult(int row) {
    const TBDoubleClickAction action = TBResultOrdering::doubleClickAction(
        row, m_results.size(), TBSettings::integerValue(TBSettings::DownloadOnDoubleClick), m_alt);
    // Nothing covers rows outside the list, so the lookup below is always in range.
    if (action == TBDoubleClickAction::Nothing || !m_player)
        return;
    const TBAudioItemPtr item = m_results.at(row);
    if (action == TBDoubleClickAction::Play)
        m_player->playFromActionsCell(TBActionsCellRef{row, item});
    else
        m_player->addDownloadFromAudioItem(item);
}

void TBSearchController::flagsChanged(Qt::KeyboardModifiers modifiers, int key) {
    m_alt = TBResultOrdering::altAfterKeyEvent(m_alt, modifiers, key);
}

void TBSearchController::updateAddListButton(const QList<int> &selectedRows) {
    Q_EMIT addListButtonEnabledChanged(TBResultOrdering::addListButtonEnabled(m_results, selectedRows));
}

void TBSearchController::resolveScreenName(const TBSearchRequest &request) {
    TBNetworkManager *network = m_services ? m_services->networkManager() : nullptr;
    if (!network)
        return;
    network->callMethod(
        request.method, request.parameters, this,
        [this](const QJsonObject &answer) {
            // A name VK cannot resolve (an error, no answer, an empty one)
            // names no owner: nothing is listed in its place.
            if (TBErrorReporter::checkResponseForError(answer, m_services)) {
                Q_EMIT searchFinished(false);
                return;
            }
            const QJsonValue response = answer.value(QLatin1String("response"));
            if (!response.isObject() ||
                TBAudioDecoder::idText(response.toObject().value(QLatin1String("object_id"))).isEmpty()) {
                showAlert(tbText("PROCESS_SEARCH_EMPTY_TEXT"), kWarning, true);
                Q_EMIT searchFinished(false);
                return;
            }
            // Taken anew because the name lookup took time: the list request needs the present
            // token, and a user who signed out meanwhile gets no list.
            const TBSearchContext now = context();
            if (!now.isUserLoggedIn) {
                Q_EMIT searchFinished(false);
                return;
            }
            const TBSearchRequest list =
                TBSearchPlanner::ownerTrackList(TBAudioDecoder::vkIdFromJSON(answer), now);
            startSearchMethod(list.method, list.parameters, messageText(list.messageKey));
        },
        [this](const TBError &error) { searchFailed(error); });
}

void TBSearchController::startSearchMethod(const QString &method, const QMap<QString, QString> &parameters,
                                           const QString &searchMessage) {
    // The busy state and a notice that does not hide by itself last until the answer; listArrived,
    // searchFailed and the session-expired path each end the busy state.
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
        [this, request = Request{method, parameters, searchMessage, m_requestFieldText}](
            const QByteArray &body) { answerArrived(request, body); },
        [this](const TBError &error) { searchFailed(error); });
}

void TBSearchController::searchFailed(const TBError &error) {
    setSearchProcess(false);
    if (m_services)
        m_services->reportError(error, NetworkErrorType);
    // The list on screen stays, and so the field shows what it is the list of.
    if (m_shownFieldText)
        Q_EMIT searchFieldTextRequested(*m_shownFieldText);
    Q_EMIT searchFinished(false);
}

bool TBSearchController::repeatAfterSignIn() {
    if (!m_toRepeat)
        return false;
    // Taken out of the member before it is sent, so one sign-in repeats the request once. A second
    // expiry stores it again through searchSucceeded.
    Request request = *std::exchange(m_toRepeat, std::nullopt);
    const auto token = request.parameters.find(QStringLiteral("access_token"));
    // The stored token belongs to the session that expired. Only a request that carried a token
    // gets the new one, empty when no session is available.
    if (token != request.parameters.end())
        *token = m_session ? m_session().access_token : QString();
    m_requestFieldText = request.fieldText;
    Q_EMIT searchFieldTextRequested(request.fieldText);
    startSearchMethod(request.method, request.parameters, request.message);
    return true;
}

void TBSearchController::startSizeProbe(const TBSizeProbeQueue::Probe &probe) {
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
            // Starting the queue first fills the slot this probe has left; after probeAnswered,
            // `this` may no longer exist.
            m_probes.start();
            probeAnswered(vkID, response.expectedContentLength);
        },
        [this, vkID](const TBError &error) {
            qInfo("Error: %s", qUtf8Printable(error.description));
            m_probes.start();
            // No length means failure: sizes and rows stay as they are, and probeFinished is still
            // emitted for the track.
            probeAnswered(vkID, std::nullopt);
        },
        TBNetworkManager::Lane::TrackFile);
}

void TBSearchController::clearResults() {
    applyProbeAnswers();
    // Through setResults: the row index of the old list must go with it, or
    // a probe answering later would look up a row that is no longer there.
    setResults({});
    m_unsortedResults.clear();
    m_vkRank.clear();
    m_tracksByVkID.clear();
    m_filteredItems.clear();
    m_shuffleResults.clear();
    m_shownFieldText.reset();
    // A repeat waiting for a sign-in is given up with the list, so repeatAfterSignIn returns false
    // afterwards.
    m_toRepeat.reset();
    Q_EMIT resultsReloaded();
}

void TBSearchController::clearVisibleResults() {
    applyProbeAnswers();
    // The vkID table survives here, so a late probe still finds its track there, but with no row
    // for it the answer changes nothing.
    setResults({});
    m_shownFieldText.reset();
    m_toRepeat.reset();
    Q_EMIT resultsReloaded();
}
