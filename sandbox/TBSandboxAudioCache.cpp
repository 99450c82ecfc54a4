#include "TBSandboxAudioCache.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QLockFile>
#include <QMap>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

constexpr int kToolTimeoutMs = 120000;
// Tracks up to an hour are made in one go; longer ones are joined from pieces
// of ten minutes.
constexpr int kLongestWhole = 3600;
constexpr int kPieceDuration = 600;

// A tone per duration so that different tracks sound different (semitones apart).
QString toneFrequency(int duration) {
    const int step = (duration * 7) % 24;
    return QString::number(220.0 * std::pow(2.0, step / 12.0), 'f', 2);
}

} // namespace

QString TBSandboxAudioCache::fileName(int duration, int kbps) {
    return QStringLiteral("tone-v2-d%1-b%2.mp3").arg(duration).arg(kbps);
}

bool TBSandboxAudioCache::isComplete(const QString &path, int duration, int kbps) const {
    // A constant-bitrate file holds at least bitrate × duration bits of audio frames.
    const QFileInfo info(path);
    return info.exists() && info.size() >= qint64(kbps) * 125 * duration;
}

bool TBSandboxAudioCache::prepare(const QSet<QPair<int, int>> &formats, QString *error) {
    if (!QDir().mkpath(m_directory)) {
        *error = QStringLiteral("cannot create %1").arg(m_directory);
        return false;
    }
    const QDir dir(m_directory);
    QList<QPair<int, int>> missing;
    for (const auto &f : formats) {
        if (!isComplete(dir.filePath(fileName(f.first, f.second)), f.first, f.second))
            missing.append(f);
    }
    if (!missing.isEmpty()) {
        QLockFile lock(dir.filePath(QStringLiteral(".generate.lock")));
        lock.setStaleLockTime(0); // only a dead owner makes the lock stale, however long the making takes
        if (!lock.lock()) {
            *error = QStringLiteral("cannot lock %1").arg(m_directory);
            return false;
        }
        // Another sandbox may have made some while we waited for the lock.
        QList<QPair<int, int>> stillMissing;
        for (const auto &f : missing) {
            if (!isComplete(dir.filePath(fileName(f.first, f.second)), f.first, f.second))
                stillMissing.append(f);
        }
        // Leftovers of an interrupted run (only the lock holder writes temporary files).
        for (const QString &leftover : dir.entryList({QStringLiteral("*.tmp")}, QDir::Files))
            QFile::remove(dir.filePath(leftover));
        if (!stillMissing.isEmpty()) {
            std::sort(stillMissing.begin(), stillMissing.end());
            std::fprintf(stderr, "tunebox-sandbox: making %d mp3 files in %s\n", int(stillMissing.size()),
                         qPrintable(m_directory));
            if (!generate(stillMissing, error))
                return false;
        }
    }
    m_files.clear();
    const QLocale c = QLocale::c();
    for (const auto &f : formats) {
        const QFileInfo info(dir.filePath(fileName(f.first, f.second)));
        File file;
        file.path = info.absoluteFilePath();
        file.size = info.size();
        file.etag = '"' + info.completeBaseName().toUtf8() + '-' + QByteArray::number(file.size, 16) + '"';
        file.lastModified =
            c.toString(info.lastModified().toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'"))
                .toUtf8();
        m_files.insert(f, file);
    }
    return true;
}

bool TBSandboxAudioCache::generate(const QList<QPair<int, int>> &formats, QString *error) {
    const QDir dir(m_directory);
    // Runs the commands a core each at a time; false when one fails.
    const auto runAll = [](const QList<QStringList> &commands) {
        const qsizetype width = std::max(1, QThread::idealThreadCount());
        for (qsizetype first = 0; first < commands.size(); first += width) {
            std::vector<std::unique_ptr<QProcess>> running;
            for (const QStringList &command : commands.mid(first, width)) {
                running.push_back(std::make_unique<QProcess>());
                running.back()->setProcessChannelMode(QProcess::ForwardedOutputChannel);
                running.back()->start(command.first(), command.mid(1));
            }
            for (auto &process : running) {
                if (!process->waitForFinished(kToolTimeoutMs) ||
                    process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0)
                    return false;
            }
        }
        return true;
    };
    // One raw tone per piece (sox), then one encoding per piece (lame, constant bitrate). 32 kHz mono
    // keeps the making quick and still allows every MPEG-1 bitrate up to 320 kbps. A track of at most an
    // hour is one piece. A longer one is made of ten-minute pieces and the rest, encoded without the Info
    // frame (which would give a player the length of the first piece only) and joined: constant-bitrate
    // frames follow each other like that in any mp3.
    struct Piece {
        int duration = 0;
        QString raw;
        QString mp3;
    };
    QList<QList<Piece>> piecesOf; // per format, in order of the joined file
    QMap<QString, QStringList> synthByRaw;
    QMap<QString, QStringList> encodeByMp3;
    QStringList temporaries;
    for (const auto &format : formats) {
        const int duration = format.first;
        const int kbps = format.second;
        const QString frequency = toneFrequency(duration);
        QList<Piece> pieces;
        const bool single = duration <= kLongestWhole;
        const int pieceDuration = single ? duration : kPieceDuration;
        for (int start = 0; start < duration; start += pieceDuration) {
            Piece piece;
            piece.duration = std::min(pieceDuration, duration - start);
            piece.raw =
                dir.filePath(QStringLiteral("tone-d%1-f%2.raw.tmp").arg(piece.duration).arg(frequency));
            piece.mp3 = single ? dir.filePath(fileName(duration, kbps) + QStringLiteral(".tmp"))
                               : dir.filePath(QStringLiteral("piece-d%1-f%2-b%3.mp3.tmp")
                                                  .arg(piece.duration)
                                                  .arg(frequency)
                                                  .arg(kbps));
            synthByRaw.insert(piece.raw, {"sox",
                                          "-q",
                                          "-n",
                                          "-r",
                                          "32000",
                                          "-c",
                                          "1",
                                          "-b",
                                          "16",
                                          "-e",
                                          "signed-integer",
                                          "-t",
                                          "raw",
                                          piece.raw,
                                          "synth",
                                          QString::number(piece.duration),
                                          "sine",
                                          frequency,
                                          "vol",
                                          "0.3"});
            QStringList encode{"lame",
                               "--quiet",
                               "-r",
                               "-s",
                               "32",
                               "--bitwidth",
                               "16",
                               "--signed",
                               "--little-endian",
                               "-m",
                               "m",
                               "--cbr",
                               "-b",
                               QString::number(kbps),
                               "-q",
                               "9"};
            if (!single)
                encode << "-t";
            encodeByMp3.insert(piece.mp3, encode << piece.raw << piece.mp3);
            pieces.append(piece);
        }
        piecesOf.append(pieces);
        temporaries.append(dir.filePath(fileName(duration, kbps) + QStringLiteral(".tmp")));
    }
    const auto join = [&](qsizetype i) {
        const QList<Piece> &pieces = piecesOf.at(i);
        if (pieces.size() == 1)
            return true;
        QFile target(temporaries.at(i));
        if (!target.open(QIODevice::WriteOnly))
            return false;
        for (const Piece &piece : pieces) {
            QFile source(piece.mp3);
            if (!source.open(QIODevice::ReadOnly))
                return false;
            while (!source.atEnd()) {
                const QByteArray block = source.read(4 * 1024 * 1024);
                if (block.isEmpty() || target.write(block) != block.size())
                    return false;
            }
        }
        return target.flush();
    };
    bool made = runAll(synthByRaw.values()) && runAll(encodeByMp3.values());
    for (qsizetype i = 0; made && i < formats.size(); ++i)
        made = join(i);
    for (const QString &raw : synthByRaw.keys())
        QFile::remove(raw);
    for (const QList<Piece> &pieces : std::as_const(piecesOf)) {
        if (pieces.size() > 1) {
            for (const Piece &piece : pieces)
                QFile::remove(piece.mp3);
        }
    }
    for (qsizetype i = 0; i < formats.size(); ++i) {
        const QString final = dir.filePath(fileName(formats.at(i).first, formats.at(i).second));
        if (!made || !isComplete(temporaries.at(i), formats.at(i).first, formats.at(i).second)) {
            *error = QStringLiteral("sox and lame could not make %1 (are they installed?)").arg(final);
            for (const QString &temporary : std::as_const(temporaries))
                QFile::remove(temporary);
            return false;
        }
        // rename(2) replaces atomically: readers see either no file or the whole file.
        if (std::rename(QFile::encodeName(temporaries.at(i)).constData(),
                        QFile::encodeName(final).constData()) != 0) {
            *error = QStringLiteral("cannot rename %1").arg(temporaries.at(i));
            return false;
        }
    }
    return true;
}

const TBSandboxAudioCache::File *TBSandboxAudioCache::file(int duration, int kbps) const {
    const auto it = m_files.constFind({duration, kbps});
    return it == m_files.constEnd() ? nullptr : &*it;
}
