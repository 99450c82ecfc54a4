/*
 * Keeps each waiting probe as one shared entry, both in its host's line and in a table by track.
 * start() first sends on-screen tracks found through the table, then walks the lines; the sent
 * mark stops an entry from going out twice.
 */
#include "search/TBSizeProbeQueue.h"

#include "core/TBAudioItem.h"

#include <utility>

TBSizeProbeQueue::TBSizeProbeQueue(int hostRoom, Runner runner, HostLoad load, Visible visible)
    : m_hostRoom(qMax(1, hostRoom)), m_runner(std::move(runner)), m_load(std::move(load)),
      m_visible(std::move(visible)) {}

void TBSizeProbeQueue::enqueue(const TBAudioItemPtr &item) {
    if (!item)
        return;
    auto entry = std::make_shared<Entry>();
    entry->probe = Probe{item->vkID(), item->url(), item->duration()};
    entry->host = QUrl(item->url()).host();
    entry->key = item.get();
    entry->item = item;
    m_lines[entry->host].push_back(entry);
    // Queueing a track again replaces its entry here, while both entries stay in the line.
    m_byItem.insert(item.get(), std::move(entry));
    ++m_waiting;
}

void TBSizeProbeQueue::send(const EntryPtr &entry) {
    entry->sent = true;
    --m_waiting;
    // A later entry may have taken this key, so the table is cleared only of this very entry.
    const auto mine = m_byItem.constFind(entry->key);
    if (mine != m_byItem.cend() && mine.value() == entry)
        m_byItem.erase(mine);
    m_runner(entry->probe);
}

void TBSizeProbeQueue::start() {
    if (m_waiting == 0)
        return;
    if (m_visible) {
        const QList<TBAudioItemPtr> shown = m_visible();
        for (const TBAudioItemPtr &item : shown) {
            const auto found = m_byItem.constFind(item.get());
            // The address may be that of a track gone before this one was made.
            if (found == m_byItem.cend() || found.value()->item.lock() != item)
                continue;
            const EntryPtr entry = found.value();
            if (hasRoom(entry->host))
                send(entry); // its line drops it when it comes to it
        }
    }
    for (auto line = m_lines.begin(); line != m_lines.end();) {
        std::deque<EntryPtr> &waiting = line.value();
        // Entries already sent are dropped whatever the room; the load is asked again for each
        // unsent one, since the send before it may have raised it.
        while (!waiting.empty() && (waiting.front()->sent || hasRoom(line.key()))) {
            const EntryPtr entry = std::move(waiting.front());
            waiting.pop_front();
            if (!entry->sent)
                send(entry);
        }
        line = waiting.empty() ? m_lines.erase(line) : std::next(line);
    }
    // A long list's tables keep their room when emptied: give it back.
    if (m_waiting == 0) {
        m_lines = {};
        m_byItem = {};
    }
}
