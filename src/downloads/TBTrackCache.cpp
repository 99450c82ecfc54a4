/*
 * Keeps finished tracks as files in one folder and holds no index: lookups, sizes and evictions
 * read the folder each time, with modification times as the order of use. A track is written to
 * the path from partialFile(), then commit() renames it to its entry name and trims the folder, or
 * discard() drops it. Each path built from a key passes validKey() first.
 */
#include "downloads/TBTrackCache.h"

#include "core/TBAudioItem.h"
#include "core/TBSettings.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>

namespace {

const QString entrySuffix = QStringLiteral(".mp3");
const QString partialSuffix = QStringLiteral(".part.mp3");

// Keys come from VK's numeric ids; anything else never names a file.
bool validKey(const QString &key) {
    // Digits, one underscore and an optional leading minus leave no room for a slash or dot, so a
    // key cannot lead out of the folder.
    static const QRegularExpression pattern(QStringLiteral("^-?[0-9]+_[0-9]+$"));
    return pattern.match(key).hasMatch();
}

} // namespace

QString TBTrackCache::defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/tunebox/tracks");
}

qint64 TBTrackCache::limitFromSettings() {
    return std::max<qint64>(0, TBSettings::integerValue(TBSettings::TrackCacheSize)) * mebibyte;
}

QString TBTrackCache::keyOf(const TBAudioItem &track) {
    const QString key = track.ownerId() + QLatin1Char('_') + track.vkID();
    // Owner -12 and id 34 give "-12_34"; a missing id gives "-12_", which fails the pattern.
    return validKey(key) ? key : QString();
}

TBTrackCache::TBTrackCache(const QString &folder, qint64 limitBytes) : m_folder(folder), m_limit(limitBytes) {
    QDir().mkpath(m_folder);
    // This deletes partial files under any key, so the cache must be made before a download into
    // the folder starts.
    removePartials();
    trim();
}

void TBTrackCache::setLimitBytes(qint64 bytes) {
    m_limit = bytes;
    trim();
}

QString TBTrackCache::entryFile(const QString &key) const {
    if (!validKey(key))
        return {};
    const QString path = QDir(m_folder).filePath(key + entrySuffix);
    return QFileInfo(path).isFile() ? path : QString();
}

QString TBTrackCache::find(const QString &key) {
    const QString path = entryFile(key);
    if (!path.isEmpty()) {
        QFile file(path);
        // setFileTime() needs an open file, and ReadWrite opens it without truncating. If opening
        // fails the path is still returned, and only the entry's place in the eviction order stays
        // old.
        if (file.open(QIODevice::ReadWrite))
            file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    }
    return path;
}

QString TBTrackCache::partialFile(const QString &key) const {
    return validKey(key) ? QDir(m_folder).filePath(key + partialSuffix) : QString();
}

bool TBTrackCache::commit(const QString &key) {
    const QString partial = partialFile(key);
    if (partial.isEmpty() || !QFileInfo(partial).isFile() || QFileInfo(partial).size() == 0) {
        discard(key);
        return false;
    }
    const QString entry = QDir(m_folder).filePath(key + entrySuffix);
    // QFile::rename() does not overwrite, so an earlier entry of the same key has to go first.
    QFile::remove(entry);
    if (!QFile::rename(partial, entry)) {
        discard(key);
        return false;
    }
    // An entry larger than the whole limit is removed again here, so true does not promise that
    // find() will return it.
    trim();
    return true;
}

void TBTrackCache::discard(const QString &key) {
    const QString partial = partialFile(key);
    if (!partial.isEmpty())
        QFile::remove(partial);
}

qint64 TBTrackCache::sizeBytes() const {
    qint64 total = 0;
    const QFileInfoList entries =
        QDir(m_folder).entryInfoList({QStringLiteral("*") + entrySuffix}, QDir::Files);
    for (const QFileInfo &info : entries) {
        // "*.mp3" matches "*.part.mp3" as well, hence the check by name.
        if (!info.fileName().endsWith(partialSuffix))
            total += info.size();
    }
    return total;
}

void TBTrackCache::clear() {
    const QFileInfoList entries =
        QDir(m_folder).entryInfoList({QStringLiteral("*") + entrySuffix}, QDir::Files);
    for (const QFileInfo &info : entries)
        QFile::remove(info.filePath());
}

void TBTrackCache::trim() {
    QFileInfoList entries = QDir(m_folder).entryInfoList({QStringLiteral("*") + entrySuffix}, QDir::Files);
    entries.removeIf([](const QFileInfo &info) { return info.fileName().endsWith(partialSuffix); });
    // The one used longest ago first.
    std::sort(entries.begin(), entries.end(),
              [](const QFileInfo &a, const QFileInfo &b) { return a.lastModified() < b.lastModified(); });
    qint64 total = 0;
    for (const QFileInfo &info : entries)
        total += info.size();
    // With entries of 5, 4 and 3 MiB, oldest first, and a limit of 8, removing the first brings 12
    // down to 7 and the loop stops.
    for (const QFileInfo &info : entries) {
        if (total <= m_limit)
            break;
        // A file that cannot be removed still counts, so the next oldest is tried instead.
        if (QFile::remove(info.filePath()))
            total -= info.size();
    }
}

void TBTrackCache::removePartials() {
    const QFileInfoList partials =
        QDir(m_folder).entryInfoList({QStringLiteral("*") + partialSuffix}, QDir::Files);
    for (const QFileInfo &info : partials)
        QFile::remove(info.filePath());
}
