#include "app/TBAppDelegate.h"

#include "app/TBMainWindow.h"
#include "app/TBOptionsWindow.h"
#include "app/TBSettings.h"
#include "downloads/TBDownloadItem.h"
#include "downloads/TBDownloadQueue.h"
#include "platform/TBHotKeys.h"
#include "search/TBSearchController.h"
#include "ui/TBDownloadsModel.h"
#include "ui/TBSplitView.h"

#include <QDebug>
#include <QFileInfo>
#include <QJsonObject>

void TBAppDelegate::initialize() {
    TBSettings::registerDefaults();
}

TBAppDelegate::TBAppDelegate(TBMainWindow *window, QObject *parent) : QObject(parent), m_window(window) {
    m_hotKeys = new TBHotKeys(this);
    connect(m_hotKeys, &TBHotKeys::previousTrack, window, &TBMainWindow::clickPlayerPrev);
    connect(m_hotKeys, &TBHotKeys::playPause, window, &TBMainWindow::clickPlayerPlayPause);
    connect(m_hotKeys, &TBHotKeys::nextTrack, window, &TBMainWindow::clickPlayerNext);
    window->setHotKeysSwitch([this](bool on) { turnGlobalHotKeysTo(on); });

    m_sheet = new TBOptionsWindow(window);
    connect(m_sheet, &TBOptionsWindow::closeRequested, this, &TBAppDelegate::closeSheet);
    connect(m_sheet, &TBOptionsWindow::logoutRequested, this, &TBAppDelegate::logout);
    connect(window, &TBMainWindow::optionsRequested, this, &TBAppDelegate::activateSheet);
}

TBAppDelegate::~TBAppDelegate() = default;

void TBAppDelegate::applicationDidFinishLaunching() {
    restoreDownloadHistory();
    restorePaneFrames();
    m_optionsMenuEnabled = true;
    m_sheet->fillFromSettings();
}

void TBAppDelegate::restoreDownloadHistory() {
    if (!TBSettings::boolValue(TBSettings::SaveDownloadsHistory) ||
        !TBSettings::hasStoredValue(TBSettings::DownloadsHistory)) {
        return;
    }
    bool ok = true;
    const QJsonValue history = TBSettings::jsonValue(TBSettings::DownloadsHistory);
    const QList<TBDownloadItem *> items = TBDownloadItem::decodeHistory(history, nullptr, &ok);
    if (!ok) {
        // The stored value is left alone: a later version may still read it.
        qInfo().noquote() << "Downloads History could not be read; the download list starts empty";
        qDeleteAll(items);
        return;
    }
    TBDownloadQueue *queue = m_window->downloadQueue();
    for (TBDownloadItem *item : items) {
        item->setDelegate(m_window);
        const QString file = item->localPath();
        if (file.isEmpty() || !QFileInfo::exists(file) || item->status() != DownloadStatusCompleted) {
            item->resetWithNoFile();
        }
    }
    queue->setDownloads(items);
    queue->updateDownloadsButtons();
}

void TBAppDelegate::restorePaneFrames() {
    const QJsonValue top = TBSettings::jsonValue(TBSettings::TopFrameRect);
    const QJsonValue bottom = TBSettings::jsonValue(TBSettings::BottomFrameRect);
    QRect topRect;
    QRect bottomRect;
    if (!top.isObject() || !bottom.isObject() || !TBSplitView::rectFromJson(top.toObject(), &topRect) ||
        !TBSplitView::rectFromJson(bottom.toObject(), &bottomRect)) {
        return;
    }
    m_window->splitView()->restoreFrames(topRect, bottomRect);
}

void TBAppDelegate::applicationWillTerminate() {
    if (m_terminated || !m_window) {
        return;
    }
    m_terminated = true;
    m_window->storePlayerState();

    TBSplitView *split = m_window->splitView();
    TBSettings::setJson(TBSettings::TopFrameRect, TBSplitView::rectToJson(split->resultsPane()->geometry()));
    TBSettings::setJson(TBSettings::BottomFrameRect,
                        TBSplitView::rectToJson(split->downloadsPane()->geometry()));
    TBSettings::synchronize();

    const QList<TBDownloadItem *> downloads = m_window->downloadQueue()->downloads();
    if (TBSettings::boolValue(TBSettings::SaveDownloadsHistory)) {
        TBSettings::setJson(TBSettings::DownloadsHistory, TBDownloadItem::encodeHistory(downloads));
    } else {
        TBSettings::remove(TBSettings::DownloadsHistory);
    }
    TBSettings::synchronize();
    for (TBDownloadItem *item : downloads) {
        if (item->status() != DownloadStatusCompleted) {
            item->cancelOperation();
            item->removeFile();
        }
    }
    turnGlobalHotKeysTo(false);
}

void TBAppDelegate::activateSheet() {
    if (!m_optionsMenuEnabled) {
        return;
    }
    m_sheet->setUser(m_window->username(), m_window->avatar_50());
    m_sheet->open();
    m_optionsMenuEnabled = false;
}

void TBAppDelegate::closeSheet() {
    const TBOptionsWindow::Changes changes = m_sheet->storeValues();
    m_window->searchController()->settingsChanged();
    if (changes.fullPathsChanged) {
        m_window->downloadsModel()->reloadFileColumn();
    }
    if (changes.hotKeysChanged) {
        turnGlobalHotKeysTo(TBSettings::boolValue(TBSettings::GlobalHotKeys));
    }
    m_sheet->hide();
    // Without a window manager nobody hands the keyboard back to the window
    // the sheet covered; ask for it, so typing goes on where it was.
    m_window->activateWindow();
    m_optionsMenuEnabled = true;
}

void TBAppDelegate::logout() {
    m_window->logout();
    closeSheet();
}

void TBAppDelegate::turnGlobalHotKeysTo(bool on) {
    m_hotKeys->turnGlobalHotKeysTo(on);
}
