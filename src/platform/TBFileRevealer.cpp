/*
 * Asks the file manager over D-Bus to select a file, and falls back to openFolder() when the bus
 * is not connected or the call returns an error. Both routes end in shown(), whose flag tells
 * which one was taken.
 */
#include "platform/TBFileRevealer.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>
#include <QFileInfo>
#include <QUrl>

namespace {
const char *const kService = "org.freedesktop.FileManager1";
const char *const kObjectPath = "/org/freedesktop/FileManager1";
const char *const kInterface = "org.freedesktop.FileManager1";
} // namespace

TBFileRevealer::TBFileRevealer(QObject *parent) : TBFileRevealer(QDBusConnection::sessionBus(), parent) {}

TBFileRevealer::TBFileRevealer(const QDBusConnection &bus, QObject *parent) : QObject(parent), m_bus(bus) {}

void TBFileRevealer::showItem(const QString &filePath) {
    // Without a connection the fallback runs at once, so shown() is emitted before showItem()
    // returns.
    if (!m_bus.isConnected()) {
        openFolder(filePath);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kObjectPath, kInterface, "ShowItems");
    // ShowItems takes a list of URIs, not paths, so characters such as spaces are percent-encoded.
    const QStringList uris{QUrl::fromLocalFile(filePath).toString(QUrl::FullyEncoded)};
    call << uris << QString();
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, filePath](QDBusPendingCallWatcher *w) {
        w->deleteLater();
        if (w->isError()) {
            qInfo().noquote() << "File manager unavailable:" << w->error().message();
            openFolder(filePath);
            return;
        }
        Q_EMIT shown(filePath, true);
    });
}

void TBFileRevealer::openFolder(const QString &filePath) {
    // The folder is the path without its last part: /music/a.mp3 gives /music.
    const QString folder = QFileInfo(filePath).absolutePath();
    // Calling an empty std::function would throw, so the opener is checked first.
    if (m_folderOpener)
        m_folderOpener(QUrl::fromLocalFile(folder));
    Q_EMIT shown(filePath, false);
}
