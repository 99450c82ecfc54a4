/*
 * Reads one JSON object from disk and sets an unusable file aside, so that the next read finds
 * none in its place.
 */
#include "core/TBJsonFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QtDebug>

QJsonObject TBJsonFile::readObject(const QString &path, qint64 maxSize, const QString &what) {
    QFile file(path);
    if (!file.exists())
        return {};
    QJsonDocument document;
    if (file.open(QIODevice::ReadOnly) && file.size() <= maxSize)
        document = QJsonDocument::fromJson(file.readAll());
    file.close();
    if (!document.isObject()) {
        const QString aside = path + QStringLiteral(".broken");
        // QFile::rename() does not replace an existing file, so an older copy goes first.
        QFile::remove(aside);
        QFile::rename(path, aside);
        qInfo().noquote() << what << aside;
        return {};
    }
    return document.object();
}
