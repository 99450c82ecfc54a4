/*
 * Holds the list of download entries and decides when each one may run. A track added gets an
 * entry with a file path of its own, goes in at row 0, and is then started or left waiting
 * according to the stream limit and to who else holds its file. When an entry completes, pauses
 * after retries or ends its tag writing, one waiting entry is tried. Entries taken out are deleted
 * later, and those still writing tags are kept aside until they are done. Changes arm one timer
 * that stores the list, but only between restoreStoredList() and storeAtQuit(). Views follow
 * through signals sent before and after each change of rows.
 */
#include "downloads/TBDownloadQueue.h"

#include "core/TBAudioItem.h"
#include "core/TBNetworkManager.h"
#include "core/TBServices.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"
#include "downloads/TBDownloadItem.h"
#include "downloads/TBDownloadTransfer.h"
#include "downloads/TBTrackCache.h"
#include "hls/TBHlsProbe.h"

#include <QAbstractItemModel>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QJsonArray>
#include <QJsonValue>
#include <QSet>

#include <algorithm>
#include <utility>

TBDownloadQueue::TBDownloadQueue(TBServices *services, QObject *parent)
    : QObject(parent), m_services(services) {
    // One firing is one store; noteProgress() or noteChange() has to arm it again.
    m_storeTimer.setSingleShot(true);
    connect(&m_storeTimer, &QTimer::timeout, this, &TBDownloadQueue::storeList);
}

TBDownloadQueue::~TBDownloadQueue() {
    // Entries are children; their transfers stop with them.
    const QList<TBDownloadItem *> items = m_downloads + m_retiring;
    // Emptied before the entries are deleted, so a slot that runs during their destruction cannot
    // find a deleted entry in either list.
    m_downloads.clear();
    m_retiring.clear();
    qDeleteAll(items);
}

// Asked anew at each use, so a folder that changes later takes effect for the next entry. Without
// a provider the settings' folder is used.
void TBDownloadQueue::setDownloadsDirectory(std::function<QString()> provider) {
    m_downloadsDirectory = std::move(provider);
}

// The check returns the missing folder, or an empty string when downloads may go ahead; without a
// check nothing is held back.
void TBDownloadQueue::setMissingFolderCheck(std::function<QString()> check) {
    m_missingFolderCheck = std::move(check);
}

void TBDownloadQueue::continueHeldDownloads() {
    // Taken out first, because addDownloadFromAudioItem() appends to m_held again if the folder is
    // still missing. Starting from an empty list also makes the first track held again send
    // downloadsFolderMissing once more.
    const QList<TBAudioItemPtr> held = std::exchange(m_held, {});
    for (const TBAudioItemPtr &track : held) {
        // A track that got an entry while it was held is not downloaded a second time.
        if (track && !entryFor(*track)) {
            addDownloadFromAudioItem(track);
        }
    }
}

void TBDownloadQueue::dropHeldDownloads() {
    m_held.clear();
}

void TBDownloadQueue::setSelectionModel(QItemSelectionModel *selection) {
    if (m_selection) {
        // Without this the former selection model would go on recomputing the buttons.
        disconnect(m_selection, nullptr, this, nullptr);
    }
    m_selection = selection;
    if (selection) {
        // A change of the table's selection recomputes the buttons.
        connect(selection, &QItemSelectionModel::selectionChanged, this,
                &TBDownloadQueue::updateDownloadsButtons);
    }
}

void TBDownloadQueue::setSignInPageShown(bool shown) {
    m_signInPageShown = shown;
    updateDownloadsButtons();
}

void TBDownloadQueue::setSizeProbeHandler(
    std::function<void(const TBHeadResponse &, const QString &)> handler) {
    m_sizeProbeHandler = std::move(handler);
}

QString TBDownloadQueue::downloadsDirectory() const {
    return m_downloadsDirectory ? m_downloadsDirectory() : TBSettings::downloadsLocation();
}

int TBDownloadQueue::streamsLimit() const {
    return TBSettings::streamsLimit();
}

// The entry of this very object wins over one that merely has the same vkID, even when the latter
// stands earlier in the list. An empty vkID matches nothing, so tracks without one are told apart
// by object alone. Null when there is no entry.
TBDownloadItem *TBDownloadQueue::entryFor(const TBAudioItem &track) const {
    TBDownloadItem *sameID = nullptr;
    const QString vkID = track.vkID();
    for (TBDownloadItem *entry : m_downloads) {
        if (entry->audioItem().get() == &track)
            return entry;
        if (!sameID && !vkID.isEmpty() && entry->vkID() == vkID)
            sameID = entry;
    }
    return sameID;
}

// The row is the position in the list, and -1 when the entry is not in it, as for one that is
// retiring. The cast only serves indexOf(), which takes the list's non-const pointer type.
int TBDownloadQueue::rowOfItem(const TBDownloadItem *item) const {
    return static_cast<int>(m_downloads.indexOf(const_cast<TBDownloadItem *>(item)));
}

// Replaces the whole list and takes ownership of the new entries. Nulls and duplicates are
// dropped, and an entry found in both lists goes on undisturbed. Nothing is started here; the
// caller does that.
void TBDownloadQueue::setDownloads(const QList<TBDownloadItem *> &items) {
    Q_EMIT listAboutToBeReset();
    const QList<TBDownloadItem *> old = m_downloads;
    m_downloads.clear();
    for (TBDownloadItem *item : items) {
        if (!item || m_downloads.contains(item)) {
            continue;
        }
        item->setParent(this);
        item->setServices(m_services);
        watch(item);
        m_downloads.append(item);
    }
    for (TBDownloadItem *item : old) {
        if (!m_downloads.contains(item)) {
            // Stopped before it is retired, since retire() may delete the entry at the next turn
            // of the event loop.
            item->cancelOperation();
            retire(item);
        }
    }
    Q_EMIT listReset();
    updateDownloadsButtons();
    noteChange();
}

qint64 TBDownloadQueue::countWithStatus(quint64 status) const {
    return std::count_if(m_downloads.cbegin(), m_downloads.cend(),
                         [status](const TBDownloadItem *item) { return item->status() == status; });
}

// The distinct selected rows in ascending order. Callers index m_downloads with them unchecked,
// and removal relies on the order.
QList<int> TBDownloadQueue::selectedRows() const {
    QList<int> rows;
    if (!m_selection) {
        return rows;
    }
    // A selection has an index for each cell: a selected row of three columns comes three times
    // and is kept once.
    QSet<int> seen;
    const QModelIndexList indexes = m_selection->selectedIndexes();
    for (const QModelIndex &index : indexes) {
        const int row = index.row();
        // The selection belongs to the model, so a row outside the list is dropped here.
        if (row >= 0 && row < m_downloads.size() && !seen.contains(row)) {
            seen.insert(row);
            rows.append(row);
        }
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Replaces the selection; an empty list of rows clears it. One index per row is enough, because
// the Rows flag widens it to all columns.
void TBDownloadQueue::selectRows(const QList<int> &rows) {
    if (!m_selection || !m_selection->model()) {
        return;
    }
    const QAbstractItemModel *model = m_selection->model();
    QItemSelection selection;
    for (const int row : rows) {
        if (row >= 0 && row < model->rowCount()) {
            const QModelIndex index = model->index(row, 0);
            selection.select(index, index);
        }
    }
    m_selection->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// --- between runs ---

void TBDownloadQueue::restoreStoredList() {
    // Unless saving is on and a value is stored, the list stays empty, but left partial files are
    // still cleared and storing still begins.
    QList<TBDownloadItem *> items;
    if (TBSettings::boolValue(TBSettings::SaveDownloadsHistory) &&
        TBSettings::hasStoredValue(TBSettings::DownloadsHistory)) {
        bool ok = true;
        const QJsonValue history = TBSettings::jsonValue(TBSettings::DownloadsHistory);
        items = TBDownloadItem::decodeHistory(history, nullptr, &ok);
        if (!ok) {
            // The stored value is left alone: a later version may still read it.
            qInfo().noquote() << "Downloads History could not be read; the download list starts empty";
            qDeleteAll(items);
            items.clear();
        }
    }
    for (TBDownloadItem *item : items) {
        // Done before setDownloads() watches the entries, so these changes of state do not reach
        // the queue as reports.
        item->restoreAfterRestart();
    }
    if (!items.isEmpty()) {
        setDownloads(items);
    }
    // Needs the list in place, since the files to spare are those its entries own, and runs before
    // any waiting entry starts to write.
    removeLeftPartialFiles();
    // The list's size sets no real bound here: each waiting entry may be tried, and the stream
    // limit ends the round.
    startWaitingEntries(int(m_downloads.size()));
    // Until this is set, noteChange(), noteProgress() and storeList() do nothing, so a list still
    // being restored cannot overwrite the stored one.
    m_storing = true;
    // The list as it came back (an entry under way is now paused) is the
    // one stored from here on.
    noteChange();
    updateDownloadsButtons();
}

// Deletes the partial files recorded by an earlier run that no entry goes on from. Only recorded
// paths are looked at; the folder itself is not searched.
void TBDownloadQueue::removeLeftPartialFiles() {
    QSet<QString> owned;
    for (const TBDownloadItem *item : std::as_const(m_downloads)) {
        if (item->ownsPartialFile()) {
            owned.insert(item->partialPath());
        }
    }
    const QJsonArray stored = TBSettings::jsonValue(TBSettings::PartialDownloadFiles).toArray();
    for (const QJsonValue &value : stored) {
        const QString path = value.toString();
        // Only a partial file's name, and only one that no entry goes on from.
        if (!path.endsWith(QLatin1String(".part")) || owned.contains(path) || !QFileInfo(path).isFile()) {
            continue;
        }
        QFile file(path);
        if (file.remove()) {
            qInfo().noquote()
                << QStringLiteral("Removed the partial file of an unfinished download: %1").arg(path);
        } else {
            qInfo().noquote() << QStringLiteral("Error removing file at path: %1").arg(file.errorString());
        }
    }
    // Set to what the settings hold at this moment, so that storePartialFiles() compares with the
    // real stored value and writes only when the owned files differ from it.
    m_storedPartialFiles.clear();
    for (const QJsonValue &value : stored) {
        m_storedPartialFiles.append(value.toString());
    }
    m_storedPartialFiles.sort();
    storePartialFiles(QStringList(owned.cbegin(), owned.cend()));
}

void TBDownloadQueue::storePartialFiles(QStringList files) {
    // The names may come from a set, which has no fixed order. Sorted, the same files compare
    // equal and the settings are not written again.
    files.sort();
    if (files == m_storedPartialFiles) {
        return;
    }
    if (files.isEmpty()) {
        // No files means no key at all, not a stored empty array.
        TBSettings::remove(TBSettings::PartialDownloadFiles);
    } else {
        TBSettings::setJson(TBSettings::PartialDownloadFiles, QJsonArray::fromStringList(files));
    }
    m_storedPartialFiles = files;
}

void TBDownloadQueue::setStoreInterval(int milliseconds) {
    // A negative interval becomes 0, which stores at the next turn of the event loop.
    m_storeInterval = std::max(0, milliseconds);
}

// Brings the next store forward but never puts it off, so steady progress cannot delay it for
// ever. With 3000 ms left, a call with 5000 changes nothing, while one with 1000 restarts the
// timer at 1000.
void TBDownloadQueue::noteProgress(int interval) {
    if (m_storing && (!m_storeTimer.isActive() || m_storeTimer.remainingTime() > interval)) {
        m_storeTimer.start(interval);
    }
}

void TBDownloadQueue::noteChange() {
    if (m_storing) {
        // Fires once control is back in the event loop, so several changes in one turn, such as an
        // old entry removed and a new one inserted, are stored once.
        m_storeTimer.start(0);
    }
}

void TBDownloadQueue::storeList() {
    // This may be a direct call from transferFinished; it covers whatever the timer was waiting to
    // store.
    m_storeTimer.stop();
    if (!m_storing) {
        return;
    }
    if (TBSettings::boolValue(TBSettings::SaveDownloadsHistory)) {
        TBSettings::setJson(TBSettings::DownloadsHistory, TBDownloadItem::encodeHistory(m_downloads));
    }
    QStringList partialFiles;
    // Recorded even when the history is not saved, so the next run can clear them. Retiring
    // entries count too, as they may still own a file while their tags are written.
    for (const TBDownloadItem *item : m_downloads + m_retiring) {
        if (item->ownsPartialFile()) {
            partialFiles.append(item->partialPath());
        }
    }
    storePartialFiles(partialFiles);
    Q_EMIT listStored();
}

void TBDownloadQueue::storeAtQuit() {
    // A finished file whose tags are being written completes first: it is
    // stored as the complete file it is about to be, and not deleted below.
    const QList<TBDownloadItem *> items = m_downloads + m_retiring;
    // Walks a copy, because the end of tag writing takes a retiring entry out of m_retiring.
    for (TBDownloadItem *item : items) {
        item->finishTagWriting();
    }
    // Cleared before the entries are cancelled, so their reports cannot arm the timer again.
    m_storing = false;
    m_storeTimer.stop();
    // Paused entries are included, as is one that began because finished tags above freed a
    // stream. Cancelling comes first, so the file is not removed under a running transfer.
    for (TBDownloadItem *item : m_downloads) {
        if (item->status() != DownloadStatusCompleted) {
            item->cancelOperation();
            item->removeFile();
        }
    }
    if (TBSettings::boolValue(TBSettings::SaveDownloadsHistory)) {
        TBSettings::setJson(TBSettings::DownloadsHistory, TBDownloadItem::encodeHistory(m_downloads));
    } else {
        // With saving off, a list stored earlier is forgotten too; storeList() leaves it alone in
        // that case.
        TBSettings::remove(TBSettings::DownloadsHistory);
    }
    storePartialFiles({});
    TBSettings::synchronize();
}

// Existing connections are cut first, so an entry watched again, such as one kept by
// setDownloads(), still reports each change once.
void TBDownloadQueue::watch(TBDownloadItem *item) {
    // An entry replaced or removed still reports until it is deleted: its
    // tags may still be written, and its completion frees its stream.
    disconnect(item, nullptr, this, nullptr);
    connect(item, &TBDownloadItem::changed, this, [this, item] { entryReported(item); });
    connect(item, &TBDownloadItem::runningChanged, this, &TBDownloadQueue::updateDownloadsButtons);
    connect(item, &TBDownloadItem::completed, this, [this, item] {
        // Listeners hear of the completion before the freed stream goes to the next entry.
        Q_EMIT completed(item);
        streamFreed();
    });
    // Its stream is free for a waiting entry meanwhile (one back in the
    // queue would be started again at once, so only a pause frees it).
    connect(item, &TBDownloadItem::pausedAfterRetries, this, &TBDownloadQueue::streamFreed);
    connect(item, &TBDownloadItem::fileLost, this, [this, item] {
        if (const TBAudioItemPtr track = item->audioItem()) {
            Q_EMIT trackDownloadChanged(track);
        }
    });
    // Stored before the tags change the partial file: from then on its bytes
    // are no longer the server's to go on from.
    connect(item, &TBDownloadItem::transferFinished, this, &TBDownloadQueue::storeList);
}

// --- adding ---

void TBDownloadQueue::addDownloadFromAudioItem(const TBAudioItemPtr &audioItem) {
    if (!audioItem) {
        return;
    }
    if (m_services && !m_services->internetAvailable()) {
        // An offline track is refused, not held: it has to be added again.
        m_services->reportError(TBError::of(TBError::Kind::Offline));
        return;
    }
    const QString missing = m_missingFolderCheck ? m_missingFolderCheck() : QString();
    if (!missing.isEmpty()) {
        // Nothing goes to another folder behind the user's back.
        if (!m_held.contains(audioItem)) {
            m_held.append(audioItem);
        }
        // Only the first held track asks about the folder. With A, B and C added in turn, A sends
        // the signal and the other two wait for the same answer.
        if (m_held.size() == 1) {
            Q_EMIT downloadsFolderMissing(missing);
        }
        return;
    }
    const QString cached = m_trackCache ? m_trackCache->find(TBTrackCache::keyOf(*audioItem)) : QString();
    if (!cached.isEmpty()) {
        // Kept whole by the player: no probe and no transfer, a copy.
        TBDownloadItem *item = TBDownloadItem::forTrack(audioItem, downloadsDirectory(), this);
        item->setCachedCopy(cached);
        item->setSize(QFileInfo(cached).size());
        startDownloadItem(item);
    } else if (audioItem->size() != 0) {
        // A size that is already known needs no probe, so the entry appears at once. With size 0
        // it appears only when the probe has answered.
        startDownloadItem(TBDownloadItem::forTrack(audioItem, downloadsDirectory(), this));
    } else {
        probeAndDownload(audioItem);
    }
    Q_EMIT playerUIUpdateRequested();
    Q_EMIT trackDownloadChanged(audioItem);
}

void TBDownloadQueue::probeAndDownload(const TBAudioItemPtr &audioItem) {
    TBNetworkManager *manager = m_services ? m_services->networkManager() : nullptr;
    if (!manager) {
        return;
    }
    // The probe holds the track weakly, so waiting for an answer does not keep it alive; the vkID
    // is copied for the handler, which is called even when the track has gone.
    const TBAudioItemWeak weakTrack = audioItem;
    const QString vkID = audioItem->vkID();
    TBHlsProbe::probeTrack(
        manager, QUrl(audioItem->url()), audioItem->duration(), this,
        [this, weakTrack, vkID](const TBHeadResponse &response) {
            if (m_sizeProbeHandler) {
                m_sizeProbeHandler(response, vkID);
            }
            // The track may have gone with its result list meanwhile.
            if (const TBAudioItemPtr track = weakTrack.lock()) {
                startDownloadItem(TBDownloadItem::forTrack(track, downloadsDirectory(), this));
            }
        },
        [](const TBError &error) {
            // A failed probe is only logged, and no entry is made.
            qInfo().noquote() << QStringLiteral("Error: %1").arg(error.description);
        });
}

// Puts a new entry at the top and tries to start it, replacing the track's former entry if there
// is one. Null, or an entry already in the list, is ignored.
void TBDownloadQueue::startDownloadItem(TBDownloadItem *item) {
    if (!item || m_downloads.contains(item)) {
        return;
    }
    item->setParent(this);
    item->setServices(m_services);
    watch(item);

    const TBAudioItemPtr track = item->audioItem();
    TBDownloadItem *old = track ? entryFor(*track) : nullptr;
    // Chosen while the old entry is still in the list, so its path can be taken over when the
    // folder is the same.
    item->setPath(QUrl::fromLocalFile(freeFilePath(item, old)));
    if (track) {
        const int oldRow = old ? rowOfItem(old) : -1;
        if (oldRow >= 0) {
            // The old entry's transfer stops before the new one writes the
            // same file; its bytes stay for the new transfer to replace.
            old->cancelOperation();
            removeRow(oldRow);
            retire(old);
        }
    }

    Q_EMIT rowAboutToBeInserted(0);
    m_downloads.prepend(item);
    Q_EMIT rowInserted(0);
    Q_EMIT entryAdded(item);
    noteChange();

    // Started only once it has a row, because entryReported() announces changes only for entries
    // in the list.
    startEntry(item);
    updateDownloadsButtons();
    Q_EMIT scrollToTopRequested();
}

// Takes the entry out of the list without deleting it, so listeners of entryRemoved() get a live
// pointer; the caller then retires it. The row must be valid.
void TBDownloadQueue::removeRow(int row) {
    TBDownloadItem *item = m_downloads.at(row);
    Q_EMIT rowAboutToBeRemoved(row);
    m_downloads.removeAt(row);
    Q_EMIT rowRemoved(row);
    Q_EMIT entryRemoved(item);
    noteChange();
}

// Deletes an entry that has left the list, at once or when its tags are written. Until then it
// stays in m_retiring, where fileHeldByOther() still sees it and keeps others off its file.
void TBDownloadQueue::retire(TBDownloadItem *item) {
    if (!item->isWritingTags()) {
        item->deleteLater();
        return;
    }
    m_retiring.append(item);
    connect(item, &TBDownloadItem::tagWritingFinished, this, [this, item] {
        m_retiring.removeOne(item);
        item->deleteLater();
        noteChange();
        // An entry of the same file may have waited for it.
        streamFreed();
    });
}

// True while another entry, listed or retiring, is still using this entry's path. A paused
// transfer counts as well, since it would go on with the same file when resumed.
bool TBDownloadQueue::fileHeldByOther(const TBDownloadItem *item) const {
    const QString path = item->localPath();
    const auto holds = [item, &path](const TBDownloadItem *other) {
        const TBDownloadTransfer *operation = other->operation();
        const bool writing =
            other->isWritingTags() || (operation && (operation->isRunning() || operation->isPaused()));
        return other != item && writing && other->localPath() == path;
    };
    return std::any_of(m_downloads.cbegin(), m_downloads.cend(), holds) ||
           std::any_of(m_retiring.cbegin(), m_retiring.cend(), holds);
}

QString TBDownloadQueue::freeFilePath(const TBDownloadItem *item, const TBDownloadItem *old) const {
    const QString wanted = item->localPath();
    const QString folder = QFileInfo(wanted).absolutePath();
    // The same track downloaded again into the same folder replaces its old file and does not get
    // a numbered name.
    if (old && !old->localPath().isEmpty() && QFileInfo(old->localPath()).absolutePath() == folder)
        return old->localPath();
    const auto entryHolding = [this, item](const QString &path) -> const TBDownloadItem * {
        for (const QList<TBDownloadItem *> *list : {&m_downloads, &m_retiring}) {
            for (const TBDownloadItem *other : *list) {
                if (other != item && other->localPath() == path)
                    return other;
            }
        }
        return nullptr;
    };
    // Tries numbers 1, 2 and so on until no other entry has the path or its holder has this
    // track's vkID. Entries are what is checked here, not files on disk.
    for (int number = 1;; ++number) {
        const QString path = TBDownloadItem::numberedPath(wanted, number);
        const TBDownloadItem *holder = entryHolding(path);
        // Free, or this track's own file.
        if (!holder || holder->vkID() == item->vkID())
            return path;
    }
}

// --- the stream limit: the one place that starts an entry ---

bool TBDownloadQueue::streamFreeFor(const TBDownloadItem *entry) const {
    // Every other entry that holds a stream counts, connecting ones too (a
    // transfer begun, or waiting to try again, that has no bytes yet); the
    // entry itself never does, whatever state it comes from, so a limit of
    // N never admits N + 1.
    const qint64 holding =
        std::count_if(m_downloads.cbegin(), m_downloads.cend(), [entry](const TBDownloadItem *other) {
            // Waiting, paused and completed entries hold no stream.
            return other != entry && (other->status() == DownloadStatusConnecting ||
                                      other->status() == DownloadStatusDownloading);
        });
    // With a limit of 3, two downloading entries and one connecting make 3, and 3 < 3 refuses a
    // fourth.
    return holding < streamsLimit();
}

// Starts the entry or leaves it waiting, and tells whether it left the queue. The file is checked
// before the stream, so a free stream never lets two entries write one path.
bool TBDownloadQueue::startEntry(TBDownloadItem *item) {
    if (fileHeldByOther(item)) {
        // Two transfers never write one file: this one waits its turn.
        item->setStatus(DownloadStatusInQueue);
        entryReported(item);
        return false;
    }
    if (!streamFreeFor(item)) {
        item->setStatus(DownloadStatusInQueue);
        return false;
    }
    // Only a paused entry that can go on keeps its bytes; every other state goes through start().
    if (item->status() == DownloadStatusPaused && item->canResume()) {
        item->resume();
    } else {
        item->start();
    }
    // Read from the status after the call, so an entry that start() or resume() put back in the
    // queue counts as not started.
    return item->status() != DownloadStatusInQueue;
}

// Starts up to the given number of waiting entries, oldest first. Entries passed over do not
// count: with A's file held, a call for one starts the next older entry, B, and C goes on waiting.
void TBDownloadQueue::startWaitingEntries(int most) {
    // The oldest waiting entry is the last one in the list.
    const QList<TBDownloadItem *> items = m_downloads;
    for (auto it = items.crbegin(); it != items.crend() && most > 0; ++it) {
        TBDownloadItem *item = *it;
        if (item->status() != DownloadStatusInQueue || fileHeldByOther(item)) {
            continue;
        }
        if (!startEntry(item)) {
            // The file was free, so the usual reason is that no stream is left, and newer entries
            // would fare no better.
            break;
        }
        --most;
    }
}

void TBDownloadQueue::streamFreed() {
    // One waiting entry takes the freed stream.
    startWaitingEntries(1);
    updateDownloadsButtons();
}

void TBDownloadQueue::entryReported(TBDownloadItem *item) {
    // A retiring entry has no row, so no change is announced for it, but its report is still
    // stored.
    if (rowOfItem(item) >= 0) {
        Q_EMIT entryChanged(item);
    }
    // Progress is stored within the interval; a new state at the next turn.
    const DownloadStatus status = item->status();
    if (status == DownloadStatusDownloading || status == DownloadStatusConnecting) {
        // An HLS download reports progress once per segment in its file, a
        // point to go on from after a crash: it is stored sooner.
        const bool segments = item->resumeState().nextSequence >= 0;
        // The smaller of the two, so a store interval already shorter than the segment one is
        // kept.
        noteProgress(segments ? std::min(m_storeInterval, SegmentStoreIntervalMs) : m_storeInterval);
    } else {
        noteChange();
    }
}

void TBDownloadQueue::updateDownloadsButtons() {
    // While the sign-in page is shown, or nothing is selected, the buttons that are not set below
    // keep their default state.
    ButtonsState state;
    if (!m_signInPageShown) {
        state.selectAll = !m_downloads.isEmpty();
        const QList<int> rows = selectedRows();
        state.remove = !rows.isEmpty();
        if (!rows.isEmpty()) {
            qint64 startable = 0;
            qint64 pausable = 0;
            for (const int row : rows) {
                const DownloadStatus status = m_downloads.at(row)->status();
                if (status == DownloadStatusInQueue || status == DownloadStatusPaused ||
                    status == DownloadStatusFileNotFound) {
                    ++startable;
                } else if (status == DownloadStatusDownloading) {
                    ++pausable;
                }
            }
            // Start is offered while fewer than the limit are downloading;
            // whether each entry gets a stream is streamFreeFor()'s.
            const qint64 downloading = countWithStatus(DownloadStatusDownloading);
            // Connecting entries are not counted here. With a limit of 3, two downloading and one
            // connecting, Start is offered, yet a click finds no free stream.
            state.start = startable > 0 && downloading < streamsLimit();
            state.pause = pausable > 0;
        }
    }
    m_buttons = state;
    Q_EMIT buttonsChanged(state);
}

// --- buttons ---

void TBDownloadQueue::clickDownloadsStartButton() {
    const QList<int> rows = selectedRows();
    if (rows.isEmpty()) {
        updateDownloadsButtons();
        return;
    }
    // Guarded pointers, because starting one entry sends signals whose listeners may delete
    // another before its turn.
    QList<QPointer<TBDownloadItem>> candidates;
    for (const int row : rows) {
        TBDownloadItem *item = m_downloads.at(row);
        const DownloadStatus status = item->status();
        if (status == DownloadStatusInQueue || status == DownloadStatusPaused ||
            status == DownloadStatusFileNotFound) {
            candidates.append(item);
        }
    }
    // Oldest first.
    for (auto it = candidates.crbegin(); it != candidates.crend(); ++it) {
        // Null when the entry was deleted meanwhile.
        TBDownloadItem *item = *it;
        // An entry with no stream for it is left as it is.
        if (!item || !streamFreeFor(item)) {
            continue;
        }
        // Reached only with a stream free, as startEntry() would otherwise turn a paused entry
        // into a waiting one.
        startEntry(item);
        if (const TBAudioItemPtr track = item->audioItem()) {
            Q_EMIT trackDownloadChanged(track);
        }
    }
    updateDownloadsButtons();
}

void TBDownloadQueue::clickDownloadsPauseButton() {
    for (const int row : selectedRows()) {
        TBDownloadItem *item = m_downloads.at(row);
        // Connecting and waiting entries are passed over, and no waiting entry is started here in
        // place of a paused one.
        if (item->status() == DownloadStatusDownloading) {
            item->pause();
        }
    }
    updateDownloadsButtons();
}

void TBDownloadQueue::clickDownloadsRemoveButton() {
    const QList<int> rows = selectedRows();
    if (rows.isEmpty()) {
        return;
    }
    QList<TBDownloadItem *> removed;
    QList<TBAudioItemPtr> tracks;
    for (const int row : rows) {
        TBDownloadItem *item = m_downloads.at(row);
        if (item->operation()) {
            // Started and not completed: its file is partial.
            item->pause();
            item->cancelOperation();
            // Only an entry with a transfer loses its file; that of a completed entry stays on
            // disk.
            item->removeFile();
        }
        if (const TBAudioItemPtr track = item->audioItem()) {
            tracks.append(track);
        }
        removed.append(item);
    }
    // From the last row up, so the rows still to go keep their numbers: with rows 1 and 3,
    // removing 1 first would move 3 to 2.
    for (auto it = rows.crbegin(); it != rows.crend(); ++it) {
        removeRow(*it);
    }
    // Out of the list: the tracks show no download any more.
    for (const TBAudioItemPtr &track : std::as_const(tracks)) {
        Q_EMIT trackDownloadChanged(track);
    }
    // Only now, after the row signals and the tracks' updates, may the entries be deleted.
    for (TBDownloadItem *item : removed) {
        retire(item);
    }
    updateDownloadsButtons();
    Q_EMIT playerUIUpdateRequested();
}

void TBDownloadQueue::clickDownloadsSelectAllButton() {
    if (m_selection) {
        // Acts as a toggle: when every row is already selected, the selection is cleared.
        if (selectedRows().size() == m_downloads.size()) {
            m_selection->clearSelection();
        } else {
            QList<int> all;
            for (int row = 0; row < m_downloads.size(); ++row) {
                all.append(row);
            }
            selectRows(all);
        }
    }
    updateDownloadsButtons();
}

void TBDownloadQueue::clickDownloadTheList(const QList<TBAudioItemPtr> &selectedResults) {
    if (selectedResults.isEmpty()) {
        return;
    }
    for (const TBAudioItemPtr &track : selectedResults) {
        // A track that already has an entry is left as it is, whereas adding it singly would
        // replace that entry.
        if (track && !entryFor(*track)) {
            addDownloadFromAudioItem(track);
        }
    }
    Q_EMIT addListButtonUpdateRequested();
}

// --- menu commands ---

void TBDownloadQueue::runOnAllRows(void (TBDownloadQueue::*action)()) {
    // The buttons' actions work on the selection, so all rows are selected for the call and the
    // user's rows put back afterwards. Without a selection model the action finds no rows and does
    // nothing.
    const QList<int> remembered = selectedRows();
    QList<int> all;
    for (int row = 0; row < m_downloads.size(); ++row) {
        all.append(row);
    }
    selectRows(all);
    (this->*action)();
    // Restored by row number; selectRows() drops those the model no longer has, as after removing
    // everything.
    selectRows(remembered);
    updateDownloadsButtons();
}

void TBDownloadQueue::startAllDownloads() {
    runOnAllRows(&TBDownloadQueue::clickDownloadsStartButton);
}

void TBDownloadQueue::pauseAllDownloads() {
    runOnAllRows(&TBDownloadQueue::clickDownloadsPauseButton);
}

void TBDownloadQueue::removeAllDownloads() {
    runOnAllRows(&TBDownloadQueue::clickDownloadsRemoveButton);
}

// --- double click ---

void TBDownloadQueue::doubleClickOnDownload(int row) {
    if (row < 0 || row >= m_downloads.size()) {
        return;
    }
    TBDownloadItem *item = m_downloads.at(row);
    if (item->status() != DownloadStatusCompleted) {
        return;
    }
    const QString file = item->localPath();
    if (!file.isEmpty() && QFileInfo(file).isFile()) {
        Q_EMIT fileRevealRequested(file);
        return;
    }
    // The entry says completed but its file has gone, so it is reset and the user is told. This is
    // noticed on the double click; the list does not watch the disk.
    item->resetWithNoFile();
    updateDownloadsButtons();
    if (m_services) {
        m_services->post(tbText("File not found"), TBNotice::Kind::Warning, true);
    }
}
