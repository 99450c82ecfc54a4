#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class TBScrobbler;

// The scrobbling part of the options: for Last.fm and for ListenBrainz the
// account (or "not connected"), how many listens wait, and the button that
// connects or disconnects it. Last.fm connects through the browser (the
// scrobbler asks for its page; while the user allows Tunebox there the
// button cancels); ListenBrainz takes the user's token in a field.
// A service the configuration does not offer is shown as unavailable.
class TBScrobblingOptions : public QWidget {
    Q_OBJECT
public:
    explicit TBScrobblingOptions(QWidget *parent = nullptr);

    void setScrobbler(TBScrobbler *scrobbler);

    QLabel *lastFmStatus() const { return m_lastFmStatus; }
    QPushButton *lastFmButton() const { return m_lastFmButton; }
    QLabel *listenBrainzStatus() const { return m_listenBrainzStatus; }
    QLineEdit *listenBrainzToken() const { return m_listenBrainzToken; }
    QPushButton *listenBrainzButton() const { return m_listenBrainzButton; }

    // Shows the accounts, the waiting listens and the buttons as they are now.
    void refresh();

private:
    void clickLastFm();
    void clickListenBrainz();
    void failed(const QString &service, const QString &message);

    QPointer<TBScrobbler> m_scrobbler;
    QLabel *m_lastFmStatus;
    QPushButton *m_lastFmButton;
    QLabel *m_listenBrainzStatus;
    QLineEdit *m_listenBrainzToken;
    QPushButton *m_listenBrainzButton;
    // The last failure of each, shown until the next try.
    QString m_lastFmFailure;
    QString m_listenBrainzFailure;
};
