#pragma once

#include <QString>
#include <QtGlobal>

class TBAudioItem;

// The cache of played tracks: one mp3 file per track, named by the track's
// id ("<owner>_<id>.mp3"), in a folder under the user's cache folder, kept
// under a size limit by removing the tracks used longest ago (a file's
// modification time is when it was last used).
//
// An entry is whole or absent: it is written as "<key>.part.mp3" beside its
// name and renamed only once complete (commit). Partial files that a crashed
// run left are removed when the cache is made, and are never found.
// Everything runs on the GUI thread.
class TBTrackCache {
public:
    static constexpr qint64 mebibyte = 1024 * 1024;
    static constexpr qint64 defaultLimitBytes = 1024 * mebibyte;

    // ~/.cache/tunebox/tracks (under $XDG_CACHE_HOME when set).
    static QString defaultFolder();
    // The limit of the settings ("Track Cache Size", MiB; 0 or less keeps nothing).
    static qint64 limitFromSettings();
    // The key of a track: "<owner_id>_<vkID>", or empty without both ids.
    static QString keyOf(const TBAudioItem &track);

    explicit TBTrackCache(const QString &folder = defaultFolder(), qint64 limitBytes = defaultLimitBytes);

    const QString &folder() const { return m_folder; }
    qint64 limitBytes() const { return m_limit; }
    // A lower limit removes entries at once.
    void setLimitBytes(qint64 bytes);

    // The whole entry's file, or empty. find() also marks it as used now.
    QString entryFile(const QString &key) const;
    QString find(const QString &key);
    // Where an entry is written before commit.
    QString partialFile(const QString &key) const;
    // The partial file becomes the entry; then entries used longest ago go
    // until the cache fits its limit. False when there is no partial file or
    // it cannot be renamed.
    bool commit(const QString &key);
    void discard(const QString &key);

    // Bytes of the whole entries.
    qint64 sizeBytes() const;
    void clear();

private:
    void trim();
    void removePartials();

    QString m_folder;
    qint64 m_limit = defaultLimitBytes;
};
