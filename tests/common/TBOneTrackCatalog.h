#pragma once

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

// Writes a catalogue for tunebox-sandbox (--catalog) whose only user
// ("bench" / "bench", id 1) has one track (id 1) of the given title, length
// and bitrate; false when it cannot be written.
inline bool writeOneTrackCatalog(const QString &path, const QString &title, int duration, int kbps) {
    const QJsonObject track{{"id", 1},      {"artist", "Bench"}, {"title", title}, {"duration", duration},
                            {"kbps", kbps}, {"date", 1717000000}};
    const QJsonObject user{{"id", 1},          {"first_name", "Bench"}, {"last_name", "User"},
                           {"login", "bench"}, {"password", "bench"},   {"tracks", QJsonArray{track}}};
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(QJsonDocument(QJsonObject{{"app_id", 1}, {"users", QJsonArray{user}}}).toJson()) > 0;
}
