#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

// Looks at the ID3v2 tag of an mp3 the way tests need it: how long the tag in
// front is, what follows it, and the tags ffprobe reads.
namespace TBTagProbe {

// Length of the ID3v2 tag at the start of the bytes (0 when there is none).
inline qsizetype id3v2Length(const QByteArray &bytes) {
    if (bytes.size() < 10 || !bytes.startsWith("ID3")) {
        return 0;
    }
    qsizetype size = 0;
    for (int i = 6; i < 10; ++i) {
        size = (size << 7) | (quint8(bytes.at(i)) & 0x7f);
    }
    const bool footer = quint8(bytes.at(5)) & 0x10;
    return 10 + size + (footer ? 10 : 0);
}

// Everything after the ID3v2 tag: the audio frames and any tag at the end.
inline QByteArray afterTag(const QByteArray &bytes) {
    return bytes.mid(id3v2Length(bytes));
}

// The format tags of a file as ffprobe reads them (empty when it cannot).
inline QJsonObject ffprobeTags(const QString &path) {
    QProcess probe;
    probe.start(QStringLiteral("ffprobe"), {"-v", "error", "-show_format", "-of", "json", path});
    if (!probe.waitForFinished(30000) || probe.exitCode() != 0) {
        return {};
    }
    return QJsonDocument::fromJson(probe.readAllStandardOutput())
        .object()
        .value("format")
        .toObject()
        .value("tags")
        .toObject();
}

} // namespace TBTagProbe
