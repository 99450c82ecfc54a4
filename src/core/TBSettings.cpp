/*
 * Keeps the user's settings in a QSettings file, over a table of defaults held in memory. Reads go
 * through value(), which takes the stored value or else the default; the typed getters then
 * convert it, since a text format may hand numbers and booleans back as text. A write first makes
 * the file private, then stores the value, and tells TBLiveSetting only when a followed key reads
 * differently afterwards. registerDefaults() has to run before a read that relies on a default, or
 * an absent key gives an invalid QVariant.
 */
#include "core/TBSettings.h"

#include "core/TBLiveSetting.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QStandardPaths>

#include <cmath>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A function-local static, built on the first call, so callers do not depend on the order in which
// static objects are initialised. There is no lock: use it from the GUI thread only.
QVariantMap &registrationDomain() {
    static QVariantMap domain;
    return domain;
}

// A fresh handle each time: QSettings shares the parsed file between handles
// of one process, and a handle writes its changes when it goes away.
QSettings makeStore() {
    // QSettings cannot be copied or moved; returning the temporary directly works because the
    // caller's object is built in place.
    return QSettings(QSettings::defaultFormat(), QSettings::UserScope, QStringLiteral("tunebox"),
                     QStringLiteral("tunebox"));
}

// The store holds the download history (local paths) and track addresses
// with their access keys: its file is the user's alone (0600), as the cookie
// jar is. QSettings rewrites the file keeping the mode it finds, so the file
// is made (or an older world-readable one narrowed) before each write.
void keepStorePrivate(const QSettings &store) {
    const QString path = store.fileName();
    if (path.isEmpty())
        return;
    // open() creates the file but not its directories, so a first run needs them made here.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // Without O_TRUNC the settings already in the file survive. The 0600 applies only to a file
    // this call creates; an existing one keeps its mode, say 0644, until the fchmod below narrows
    // it.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && (status.st_mode & 0777) != 0600)
        ::fchmod(fd, 0600);
    ::close(fd);
}

// Truncates toward zero and clamps at the ends, because casting a NaN or an out-of-range double to
// an integer is undefined behaviour.
qint64 saturatedFromDouble(double d) {
    if (std::isnan(d))
        return 0;
    // This is 2^63, one more than the largest qint64, which a double cannot hold exactly. With >=
    // the bound itself saturates too, and anything below it is fit to cast.
    if (d >= 9.2233720368547758e18)
        return std::numeric_limits<qint64>::max();
    if (d <= -9.2233720368547758e18)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(d);
}

qint64 integerFromVariant(const QVariant &v) {
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
        return v.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::ULong:
    case QMetaType::UShort:
    case QMetaType::UChar: {
        const qulonglong u = v.toULongLong();
        // Values above the signed maximum are clamped; a plain cast would turn them negative.
        return u > qulonglong(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                  : qint64(u);
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return saturatedFromDouble(v.toDouble());
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        // Text as QSettings' text formats give it back.
        const QString text = v.toString().trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return 1;
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return 0;
        bool ok = false;
        // Whole numbers are tried before doubles, which lose digits above 2^53. Text that fails
        // here can still be a number: "2.9" gives 2, "1e3" gives 1000, and "9223372036854775808"
        // overflows toLongLong, parses as a double and saturates.
        const qint64 i = text.toLongLong(&ok);
        if (ok)
            return i;
        const double d = text.toDouble(&ok);
        return ok ? saturatedFromDouble(d) : 0;
    }
    default:
        return 0;
    }
}

} // namespace

QStringList TBSettings::keys() {
    // The first 26 follow the rows of defaultTable() and the last seven have no default. Nothing
    // ties the two lists together, so a new key must be added here by hand.
    return {DownloadPath,
            RequestLimit,
            MyMusicLimit,
            StreamLimit,
            FilterKbps,
            UseFullPaths,
            SaveDownloadsHistory,
            DownloadOnDoubleClick,
            AutoPlayNextTrack,
            SortDescriptorColumn,
            SortDescriptorAscending,
            CorrectorForSearchRequest,
            CheckUpdatesOnStart,
            GetMyMusicOnLogin,
            GlobalHotKeys,
            Shuffle,
            Broadcast,
            VolumeDefaultLevel,
            TrackNotifications,
            KeepPlayingInTray,
            EvenLoudness,
            LoudnessTarget,
            Equalizer,
            EqualizerPreamp,
            TrackCacheSize,
            DownloadStallTimeout,
            DownloadsHistory,
            EqualizerGains,
            PartialDownloadFiles,
            TopFrameRect,
            BottomFrameRect,
            TrayNoticeShown,
            DownloadPathSecureBookmark};
}

QString TBSettings::downloadsLocation() {
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

QVariantMap TBSettings::defaultTable() {
    return {
        {DownloadPath, downloadsLocation()},
        {RequestLimit, RequestLimitDefault},
        {MyMusicLimit, MyMusicLimitDefault},
        {StreamLimit, StreamsLimitDefault},
        {FilterKbps, 32},
        {UseFullPaths, false},
        {SaveDownloadsHistory, false},
        {DownloadOnDoubleClick, false},
        {AutoPlayNextTrack, true},
        {SortDescriptorColumn, SortColumnDefault},
        {SortDescriptorAscending, true},
        {CorrectorForSearchRequest, true},
        {CheckUpdatesOnStart, true},
        {GetMyMusicOnLogin, true},
        {GlobalHotKeys, true},
        {Shuffle, false},
        {Broadcast, false},
        {VolumeDefaultLevel, 0.8},
        {TrackNotifications, true},
        {KeepPlayingInTray, true},
        {EvenLoudness, false},
        {LoudnessTarget, -16.0},
        {Equalizer, false},
        {EqualizerPreamp, 0.0},
        {TrackCacheSize, 1024},
        {DownloadStallTimeout, DownloadStallTimeoutDefault},
    };
}

void TBSettings::registerDefaults() {
    registerDefaults(defaultTable());
}

void TBSettings::registerDefaults(const QVariantMap &defaults) {
    // Merges into the domain: keys missing from `defaults` keep what they had. Live settings are
    // not told, even if a followed key now reads differently.
    QVariantMap &domain = registrationDomain();
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        domain.insert(it.key(), it.value());
}

void TBSettings::clearRegisteredDefaults() {
    registrationDomain().clear();
}

QVariant TBSettings::registeredDefault(const QString &key) {
    return registrationDomain().value(key);
}

QVariant TBSettings::value(const QString &key) {
    const QSettings store = makeStore();
    // Presence decides, not content: a stored false, 0 or empty text still hides the default.
    if (store.contains(key))
        return store.value(key);
    return registrationDomain().value(key);
}

// Ignores the registration domain, so a key that has only a default gives false.
bool TBSettings::hasStoredValue(const QString &key) {
    return makeStore().contains(key);
}

void TBSettings::setValue(const QString &key, const QVariant &value) {
    const bool followed = TBLiveSetting::isFollowed(key);
    // The effective value, default included, is what gets compared. Removing a stored 5 where the
    // default is also 5 therefore notifies nobody. Keys that no one follows skip both extra reads.
    const QVariant before = followed ? TBSettings::value(key) : QVariant();
    {
        // The inner block ends the handle's life, and so writes the change, before followers are
        // told. keepStorePrivate() must come ahead of that write.
        QSettings store = makeStore();
        keepStorePrivate(store);
        store.setValue(key, value);
    }
    if (followed && TBSettings::value(key) != before)
        TBLiveSetting::noteChanged(key);
}

void TBSettings::remove(const QString &key) {
    const bool followed = TBLiveSetting::isFollowed(key);
    const QVariant before = followed ? TBSettings::value(key) : QVariant();
    {
        QSettings store = makeStore();
        keepStorePrivate(store);
        store.remove(key);
    }
    if (followed && TBSettings::value(key) != before)
        TBLiveSetting::noteChanged(key);
}

// Constructor and destructor bracket the batch, so an early return from the scope still ends it.
// Each begin needs its end, which is why copying is deleted.
TBSettings::Batch::Batch() {
    TBLiveSetting::beginBatch();
}

TBSettings::Batch::~Batch() {
    TBLiveSetting::endBatch();
}

bool TBSettings::boolValue(const QString &key) {
    const QVariant v = value(key);
    // Text is handled apart because QVariant's own conversion counts most non-empty text as true.
    // Here "yes" and "2" are true, while "abc" is false and so is "0.5", which truncates to 0.
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray) {
        const QString text = v.toString().trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 ||
            text.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0)
            return true;
        return integerFromVariant(v) != 0;
    }
    return v.isValid() && v.toBool();
}

qint64 TBSettings::integerValue(const QString &key) {
    return integerFromVariant(value(key));
}

double TBSettings::doubleValue(const QString &key) {
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1.0 : 0.0;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    // The parse counts only for text, where it allows surrounding spaces: " 0.8 " gives 0.8, and
    // "true" gives 0.0. Other types use QVariant's conversion.
    if (v.typeId() == QMetaType::QString || v.typeId() == QMetaType::QByteArray)
        return ok ? d : 0.0;
    return v.toDouble();
}

QString TBSettings::stringValue(const QString &key) {
    const QVariant v = value(key);
    return v.canConvert<QString>() ? v.toString() : QString();
}

// Numbers and booleans stored as such give empty data, so jsonValue() reads them as Undefined.
QByteArray TBSettings::dataValue(const QString &key) {
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    if (v.typeId() == QMetaType::QString)
        return v.toString().toUtf8();
    return {};
}

void TBSettings::setJson(const QString &key, const QJsonValue &value) {
    // QJsonDocument writes only objects and arrays: write a one-element array
    // and keep the element's text.
    QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Drops the array's brackets: true is written as "[true]", six bytes, and the four from index
    // 1 are "true".
    text = text.mid(1, text.size() - 2);
    setValue(key, text);
}

void TBSettings::setJsonDocument(const QString &key, const QJsonDocument &document) {
    setValue(key, document.toJson(QJsonDocument::Compact));
}

QJsonValue TBSettings::jsonValue(const QString &key) {
    const QByteArray text = dataValue(key);
    if (text.trimmed().isEmpty())
        return QJsonValue(QJsonValue::Undefined);
    QJsonParseError error;
    // Wrapping the text again lets a bare scalar parse. The size check then rejects text holding
    // several values: "1,2" becomes a valid array of two and reads as Undefined.
    const QJsonDocument wrapped = QJsonDocument::fromJson('[' + text + ']', &error);
    if (error.error != QJsonParseError::NoError || !wrapped.isArray() || wrapped.array().size() != 1)
        return QJsonValue(QJsonValue::Undefined);
    return wrapped.array().first();
}

// A stored scalar, though valid for jsonValue(), gives a null document, since only objects and
// arrays can be a QJsonDocument here.
QJsonDocument TBSettings::jsonDocument(const QString &key) {
    const QJsonValue v = jsonValue(key);
    if (v.isObject())
        return QJsonDocument(v.toObject());
    if (v.isArray())
        return QJsonDocument(v.toArray());
    return {};
}

int TBSettings::clampedLimit(const QString &key, int whenZero, int maximum) {
    const qint64 stored = integerValue(key);
    // A negative limit would stop every download or be sent to VK as a
    // negative count; it is treated like an absent one.
    if (stored <= 0)
        return whenZero;
    // Compared in 64 bits before narrowing: 4294967297 cast to int first would typically become 1
    // instead of the maximum.
    if (stored > maximum)
        return maximum;
    return int(stored);
}

// A stored 0 gives 5, 20 stays 20 and 80 gives 50.
int TBSettings::streamsLimit() {
    return clampedLimit(StreamLimit, StreamsLimitDefault, StreamsLimitMaximum);
}

// Default and maximum are both 300, so 0 and 1000 read alike.
int TBSettings::requestLimit() {
    return clampedLimit(RequestLimit, RequestLimitDefault, RequestLimitMaximum);
}

int TBSettings::myMusicLimit() {
    return clampedLimit(MyMusicLimit, MyMusicLimitDefault, MyMusicLimitMaximum);
}

int TBSettings::downloadStallTimeout() {
    return clampedLimit(DownloadStallTimeout, DownloadStallTimeoutDefault, DownloadStallTimeoutMaximum);
}

QString TBSettings::fileName() {
    return makeStore().fileName();
}

bool TBSettings::synchronize() {
    QSettings store = makeStore();
    keepStorePrivate(store);
    // sync() also takes in changes other processes made to the file. The status is read after it,
    // so that it covers this write.
    store.sync();
    return store.status() == QSettings::NoError;
}
