#pragma once

#include <QJsonDocument>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

// The per-user settings store: QSettings (organisation and application
// "tunebox", QSettings' default format) with a registration domain on top.
//
// Registered defaults live in memory only and are never written. A stored
// value always wins over the registered default; removing the stored value
// brings the default back. Everything runs on the GUI thread.
//
// Keys contain spaces and are part of the stored format: never rename them.
class TBSettings {
public:
    static inline const QString DownloadPath = QStringLiteral("Download Path");
    static inline const QString RequestLimit = QStringLiteral("Request Limit");
    static inline const QString MyMusicLimit = QStringLiteral("My Music Limit");
    static inline const QString StreamLimit = QStringLiteral("Stream Limit");
    static inline const QString FilterKbps = QStringLiteral("Filter Kbps");
    static inline const QString UseFullPaths = QStringLiteral("Use Full Paths");
    static inline const QString SaveDownloadsHistory = QStringLiteral("Save Downloads History");
    static inline const QString DownloadOnDoubleClick = QStringLiteral("Download on Double Click / or Play");
    static inline const QString AutoPlayNextTrack = QStringLiteral("Auto Play Next Track");
    static inline const QString SortDescriptorColumn = QStringLiteral("Sort Descriptor Column");
    static inline const QString SortDescriptorAscending = QStringLiteral("Sort Descriptor Ascending");
    static inline const QString CorrectorForSearchRequest = QStringLiteral("Corrector for search request");
    static inline const QString CheckUpdatesOnStart = QStringLiteral("Check updates on program start");
    static inline const QString GetMyMusicOnLogin = QStringLiteral("Get My Music OnLogin");
    static inline const QString GlobalHotKeys = QStringLiteral("Global hot keys");
    static inline const QString Shuffle = QStringLiteral("Shuffle");
    static inline const QString Broadcast = QStringLiteral("Broadcast");
    static inline const QString VolumeDefaultLevel = QStringLiteral("Volume Default Level");
    // A desktop notification for each new track.
    static inline const QString TrackNotifications = QStringLiteral("Track Notifications");
    // With a tray icon, closing the window hides it and playback goes on.
    static inline const QString KeepPlayingInTray = QStringLiteral("Keep Playing in Tray");
    // The sound: an even loudness and its target in LUFS, the equalizer, its
    // pre-amplifier in dB, its ten gains in dB (a JSON array) and its preset.
    static inline const QString EvenLoudness = QStringLiteral("Even Loudness");
    static inline const QString LoudnessTarget = QStringLiteral("Loudness Target");
    static inline const QString Equalizer = QStringLiteral("Equalizer");
    static inline const QString EqualizerPreamp = QStringLiteral("Equalizer Preamp");
    static inline const QString EqualizerGains = QStringLiteral("Equalizer Gains");
    // The largest size of the cache of played tracks, in MiB.
    static inline const QString TrackCacheSize = QStringLiteral("Track Cache Size");
    // Seconds without a byte after which a download counts as stalled.
    static inline const QString DownloadStallTimeout = QStringLiteral("Download Stall Timeout");
    // Keys without a registered default.
    static inline const QString DownloadsHistory = QStringLiteral("Downloads History");
    // The partial files of unfinished downloads, kept whether or not the list
    // is, so that the next start can remove those a crashed run left.
    static inline const QString PartialDownloadFiles = QStringLiteral("Partial Download Files");
    static inline const QString TopFrameRect = QStringLiteral("Top Frame Rect");
    static inline const QString BottomFrameRect = QStringLiteral("Bottom Frame Rect");
    // Set once the user has been told that the closed window went to the tray.
    static inline const QString TrayNoticeShown = QStringLiteral("Tray Notice Shown");
    // The chosen download folder's path (what a security-scoped bookmark is
    // elsewhere).
    static inline const QString DownloadPathSecureBookmark = QStringLiteral("Download Path Secure Bookmark");

    // The value "Sort Descriptor Column" holds while the results are unsorted.
    static inline const QString SortColumnDefault = QStringLiteral("default");

    // Bounds of the clamping getters: the result for a stored 0 (or an absent,
    // non-numeric or negative value) and the maximum.
    static constexpr int StreamsLimitDefault = 5;
    static constexpr int StreamsLimitMaximum = 50;
    static constexpr int RequestLimitDefault = 300;
    static constexpr int RequestLimitMaximum = 300;
    static constexpr int MyMusicLimitDefault = 300;
    static constexpr int MyMusicLimitMaximum = 6000;
    static constexpr int DownloadStallTimeoutDefault = 30;
    static constexpr int DownloadStallTimeoutMaximum = 3600;

    // Every key, those with a registered default first, in registration order.
    static QStringList keys();

    // The whole default table, made afresh (the Downloads folder is looked up
    // without creating it).
    static QVariantMap defaultTable();
    // Installs the whole default table into the registration domain.
    static void registerDefaults();
    // Adds (or replaces) registered defaults; nothing is written to disk.
    static void registerDefaults(const QVariantMap &defaults);
    // Empties the registration domain.
    static void clearRegisteredDefaults();
    static QVariant registeredDefault(const QString &key);

    // The stored value, else the registered default, else an invalid QVariant.
    static QVariant value(const QString &key);
    static bool hasStoredValue(const QString &key);
    static void setValue(const QString &key, const QVariant &value);
    // Removes the stored value; the registered default (if any) shows again.
    static void remove(const QString &key);
    // Writes made while one is alive reach the live settings (TBLiveSetting)
    // that follow them together when the outermost one ends: a live setting
    // that follows several of the keys written is told once.
    class Batch {
    public:
        Batch();
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;
    };

    // Typed readings. Absent values read as false, 0, 0.0, "" and empty data.
    // boolValue accepts true/false, 1/0 and their texts.
    static bool boolValue(const QString &key);
    // A boolean reads as 1 or 0; a real number is truncated; a text that is
    // not a number reads as 0. Values beyond 64 bits saturate.
    static qint64 integerValue(const QString &key);
    static double doubleValue(const QString &key);
    static QString stringValue(const QString &key);
    static QByteArray dataValue(const QString &key);

    // "Keyed archive" values: a JSON value stored as its compact JSON text.
    static void setJson(const QString &key, const QJsonValue &value);
    static void setJsonDocument(const QString &key, const QJsonDocument &document);
    // Undefined when the key is absent or does not hold valid JSON.
    static QJsonValue jsonValue(const QString &key);
    // Null when the key is absent or does not hold a JSON object or array.
    static QJsonDocument jsonDocument(const QString &key);

    // Clamping getters of the three limits.
    static int streamsLimit();
    static int requestLimit();
    static int myMusicLimit();
    // "Download Stall Timeout" in seconds: 0 gives 30, values above an hour an hour.
    static int downloadStallTimeout();

    // Writes pending changes to disk; false when the store cannot be written.
    static bool synchronize();
    // The file the settings are kept in (it need not exist yet).
    static QString fileName();

    // The user's Downloads folder (not created).
    static QString downloadsLocation();

private:
    static int clampedLimit(const QString &key, int whenZero, int maximum);
};
