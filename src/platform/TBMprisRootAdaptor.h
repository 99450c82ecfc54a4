#pragma once

#include <QDBusAbstractAdaptor>
#include <QString>
#include <QStringList>

class TBMprisService;

// The org.mpris.MediaPlayer2 interface of a TBMprisService: who the player is
// and the window-level commands. It only forwards to the service.
class TBMprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ supportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ supportedMimeTypes)
public:
    explicit TBMprisRootAdaptor(TBMprisService *service);
    ~TBMprisRootAdaptor() override;

    bool canQuit() const { return true; }
    bool canRaise() const { return true; }
    bool hasTrackList() const { return false; }
    QString identity() const;
    QString desktopEntry() const;
    // OpenUri takes links into the VK site.
    QStringList supportedUriSchemes() const;
    QStringList supportedMimeTypes() const { return {}; }

public Q_SLOTS:
    void Raise();
    void Quit();

private:
    TBMprisService *m_service = nullptr;
};
