#include "app/TBAppDelegate.h"

#include "app/TBMainWindow.h"
#include "application/TBApplication.h"
#include "core/TBSettingValue.h"
#include "core/TBSettings.h"
#include "downloads/TBDownloadQueue.h"
#include "downloads/TBTrackCache.h"
#include "platform/TBHotKeys.h"
#include "player/TBPlayerController.h"
#include "ui/TBOptionsWindow.h"
#include "ui/TBSplitView.h"

#include <QDebug>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonObject>

void TBAppDelegate::initialize() {
    TBSettings::registerDefaults();
}

TBAppDelegate::TBAppDelegate(TBMainWindow *window, QObject *parent) : QObject(parent), m_window(window) {
    m_hotKeys = new TBHotKeys(this);
    m_hotKeys->setApplicationConnection([]() -> xcb_connection_t * {
        auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        return x11 ? x11->connection() : nullptr;
    });
    TBPlayerController *player = window->application()->playerController();
    connect(m_hotKeys, &TBHotKeys::previousTrack, player, &TBPlayerController::clickPlayerPrev);
    connect(m_hotKeys, &TBHotKeys::playPause, player, &TBPlayerController::clickPlayerPlayPause);
    connect(m_hotKeys, &TBHotKeys::nextTrack, player, &TBPlayerController::clickPlayerNext);
    window->setHotKeysSwitch([this](bool on) { turnGlobalHotKeysTo(on); });
    auto *globalHotKeys = new TBSettingValue<bool>(TBSettings::GlobalHotKeys, this);
    connect(globalHotKeys, &TBLiveSetting::changed, this,
            [this, globalHotKeys] { turnGlobalHotKeysTo(globalHotKeys->value()); });

    m_sheet = new TBOptionsWindow(window);
    // The hot keys are switched off as they go, after this delegate's own
    // destructor has run: the handler must not reach through `this`.
    connect(m_hotKeys, &TBHotKeys::statusChanged, m_sheet,
            [sheet = m_sheet, hotKeys = m_hotKeys] { sheet->setHotKeysMessage(hotKeys->statusText()); });
    connect(m_sheet, &TBOptionsWindow::closeRequested, this, &TBAppDelegate::closeSheet);
    connect(m_sheet, &TBOptionsWindow::logoutRequested, this, &TBAppDelegate::logout);
    connect(m_sheet, &TBOptionsWindow::clearTrackCacheRequested, this, [this] {
        if (m_window)
            m_window->application()->trackCache()->clear();
    });
    m_sheet->setScrobbler(window->application()->scrobbler());
    connect(window, &TBMainWindow::optionsRequested, this, &TBAppDelegate::activateSheet);
}

TBAppDelegate::~TBAppDelegate() = default;

void TBAppDelegate::finishStartUp() {
    restoreDownloadHistory();
    restorePaneFrames();
    m_optionsMenuEnabled = true;
    m_sheet->fillFromSettings();
}

void TBAppDelegate::restoreDownloadHistory() {
    m_window->application()->downloadQueue()->restoreStoredList();
}

void TBAppDelegate::restorePaneFrames() {
    const QJsonValue top = TBSettings::jsonValue(TBSettings::TopFrameRect);
    const QJsonValue bottom = TBSettings::jsonValue(TBSettings::BottomFrameRect);
    QRect topRect;
    QRect bottomRect;
    // Both rectangles must parse before either is used; one bad entry leaves the split at the
    // sizes it already has.
    if (!top.isObject() || !bottom.isObject() || !TBSplitView::rectFromJson(top.toObject(), &topRect) ||
        !TBSplitView::rectFromJson(bottom.toObject(), &bottomRect)) {
        return;
    }
    m_window->splitView()->restoreFrames(topRect, bottomRect);
}

void TBAppDelegate::aboutToQuit() {
    if (m_terminated || !m_window) {
        return;
    }
    m_terminated = true;
    m_window->application()->storePlayerState();

    TBSplitView *split = m_window->splitView();
    TBSettings::setJson(TBSettings::TopFrameRect, TBSplitView::rectToJson(split->resultsPane()->geometry()));
    TBSettings::setJson(TBSettings::BottomFrameRect,
                        TBSplitView::rectToJson(split->downloadsPane()->geometry()));
    TBSettings::synchronize();

    m_window->application()->downloadQueue()->storeAtQuit();
    turnGlobalHotKeysTo(false);
}

void TBAppDelegate::activateSheet() {
    if (!m_optionsMenuEnabled) {
        return;
    }
    m_sheet->setUser(m_window->application()->username(), m_window->application()->avatar());
    m_sheet->open();
    m_optionsMenuEnabled = false;
}

void TBAppDelegate::closeSheet() {
    m_sheet->storeValues();
    m_sheet->hide();
    // Without a window manager nobody hands the keyboard back to the window
    // the sheet covered; ask for it, so typing goes on where it was.
    m_window->activateWindow();
    m_optionsMenuEnabled = true;
}

void TBAppDelegate::logout() {
    m_window->application()->logout();
    closeSheet();
}

void TBAppDelegate::turnGlobalHotKeysTo(bool on) {
    m_hotKeys->turnGlobalHotKeysTo(on);
}
