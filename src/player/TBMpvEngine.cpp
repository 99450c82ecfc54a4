#include "player/TBMpvEngine.h"

#include "core/TBConfiguration.h"
#include "core/TBTlsTrust.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QTimer>
#include <QtDebug>

#include "player/TBMpvLibrary.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <limits>
#include <utility>

namespace {

// Ids of the observed properties; loadfile requests count up from
// firstLoadRequest. Requests nobody waits for carry 0.
enum ObservedProperty : quint64 {
    pauseReply = 1,
    eofReply,
    durationReply,
    timePosReply,
    speedReply,
    cacheStateReply,
};
constexpr quint64 firstLoadRequest = 1000;

// Looks a key up in an mpv node map; nullptr when absent or not a map.
const mpv_node *mapValue(const mpv_node &node, const char *key) {
    if (node.format != MPV_FORMAT_NODE_MAP || !node.u.list)
        return nullptr;
    for (int i = 0; i < node.u.list->num; ++i) {
        if (qstrcmp(node.u.list->keys[i], key) == 0)
            return &node.u.list->values[i];
    }
    return nullptr;
}

double nodeNumber(const mpv_node *node) {
    if (!node)
        return std::numeric_limits<double>::quiet_NaN();
    if (node->format == MPV_FORMAT_DOUBLE)
        return node->u.double_;
    if (node->format == MPV_FORMAT_INT64)
        return static_cast<double>(node->u.int64);
    return std::numeric_limits<double>::quiet_NaN();
}

bool nodeFlag(const mpv_node *node) {
    return node && node->format == MPV_FORMAT_FLAG && node->u.flag != 0;
}

} // namespace

TBMpvEngine::TBMpvEngine(QObject *parent)
    : TBPlaybackEngine(parent), m_environmentOutput(qgetenv(audioOutputVariable)),
      m_environmentPcmFile(qgetenv(audioFileVariable)), m_periodicTimer(new QTimer(this)) {
    m_periodicTimer->setInterval(std::chrono::seconds(1));
    connect(m_periodicTimer, &QTimer::timeout, this, &TBMpvEngine::emitPeriodicTime);
    // mpv parses numbers with the C library; under a locale with a decimal
    // comma it refuses to start.
    std::setlocale(LC_NUMERIC, "C");
}

mpv_handle *TBMpvEngine::handle() {
    if (!m_startTried)
        start();
    return m_handle;
}

void TBMpvEngine::start() {
    m_startTried = true;
    QString loadError;
    m_mpv = TBMpvLibrary::load(&loadError);
    if (!m_mpv) {
        fail(QStringLiteral("libmpv could not be loaded: %1").arg(loadError));
        return;
    }
    std::setlocale(LC_NUMERIC, "C");
    m_handle = m_mpv->create();
    if (!m_handle) {
        fail(QStringLiteral("mpv_create failed"));
        return;
    }

    const auto option = [this](const char *name, const QByteArray &value) {
        const int result = m_mpv->setOptionString(m_handle, name, value.constData());
        if (result < 0)
            qWarning("mpv option %s: %s", name, m_mpv->errorString(result));
    };

    option("terminal", "no");
    option("config", "no");
    option("load-scripts", "no");
    option("input-default-bindings", "no");
    option("ytdl", "no");
    // mpv's own scripts (the statistics page, the console, the on-screen
    // controller, the conditional profiles) have no screen or keys here;
    // each would hold a Lua state and a thread of its own (some 2.5 MB).
    option("osc", "no");
    option("load-stats-overlay", "no");
    option("load-osd-console", "no");
    option("load-auto-profiles", "no");
    option("vo", "null");
    option("vid", "no");
    option("audio-display", "no");
    option("idle", "yes");
    option("pause", "yes");
    // Stay on the last position at the end of a track, like a paused player,
    // so that the item keeps its duration and can be sought back.
    option("keep-open", "yes");
    option("keep-open-pause", "yes");
    // Buffer local files and streams alike, and allow seeks within the buffer
    // even where the server does not answer range requests.
    option("cache", "yes");
    option("force-seekable", "yes");
    // The next track is opened while the current one ends and its sound
    // follows without the output being closed in between.
    option("gapless-audio", "yes");
    option("prefetch-playlist", "yes");
    option("audio-client-name", "tunebox");
    // Streams are fetched over verified TLS only (mpv trusts any certificate
    // unless told), from the system's authorities or the test's own file.
    option("tls-verify", "yes");
    if (const QString caFile = TBTlsTrust::caFile(); !caFile.isEmpty())
        option("tls-ca-file", QFile::encodeName(caFile));
    // The stream presents the client as the service's other requests do.
    const QString userAgent = TBConfiguration::shared().userAgent();
    if (!userAgent.isEmpty())
        option("user-agent", userAgent.toUtf8());

    option("volume", QByteArray::number(static_cast<double>(m_volume) * 100.0, 'f', 1));
    if (!m_environmentOutput.isEmpty())
        option("ao", m_environmentOutput);
    if (!m_environmentPcmFile.isEmpty())
        option("ao-pcm-file", m_environmentPcmFile);

    const int initialized = m_mpv->initialize(m_handle);
    if (initialized < 0) {
        fail(QStringLiteral("mpv_initialize failed: %1")
                 .arg(QString::fromUtf8(m_mpv->errorString(initialized))));
        m_mpv->terminateDestroy(m_handle);
        m_handle = nullptr;
        return;
    }
    // The duration is observed before the position, so that its change is
    // reported first and an item that becomes ready has both.
    m_mpv->observeProperty(m_handle, pauseReply, "pause", MPV_FORMAT_FLAG);
    m_mpv->observeProperty(m_handle, eofReply, "eof-reached", MPV_FORMAT_FLAG);
    m_mpv->observeProperty(m_handle, durationReply, "duration", MPV_FORMAT_DOUBLE);
    m_mpv->observeProperty(m_handle, timePosReply, "time-pos", MPV_FORMAT_DOUBLE);
    m_mpv->observeProperty(m_handle, speedReply, "speed", MPV_FORMAT_DOUBLE);
    m_mpv->observeProperty(m_handle, cacheStateReply, "demuxer-cache-state", MPV_FORMAT_NODE);
    // Why a file fails is told only in mpv's log (a refused certificate, a
    // refused address): its first error names the cause of a failed item.
    m_mpv->requestLogMessages(m_handle, "error");
    m_lastRequest = firstLoadRequest;
    m_mpv->setWakeupCallback(m_handle, &TBMpvEngine::wakeUp, this);
    m_status = Status::ReadyToPlay;
    if (m_currentItem && m_currentItem == m_initialItem) {
        TBPlaybackItem *initial = std::exchange(m_currentItem, nullptr);
        replaceCurrentItem(initial);
    }
}

TBMpvEngine::~TBMpvEngine() {
    if (m_handle) {
        // Once this returns no wake-up runs any more; calls already queued on
        // this object are dropped with it.
        m_mpv->setWakeupCallback(m_handle, nullptr, nullptr);
        m_mpv->terminateDestroy(m_handle);
        m_handle = nullptr;
    }
}

void TBMpvEngine::wakeUp(void *context) {
    // Called on one of mpv's threads: only hand over to the GUI thread, once
    // until the events have been drained.
    auto *engine = static_cast<TBMpvEngine *>(context);
    if (!engine->m_drainQueued.exchange(true))
        QMetaObject::invokeMethod(engine, &TBMpvEngine::drainEvents, Qt::QueuedConnection);
}

void TBMpvEngine::fail(const QString &errorString) {
    m_status = Status::Failed;
    m_errorString = errorString;
}

void TBMpvEngine::setAudioOutput(const QString &driver, const QString &pcmFile) {
    setString("ao", driver.toUtf8());
    setString("ao-pcm-file", pcmFile.toUtf8());
}

void TBMpvEngine::setUserAgent(const QString &userAgent) {
    setString("user-agent", userAgent.toUtf8());
}

void TBMpvEngine::setNetworkTimeout(double seconds) {
    if (std::isfinite(seconds) && seconds >= 0)
        setDouble("network-timeout", seconds);
}

QString TBMpvEngine::mpvTarget(const QUrl &url) {
    if (!url.isValid())
        return {};
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return url.host().isEmpty() ? QString() : QString::fromLatin1(url.toEncoded());
    if (url.isLocalFile()) {
        // An absolute path: mpv never reads a protocol prefix into it.
        const QString path = url.toLocalFile();
        return QFileInfo(path).isAbsolute() ? path : QString();
    }
    return {};
}

TBPlaybackItem *TBMpvEngine::setInitialItem(const QString &localFile) {
    QString path = localFile;
    if (localFile.startsWith(QLatin1Char(':'))) {
        // mpv cannot read Qt resources: give it a copy on disk for our lifetime.
        m_initialFile.reset(QTemporaryFile::createNativeFile(localFile));
        path = m_initialFile ? m_initialFile->fileName() : QString();
    }
    delete m_initialItem;
    m_initialItem = new TBPlaybackItem(QUrl::fromLocalFile(path), this);
    if (!m_startTried) {
        // A new player's silent item waits for mpv to start with the first
        // call that needs it (start() loads it then, should it still be current).
        m_currentItem = m_initialItem;
        return m_initialItem;
    }
    replaceCurrentItem(m_initialItem);
    return m_initialItem;
}

void TBMpvEngine::loadPlayable(TBPlaybackItem *item, QObject *context,
                               std::function<void(bool playable)> completion) {
    if (!context || !completion)
        return;
    // mpv learns whether a stream plays only by playing it; what can be told
    // beforehand is whether the address is one we open, and for a local file
    // whether it can be read.
    bool playable = handle() && item && !mpvTarget(item->url()).isEmpty();
    if (playable && item->url().isLocalFile())
        playable = QFileInfo(item->url().toLocalFile()).isReadable();
    QMetaObject::invokeMethod(
        context, [completion = std::move(completion), playable] { completion(playable); },
        Qt::QueuedConnection);
}

void TBMpvEngine::failItemLater(TBPlaybackItem *item, const QString &errorString) {
    // Status changes are notified after the call that caused them, never inside it.
    QMetaObject::invokeMethod(
        item, [item, errorString] { item->setStatus(Status::Failed, errorString); }, Qt::QueuedConnection);
}

void TBMpvEngine::replaceCurrentItem(TBPlaybackItem *item) {
    if (item == m_currentItem)
        return;
    if (item && item == m_nextItem && handle()) {
        // The prepared entry takes over: mpv is on it, or goes there by
        // itself once the current entry has ended; before that, skip to it.
        const bool ended = m_currentEnded;
        m_currentItem = item;
        m_currentEntry = m_nextEntry;
        m_loadRequest = m_nextEntry < 0 ? m_nextRequest : 0;
        m_currentLoadFilters = m_nextLoadFilters;
        m_nextItem = nullptr;
        m_nextEntry = -1;
        m_nextRequest = 0;
        m_currentEnded = false;
        m_pendingSeek.reset();
        if (!ended && m_playingEntry != m_currentEntry) {
            const char *next[] = {"playlist-next", "force", nullptr};
            command(next);
        }
        becomeReadyIfLoaded();
        updatePeriodicTimer();
        return;
    }
    m_currentItem = item;
    m_currentEntry = -1;
    m_loadRequest = 0;
    m_currentEnded = false;
    // A new load replaces mpv's whole playlist, a queued next entry with it.
    m_nextItem = nullptr;
    m_nextEntry = -1;
    m_nextRequest = 0;
    m_pendingSeek.reset();
    updatePeriodicTimer();
    if (!handle()) {
        if (item)
            failItemLater(item, m_errorString);
        return;
    }
    const char *stop[] = {"stop", nullptr};
    if (!item) {
        command(stop);
        return;
    }

    const QString target = mpvTarget(item->url());
    if (target.isEmpty()) {
        command(stop);
        failItemLater(item, QStringLiteral("Unsupported address: %1").arg(item->url().toDisplayString()));
        return;
    }

    // The playlist entry that mpv makes for the item comes with the answer.
    QString error;
    const quint64 request = loadFile(target, "replace", &error);
    if (request == 0) {
        failItemLater(item, error);
        return;
    }
    m_currentLoadFilters = m_filters;
    m_loadRequest = request;
}

quint64 TBMpvEngine::loadFile(const QString &target, const char *flag, QString *error) {
    if (!m_handle)
        return 0;
    const QByteArray url = target.toUtf8();
    QString filters = m_filters.chain();
    if (QUrl(target).path().endsWith(QLatin1String(".m3u8"), Qt::CaseInsensitive)) {
        // The segments of an HLS track hold bare MPEG audio frames, without
        // the header that tells a decoder how much leading silence the
        // encoder put in; left in, it is heard as a gap before the track.
        filters.prepend(
            QStringLiteral("lavfi=[silenceremove=start_periods=1:start_threshold=-60dB:detection=peak]") +
            (filters.isEmpty() ? QString() : QStringLiteral(",")));
    }
    const QByteArray chain = filters.toUtf8();
    // The filters go as the file's own option: a queued entry brings its chain
    // along, and the chain that plays now is left as it is.
    mpv_node words[4];
    mpv_node optionValue;
    char afKey[] = "af";
    char *keys[] = {afKey};
    mpv_node_list options{1, &optionValue, keys};
    optionValue.format = MPV_FORMAT_STRING;
    optionValue.u.string = const_cast<char *>(chain.constData());
    char loadWord[] = "loadfile";
    words[0].format = MPV_FORMAT_STRING;
    words[0].u.string = loadWord;
    words[1].format = MPV_FORMAT_STRING;
    words[1].u.string = const_cast<char *>(url.constData());
    words[2].format = MPV_FORMAT_STRING;
    words[2].u.string = const_cast<char *>(flag);
    words[3].format = MPV_FORMAT_NODE_MAP;
    words[3].u.list = &options;
    mpv_node_list list{4, words, nullptr};
    mpv_node arguments;
    arguments.format = MPV_FORMAT_NODE_ARRAY;
    arguments.u.list = &list;
    const quint64 request = ++m_lastRequest;
    const int sent = m_mpv->commandNodeAsync(m_handle, request, &arguments);
    if (sent < 0) {
        if (error)
            *error = QString::fromUtf8(m_mpv->errorString(sent));
        return 0;
    }
    return request;
}

void TBMpvEngine::setNextItem(TBPlaybackItem *item) {
    if (item == m_nextItem || item == m_currentItem)
        return;
    m_nextItem = item;
    queueNextItem();
}

void TBMpvEngine::queueNextItem() {
    if (!handle())
        return;
    // Everything but the playing entry goes; mpv never advances into a gap.
    const char *clear[] = {"playlist-clear", nullptr};
    command(clear);
    m_nextEntry = -1;
    m_nextRequest = 0;
    if (!m_nextItem)
        return;
    const QString target = mpvTarget(m_nextItem->url());
    if (target.isEmpty()) {
        // It fails once it becomes the current item.
        return;
    }
    m_nextRequest = loadFile(target, "append");
    m_nextLoadFilters = m_filters;
}

void TBMpvEngine::handleLoadReply(const mpv_event &event) {
    const auto *reply = static_cast<const mpv_event_command *>(event.data);
    const double entry = reply && event.error >= 0 ? nodeNumber(mapValue(reply->result, "playlist_entry_id"))
                                                   : std::numeric_limits<double>::quiet_NaN();
    if (event.reply_userdata == m_nextRequest && m_nextRequest != 0) {
        // A queued entry that mpv refused fails once it becomes current.
        m_nextRequest = 0;
        m_nextEntry = std::isfinite(entry) ? static_cast<qint64>(entry) : -1;
        return;
    }
    if (event.reply_userdata != m_loadRequest || m_loadRequest == 0)
        return; // the answer to a load that a newer one replaced
    m_loadRequest = 0;
    if (event.error < 0) {
        if (m_currentItem)
            m_currentItem->setStatus(Status::Failed, QString::fromUtf8(m_mpv->errorString(event.error)));
        return;
    }
    m_currentEntry = std::isfinite(entry) ? static_cast<qint64>(entry) : -1;
    // mpv answers before it starts the file; should the file have come first,
    // what it already said counts.
    becomeReadyIfLoaded();
}

void TBMpvEngine::drainEvents() {
    m_drainQueued = false;
    while (m_handle) {
        const mpv_event *event = m_mpv->waitEvent(m_handle, 0);
        if (!event || event->event_id == MPV_EVENT_NONE)
            break;
        handleEvent(*event);
    }
    // mpv hands out its log after its other events: a file that failed in
    // this round is failed once the log that tells why has been read.
    if (m_failure) {
        const Failure failure = *std::exchange(m_failure, std::nullopt);
        if (failure.item) {
            const QString text = QString::fromUtf8(m_mpv->errorString(failure.error));
            failure.item->setStatus(
                Status::Failed, failure.cause.isEmpty() ? text : text + QStringLiteral(": ") + failure.cause);
        }
    }
}

void TBMpvEngine::handleEvent(const mpv_event &event) {
    switch (event.event_id) {
    case MPV_EVENT_COMMAND_REPLY:
        if (const auto save = m_saves.find(event.reply_userdata); save != m_saves.end()) {
            const PendingSave pending = save.value();
            m_saves.erase(save);
            if (pending.context)
                pending.completion(event.error >= 0);
            break;
        }
        handleLoadReply(event);
        break;
    case MPV_EVENT_START_FILE: {
        const auto *start = static_cast<const mpv_event_start_file *>(event.data);
        m_playingEntry = start ? start->playlist_entry_id : -1;
        m_playingLoaded = false;
        m_eofReached = false;
        m_firstLogError.clear();
        m_liveFilters =
            m_playingEntry >= 0 && m_playingEntry == m_nextEntry ? m_nextLoadFilters : m_currentLoadFilters;
        forgetFileValues();
        break;
    }
    case MPV_EVENT_FILE_LOADED:
        m_playingLoaded = true;
        becomeReadyIfLoaded();
        break;
    case MPV_EVENT_END_FILE: {
        const auto *end = static_cast<const mpv_event_end_file *>(event.data);
        if (!end)
            break;
        if (end->playlist_entry_id == m_playingEntry)
            m_playingLoaded = false;
        if (end->playlist_entry_id != m_currentEntry)
            break;
        if (end->reason == MPV_END_FILE_REASON_REDIRECT && end->playlist_insert_num_entries > 0) {
            // The address was a playlist: follow its first entry.
            m_currentEntry = end->playlist_insert_id;
        } else if (end->reason == MPV_END_FILE_REASON_ERROR) {
            if (m_currentItem) {
                m_currentItem->setAudioOutputFailed(end->error == MPV_ERROR_AO_INIT_FAILED);
                m_failure = Failure{m_currentItem, end->error, m_firstLogError};
            }
        } else if (end->reason == MPV_END_FILE_REASON_EOF) {
            m_currentEnded = true;
            if (m_currentItem && m_currentItem->status() == Status::ReadyToPlay)
                m_currentItem->notifyPlayedToEnd();
        }
        break;
    }
    case MPV_EVENT_LOG_MESSAGE: {
        const auto *message = static_cast<const mpv_event_log_message *>(event.data);
        const QString text =
            message && message->text ? QString::fromUtf8(message->text).trimmed() : QString();
        if (m_firstLogError.isEmpty())
            m_firstLogError = text;
        if (m_failure && m_failure->cause.isEmpty())
            m_failure->cause = text;
        break;
    }
    case MPV_EVENT_PROPERTY_CHANGE:
        handlePropertyChange(event.reply_userdata, static_cast<const mpv_event_property *>(event.data));
        break;
    case MPV_EVENT_PLAYBACK_RESTART:
        // A load or a seek has finished: the position has jumped, and mpv's
        // notice of the new one follows.
        m_playingRestarted = true;
        m_positionJumped = true;
        becomeReadyIfLoaded();
        break;
    case MPV_EVENT_SHUTDOWN:
        fail(QStringLiteral("mpv shut down"));
        Q_EMIT statusChanged(m_status);
        break;
    default:
        break;
    }
    updatePeriodicTimer();
}

void TBMpvEngine::handlePropertyChange(quint64 id, const mpv_event_property *property) {
    if (!property)
        return;
    // Unavailable values come as MPV_FORMAT_NONE, without data.
    const bool isFlag = property->format == MPV_FORMAT_FLAG && property->data;
    const bool flag = isFlag && *static_cast<const int *>(property->data) != 0;
    const double number = property->format == MPV_FORMAT_DOUBLE && property->data
                              ? *static_cast<const double *>(property->data)
                              : std::numeric_limits<double>::quiet_NaN();
    switch (id) {
    case pauseReply:
        if (isFlag && flag != m_reportedPause) {
            m_reportedPause = flag;
            m_paused = flag;
            emitPeriodicTime();
        }
        break;
    case eofReply: {
        const bool reachedNow = flag && !m_eofReached;
        m_eofReached = flag;
        // mpv pauses at the end (keep-open-pause); its notice of that may
        // come after this one, and the rate must read 0 from here on.
        if (reachedNow)
            m_paused = true;
        if (reachedNow && currentItemIsLoaded() && m_currentItem->status() == Status::ReadyToPlay)
            m_currentItem->notifyPlayedToEnd();
        break;
    }
    case durationReply:
        m_duration = number;
        break;
    case timePosReply:
        m_timePos = number;
        becomeReadyIfLoaded();
        if (m_positionJumped && std::isfinite(number) && currentItemIsLoaded()) {
            m_positionJumped = false;
            emitPeriodicTime();
        }
        break;
    case speedReply:
        if (std::isfinite(number))
            m_speed = number;
        break;
    case cacheStateReply: {
        m_cacheState.reset();
        if (property->format != MPV_FORMAT_NODE || !property->data)
            break;
        const auto &state = *static_cast<const mpv_node *>(property->data);
        const mpv_node *ranges = mapValue(state, "seekable-ranges");
        if (ranges && ranges->format == MPV_FORMAT_NODE_ARRAY && ranges->u.list && ranges->u.list->num > 0) {
            const mpv_node &first = ranges->u.list->values[0];
            const double start = nodeNumber(mapValue(first, "start"));
            const double end = nodeNumber(mapValue(first, "end"));
            if (std::isfinite(start) && std::isfinite(end))
                m_cacheState =
                    CacheState{start, end, nodeFlag(mapValue(state, "eof-cached")), ranges->u.list->num};
        }
        break;
    }
    default:
        break;
    }
}

void TBMpvEngine::becomeReadyIfLoaded() {
    if (!currentItemIsLoaded())
        return;
    if (m_pendingSeek) {
        const double target = *m_pendingSeek;
        m_pendingSeek.reset();
        seek(target);
    }
    // Ready once mpv has opened the file and can tell where it stands in it.
    if (m_currentItem->status() != Status::Unknown)
        return;
    if (std::isfinite(m_timePos) || m_playingRestarted)
        m_currentItem->setStatus(Status::ReadyToPlay);
}

bool TBMpvEngine::currentItemIsLoaded() const {
    return m_handle && m_currentItem && m_currentEntry >= 0 && m_playingEntry == m_currentEntry &&
           m_playingLoaded;
}

double TBMpvEngine::loadedValue(double value) const {
    return currentItemIsLoaded() ? value : std::numeric_limits<double>::quiet_NaN();
}

void TBMpvEngine::forgetFileValues() {
    m_timePos = std::numeric_limits<double>::quiet_NaN();
    m_duration = std::numeric_limits<double>::quiet_NaN();
    m_cacheState.reset();
    m_playingRestarted = false;
    m_positionJumped = false;
}

void TBMpvEngine::setFlag(const char *name, bool value) {
    if (!handle())
        return;
    int flag = value ? 1 : 0;
    m_mpv->setPropertyAsync(m_handle, 0, name, MPV_FORMAT_FLAG, &flag);
}

void TBMpvEngine::setDouble(const char *name, double value) {
    if (handle())
        m_mpv->setPropertyAsync(m_handle, 0, name, MPV_FORMAT_DOUBLE, &value);
}

void TBMpvEngine::setString(const char *name, const QByteArray &value) {
    if (!handle())
        return;
    const char *text = value.constData();
    m_mpv->setPropertyAsync(m_handle, 0, name, MPV_FORMAT_STRING, &text);
}

void TBMpvEngine::command(const char *const *arguments) {
    if (handle())
        m_mpv->commandAsync(m_handle, 0, const_cast<const char **>(arguments));
}

void TBMpvEngine::play() {
    if (!handle())
        return;
    setFlag("pause", false);
    // The rate answers at once; mpv's own notice of the change follows.
    m_paused = false;
    updatePeriodicTimer();
}

void TBMpvEngine::pause() {
    if (!handle())
        return;
    setFlag("pause", true);
    m_paused = true;
    updatePeriodicTimer();
}

double TBMpvEngine::rate() const {
    return !m_handle || m_paused ? 0.0 : m_speed;
}

void TBMpvEngine::seek(double seconds) {
    if (!handle() || !m_currentItem || !std::isfinite(seconds))
        return;
    if (!currentItemIsLoaded()) {
        m_pendingSeek = seconds;
        return;
    }
    const QByteArray target = QByteArray::number(seconds, 'f', 3);
    const char *arguments[] = {"seek", target.constData(), "absolute", nullptr};
    command(arguments);
    // mpv may tell the new position before or after its notice that the
    // seek has finished: whichever comes first is reported at once.
    m_positionJumped = true;
}

double TBMpvEngine::currentTime() const {
    return loadedValue(m_timePos);
}

double TBMpvEngine::currentItemDuration() const {
    return loadedValue(m_duration);
}

double TBMpvEngine::currentAssetDuration() const {
    // mpv has no separate asset: the file's own duration serves for both.
    return loadedValue(m_duration);
}

std::optional<TBTimeRange> TBMpvEngine::firstLoadedRange() const {
    if (!currentItemIsLoaded() || !m_cacheState)
        return std::nullopt;
    const double start = std::max(0.0, m_cacheState->start);
    double end = m_cacheState->end;
    // The cache ends at the last packet's time, a frame short of the
    // duration: once the end of the file is in, the whole rest is.
    if (m_cacheState->eofCached && std::isfinite(m_duration) && m_duration > end)
        end = m_duration;
    return TBTimeRange{start, std::max(0.0, end - start)};
}

void TBMpvEngine::saveStream(const QString &file, QObject *context,
                             std::function<void(bool written)> completion) {
    if (!context || !completion)
        return;
    // Whole: one buffered range, from the start to the end of the stream, and
    // that end where the file's length puts it. A connection cut short also
    // ends the stream, with the end of what came well before the length that
    // the server announced.
    const bool whole = m_handle && currentItemIsLoaded() && m_cacheState && m_cacheState->eofCached &&
                       m_cacheState->ranges == 1 && m_cacheState->start <= 0.1 && std::isfinite(m_duration) &&
                       m_cacheState->end >= m_duration - 0.5 && !file.isEmpty();
    if (!whole) {
        QMetaObject::invokeMethod(
            context, [completion = std::move(completion)] { completion(false); }, Qt::QueuedConnection);
        return;
    }
    // mpv writes the demuxer's packets, as they came, with the muxer that the
    // name's extension picks: mp3 frames for an mp3 file or an HLS track.
    const QByteArray path = file.toUtf8();
    // A range around all that is buffered; an end past the cache is not waited for.
    const QByteArray from = QByteArray::number(std::min(0.0, m_cacheState->start) - 1.0, 'f', 3);
    const QByteArray to = QByteArray::number(m_duration + 1.0, 'f', 3);
    const char *arguments[] = {"dump-cache", from.constData(), to.constData(), path.constData(), nullptr};
    const quint64 request = ++m_lastRequest;
    if (m_mpv->commandAsync(m_handle, request, arguments) < 0) {
        QMetaObject::invokeMethod(
            context, [completion = std::move(completion)] { completion(false); }, Qt::QueuedConnection);
        return;
    }
    m_saves.insert(request, PendingSave{context, std::move(completion)});
}

void TBMpvEngine::setVolume(float volume) {
    if (std::isnan(volume))
        volume = 0.0f;
    m_volume = std::clamp(volume, 0.0f, 1.0f);
    // Before mpv starts, start() gives it the volume.
    if (m_startTried)
        setDouble("volume", static_cast<double>(m_volume) * 100.0);
}

void TBMpvEngine::setSoundFilters(const TBSoundFilters &filters) {
    const TBSoundFilters wanted = filters.clamped();
    if (wanted == m_filters)
        return;
    m_filters = wanted;
    if (!m_handle)
        return;
    const std::optional<QList<TBSoundFilters::Command>> commands = wanted.commandsFrom(m_liveFilters);
    if (!commands) {
        // Another shape: the playing chain is made anew.
        setString("af", wanted.chain().toUtf8());
    } else {
        // The filters take the new values in place, keeping their state: no
        // gap and no click. mpv reports a failure for the helper filters of
        // each graph that know no commands; the filter itself has its value.
        for (const TBSoundFilters::Command &each : *commands) {
            const QByteArray label = each.label.toUtf8();
            const QByteArray name = each.command.toUtf8();
            const QByteArray argument = each.argument.toUtf8();
            const char *arguments[] = {"af-command", label.constData(), name.constData(),
                                       argument.constData(), nullptr};
            command(arguments);
        }
    }
    m_liveFilters = wanted;
    // A queued entry would start with the chain it was queued with (unless
    // it already plays).
    if (m_nextItem && (m_nextEntry < 0 || m_playingEntry != m_nextEntry))
        queueNextItem();
}

std::chrono::milliseconds TBMpvEngine::periodicTimeInterval() const {
    return m_periodicTimer->intervalAsDuration();
}

void TBMpvEngine::setPeriodicTimeInterval(std::chrono::milliseconds interval) {
    m_periodicTimer->setInterval(std::max(interval, std::chrono::milliseconds(1)));
}

void TBMpvEngine::updatePeriodicTimer() {
    // Ticks only while something plays: an idle player wakes nobody.
    const bool playing = !m_paused && currentItemIsLoaded() && !m_eofReached;
    if (playing && !m_periodicTimer->isActive())
        m_periodicTimer->start();
    else if (!playing && m_periodicTimer->isActive())
        m_periodicTimer->stop();
}

void TBMpvEngine::emitPeriodicTime() {
    const double time = currentTime();
    if (std::isfinite(time))
        Q_EMIT periodicTimeObserved(time);
}
