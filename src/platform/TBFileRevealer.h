#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

// Shows a file in the desktop's file manager with the file selected, through
// the org.freedesktop.FileManager1 D-Bus service. When no file manager answers
// on the bus, the file's folder is opened with the desktop's default handler,
// which the window layer passes in (setFolderOpener).
class TBFileRevealer : public QObject {
    Q_OBJECT
public:
    // Uses the session bus.
    explicit TBFileRevealer(QObject *parent = nullptr);
    // Uses the given bus (tests run their own).
    explicit TBFileRevealer(const QDBusConnection &bus, QObject *parent = nullptr);

    // Asks the file manager to show filePath selected; returns at once. The
    // answer (or the fallback) arrives later and is reported by shown().
    void showItem(const QString &filePath);
    // Opens a folder address with the desktop's default handler.
    void setFolderOpener(std::function<void(const QUrl &)> opener) { m_folderOpener = std::move(opener); }

Q_SIGNALS:
    // inFileManager is true when the file manager accepted the request, false
    // when the folder was handed to the default handler instead.
    void shown(const QString &filePath, bool inFileManager);

private:
    void openFolder(const QString &filePath);

    QDBusConnection m_bus;
    std::function<void(const QUrl &)> m_folderOpener;
};
