/*
 * Fetches the user's name and then the picture in two chained requests, and reports visits in a
 * separate one. Each update takes a new number from m_generation, and the callbacks of both
 * requests carry that number along. A callback whose number is no longer the current one changes
 * nothing and signals nothing, so answers may arrive in any order.
 */
#include "account/TBProfile.h"

#include "core/TBNetworkManager.h"
#include "core/TBServices.h"
#include "core/TBTranslations.h"

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

TBProfile::TBProfile(TBServices *services, QObject *parent)
    : QObject(parent), m_services(services), m_username(tbText("UNKNOWN_USERNAME")) {}

void TBProfile::setUsername(const QString &username) {
    if (m_username == username)
        return;
    m_username = username;
    Q_EMIT usernameChanged(m_username);
}

// Pictures are not compared: only null after null is skipped, so setting an equal picture again
// still emits the signal.
void TBProfile::setAvatar(const QImage &avatar) {
    if (m_avatar.isNull() && avatar.isNull())
        return;
    m_avatar = avatar;
    Q_EMIT avatarChanged(m_avatar);
}

void TBProfile::updateUsernameAndAvatar(const QString &userId) {
    // Raised before any early return, so that signing out or going offline also outdates requests
    // still under way. If sign-in made it 1 and sign-out makes it 2, a late answer holding 1 is
    // dropped instead of bringing the old name back.
    const quint64 generation = ++m_generation;
    if (userId.isEmpty()) {
        setUsername(tbText("UNKNOWN_USERNAME"));
        setAvatar(QImage());
        return;
    }
    if (!m_services)
        return;
    if (!m_services->internetAvailable()) {
        m_services->reportError(TBError::of(TBError::Kind::Offline));
        return;
    }
    TBNetworkManager *network = m_services->networkManager();
    if (!network)
        return;
    network->callMethod(
        QStringLiteral("users.get"),
        {{QStringLiteral("user_ids"), userId}, {QStringLiteral("fields"), QStringLiteral("photo_50")}}, this,
        [this, generation](const QJsonObject &answer) {
            if (generation != m_generation)
                return;
            const QJsonValue response = answer.value(QStringLiteral("response"));
            if (!response.isArray())
                return;
            QString photo;
            bool any = false;
            // Entries that are not objects are skipped, and if there are several users the last
            // one wins.
            for (const QJsonValue &value : response.toArray()) {
                if (!value.isObject())
                    continue;
                const QJsonObject user = value.toObject();
                // Missing fields read as empty text, so the blank between the names remains. Both
                // names go in with one arg() call, so a "%2" inside a first name is not taken for
                // a place marker.
                setUsername(QStringLiteral("%1 %2").arg(user.value(QStringLiteral("first_name")).toString(),
                                                        user.value(QStringLiteral("last_name")).toString()));
                photo = user.value(QStringLiteral("photo_50")).toString();
                any = true;
            }
            // Without a usable user the old name and picture stay, and avatarFetchFinished() is
            // not emitted.
            if (!any)
                return;
            // Cleared before the fetch, so the new name does not stand beside the previous picture
            // while the download runs or after it fails.
            setAvatar(QImage());
            // Passes the number on without raising it: name and picture belong to the same update.
            fetchPicture(photo, generation);
        },
        [this, generation](const TBError &error) {
            // VK's refusal leaves the name and picture as they are, untold.
            if (generation == m_generation && m_services && error.kind != TBError::Kind::VkApi)
                m_services->reportError(error);
        });
}

void TBProfile::fetchPicture(const QString &address, quint64 generation) {
    const QUrl url(address);
    const QString scheme = url.scheme().toLower();
    // An empty address is an invalid QUrl and a relative one has no scheme; both end here, with
    // the finished signal but without a request.
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        !m_services || !m_services->networkManager()) {
        Q_EMIT avatarFetchFinished();
        return;
    }
    m_services->networkManager()->get(
        url, this,
        [this, generation](const QByteArray &data) {
            if (generation != m_generation)
                return;
            // Data that cannot be decoded gives a null image. The picture is already null by then,
            // so avatarChanged() stays silent and only the finished signal follows.
            setAvatar(QImage::fromData(data));
            Q_EMIT avatarFetchFinished();
        },
        [this, generation](const TBError &) {
            if (generation == m_generation)
                Q_EMIT avatarFetchFinished();
        });
}

void TBProfile::trackVisitor(const QString &accessToken) {
    TBNetworkManager *network = m_services ? m_services->networkManager() : nullptr;
    if (!network)
        return;
    // Built for the log lines below from the base address and method name; the access token goes
    // only into the call's parameters. The failure callback holds its own copy, as it runs after
    // this method has returned.
    const QUrl address =
        TBNetworkManager::methodUrl(network->apiBaseUrl(), QStringLiteral("stats.trackVisitor"));
    network->callMethod(
        QStringLiteral("stats.trackVisitor"), {{QStringLiteral("access_token"), accessToken}}, this,
        [](const QJsonObject &) {},
        [address](const TBError &error) {
            // A refusal by the API is passed over in silence; other failures are logged, and none
            // reaches the user as a notice.
            if (error.kind == TBError::Kind::VkApi)
                return;
            qInfo().noquote() << QStringLiteral("# Unable connect to %1").arg(address.toString());
            qInfo().noquote() << QStringLiteral("# Error description: %1").arg(error.description);
        });
}
