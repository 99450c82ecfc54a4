#include "core/TBDownloadsDirectory.h"

#include "core/TBSettings.h"

#include <QDir>
#include <QFileInfo>

QString missingDownloadsFolder() {
    const QString chosen = TBSettings::stringValue(TBSettings::DownloadPathSecureBookmark);
    if (chosen.isEmpty() || !QFileInfo(chosen).isAbsolute() || QFileInfo(chosen).isDir())
        return QString();
    return QDir::cleanPath(chosen);
}

QUrl downloadsDirectory() {
    const QString chosen = TBSettings::stringValue(TBSettings::DownloadPathSecureBookmark);
    if (!chosen.isEmpty()) {
        const QFileInfo info(chosen);
        if (info.isAbsolute() && info.isDir())
            return QUrl::fromLocalFile(QDir::cleanPath(info.absoluteFilePath()));
    }
    // The user's Downloads folder may not exist yet on a fresh account: make
    // it, as a download into it would otherwise fail.
    const QString location = TBSettings::downloadsLocation();
    if (!location.isEmpty() && !QFileInfo(location).isDir())
        QDir().mkpath(location);
    return QUrl::fromLocalFile(location);
}
