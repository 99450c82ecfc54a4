/*
 * Builds a shared track record in one call, copying each argument into its member; the cover
 * address stays empty and the download link null, since neither is among the arguments.
 */
#include "core/TBAudioItem.h"

TBAudioItemPtr TBAudioItem::initWithArtist(const QString &artist, const QString &title, qint64 duration,
                                           qint64 kbps, qint64 size, const QString &url, const QString &vkID,
                                           const QString &owner_id, bool addedToVK) {
    auto item = std::make_shared<TBAudioItem>();
    item->m_artist = artist;
    item->m_title = title;
    item->m_duration = duration;
    item->m_kbps = kbps;
    item->m_size = size;
    item->m_url = url;
    item->m_vkID = vkID;
    item->m_owner_id = owner_id;
    item->m_addedToVK = addedToVK;
    return item;
}
