#pragma once

#include "core/TBAudioItemFwd.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUrl>

#include <deque>
#include <functional>
#include <memory>

// The size probes of the result lists, waiting for their turn. A probe waits
// in its track host's line, in the order the tracks were given (VK's order);
// the probes of the rows on screen, as they are at each start(), go before
// all others, so that scrolling or sorting brings new rows forward. Each
// host takes a new probe while it has fewer than its room in requests, as the
// client counts them (waiting or running), so that a host never has more than
// a browser would send it and a probe that answered makes way for the next.
//
// A probe keeps only what it needs (the track's vkID, address and duration),
// and still runs when its track has gone with its list, as a probe sent at
// once would have.
class TBSizeProbeQueue {
public:
    struct Probe {
        QString vkID;
        QString url;
        qint64 duration = 0;
    };
    // Sends a probe. Once its answer (or failure) has come, start() again
    // sends the probes that can follow.
    using Runner = std::function<void(const Probe &probe)>;
    // How many requests a host has waiting or running now.
    using HostLoad = std::function<int(const QString &host)>;
    // The tracks of the rows on screen, top first.
    using Visible = std::function<QList<TBAudioItemPtr>()>;

    TBSizeProbeQueue(int hostRoom, Runner runner, HostLoad load, Visible visible);

    // Puts a track's probe at the end of its host's line (sent by start()).
    void enqueue(const TBAudioItemPtr &item);
    // Sends the waiting probes their hosts have room for, those of the rows
    // on screen first.
    void start();
    // Probes waiting (not yet sent).
    qsizetype waitingCount() const { return m_waiting; }

private:
    struct Entry {
        Probe probe;
        QString host;
        const TBAudioItem *key = nullptr; // in m_byItem while waiting
        TBAudioItemWeak item;
        bool sent = false;
    };
    using EntryPtr = std::shared_ptr<Entry>;
    bool hasRoom(const QString &host) const { return m_load(host) < m_hostRoom; }
    void send(const EntryPtr &entry);

    int m_hostRoom;
    Runner m_runner;
    HostLoad m_load;
    Visible m_visible;
    QHash<QString, std::deque<EntryPtr>> m_lines;
    // The waiting probe of each track.
    QHash<const TBAudioItem *, EntryPtr> m_byItem;
    qsizetype m_waiting = 0;
};
