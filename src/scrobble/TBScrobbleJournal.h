#pragma once

#include "scrobble/TBListen.h"

#include <QHash>
#include <QList>
#include <QString>

// The scrobbling state that must outlive the program: for each service
// ("lastfm", "listenbrainz") the connected account (its name and its secret:
// Last.fm's session key or the ListenBrainz token) and the listens it has not
// accepted yet, oldest first.
//
// One JSON file, private to the user (mode 0600), replaced whole and
// atomically (QSaveFile) on every change: a crash or kill at any moment
// leaves either the old or the new contents. A file that cannot be read as
// one is moved aside to "<path>.broken" (so nothing in it is lost by being
// overwritten) and the journal starts empty.
class TBScrobbleJournal {
public:
    struct Account {
        QString user;
        QString secret;
        bool isConnected() const { return !secret.isEmpty(); }
    };

    explicit TBScrobbleJournal(const QString &path);
    // "scrobbling.json" in the program's data folder.
    static QString defaultPath();

    void load();

    Account account(const QString &service) const;
    // Connecting or disconnecting; a new account starts with no listens
    // waiting (those of the account before are dropped).
    void setAccount(const QString &service, const Account &account);

    QList<TBListen> listens(const QString &service) const;
    void append(const QString &service, const TBListen &listen);
    // The first count listens are done with: they are replaced by kept (those
    // of them still to be sent), in order.
    void replaceFirst(const QString &service, qsizetype count, const QList<TBListen> &kept);

    // False when the last write failed (the state is still held in memory
    // and written again with the next change).
    bool isWritten() const { return m_written; }

private:
    struct Entry {
        Account account;
        QList<TBListen> listens;
    };
    void commit();

    QString m_path;
    QHash<QString, Entry> m_entries;
    bool m_written = true;
};
