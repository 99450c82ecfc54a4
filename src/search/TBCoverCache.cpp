/*
 * Keeps an index in memory of the picture files in one folder, filled by a scan at construction
 * and changed by storing, eviction and the discovery that a file has gone. A lookup answers from
 * the index or starts a fetch; the answer is turned into a bounded PNG, written, indexed and
 * followed by eviction before coverReady goes out. The total size is a running sum kept by hand,
 * so it must change wherever an entry is added or taken away. An address stays in m_fetching from
 * the request to its answer, which keeps a second request for it from starting.
 */
#include "search/TBCoverCache.h"

#include "core/TBNetworkManager.h"
#include "search/TBCoverImage.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>

QString TBCoverCache::defaultDirectory() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) +
           QStringLiteral("/tunebox/covers");
}

TBCoverCache::TBCoverCache(ClientProvider client, const QString &directory, QObject *parent)
    : QObject(parent), m_client(std::move(client)), m_directory(directory) {
    // Nothing is evicted during the scan: a folder above the limit shrinks at the next
    // setSizeLimit or stored picture.
    const QFileInfoList files = QDir(m_directory).entryInfoList(QDir::Files);
    for (const QFileInfo &info : files) {
        // Files of ours are "<40 hex digits>.<extension>"; anything else is left alone.
        static const QRegularExpression ours(QStringLiteral("^[0-9a-f]{40}\\.(png|jpg|gif|webp)$"));
        if (!ours.match(info.fileName()).hasMatch())
            continue;
        // The 40 digits equal what keyOf gives for the address, so files of an earlier run are
        // found although their addresses are not kept anywhere.
        const QString key = info.completeBaseName();
        m_entries.insert(key, {info.absoluteFilePath(), info.size(), info.lastModified()});
        m_size += info.size();
    }
}

QString TBCoverCache::keyOf(const QString &url) {
    // SHA-1 in hex is 40 lower-case digits, the form the constructor's pattern expects; with
    // another hash the files on disk would no longer be recognised.
    return QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha1).toHex());
}

void TBCoverCache::setSizeLimit(qint64 bytes) {
    // A negative limit counts as 0, which empties the folder and makes store refuse each picture.
    m_sizeLimit = qMax<qint64>(0, bytes);
    shrinkTo(m_sizeLimit);
}

QString TBCoverCache::cachedFile(const QString &url) const {
    if (url.isEmpty())
        return {};
    // Answers from the index without looking at the disk, unlike cover(), which drops an entry
    // whose file has gone.
    const auto it = m_entries.constFind(keyOf(url));
    return it == m_entries.constEnd() ? QString() : it->file;
}

QString TBCoverCache::cover(const QString &url) {
    if (url.isEmpty())
        return {};
    const auto it = m_entries.find(keyOf(url));
    if (it != m_entries.end()) {
        if (QFileInfo::exists(it->file)) {
            markUsed(*it);
            return it->file;
        }
        // Removed behind our back: fetch it again.
        m_size -= it->size;
        m_entries.erase(it);
    }
    if (!m_fetching.contains(url))
        fetch(url);
    return {};
}

void TBCoverCache::fetch(const QString &url) {
    // Without a client the address is not marked and no signal is emitted, so a later cover()
    // simply tries again.
    TBNetworkManager *client = m_client ? m_client() : nullptr;
    if (!client)
        return;
    m_fetching.insert(url);
    client->getSmall(
        QUrl(url), this,
        [this, url](const QByteArray &data) {
            // Unmarked before store emits its signal, so that a slot calling cover() from there
            // can start a new fetch.
            m_fetching.remove(url);
            store(url, data);
        },
        [this, url](const TBError &) {
            m_fetching.remove(url);
            Q_EMIT coverFailed(url);
        },
        {}, TBNetworkManager::Lane::Queue, maximumDownloadBytes);
}

void TBCoverCache::store(const QString &url, const QByteArray &answer) {
    QString why;
    const QByteArray data = TBCoverImage::bounded(answer, &why);
    if (data.isEmpty())
        qInfo().noquote() << QStringLiteral("Covers: refused: %1").arg(why);
    // A picture larger than the whole cache could never stay.
    if (data.isEmpty() || data.size() > m_sizeLimit || !QDir().mkpath(m_directory)) {
        Q_EMIT coverFailed(url);
        return;
    }
    const QString key = keyOf(url);
    const QString file = QDir(m_directory).filePath(key + QStringLiteral(".png"));
    // QSaveFile writes to a temporary file and renames it on commit, so a failed write leaves a
    // former file of that name whole.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit()) {
        qInfo().noquote() << QStringLiteral("Covers: %1 could not be written").arg(file);
        Q_EMIT coverFailed(url);
        return;
    }
    // The old entry's size leaves the sum before the new one enters it. A former file with another
    // extension, such as a .jpg found by the scan, is deleted here since the index will no longer
    // name it.
    const auto old = m_entries.constFind(key);
    if (old != m_entries.constEnd()) {
        m_size -= old->size;
        if (old->file != file)
            QFile::remove(old->file);
    }
    m_entries.insert(key, {file, data.size(), QDateTime::currentDateTimeUtc()});
    m_size += data.size();
    // The new file is spared; as it is no larger than the limit, removing others is enough. With a
    // limit of 100, 90 kept and 30 added, the oldest go until at most 100 remain.
    shrinkTo(m_sizeLimit, key);
    Q_EMIT coverReady(url, file);
}

void TBCoverCache::markUsed(Entry &entry) {
    entry.used = QDateTime::currentDateTimeUtc();
    // Setting the time needs an open file, and ReadWrite, unlike WriteOnly, does not empty it.
    QFile file(entry.file);
    // The modification time carries the use over to the next start.
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(entry.used, QFileDevice::FileModificationTime);
}

void TBCoverCache::shrinkTo(qint64 limit, const QString &keep) {
    if (m_size <= limit)
        return;
    // Sorted from a separate list of keys, because entries are taken out of the hash on the way.
    // Equal times fall back to the order of the keys.
    QList<QPair<QDateTime, QString>> byUse;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        byUse.append({it->used, it.key()});
    std::sort(byUse.begin(), byUse.end());
    for (const auto &[used, key] : std::as_const(byUse)) {
        if (m_size <= limit)
            break;
        if (key == keep)
            continue;
        const Entry entry = m_entries.take(key);
        QFile::remove(entry.file);
        m_size -= entry.size;
    }
}
