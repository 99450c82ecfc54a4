#pragma once

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

class TBNetworkManager;

// Album covers on disk: each picture is fetched once, through the shared HTTP
// client's queue like every other request (over libcurl, getSmall, which stops
// reading at the limit), and kept as a file in the user's
// cache folder ("<XDG cache>/tunebox/covers"), where the desktop's media
// controls and notifications can read it.
//
// A file is named after its address (a hash of it, with the extension of the
// picture's format), so one cover shared by a whole album is one file and one
// request. Only answers that are pictures are kept, and only as what
// TBCoverImage makes of them: a PNG of at most 512 pixels a side. The folder is held under a size limit:
// after each new file, the files used longest ago go first until the rest fits (a use refreshes a file's
// time, also across restarts through the file's modification time).
class TBCoverCache : public QObject {
    Q_OBJECT
public:
    using ClientProvider = std::function<TBNetworkManager *()>;

    static constexpr qint64 defaultSizeLimit = 32 * 1024 * 1024;
    // A cover's answer past this fails (no album picture is near it).
    static constexpr qint64 maximumDownloadBytes = 4 * 1024 * 1024;

    // "<XDG cache>/tunebox/covers" (under QStandardPaths::GenericCacheLocation).
    static QString defaultDirectory();

    // The client is asked for on every fetch (the window may replace it);
    // without one nothing is fetched. The folder is read at once and created
    // on the first file.
    explicit TBCoverCache(ClientProvider client, const QString &directory = defaultDirectory(),
                          QObject *parent = nullptr);

    QString directory() const { return m_directory; }
    qint64 sizeLimit() const { return m_sizeLimit; }
    // Applies at once: files are removed until the folder fits.
    void setSizeLimit(qint64 bytes);
    // Bytes of the files kept.
    qint64 size() const { return m_size; }

    // The cover's file when it is cached (and marks it as just used), else
    // empty; then, unless a fetch of that address is under way already, it is
    // fetched, and coverReady or coverFailed follows. An empty address gives
    // an empty path and fetches nothing.
    QString cover(const QString &url);
    // The cached file without using or fetching it; empty when not cached.
    QString cachedFile(const QString &url) const;
    bool isFetching(const QString &url) const { return m_fetching.contains(url); }

Q_SIGNALS:
    void coverReady(const QString &url, const QString &file);
    // The fetch failed or its answer was no picture; a later cover() tries again.
    void coverFailed(const QString &url);

private:
    struct Entry {
        QString file;
        qint64 size = 0;
        QDateTime used;
    };
    static QString keyOf(const QString &url);
    void fetch(const QString &url);
    void store(const QString &url, const QByteArray &answer);
    void shrinkTo(qint64 limit, const QString &keep = {});
    void markUsed(Entry &entry);

    ClientProvider m_client;
    QString m_directory;
    qint64 m_sizeLimit = defaultSizeLimit;
    qint64 m_size = 0;
    QHash<QString, Entry> m_entries; // by key (the hash of the address)
    QSet<QString> m_fetching;        // addresses
};
