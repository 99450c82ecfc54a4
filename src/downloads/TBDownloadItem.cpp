#include "downloads/TBDownloadItem.h"

#include "core/TBAudioItem.h"
#include "core/TBErrorCatalogue.h"
#include "core/TBNetworkManager.h"
#include "core/TBServices.h"
#include "core/TBSettings.h"
#include "core/TBTextCleaner.h"
#include "core/TBTranslations.h"
#include "downloads/TBDownloadTransfer.h"
#include "downloads/TBTagWriter.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

const QString kKeyPath = QStringLiteral("path");
const QString kKeyDuration = QStringLiteral("duration");
const QString kKeySize = QStringLiteral("size");
const QString kKeyKbps = QStringLiteral("kbps");
const QString kKeyVkID = QStringLiteral("vkID");
const QString kKeyUrl = QStringLiteral("url");
const QString kKeyStatus = QStringLiteral("status");
const QString kKeySizeDownloaded = QStringLiteral("sizeDownloaded");
// Beyond the eight fields: how an unfinished entry goes on from its partial file.
const QString kKeyResume = QStringLiteral("resume");
// Inside "resume": the track's names, for the tags of a file finished after a
// restart (the entry has no track then).
const QString kKeyArtist = QStringLiteral("artist");
const QString kKeyTitle = QStringLiteral("title");

// The longest prefix of name that fits both limits (UTF-16 units and UTF-8
// bytes), never splitting a surrogate pair.
QString cutToFit(const QString &name, int limit) {
    int units = 0;
    int bytes = 0;
    while (units < name.size()) {
        const bool pair = name.at(units).isHighSurrogate() && units + 1 < name.size() &&
                          name.at(units + 1).isLowSurrogate();
        const int width = pair ? 2 : 1;
        const int utf8 = QStringView(name).mid(units, width).toUtf8().size();
        if (units + width > limit || bytes + utf8 > limit) {
            break;
        }
        units += width;
        bytes += utf8;
    }
    return name.left(units);
}

qint64 integerOf(const QJsonObject &record, const QString &key) {
    return record.value(key).toInteger(0);
}

QUrl pathFromRecord(const QJsonValue &value) {
    if (!value.isString()) {
        return QUrl();
    }
    const QString text = value.toString();
    const QUrl url(text, QUrl::StrictMode);
    if (url.isValid() && url.isLocalFile()) {
        return url;
    }
    // A plain path, as older records may hold.
    if (QDir::isAbsolutePath(text)) {
        return QUrl::fromLocalFile(text);
    }
    return QUrl();
}

TBDownloadItem::TagWriter &tagWriter() {
    static TBDownloadItem::TagWriter writer;
    return writer;
}

// Growing waits: a server that is busy for a moment gets some time.
const QList<int> kDefaultRetryDelays{2000, 8000, 30000};

QList<int> &retryDelayList() {
    static QList<int> delays = kDefaultRetryDelays;
    return delays;
}

} // namespace

void TBDownloadItem::setTagWriter(TagWriter writer) {
    tagWriter() = std::move(writer);
}

void TBDownloadItem::setRetryDelays(const QList<int> &milliseconds) {
    retryDelayList() = milliseconds.isEmpty() ? kDefaultRetryDelays : milliseconds;
}

QList<int> TBDownloadItem::retryDelays() {
    return retryDelayList();
}

bool TBDownloadItem::failsInPassing(const TBError &error) {
    return error.kind == TBError::Kind::ConnectionLost || error.kind == TBError::Kind::TimedOut ||
           error.kind == TBError::Kind::Stalled || (error.httpStatus >= 500 && error.httpStatus <= 599);
}

TBDownloadItem::TBDownloadItem(QObject *parent) : QObject(parent) {
    m_retryTimer.setSingleShot(true);
    connect(&m_retryTimer, &QTimer::timeout, this, &TBDownloadItem::retryTransfer);
}

TBDownloadItem::~TBDownloadItem() {
    dropOperation();
}

QString TBDownloadItem::fileNameForTrack(const QString &artist, const QString &title) {
    QString name = QStringLiteral("%1 - %2").arg(TBTextCleaner::clearForFileName(artist),
                                                 TBTextCleaner::clearForFileName(title));
    // A leading dot would hide the file in the download folder.
    if (name.startsWith(QLatin1Char('.'))) {
        qsizetype first = 0;
        while (first < name.size() &&
               (name.at(first) == QLatin1Char('.') || name.at(first) == QLatin1Char(' '))) {
            ++first;
        }
        name.remove(0, first);
    }
    return QStringLiteral("%1.mp3").arg(cutToFit(name, MaxFileNameStem));
}

QString TBDownloadItem::numberedPath(const QString &path, int number) {
    if (number <= 1)
        return path;
    const QFileInfo info(path);
    const QString suffix = QStringLiteral(" (%1)").arg(number);
    const QString extension = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    const QString stem = info.fileName().chopped(extension.size());
    const int room = MaxFileNameStem - int(suffix.size());
    return QDir(info.path()).filePath(cutToFit(stem, room) + suffix + extension);
}

TBDownloadItem *TBDownloadItem::forTrack(const TBAudioItemPtr &audioItem, const QString &downloadsDirectory,
                                         QObject *parent) {
    if (!audioItem) {
        return nullptr;
    }
    auto *item = new TBDownloadItem(parent);
    const QString fileName = fileNameForTrack(audioItem->artist(), audioItem->title());
    item->m_path = QUrl::fromLocalFile(QDir(downloadsDirectory).filePath(fileName));
    item->m_duration = audioItem->duration();
    item->m_kbps = audioItem->kbps();
    item->m_size = audioItem->size();
    item->m_url = audioItem->url();
    item->m_vkID = audioItem->vkID();
    item->m_sizeDownloaded = 0;
    item->m_status = DownloadStatusConnecting;
    item->m_audioItem = audioItem;
    item->m_artist = audioItem->artist();
    item->m_title = audioItem->title();
    return item;
}

QString TBDownloadItem::localPath() const {
    return m_path.isLocalFile() ? m_path.toLocalFile() : QString();
}

QString TBDownloadItem::partialPathFor(const QString &target) {
    if (target.isEmpty()) {
        return QString();
    }
    const QString suffix = QStringLiteral(".part");
    const QFileInfo info(target);
    const QString name = info.fileName();
    if (name.toUtf8().size() + suffix.size() <= MaxFileNameBytes) {
        return target + suffix;
    }
    // The name gives up the end of its stem, keeping its extension.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot > 0 ? name.mid(dot) : QString();
    const QString stem = name.left(name.size() - extension.size());
    const int room = MaxFileNameBytes - int(extension.toUtf8().size() + suffix.size());
    return QDir(info.path()).filePath(cutToFit(stem, room) + extension + suffix);
}

QString TBDownloadItem::partialPath() const {
    return partialPathFor(localPath());
}

void TBDownloadItem::start() {
    m_retryTimer.stop();
    m_retries = 0;
    m_rate.restart();
    m_status = DownloadStatusConnecting;
    if (!m_cachedCopy.isEmpty() && QFileInfo(m_cachedCopy).isFile()) {
        const QString partial = partialPath();
        QFile::remove(partial);
        if (QFile::copy(m_cachedCopy, partial)) {
            // The same bytes the stream gave; tagged and named as a transfer's.
            dropOperation();
            m_status = DownloadStatusDownloading;
            m_size = m_sizeDownloaded = QFileInfo(partial).size();
            m_resume = TBResumeState();
            m_resume.complete = true;
            Q_EMIT transferFinished();
            writeTagsThenComplete();
            return;
        }
        qInfo().noquote() << QStringLiteral(
            "Download: the cached copy could not be copied, fetching instead");
    }
    if (m_services && !m_services->internetAvailable()) {
        showBanner(tbText("ALERT_CONNECTION_OFF"));
        m_status = DownloadStatusInQueue;
        return;
    }
    TBNetworkManager *manager = m_services ? m_services->networkManager() : nullptr;
    if (!manager) {
        m_status = DownloadStatusInQueue;
        return;
    }

    // A new transfer from byte 0; an earlier one of this entry is dropped.
    makeOperation(manager);
    m_sizeDownloaded = 0;
    m_resume = TBResumeState();
    m_operation->start();
}

void TBDownloadItem::makeOperation(TBNetworkManager *manager) {
    dropOperation();
    QPointer<TBNetworkManager> client(manager);
    m_operation = TBDownloadTransfer::create(
        QUrl(m_url), partialPath(),
        [client](const QNetworkRequest &request) {
            return client ? client->startTransfer(request) : nullptr;
        },
        &TBNetworkManager::errorFromReply, this);
    m_operation->setStallTimeout(TBSettings::downloadStallTimeout() * 1000);
    connect(m_operation, &TBDownloadTransfer::progress, this, &TBDownloadItem::onProgress);
    connect(m_operation, &TBDownloadTransfer::succeeded, this, &TBDownloadItem::onSucceeded);
    connect(m_operation, &TBDownloadTransfer::failed, this, &TBDownloadItem::onFailed);
}

void TBDownloadItem::pause() {
    if (m_retryTimer.isActive()) {
        // Waiting to try again: it waits for Start instead.
        m_retryTimer.stop();
        m_retries = 0;
        m_status = m_resume.isResumable() ? DownloadStatusPaused : DownloadStatusInQueue;
        Q_EMIT changed();
        return;
    }
    if (!m_operation || !m_operation->isRunning()) {
        return;
    }
    m_operation->pause();
    m_resume = m_operation->resumeState();
    m_status = DownloadStatusPaused;
    Q_EMIT changed();
}

bool TBDownloadItem::canResume() const {
    return (m_operation && m_operation->isPaused()) ||
           (m_resume.isResumable() && QFileInfo(partialPath()).isFile());
}

void TBDownloadItem::resume() {
    if (!canResume()) {
        qInfo("Resume download Error");
        return;
    }
    m_rate.restart();
    if (m_resume.complete) {
        // Only the tags and the name are missing: nothing to ask the network.
        m_status = DownloadStatusDownloading;
        Q_EMIT changed();
        writeTagsThenComplete();
        return;
    }
    if (m_services && !m_services->internetAvailable()) {
        m_services->reportError(TBError::of(TBError::Kind::Offline));
        return;
    }
    if (m_operation && m_operation->isPaused()) {
        m_operation->resume();
    } else {
        // From the partial file that an earlier transfer left, in this run or
        // an earlier one.
        TBNetworkManager *manager = m_services ? m_services->networkManager() : nullptr;
        if (!manager) {
            return;
        }
        makeOperation(manager);
        m_operation->resumeFrom(m_resume);
    }
    m_status = DownloadStatusDownloading;
    Q_EMIT changed();
}

void TBDownloadItem::restoreAfterRestart() {
    const bool targetExists = QFileInfo(localPath()).isFile();
    const QFileInfo partial(partialPath());
    if (m_status == DownloadStatusCompleted || (m_resume.complete && !partial.exists() && targetExists)) {
        // Completed (or renamed just before the list could say so): its file
        // must still be there.
        m_resume = TBResumeState();
        if (targetExists) {
            m_status = DownloadStatusCompleted;
        } else {
            resetWithNoFile();
        }
        return;
    }
    if (m_resume.nextSequence >= 0 && partial.size() < m_resume.bytes) {
        // Segments that the file no longer holds: nothing to go on from.
        m_resume = TBResumeState();
    }
    if (m_resume.isResumable() && partial.isFile()) {
        if (!m_resume.complete) {
            // The file may hold more than the list had stored by the end; it
            // never counts for more than it holds.
            m_resume.bytes = std::min(m_resume.bytes, partial.size());
            m_sizeDownloaded = m_resume.bytes;
        }
        if (m_resume.isResumable()) {
            m_status = DownloadStatusPaused;
            Q_EMIT changed();
            return;
        }
    }
    if (m_status == DownloadStatusInQueue || m_status == DownloadStatusConnecting) {
        // It was waiting for a stream (or had just got one): it waits again,
        // and the queue starts it.
        m_status = DownloadStatusInQueue;
        m_sizeDownloaded = 0;
        m_resume = TBResumeState();
        Q_EMIT changed();
        return;
    }
    resetWithNoFile();
}

bool TBDownloadItem::ownsPartialFile() const {
    return m_status != DownloadStatusCompleted && (m_operation || m_tagWriting || m_resume.isResumable());
}

void TBDownloadItem::resetWithNoFile() {
    m_status = DownloadStatusFileNotFound;
    m_sizeDownloaded = 0;
    m_resume = TBResumeState();
    Q_EMIT changed();
    Q_EMIT fileLost();
}

void TBDownloadItem::removeFile() {
    m_resume = TBResumeState();
    if (m_tagWriting) {
        m_tagWriting->removeWhenDone = true;
        return;
    }
    const QString file = partialPath();
    if (file.isEmpty() || !QFileInfo::exists(file)) {
        return;
    }
    QFile target(file);
    if (!target.remove()) {
        qInfo().noquote() << QStringLiteral("Error removing file at path: %1").arg(target.errorString());
    }
}

void TBDownloadItem::cancelOperation() {
    m_retryTimer.stop();
    if (m_operation) {
        m_operation->cancel();
    }
}

void TBDownloadItem::dropOperation() {
    if (!m_operation) {
        return;
    }
    TBDownloadTransfer *operation = m_operation;
    m_operation = nullptr;
    disconnect(operation, nullptr, this, nullptr);
    operation->cancel();
    operation->deleteLater();
}

void TBDownloadItem::showBanner(const QString &text) {
    if (m_services) {
        m_services->post(text, TBNotice::Kind::Error, true);
    }
}

void TBDownloadItem::onProgress(qint64 totalBytes) {
    if (m_status == DownloadStatusConnecting) {
        m_status = DownloadStatusDownloading;
        Q_EMIT runningChanged();
    }
    m_sizeDownloaded = totalBytes;
    m_rate.add(totalBytes);
    // Bytes again: the tries of a later failure start anew.
    m_retries = 0;
    if (m_operation) {
        m_resume = m_operation->resumeState();
    }
    Q_EMIT changed();
}

void TBDownloadItem::onSucceeded() {
    // The transfer is over; the entry shows as completed once its file carries
    // its names. Kept as such before the tags change the file: from now on
    // the partial file is no longer the server's bytes to go on from.
    m_resume = m_operation->resumeState();
    m_resume.complete = true;
    dropOperation();
    Q_EMIT transferFinished();
    writeTagsThenComplete();
}

void TBDownloadItem::completeDownload() {
    m_status = DownloadStatusCompleted;
    m_resume = TBResumeState();
    Q_EMIT changed();
    Q_EMIT completed();
}

void TBDownloadItem::writeTagsThenComplete() {
    const TBAudioItemPtr track = audioItem();
    const QString artist = track ? track->artist() : m_artist;
    const QString title = track ? track->title() : m_title;
    const QString file = partialPath();
    if (file.isEmpty() || (artist.isEmpty() && title.isEmpty())) {
        placeFileThenComplete();
        return;
    }
    auto writing = std::make_shared<TagWriting>();
    writing->file = file;
    writing->target = localPath();
    writing->result = writing->outcome.get_future().share();
    m_tagWriting = writing;
    // The worker only carries the guard and the shared state; both are read
    // back on this thread, in the application object's queue (or at once by
    // finishTagWriting()).
    QPointer<TBDownloadItem> guard(this);
    const TagWriter writer = tagWriter() ? tagWriter() : TagWriter(&TBTagWriter::writeArtistAndTitle);
    QThreadPool::globalInstance()->start([guard, writing, writer, file, artist, title]() mutable {
        TagOutcome outcome;
        errno = 0;
        outcome.written = writer(file, artist, title, &outcome.error);
        outcome.osError = outcome.written ? 0 : errno;
        writing->outcome.set_value(outcome);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [guard, writing] { endTagWriting(guard.data(), writing); },
            Qt::QueuedConnection);
    });
}

void TBDownloadItem::finishTagWriting() {
    if (const std::shared_ptr<TagWriting> writing = m_tagWriting) {
        endTagWriting(this, writing);
    }
}

void TBDownloadItem::endTagWriting(TBDownloadItem *item, const std::shared_ptr<TagWriting> &writing) {
    if (writing->ended) {
        return;
    }
    writing->ended = true;
    // Waits for the worker when it is not done yet (finishTagWriting).
    const TagOutcome outcome = writing->result.get();
    const bool noRoom = !outcome.written && (outcome.osError == ENOSPC || outcome.osError == EDQUOT);
    if (noRoom && !writing->removeWhenDone && item && item->m_tagWriting == writing) {
        // The file stays partial, untagged, until there is room for the tags.
        item->m_tagWriting.reset();
        item->pauseForRoom(writing->file, outcome.error, outcome.osError);
        Q_EMIT item->tagWritingFinished();
        return;
    }
    if (!outcome.written) {
        qWarning().noquote()
            << QStringLiteral("Could not write the tags of %1: %2").arg(writing->file, outcome.error);
    }
    TBError placing;
    if (writing->removeWhenDone) {
        QFile::remove(writing->file);
    } else {
        // Even when the entry is gone, its finished file takes its name.
        placing = placeFile(writing->file, writing->target);
    }
    if (item && item->m_tagWriting == writing) {
        item->m_tagWriting.reset();
        if (!writing->removeWhenDone) {
            item->completeOrFail(placing);
        }
        Q_EMIT item->tagWritingFinished();
    }
}

TBError TBDownloadItem::placeFile(const QString &partial, const QString &target) {
    // rename(2) replaces an older file of the name in one step.
    if (std::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target).constData()) != 0) {
        const int error = errno;
        return TBError::fileFailure(error, QString::fromLocal8Bit(std::strerror(error)));
    }
    return TBError{};
}

void TBDownloadItem::pauseForRoom(const QString &file, const QString &error, int osError) {
    qInfo().noquote() << QStringLiteral("No room for the tags of %1: %2").arg(file, error);
    showBanner(TBErrorCatalogue::folderFailureText(QFileInfo(file).absolutePath(),
                                                   TBError::fileFailure(osError, error)));
    m_status = DownloadStatusPaused;
    Q_EMIT changed();
    Q_EMIT runningChanged();
}

void TBDownloadItem::placeFileThenComplete() {
    completeOrFail(placeFile(partialPath(), localPath()));
}

void TBDownloadItem::completeOrFail(const TBError &placing) {
    if (placing.isFailure()) {
        onFailed(placing);
    } else {
        completeDownload();
    }
}

void TBDownloadItem::onFailed(const TBError &error) {
    // Whatever the failure, the connection is gone and Start can try again;
    // the idle transfer stays to mark the partial file as the entry's own.
    // The folder's failures (a full disk, no permission) keep the bytes so
    // far: the entry pauses and goes on from them once the folder takes the
    // rest. The network's failures in passing keep them too: the transfer
    // goes on from them by itself a few times, then the entry pauses. Any
    // other failure puts it back in the queue with none counted.
    const bool folderFailure = error.isFileFailure();
    const bool passing = failsInPassing(error);
    if (m_operation && !m_resume.complete) {
        m_resume = m_operation->resumeState();
    }
    if (passing && m_retries < retryDelays().size()) {
        const int wait = retryDelays().at(m_retries++);
        qInfo().noquote() << QStringLiteral("Download of %1 failed (%2); trying again in %3 ms")
                                 .arg(QFileInfo(localPath()).fileName(),
                                      TBErrorCatalogue::downloadCause(error))
                                 .arg(wait);
        m_status = DownloadStatusConnecting;
        m_sizeDownloaded = m_resume.complete ? m_sizeDownloaded : m_resume.bytes;
        m_retryTimer.start(wait);
        Q_EMIT changed();
        return;
    }
    if (passing) {
        m_retries = 0;
        showBanner(TBErrorCatalogue::downloadPausedText(QFileInfo(localPath()).fileName(), error));
    } else if (folderFailure) {
        showBanner(TBErrorCatalogue::folderFailureText(QFileInfo(partialPath()).absolutePath(), error));
    } else if (m_services) {
        m_services->reportError(error);
    }
    if ((folderFailure || passing) && m_resume.isResumable()) {
        m_status = DownloadStatusPaused;
        if (!m_resume.complete) {
            m_sizeDownloaded = m_resume.bytes;
        }
    } else {
        m_status = DownloadStatusInQueue;
        m_sizeDownloaded = 0;
        m_resume = TBResumeState();
    }
    Q_EMIT changed();
    Q_EMIT runningChanged();
    if (passing && m_status == DownloadStatusPaused) {
        Q_EMIT pausedAfterRetries();
    }
}

void TBDownloadItem::retryTransfer() {
    TBNetworkManager *manager = m_services ? m_services->networkManager() : nullptr;
    if (m_status != DownloadStatusConnecting || !manager) {
        return;
    }
    makeOperation(manager);
    m_operation->resumeFrom(m_resume);
}

QJsonObject TBDownloadItem::toJson() const {
    QJsonObject record;
    if (!m_path.isEmpty()) {
        record.insert(kKeyPath, m_path.toString(QUrl::FullyEncoded));
    }
    record.insert(kKeyDuration, m_duration);
    record.insert(kKeySize, m_size);
    record.insert(kKeyKbps, m_kbps);
    record.insert(kKeyVkID, m_vkID);
    record.insert(kKeyUrl, m_url);
    record.insert(kKeyStatus, static_cast<qint64>(m_status));
    record.insert(kKeySizeDownloaded, m_sizeDownloaded);
    if (m_status != DownloadStatusCompleted && m_resume.isResumable()) {
        // Only newer versions read it; older ones see the eight fields.
        QJsonObject resume = m_resume.toJson();
        const TBAudioItemPtr track = audioItem();
        resume.insert(kKeyArtist, track ? track->artist() : m_artist);
        resume.insert(kKeyTitle, track ? track->title() : m_title);
        record.insert(kKeyResume, resume);
    }
    return record;
}

TBDownloadItem *TBDownloadItem::fromJson(const QJsonObject &record, QObject *parent) {
    auto *item = new TBDownloadItem(parent);
    item->m_path = pathFromRecord(record.value(kKeyPath));
    item->m_duration = integerOf(record, kKeyDuration);
    item->m_size = integerOf(record, kKeySize);
    item->m_kbps = integerOf(record, kKeyKbps);
    item->m_vkID = record.value(kKeyVkID).toString();
    item->m_url = record.value(kKeyUrl).toString();
    const qint64 status = integerOf(record, kKeyStatus);
    item->m_status = status >= 0 && status <= static_cast<qint64>(DownloadStatusFileNotFound)
                         ? static_cast<DownloadStatus>(status)
                         : DownloadStatusFileNotFound;
    item->m_sizeDownloaded = integerOf(record, kKeySizeDownloaded);
    const QJsonValue resume = record.value(kKeyResume);
    if (resume.isObject()) {
        const QJsonObject object = resume.toObject();
        item->m_resume = TBResumeState::fromJson(object, item->m_sizeDownloaded);
        item->m_artist = object.value(kKeyArtist).toString();
        item->m_title = object.value(kKeyTitle).toString();
    }
    return item;
}

QJsonArray TBDownloadItem::encodeHistory(const QList<TBDownloadItem *> &items) {
    QJsonArray history;
    for (const TBDownloadItem *item : items) {
        if (item) {
            history.append(item->toJson());
        }
    }
    return history;
}

QList<TBDownloadItem *> TBDownloadItem::decodeHistory(const QJsonValue &history, QObject *parent, bool *ok) {
    QList<TBDownloadItem *> items;
    if (ok) {
        *ok = history.isArray();
    }
    if (!history.isArray()) {
        return items;
    }
    for (const QJsonValue &value : history.toArray()) {
        if (value.isObject()) {
            items.append(fromJson(value.toObject(), parent));
        }
    }
    return items;
}
