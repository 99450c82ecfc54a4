/*
 * Keeps accounts and waiting listens in m_entries and mirrors them to a JSON file with one object
 * per service. load() fills the map; after that the getters answer from memory with copies.
 * setAccount(), append() and replaceFirst() change the map first and then call commit(), which
 * writes all of it, so a failed write loses nothing held in memory.
 */
#include "scrobble/TBScrobbleJournal.h"

#include "core/TBJsonFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

constexpr QFileDevice::Permissions privateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
// Years of waiting listens are a few megabytes; anything far larger is not ours.
constexpr qint64 maxFileSize = 64 * 1024 * 1024;

} // namespace

TBScrobbleJournal::TBScrobbleJournal(const QString &path) : m_path(path) {}

QString TBScrobbleJournal::defaultPath() {
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("scrobbling.json"));
}

void TBScrobbleJournal::load() {
    m_entries.clear();
    QFile file(m_path);
    if (!file.exists())
        return;
    // Qt may report the owner's rights under both the Owner and the User flags, so both are
    // accepted. Another bit, such as group read in mode 0644, resets the file to owner read and
    // write before it is read.
    if (file.permissions() & ~(privateFile | QFileDevice::ReadUser | QFileDevice::WriteUser))
        file.setPermissions(privateFile);
    const QJsonObject root = TBJsonFile::readObject(
        m_path, maxFileSize, QStringLiteral("Scrobbling: the journal could not be read and was moved to"));
    for (auto it = root.begin(); it != root.end(); ++it) {
        const QJsonObject object = it.value().toObject();
        Entry entry;
        entry.account.user = object.value(QStringLiteral("user")).toString();
        entry.account.secret = object.value(QStringLiteral("secret")).toString();
        for (const QJsonValue &value : object.value(QStringLiteral("listens")).toArray()) {
            const TBListen listen = TBListen::fromJson(value.toObject());
            if (listen.isComplete())
                entry.listens.append(listen);
        }
        m_entries.insert(it.key(), entry);
    }
}

TBScrobbleJournal::Account TBScrobbleJournal::account(const QString &service) const {
    return m_entries.value(service).account;
}

void TBScrobbleJournal::setAccount(const QString &service, const Account &account) {
    Entry &entry = m_entries[service];
    // The same user with a new secret keeps the waiting listens, so renewing a refused token loses
    // none. Another user name or an empty secret clears them.
    if (entry.account.user != account.user || !account.isConnected())
        entry.listens.clear();
    entry.account = account;
    commit();
}

QList<TBListen> TBScrobbleJournal::listens(const QString &service) const {
    return m_entries.value(service).listens;
}

void TBScrobbleJournal::append(const QString &service, const TBListen &listen) {
    m_entries[service].listens.append(listen);
    commit();
}

void TBScrobbleJournal::replaceFirst(const QString &service, qsizetype count, const QList<TBListen> &kept) {
    QList<TBListen> &listens = m_entries[service].listens;
    // With a, b, c, d waiting, a count of 3 and b kept, the result is b, d: listens appended
    // during a submission stay behind the kept ones.
    listens = kept + listens.mid(std::min(count, listens.size()));
    commit();
}

void TBScrobbleJournal::commit() {
    QJsonObject root;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        // A disconnected service with nothing waiting is left out, which removes it from the file.
        if (!it->account.isConnected() && it->listens.isEmpty())
            continue;
        QJsonArray listens;
        for (const TBListen &listen : it->listens)
            listens.append(listen.toJson());
        root.insert(it.key(), QJsonObject{{QStringLiteral("user"), it->account.user},
                                          {QStringLiteral("secret"), it->account.secret},
                                          {QStringLiteral("listens"), listens}});
    }
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    QSaveFile file(m_path);
    // Cleared first, so that a failed open also counts as a failed write.
    m_written = false;
    if (file.open(QIODevice::WriteOnly)) {
        // Set before writing, so that the secrets go into a file already limited to its owner.
        file.setPermissions(privateFile);
        file.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
        m_written = file.commit();
    }
    if (m_written)
        QFile::setPermissions(m_path, privateFile);
    else
        qInfo().noquote() << "Scrobbling: the journal could not be written:" << m_path;
}
