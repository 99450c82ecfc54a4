#pragma once

#include "core/TBAudioItemFwd.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class TBMprisPlayerAdaptor;
class TBNowPlayingCover;
class TBPlayerController;

// The player as the desktop sees it over D-Bus (MPRIS 2): media keys, sound
// menus and tools such as playerctl read the current track and play state and
// drive the player through it.
//
// It follows a TBPlayerController: every property is read from the
// controller's panel state and current track, so the desktop sees what the
// panel shows (next and previous are allowed exactly while the panel's
// buttons are enabled) and every command goes through the same operations as
// the panel's buttons. Raise and Quit are handed to the window through
// raiseRequested and quitRequested.
//
// Changes of the player's properties are sent with
// org.freedesktop.DBus.Properties.PropertiesChanged, except the position,
// which moves continuously; a jump of the position within a track (a seek, a
// restart by "previous") is sent as Seeked. Times on the bus are microseconds.
class TBMprisService : public QObject, protected QDBusContext {
    Q_OBJECT
public:
    static inline const QString serviceName = QStringLiteral("org.mpris.MediaPlayer2.tunebox");
    static inline const QString objectPath = QStringLiteral("/org/mpris/MediaPlayer2");
    static inline const QString rootInterface = QStringLiteral("org.mpris.MediaPlayer2");
    static inline const QString playerInterface = QStringLiteral("org.mpris.MediaPlayer2.Player");
    static inline const QString identity = QStringLiteral("Tunebox");
    // The application's id: the base name of its installed desktop file
    // (resources/io.github.tunebox.Tunebox.desktop) and of its AppStream data.
    static inline const QString desktopEntry = QStringLiteral("io.github.tunebox.Tunebox");
    // Object paths of tracks start with this; "no track" has its own path.
    static inline const QString trackPathPrefix = QStringLiteral("/org/tunebox/track/");
    static inline const QString noTrackPath = QStringLiteral("/org/mpris/MediaPlayer2/TrackList/NoTrack");
    // The schemes OpenUri takes, on the VK site's domain only.
    static inline const QStringList uriSchemes{QStringLiteral("https"), QStringLiteral("http")};

    // Follows the controller from now on; nothing is on the bus until registerOn.
    explicit TBMprisService(TBPlayerController *player, QObject *parent = nullptr);
    ~TBMprisService() override;

    // The current track's cover, published as mpris:artUrl (a file:// address:
    // desktop widgets read local files best) from now on and whenever it changes.
    void setCover(TBNowPlayingCover *cover);

    // Puts the player on the bus under serviceName (or, when another instance
    // holds that name, under serviceName + ".instance<pid>"). Without a
    // reachable bus it logs one line and returns false; the program goes on.
    bool registerOn(const QDBusConnection &bus = QDBusConnection::sessionBus());
    void unregister();
    bool isRegistered() const { return !m_registeredName.isEmpty(); }
    // The bus name taken, empty while not registered.
    QString registeredName() const { return m_registeredName; }

    // The object path naming a track: trackPathPrefix followed by
    // "<owner>_<id>" (a community's "-" owner sign written as "n"), or by "h"
    // and a hash when the ids are not plain numbers.
    static QDBusObjectPath trackId(const TBAudioItemPtr &track);

    // --- org.mpris.MediaPlayer2
    void raise();
    void quit();
    // A link into the VK site (TBConfiguration::isVkLink) is handed on with
    // openUriRequested and true is answered; anything else is refused (false),
    // over the bus with an org.freedesktop.DBus.Error.InvalidArgs error.
    bool openUri(const QString &uri);

    // --- org.mpris.MediaPlayer2.Player, commands
    void playPause();
    void play();
    void pause();
    // The player has no stopped state of its own: this pauses, as the app's stop does.
    void stop();
    void next();
    void previous();
    // Moves the position by offset microseconds; before the start means the
    // start, past the end of the track means next.
    void seek(qint64 offset);
    // Moves to position microseconds when trackId names the current track and
    // the position lies within it; otherwise nothing happens.
    void setPosition(const QDBusObjectPath &trackId, qint64 position);

    // --- org.mpris.MediaPlayer2.Player, properties
    // "Playing", "Paused", or "Stopped" while there is no track.
    QString playbackStatus() const;
    // mpris:trackid, mpris:length (microseconds), xesam:title, xesam:artist
    // (a list), mpris:artUrl once the track's cover is on disk; empty while
    // there is no track.
    QVariantMap metadata() const;
    // 0.0 to 1.0, the volume slider's 0 to 100.
    double volume() const;
    void setVolume(double volume);
    bool shuffle() const;
    void setShuffle(bool on);
    qint64 position() const;
    bool canGoNext() const;
    bool canGoPrevious() const;
    bool canPlay() const;
    bool canPause() const;
    bool canSeek() const;

public Q_SLOTS:
    // The position was moved elsewhere in the program (the panel's slider):
    // sends Seeked unless that jump has been announced already.
    void positionJumped();

Q_SIGNALS:
    void raiseRequested();
    void quitRequested();
    void openUriRequested(const QString &link);

private:
    // The Player properties that PropertiesChanged reports, by name.
    QVariantMap changingProperties() const;
    void playerStateChanged();
    void announceJump(qint64 microseconds);
    void seekTo(qint64 microseconds);
    qint64 lengthOfCurrentTrack() const;
    // A position kept within 0..length (0.. while the length is unknown), as
    // the engine's time may not be: it reports -1 s while it has none.
    qint64 withinTrack(qint64 microseconds) const;

    QPointer<TBPlayerController> m_player;
    QPointer<TBNowPlayingCover> m_cover;
    TBMprisPlayerAdaptor *m_playerAdaptor = nullptr;
    QDBusConnection m_bus;
    QString m_registeredName;

    // What was last reported, to send only real changes.
    QVariantMap m_published;
    QString m_lastTrack;
    qint64 m_lastSecond = 0;
    // The last position change was a jump already announced with Seeked.
    bool m_jumpAnnounced = false;
};
