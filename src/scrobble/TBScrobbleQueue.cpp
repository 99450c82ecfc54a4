/*
 * Moves listens from the journal to one service in a loop: sendNext() submits the first ones, and
 * answered() updates the journal and then sends more, starts a wait or stops. add(), retryNow()
 * and the retry timer all enter through sendNext(), whose checks keep a second submission from
 * going out beside the first. The listens themselves stay in the journal; this class holds just
 * the state of the sending.
 */
#include "scrobble/TBScrobbleQueue.h"

#include "scrobble/TBScrobbleJournal.h"

#include <QDateTime>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {

QString describe(const TBListen &listen) {
    return QStringLiteral("%1 - %2, started %3")
        .arg(listen.artist, listen.title,
             QDateTime::fromSecsSinceEpoch(listen.startedAt, Qt::UTC).toString(Qt::ISODate));
}

} // namespace

TBScrobbleQueue::TBScrobbleQueue(const QString &serviceKey, TBScrobbleService *service,
                                 TBScrobbleJournal *journal, QObject *parent)
    : QObject(parent), m_serviceKey(serviceKey), m_service(service), m_journal(journal),
      m_retry(new QTimer(this)) {
    m_retry->setSingleShot(true);
    connect(m_retry, &QTimer::timeout, this, &TBScrobbleQueue::sendNext);
}

void TBScrobbleQueue::setWaits(std::chrono::milliseconds first, std::chrono::milliseconds max) {
    // A first wait of zero would stay zero however often it is doubled, and the queue would retry
    // without pause.
    m_firstWait = std::max(first, std::chrono::milliseconds(1));
    m_maxWait = std::max(max, m_firstWait);
}

qsizetype TBScrobbleQueue::waiting() const {
    return m_journal->listens(m_serviceKey).size();
}

void TBScrobbleQueue::add(const TBListen &listen) {
    m_journal->append(m_serviceKey, listen);
    Q_EMIT waitingChanged(waiting());
    // A listen joins the line; a wait in progress is not cut short by it.
    if (!m_retry->isActive())
        sendNext();
}

void TBScrobbleQueue::retryNow() {
    // Must be cleared before sendNext(), which does nothing while it is set. m_failures is left
    // alone, so if this try fails too, the waits go on growing from where they were.
    m_accessRefused = false;
    m_retry->stop();
    // A submission still out may fail from before: then the next one goes at once, without a wait.
    m_retryWhenAnswered = m_sending;
    sendNext();
}

void TBScrobbleQueue::sendNext() {
    if (m_sending || m_accessRefused || !m_service || !m_service->isConnected())
        return;
    const QList<TBListen> listens = m_journal->listens(m_serviceKey);
    if (listens.isEmpty())
        return;
    const qsizetype size = m_oneByOne > 0 ? 1 : std::max(1, m_service->batchSize());
    const QList<TBListen> batch = listens.mid(0, size);
    // Set before submit(), because a service may answer within the call, as
    // TBScrobbleService::send() does without a network client. Set afterwards, it would stay true
    // and block the queue.
    m_sending = true;
    m_service->submit(batch, [this, batch, guard = QPointer<TBScrobbleQueue>(this)](
                                 const TBScrobbleService::Outcome &outcome) {
        if (guard)
            answered(batch, outcome);
    });
}

void TBScrobbleQueue::answered(const QList<TBListen> &batch, const TBScrobbleService::Outcome &outcome) {
    using Kind = TBScrobbleService::Outcome::Kind;
    using Status = TBScrobbleService::Outcome::Status;
    m_sending = false;
    const bool retryAtOnce = std::exchange(m_retryWhenAnswered, false);
    // The account was disconnected (or changed) while the batch was out: its answer is about listens
    // the journal no longer holds.
    if (m_journal->listens(m_serviceKey).mid(0, batch.size()) != batch) {
        // The journal is left untouched, and whatever now stands at its front is sent instead.
        sendNext();
        return;
    }
    switch (outcome.kind) {
    case Kind::Later:
        qInfo().noquote() << QStringLiteral("Scrobbling: %1 cannot take listens now (%2); %3 wait")
                                 .arg(m_service->displayName(), outcome.detail)
                                 .arg(waiting());
        if (retryAtOnce)
            sendNext();
        else
            waitAndRetry();
        return;
    case Kind::AccessRefused:
        qInfo().noquote() << QStringLiteral(
                                 "Scrobbling: %1 refuses the account (%2); %3 listens wait until it "
                                 "is connected again")
                                 .arg(m_service->displayName(), outcome.detail)
                                 .arg(waiting());
        // Set before the signal, so that a slot calling retryNow() clears it for good. Until then
        // add() still stores listens but sends none.
        m_accessRefused = true;
        Q_EMIT accessRefused();
        return;
    case Kind::Invalid:
        if (batch.size() > 1) {
            // After a refused batch of 50, the next submissions carry one listen each until 50
            // have been dealt with; then full batches return.
            m_oneByOne = batch.size();
        } else {
            drop(batch.first(), outcome.detail);
            m_journal->replaceFirst(m_serviceKey, 1, {});
            m_oneByOne = std::max<qsizetype>(0, m_oneByOne - 1);
            Q_EMIT waitingChanged(waiting());
        }
        // The service did answer, so the next wait starts again from the shortest.
        m_failures = 0;
        sendNext();
        return;
    case Kind::Answered:
        break;
    }
    QList<TBListen> kept;
    for (qsizetype i = 0; i < batch.size(); ++i) {
        // A listen without a status counts as Later, so a short answer loses none.
        const Status status = i < outcome.statuses.size() ? outcome.statuses.at(i) : Status::Later;
        if (status == Status::Later)
            kept.append(batch.at(i));
        else if (status == Status::Refused)
            drop(batch.at(i), outcome.reasons.value(i));
    }
    m_journal->replaceFirst(m_serviceKey, batch.size(), kept);
    m_oneByOne = std::max<qsizetype>(0, m_oneByOne - batch.size());
    Q_EMIT waitingChanged(waiting());
    // The kept listens are at the front again, and sending at once would only repeat them.
    // m_failures is not reset, so these waits grow as well.
    if (!kept.isEmpty()) {
        waitAndRetry();
        return;
    }
    m_failures = 0;
    sendNext();
}

void TBScrobbleQueue::waitAndRetry() {
    const qint64 first = m_firstWait.count();
    // With the defaults the waits are 30, 60, 120, 240, 480 and 960 seconds, then 1800, since 1920
    // is over the maximum. Limiting the shift to 20 keeps a long row of failures from shifting the
    // value out of its 64 bits.
    const qint64 wait = std::min<qint64>(first << std::min(m_failures, 20), m_maxWait.count());
    ++m_failures;
    m_retry->start(std::chrono::milliseconds(wait));
}

// Only writes the log line; answered() takes the listen out of the journal.
void TBScrobbleQueue::drop(const TBListen &listen, const QString &reason) {
    qInfo().noquote() << QStringLiteral("Scrobbling: %1 refused a listen for good, dropped: %2 (%3)")
                             .arg(m_service->displayName(), describe(listen), reason);
}
