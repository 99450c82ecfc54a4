#pragma once

#include <QDateTime>
#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>

// Real mp3 files for the catalogue's tracks, one per (duration, bitrate) and shared by every track of
// that format. They are made once with sox (a tone) piped into lame (constant bitrate), so a file lasts
// exactly its duration and its size gives back its bitrate. Several sandboxes may share one folder:
// a lock file serialises the making, and each file appears under its final name only when complete.
class TBSandboxAudioCache {
public:
    struct File {
        QString path;
        qint64 size = 0;
        QByteArray etag;         // strong entity tag, quoted
        QByteArray lastModified; // HTTP date
    };

    explicit TBSandboxAudioCache(const QString &directory) : m_directory(directory) {}

    // Makes the files that are missing and indexes them all. False with *error when sox or lame fail.
    bool prepare(const QSet<QPair<int, int>> &formats, QString *error);
    const File *file(int duration, int kbps) const;

    static QString fileName(int duration, int kbps);

private:
    bool generate(const QList<QPair<int, int>> &formats, QString *error);
    bool isComplete(const QString &path, int duration, int kbps) const;

    QString m_directory;
    QHash<QPair<int, int>, File> m_files;
};
