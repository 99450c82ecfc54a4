/*
 * Shows the state of the Last.fm and ListenBrainz accounts and turns clicks into calls on a
 * TBScrobbler. The scrobbler holds the connection state: a click asks it what is going on, calls
 * it accordingly, and refresh then rebuilds the texts and buttons from its answers. Its changed
 * and connectFailed signals lead to the same refresh. The widget itself remembers just the last
 * failure message of each service.
 */
#include "ui/TBScrobblingOptions.h"

#include "core/TBTranslations.h"
#include "scrobble/TBScrobbler.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The texts, each with its English (//%) beside its id.
QString connectText() {
    //% "Connect"
    return qtTrId("OPTIONS_SCROBBLE_CONNECT");
}

QString disconnectText() {
    //% "Disconnect"
    return qtTrId("OPTIONS_SCROBBLE_DISCONNECT");
}

QString tokenText() {
    //% "User token from your ListenBrainz settings"
    return qtTrId("OPTIONS_LISTENBRAINZ_TOKEN");
}

// The first matching case wins, so the order matters: a missing scrobbler is caught before it is
// used, a running Last.fm connection comes before the account, and a remembered failure shows only
// while the service is neither connecting nor connected.
QString statusText(const TBScrobbler *scrobbler, const QString &service, const QString &failure) {
    if (!scrobbler || !scrobbler->isAvailable(service)) {
        //% "Not offered by this configuration"
        return qtTrId("OPTIONS_SCROBBLE_UNAVAILABLE");
    }
    if (service == TBScrobbler::LastFm && scrobbler->isConnectingLastFm()) {
        //% "Allow Tunebox on the page that opened in your browser"
        return qtTrId("OPTIONS_SCROBBLE_ALLOW");
    }
    if (scrobbler->isConnected(service)) {
        //% "%@ · listens waiting: %@"
        return TBTranslations::format(
            qtTrId("OPTIONS_SCROBBLE_ACCOUNT"),
            {scrobbler->accountName(service), qlonglong(scrobbler->waiting(service))});
    }
    if (!failure.isEmpty()) {
        //% "Not connected: %@"
        return TBTranslations::format(qtTrId("OPTIONS_SCROBBLE_FAILED"), {failure});
    }
    //% "Not connected"
    return qtTrId("OPTIONS_SCROBBLE_NOT_CONNECTED");
}

} // namespace

TBScrobblingOptions::TBScrobblingOptions(QWidget *parent)
    : QWidget(parent), m_lastFmStatus(new QLabel(this)), m_lastFmButton(new QPushButton(this)),
      m_listenBrainzStatus(new QLabel(this)), m_listenBrainzToken(new QLineEdit(this)),
      m_listenBrainzButton(new QPushButton(this)) {
    // Account names come from the services: plain text, never markup.
    m_lastFmStatus->setTextFormat(Qt::PlainText);
    m_listenBrainzStatus->setTextFormat(Qt::PlainText);
    m_lastFmStatus->setWordWrap(true);
    m_listenBrainzStatus->setWordWrap(true);
    m_listenBrainzToken->setEchoMode(QLineEdit::Password);
    m_listenBrainzToken->setPlaceholderText(tokenText());
    // The placeholder disappears once something is typed; the accessible name keeps the field
    // identified for screen readers.
    m_listenBrainzToken->setAccessibleName(tokenText());

    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    //% "Scrobbling"
    auto *title = new QLabel(qtTrId("OPTIONS_SCROBBLING"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    grid->addWidget(title, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Last.fm"), this), 1, 0);
    grid->addWidget(m_lastFmStatus, 1, 1);
    grid->addWidget(m_lastFmButton, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("ListenBrainz"), this), 2, 0);
    grid->addWidget(m_listenBrainzStatus, 2, 1);
    grid->addWidget(m_listenBrainzButton, 2, 2);
    grid->addWidget(m_listenBrainzToken, 3, 1, 1, 2);
    // The status column takes the spare width, so the buttons stay at the right edge at their own
    // size.
    grid->setColumnStretch(1, 1);

    connect(m_lastFmButton, &QPushButton::clicked, this, &TBScrobblingOptions::clickLastFm);
    connect(m_listenBrainzButton, &QPushButton::clicked, this, &TBScrobblingOptions::clickListenBrainz);
    connect(m_listenBrainzToken, &QLineEdit::returnPressed, this, &TBScrobblingOptions::clickListenBrainz);
    // Gives the widget its first texts before setScrobbler is called; refresh copes with a null
    // scrobbler by showing both services as not offered.
    refresh();
}

void TBScrobblingOptions::setScrobbler(TBScrobbler *scrobbler) {
    // Drops the old scrobbler's signals to this widget, which also keeps a second call with the
    // same object from connecting twice. Null is accepted and leaves the buttons disabled.
    if (m_scrobbler)
        disconnect(m_scrobbler, nullptr, this, nullptr);
    m_scrobbler = scrobbler;
    if (m_scrobbler) {
        connect(m_scrobbler, &TBScrobbler::changed, this, &TBScrobblingOptions::refresh);
        connect(m_scrobbler, &TBScrobbler::connectFailed, this, &TBScrobblingOptions::failed);
    }
    refresh();
}

void TBScrobblingOptions::refresh() {
    const TBScrobbler *s = m_scrobbler;
    m_lastFmStatus->setText(statusText(s, TBScrobbler::LastFm, m_lastFmFailure));
    m_listenBrainzStatus->setText(statusText(s, TBScrobbler::ListenBrainz, m_listenBrainzFailure));

    // False without a scrobbler, so the tests of `lastFm` further down also guard the uses of `s`.
    const bool lastFm = s && s->isAvailable(TBScrobbler::LastFm);
    m_lastFmButton->setEnabled(lastFm);
    if (lastFm && s->isConnectingLastFm()) {
        //% "Cancel"
        m_lastFmButton->setText(qtTrId("OPTIONS_SCROBBLE_CANCEL"));
    } else {
        m_lastFmButton->setText(lastFm && s->isConnected(TBScrobbler::LastFm) ? disconnectText()
                                                                              : connectText());
    }

    const bool listenBrainz = s && s->isAvailable(TBScrobbler::ListenBrainz);
    const bool connected = listenBrainz && s->isConnected(TBScrobbler::ListenBrainz);
    m_listenBrainzButton->setEnabled(listenBrainz);
    m_listenBrainzButton->setText(connected ? disconnectText() : connectText());
    // The field is there only while a token can be used: it is hidden once connected and when the
    // service is not offered.
    m_listenBrainzToken->setVisible(listenBrainz && !connected);
}

void TBScrobblingOptions::clickLastFm() {
    if (!m_scrobbler)
        return;
    // Tested in the same order as in refresh, so a click does what the button's label says:
    // cancel, disconnect or connect.
    if (m_scrobbler->isConnectingLastFm()) {
        m_scrobbler->cancelConnectingLastFm();
    } else if (m_scrobbler->isConnected(TBScrobbler::LastFm)) {
        m_scrobbler->disconnectService(TBScrobbler::LastFm);
    } else {
        // Cleared before the call, not after it, so that a failure signalled from within
        // connectLastFm is kept.
        m_lastFmFailure.clear();
        m_scrobbler->connectLastFm();
    }
    // Shows the new state at once instead of relying on a signal from the scrobbler.
    refresh();
}

void TBScrobblingOptions::clickListenBrainz() {
    if (!m_scrobbler)
        return;
    if (m_scrobbler->isConnected(TBScrobbler::ListenBrainz)) {
        m_scrobbler->disconnectService(TBScrobbler::ListenBrainz);
    } else if (!m_listenBrainzToken->text().trimmed().isEmpty()) {
        m_listenBrainzFailure.clear();
        m_scrobbler->connectListenBrainz(m_listenBrainzToken->text());
        // The token goes to the scrobbler's keeping only; the field forgets it.
        m_listenBrainzToken->clear();
    }
    refresh();
}

// The conditional picks which of the two members is assigned; a service other than Last.fm is
// filed under ListenBrainz. An empty message shows as plain "Not connected", since statusText
// tests for that.
void TBScrobblingOptions::failed(const QString &service, const QString &message) {
    (service == TBScrobbler::LastFm ? m_lastFmFailure : m_listenBrainzFailure) = message;
    refresh();
}
