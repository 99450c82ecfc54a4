/*
 * Picks the downloads folder: the stored path when it is an absolute path to an existing
 * directory, otherwise the location that TBSettings supplies.
 */
#include "app/TBDownloadsDirectory.h"

#include "app/TBSettings.h"

#include <QDir>
#include <QFileInfo>

QUrl downloadsDirectory() {
    const QString chosen = TBSettings::stringValue(TBSettings::DownloadPathSecureBookmark);
    if (!chosen.isEmpty()) {
        const QFileInfo info(chosen);
        if (info.isAbsolute() && info.isDir())
            return QUrl::fromLocalFile(QDir::cleanPath(info.absoluteFilePath()));
    }
    return QUrl::fromLocalFile(TBSettings::downloadsLocation());
}
