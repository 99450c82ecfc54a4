/*
 * Builds a client and a queue for each service whose base address the configuration gives, and
 * passes listens, retries and account changes on to them. A service without an address keeps null
 * pointers, which isAvailable() reports and isConnected() takes into account. The journal's
 * account decides whether a service is in use, while the client holds the secret it sends with, so
 * the two have to change together. Connecting Last.fm goes from connectLastFm() through repeated
 * calls of pollSession() to connected(); a ListenBrainz token goes from its check straight there.
 */
#include "scrobble/TBScrobbler.h"

#include "core/TBConfiguration.h"
#include "core/TBServices.h"
#include "scrobble/TBLastFmClient.h"
#include "scrobble/TBListenBrainzClient.h"
#include "scrobble/TBScrobbleQueue.h"

#include <QDateTime>
#include <QTimer>

TBScrobbler::TBScrobbler(TBServices *services, const TBConfiguration &configuration,
                         const QString &journalPath, QObject *parent)
    : QObject(parent), m_services(services), m_journal(journalPath), m_poll(new QTimer(this)) {
    // Read before the clients are made, since they take their session key and token from it below.
    m_journal.load();
    TBNetworkManager *network = services ? services->networkManager() : nullptr;
    if (!configuration.lastFmBaseUrl().isEmpty()) {
        m_lastFm =
            new TBLastFmClient(network, configuration.lastFmApiKey(), configuration.lastFmApiSecret(),
                               TBConfiguration::below(configuration.lastFmBaseUrl(), QStringLiteral("/2.0/")),
                               configuration.lastFmAuthUrl(), this);
        m_lastFm->setSessionKey(m_journal.account(LastFm).secret);
        m_lastFmQueue = new TBScrobbleQueue(LastFm, m_lastFm, &m_journal, this);
    }
    if (!configuration.listenBrainzBaseUrl().isEmpty()) {
        m_listenBrainz = new TBListenBrainzClient(network, configuration.listenBrainzBaseUrl(), this);
        m_listenBrainz->setToken(m_journal.account(ListenBrainz).secret);
        m_listenBrainzQueue = new TBScrobbleQueue(ListenBrainz, m_listenBrainz, &m_journal, this);
    }
    for (TBScrobbleQueue *q : {m_lastFmQueue, m_listenBrainzQueue}) {
        if (q)
            connect(q, &TBScrobbleQueue::waitingChanged, this, &TBScrobbler::changed);
    }
    // Single shot, so that the next question waits for the answer to the last one: the callback in
    // pollSession() starts the timer again.
    m_poll->setSingleShot(true);
    m_poll->setInterval(defaultPollInterval);
    connect(m_poll, &QTimer::timeout, this, &TBScrobbler::pollSession);
    if (services)
        connect(services, &TBServices::internetAvailableChanged, this, [this](bool available) {
            if (available)
                retryNow();
        });
    // What the last run left is sent once the loop runs (after the window has connected to us).
    QTimer::singleShot(0, this, &TBScrobbler::retryNow);
}

TBScrobbler::~TBScrobbler() = default;

void TBScrobbler::setPollInterval(std::chrono::milliseconds interval) {
    m_poll->setInterval(interval);
}

void TBScrobbler::setWaits(std::chrono::milliseconds first, std::chrono::milliseconds max) {
    for (TBScrobbleQueue *q : {m_lastFmQueue, m_listenBrainzQueue}) {
        if (q)
            q->setWaits(first, max);
    }
}

// Null for an unknown name as well as for a service that is not configured.
TBScrobbleQueue *TBScrobbler::queue(const QString &service) const {
    return service == LastFm ? m_lastFmQueue : service == ListenBrainz ? m_listenBrainzQueue : nullptr;
}

bool TBScrobbler::isAvailable(const QString &service) const {
    return queue(service) != nullptr;
}

// The journal may hold an account for a service the configuration no longer names. Without the
// first test, add() and retryNow() would then call through a null queue.
bool TBScrobbler::isConnected(const QString &service) const {
    return isAvailable(service) && m_journal.account(service).isConnected();
}

QString TBScrobbler::accountName(const QString &service) const {
    return isConnected(service) ? m_journal.account(service).user : QString();
}

qsizetype TBScrobbler::waiting(const QString &service) const {
    return isAvailable(service) ? m_journal.listens(service).size() : 0;
}

bool TBScrobbler::isConnectingLastFm() const {
    return m_connectingLastFm;
}

void TBScrobbler::connectLastFm() {
    if (!m_lastFm || isConnectingLastFm())
        return;
    m_connectingLastFm = true;
    // The callback compares this number with the latest. After connect (1), cancel and connect
    // (2), a late answer to 1 finds m_connectingLastFm true again, and only 1 != 2 keeps its token
    // out.
    const int attempt = ++m_connectAttempt;
    Q_EMIT changed();
    m_lastFm->requestToken([this, attempt](const QString &token, int error, const QString &message) {
        if (attempt != m_connectAttempt || !m_connectingLastFm)
            return; // cancelled meanwhile
        if (error) {
            m_connectingLastFm = false;
            Q_EMIT changed();
            Q_EMIT connectFailed(LastFm, message);
            return;
        }
        m_token = token;
        // The 60 minutes become 3600000 ms, counted from the token's arrival and not from the
        // call.
        m_tokenDeadline = QDateTime::currentMSecsSinceEpoch() +
                          std::chrono::duration_cast<std::chrono::milliseconds>(lastFmTokenLifetime).count();
        Q_EMIT authorisationPageRequested(m_lastFm->authorisationPage(token));
        m_poll->start();
    });
}

// Clearing the token and the flag also disarms requests still under way, as their callbacks check
// both before acting.
void TBScrobbler::cancelConnectingLastFm() {
    m_poll->stop();
    m_token.clear();
    m_connectingLastFm = false;
    Q_EMIT changed();
}

void TBScrobbler::pollSession() {
    if (m_token.isEmpty())
        return;
    if (QDateTime::currentMSecsSinceEpoch() > m_tokenDeadline) {
        // Cancelled before the failure is told, so a slot of connectFailed may start a new attempt
        // at once.
        cancelConnectingLastFm();
        Q_EMIT connectFailed(LastFm, QStringLiteral("The authorisation was not given in time"));
        return;
    }
    // A copy for this request: m_token may be cleared or replaced before the answer comes.
    const QString token = m_token;
    m_lastFm->requestSession(
        token, [this, token](const TBLastFmClient::Session &session, int error, const QString &message) {
            if (token != m_token)
                return; // cancelled, or another connecting started
            // 14: not allowed yet; no answer: the network, for now. Ask again.
            if (error == 14 || error == -1) {
                // This cannot go on for ever, since each round first checks the deadline.
                m_poll->start();
                return;
            }
            m_token.clear();
            m_connectingLastFm = false;
            if (error) {
                Q_EMIT changed();
                Q_EMIT connectFailed(LastFm, message);
                return;
            }
            m_lastFm->setSessionKey(session.key);
            connected(LastFm, session.user, session.key);
        });
}

// The account in use stays as it is until the service has named a user, so a rejected token does
// not end an existing connection.
void TBScrobbler::connectListenBrainz(const QString &token) {
    const QString trimmed = token.trimmed();
    if (!m_listenBrainz || trimmed.isEmpty())
        return;
    m_listenBrainz->validateToken(trimmed, [this, trimmed](const QString &user, const QString &message) {
        if (user.isEmpty()) {
            Q_EMIT connectFailed(ListenBrainz, message);
            return;
        }
        m_listenBrainz->setToken(trimmed);
        connected(ListenBrainz, user, trimmed);
    });
}

// The client must have its secret before this is called, because the queue is told to send at the
// end. The account is stored before changed(), as slots that ask isConnected() or accountName()
// read it from the journal.
void TBScrobbler::connected(const QString &service, const QString &user, const QString &secret) {
    m_journal.setAccount(service, {user, secret});
    qInfo().noquote() << QStringLiteral("Scrobbling: connected to %1 as %2")
                             .arg(service == LastFm ? QStringLiteral("Last.fm")
                                                    : QStringLiteral("ListenBrainz"),
                                  user);
    Q_EMIT changed();
    queue(service)->retryNow();
}

void TBScrobbler::disconnectService(const QString &service) {
    if (!isAvailable(service))
        return;
    if (service == LastFm) {
        // Also ends an attempt under way; its session would otherwise connect the account again
        // after this.
        cancelConnectingLastFm();
        m_lastFm->setSessionKey({});
    } else {
        m_listenBrainz->setToken({});
    }
    m_journal.setAccount(service, {});
    Q_EMIT changed();
}

void TBScrobbler::nowPlaying(const TBListen &listen) {
    if (!listen.isComplete())
        return;
    if (isConnected(LastFm))
        m_lastFm->nowPlaying(listen);
    if (isConnected(ListenBrainz))
        m_listenBrainz->nowPlaying(listen);
}

// Each connected service gets the listen in its own queue. One that comes while no service is
// connected is dropped, and connecting later does not bring it back.
void TBScrobbler::add(const TBListen &listen) {
    if (!listen.isComplete())
        return;
    for (const QString &service : {LastFm, ListenBrainz}) {
        if (isConnected(service))
            queue(service)->add(listen);
    }
}

void TBScrobbler::retryNow() {
    for (const QString &service : {LastFm, ListenBrainz}) {
        if (isConnected(service))
            queue(service)->retryNow();
    }
}
