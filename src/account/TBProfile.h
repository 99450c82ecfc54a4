#pragma once

#include <QImage>
#include <QObject>
#include <QString>

class TBServices;

// The signed-in user's name and 50-pixel picture (users.get), and the visit
// report to VK's visitor statistics (stats.trackVisitor), through the
// shared HTTP client of TBServices.
//
// The picture is fetched asynchronously after the name has arrived, so a slow
// picture server never holds up the window; avatar() stays null until it
// is there (and when it cannot be read). An answer that arrives after a newer
// update (for example after sign-out) is dropped.
class TBProfile : public QObject {
    Q_OBJECT
public:
    explicit TBProfile(TBServices *services, QObject *parent = nullptr);

    // "First Last", or the localised "UNKNOWN_USERNAME".
    QString username() const { return m_username; }
    QImage avatar() const { return m_avatar; }

public Q_SLOTS:
    // Without a user id: the placeholder name and no picture, at once.
    // Offline: the Offline failure is reported and nothing changes.
    void updateUsernameAndAvatar(const QString &userId);
    // Reports the visit; failures are only logged.
    void trackVisitor(const QString &accessToken);

Q_SIGNALS:
    void usernameChanged(const QString &username);
    void avatarChanged(const QImage &avatar);
    // The picture fetch of an update ended, with a picture or without.
    void avatarFetchFinished();

private:
    void setUsername(const QString &username);
    void setAvatar(const QImage &avatar);
    void fetchPicture(const QString &address, quint64 generation);

    TBServices *m_services = nullptr;
    QString m_username;
    QImage m_avatar;
    quint64 m_generation = 0;
};
