#include "core/TBAudioItem.h"

#include <utility>

TBAudioItemPtr TBAudioItem::initWithArtist(QString artist, QString title, qint64 duration, qint64 kbps,
                                           qint64 size, QString url, QString vkID, QString owner_id,
                                           bool addedToVK) {
    auto item = std::make_shared<TBAudioItem>();
    item->m_artist = std::move(artist);
    item->m_title = std::move(title);
    item->m_duration = duration;
    item->m_kbps = kbps;
    item->m_size = size;
    item->m_url = std::move(url);
    item->m_vkID = std::move(vkID);
    item->m_owner_id = std::move(owner_id);
    item->m_addedToVK = addedToVK;
    return item;
}
