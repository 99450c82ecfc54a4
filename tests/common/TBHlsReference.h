#pragma once

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

// What ffmpeg makes of an HLS playlist when it copies the audio stream into a plain mp3 file without
// an Info frame or a tag: the reference for the client's own HLS downloads. Empty when ffmpeg failed.
inline QByteArray ffmpegMp3Copy(const QUrl &playlist) {
    QTemporaryDir dir;
    const QString out = dir.filePath("copy.mp3");
    QProcess ffmpeg;
    ffmpeg.start("ffmpeg", {"-nostdin", "-v", "error", "-y", "-i", playlist.toString(QUrl::FullyEncoded),
                            "-c", "copy", "-f", "mp3", "-write_xing", "0", "-id3v2_version", "0", out});
    if (!ffmpeg.waitForFinished(600000) || ffmpeg.exitStatus() != QProcess::NormalExit ||
        ffmpeg.exitCode() != 0)
        return {};
    QFile file(out);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The MPEG audio frames of an mp3 file: without a leading ID3v2 tag, a trailing ID3v1 tag, or a leading
// Info/Xing frame (which holds no audio).
inline QByteArray mpegAudioFrames(QByteArray data) {
    if (data.startsWith("ID3") && data.size() >= 10) {
        const auto b = [&](int i) { return qint64(quint8(data.at(i)) & 0x7f); };
        const qint64 size = (b(6) << 21) | (b(7) << 14) | (b(8) << 7) | b(9);
        data.remove(0, 10 + size + ((quint8(data.at(5)) & 0x10) ? 10 : 0));
    }
    if (data.size() >= 128 && data.mid(data.size() - 128, 3) == "TAG")
        data.chop(128);
    // An MPEG-1 Layer III frame: 144 × bitrate / sample rate bytes, plus one of padding.
    if (data.size() > 4 && quint8(data.at(0)) == 0xff && (quint8(data.at(1)) & 0xfe) == 0xfa) {
        static const int kbps[] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
        static const int rates[] = {44100, 48000, 32000, 0};
        const int bitrate = kbps[quint8(data.at(2)) >> 4];
        const int rate = rates[(quint8(data.at(2)) >> 2) & 3];
        const int length = rate ? 144 * bitrate * 1000 / rate + ((quint8(data.at(2)) >> 1) & 1) : 0;
        const QByteArray head = data.left(length);
        if (length > 0 && (head.contains("Info") || head.contains("Xing")))
            data.remove(0, length);
    }
    return data;
}
