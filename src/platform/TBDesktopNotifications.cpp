/*
 * Delivers desktop notices over D-Bus as a small state machine. show() sends at once when the
 * server's capabilities are known and otherwise queues the notice in m_waiting until the
 * GetCapabilities reply has set m_bodyMarkup. send() lets one call per group be in flight; its
 * reply stores the group's id, emits the outcome and releases the notice that waited behind it. An
 * error reply puts the state back to Unknown, so a later notice asks again.
 */
#include "platform/TBDesktopNotifications.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QUrl>
#include <QVariantMap>

TBDesktopNotifications::TBDesktopNotifications(const QDBusConnection &bus, QObject *parent)
    : QObject(parent), m_bus(bus) {}

void TBDesktopNotifications::show(const TBDesktopNotice &notice) {
    if (m_capabilities == Capabilities::Known) {
        send(notice);
        return;
    }
    // Queued before the state is looked at, so that askCapabilities() reports this notice too when
    // the bus is down. While Asking, the reply already due takes care of it.
    m_waiting.append(notice);
    if (m_capabilities == Capabilities::Unknown)
        askCapabilities();
}

void TBDesktopNotifications::askCapabilities() {
    if (!m_bus.isConnected()) {
        // The member list is emptied before the signals go out, so a slot that calls show() cannot
        // change the list being walked. The state stays Unknown, so the next notice tries again.
        const QList<TBDesktopNotice> dropped = std::exchange(m_waiting, {});
        for (const TBDesktopNotice &notice : dropped)
            Q_EMIT failed(notice);
        return;
    }
    m_capabilities = Capabilities::Asking;
    const QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName,
                                                             QStringLiteral("GetCapabilities"));
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *finished) {
        finished->deleteLater();
        const QDBusPendingReply<QStringList> reply = *finished;
        if (reply.isError()) {
            // No service (or a broken one): these notices are dropped; the next one asks again.
            m_capabilities = Capabilities::Unknown;
            const QList<TBDesktopNotice> dropped = std::exchange(m_waiting, {});
            for (const TBDesktopNotice &notice : dropped)
                Q_EMIT failed(notice);
            return;
        }
        m_capabilities = Capabilities::Known;
        m_bodyMarkup = reply.value().contains(QStringLiteral("body-markup"));
        sendWaiting();
    });
}

// Two queued notices may share a group: the first goes out here and send() parks the second until
// the first is answered.
void TBDesktopNotifications::sendWaiting() {
    const QList<TBDesktopNotice> waiting = std::exchange(m_waiting, {});
    for (const TBDesktopNotice &notice : waiting)
        send(notice);
}

void TBDesktopNotifications::send(const TBDesktopNotice &notice) {
    const QString &group = notice.group;
    if (!group.isEmpty()) {
        const auto flying = m_inFlight.find(group);
        if (flying != m_inFlight.end()) {
            // Sent when the previous one's id is known, so that it can replace it.
            *flying = {notice};
            return;
        }
        // An entry with an empty list marks the group as in flight with nothing waiting.
        m_inFlight.insert(group, {});
    }

    QVariantMap hints{{QStringLiteral("desktop-entry"), iconName}};
    if (!notice.imageFile.isEmpty())
        hints.insert(QStringLiteral("image-path"), QUrl::fromLocalFile(notice.imageFile).toString(QUrl::FullyEncoded));
    QDBusMessage call =
        QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("Notify"));
    // A replaces_id of 0 asks for a new notification. If the server answered 7 to the group's
    // first notice, the second is sent with 7. The uint and qint32 casts give the arguments the
    // D-Bus types Notify expects.
    call << applicationName << uint(group.isEmpty() ? 0 : m_ids.value(group)) << iconName << notice.summary
         << (m_bodyMarkup ? notice.body.toHtmlEscaped() : notice.body) << QStringList() << hints
         << qint32(-1); // the server's own display time

    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, notice](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                const QDBusPendingReply<uint> reply = *finished;
                if (reply.isError()) {
                    // The service went away: ask the next one what it can do.
                    m_capabilities = Capabilities::Unknown;
                    Q_EMIT failed(notice);
                } else {
                    if (!notice.group.isEmpty())
                        m_ids.insert(notice.group, reply.value());
                    Q_EMIT shown(notice, reply.value());
                }
                if (notice.group.isEmpty())
                    return;
                // The entry must be gone before show() runs, or send() would find the group still
                // in flight and park the notice with no reply left to release it.
                const QList<TBDesktopNotice> next = m_inFlight.take(notice.group);
                if (!next.isEmpty())
                    show(next.last());
            });
}
