#include "app/TBMainWindow.h"

#include "account/TBSignIn.h"
#include "app/TBStatusLine.h"
#include "app/TBWindowAccessibility.h"
#include "app/TBWindowKeyboard.h"
#include "application/TBApplication.h"
#include "core/TBConfiguration.h"
#include "core/TBNetworkManager.h"
#include "core/TBServices.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"
#include "downloads/TBDownloadQueue.h"
#include "platform/TBDesktopNotifications.h"
#include "player/TBPlayerController.h"
#include "search/TBSearchRequests.h"
#include "ui/TBAboutWindow.h"
#include "ui/TBAlertView.h"
#include "ui/TBDownloadsMenu.h"
#include "ui/TBDownloadsPane.h"
#include "ui/TBEqualizerWindow.h"
#include "ui/TBMyPlaylists.h"
#include "ui/TBPlayQueuePane.h"
#include "ui/TBPlayQueueView.h"
#include "ui/TBPlayerPanel.h"
#include "ui/TBResultsMenu.h"
#include "ui/TBResultsPane.h"
#include "ui/TBSearchPane.h"
#include "ui/TBSignInView.h"
#include "ui/TBSplitView.h"
#include "ui/TBTrayIcon.h"
#include "ui/TBUpdateChecker.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>
#include <utility>

namespace {
constexpr int kBannerHeight = 30;
// The group of the notice that says the window went to the tray.
const QString trayNoticeGroup = QStringLiteral("tray");
} // namespace

TBMainWindow::TBMainWindow(TBPlaybackEngine *engine, QWidget *parent)
    : QMainWindow(parent), m_app(new TBApplication(engine, this)) {
    setWindowTitle(QStringLiteral("Tunebox"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/tunebox.svg")));
    setMinimumSize(720, 480);
    connect(m_app, &TBApplication::urlOpeningRequested, this,
            [](const QUrl &url) { QDesktopServices::openUrl(url); });
    m_updateChecker = new TBUpdateChecker(m_app->services(), this, this);

    buildInterface();
    buildMenus();

    m_signInView = new TBSignInView(m_app->signIn(), this);
    m_signInView->setCoveredWidget(m_splitView);

    wireSearch();
    wireDownloads();
    wireAccount();
    wirePlayer();
    wireDesktop();
    m_keyboard = new TBWindowKeyboard(this);
    m_myPlaylists = new TBMyPlaylists(m_app, m_searchPane, m_resultsPane, this);
    // The player panel's queue buttons are the results menu's queue entries.
    m_resultsPane->menu()->joinQueueButtons(m_playerPanel);
    m_statusLine = new TBStatusLine(this);
    TBWindowAccessibility::describe(this);
    resize(1100, 720);
    // Children go in the order they were added: the application (and with it
    // the HTTP client, whose replies the transfers hold) goes after the panes.
    m_app->setParent(nullptr);
    m_app->setParent(this);
}

TBMainWindow::~TBMainWindow() {
    // Key events stop coming here before the search goes.
    qApp->removeEventFilter(this);
    // Transfers and API calls must not call back into a window being torn down.
    m_app->services()->networkManager()->cancelAll();
}

// ---------------------------------------------------------------- interface

void TBMainWindow::buildInterface() {
    // VK links can be dropped anywhere on it.
    setAcceptDrops(true);
    auto *central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_playerPanel = new TBPlayerPanel(central);
    layout->addWidget(m_playerPanel);
    m_searchPane = new TBSearchPane(m_app, central);
    layout->addWidget(m_searchPane);
    // Download Selected acts on the results and stands at the end of the search row.
    m_resultsPane = new TBResultsPane(m_app);
    m_searchPane->addToSearchRow(m_resultsPane->addListButton());

    m_splitView = new TBSplitView(central);
    m_downloadsPane = new TBDownloadsPane(m_app->downloadQueue());
    connect(m_downloadsPane->menu(), &TBDownloadsMenu::fileRevealRequested, m_app,
            &TBApplication::showFileInFolder);
    // The play queue stands beside the downloads, which keep their place at the left.
    m_playQueuePane = new TBPlayQueuePane(m_app->playQueue());
    m_playQueuePane->attach(m_app);
    auto *lower = new QSplitter(Qt::Horizontal);
    lower->setChildrenCollapsible(false);
    lower->addWidget(m_downloadsPane);
    lower->addWidget(m_playQueuePane);
    lower->setStretchFactor(0, 1);
    lower->setSizes({760, 340});
    m_splitView->setPanes(m_resultsPane, lower);
    m_splitView->setSizes({440, 200});
    layout->addWidget(m_splitView, 1);
    setCentralWidget(central);

    // The banner floats over the top of the split view so that showing it never
    // moves the tables.
    m_alertView = new TBAlertView(central);
    m_alertView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_alertView->follow(m_app->services());
    placeBanner();
    m_splitView->installEventFilter(this);
}

void TBMainWindow::buildMenus() {
    // Every title and entry marks a letter (Alt and the letter open a menu).
    QMenu *app = menuBar()->addMenu(tbText("MENU_TUNEBOX"));
    app->setObjectName(QStringLiteral("tuneboxMenu"));
    QAction *options = app->addAction(tbText("MENU_OPTIONS"), this, &TBMainWindow::optionsRequested);
    m_optionsAction = options;
    options->setObjectName(QStringLiteral("optionsAction"));
    // Desktops without a standard key for preferences get the usual Ctrl+,.
    const QList<QKeySequence> preferences = QKeySequence::keyBindings(QKeySequence::Preferences);
    options->setShortcuts(preferences.isEmpty() ? QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Comma)}
                                                : preferences);
    app->addAction(tbText("MENU_CHECK_UPDATES"), this, [this] { m_updateChecker->checkUpdates(true); });
    app->addAction(tbText("MENU_DONATE"), m_updateChecker, &TBUpdateChecker::sayThanx);
    app->addSeparator();
    QAction *quit = app->addAction(tbText("MENU_QUIT"), this, &TBMainWindow::requestQuit);
    m_quitAction = quit;
    quit->setObjectName(QStringLiteral("quitAction"));
    const QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
    quit->setShortcuts(quitKeys.isEmpty() ? QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Q)}
                                          : quitKeys);

    QMenu *downloads = menuBar()->addMenu(tbText("MENU_DOWNLOADS"));
    downloads->setObjectName(QStringLiteral("downloadsMenu"));
    QAction *startAll = downloads->addAction(tbText("MENU_START_ALL"), m_app->downloadQueue(),
                                             &TBDownloadQueue::startAllDownloads);
    QAction *pauseAll = downloads->addAction(tbText("MENU_PAUSE_ALL"), m_app->downloadQueue(),
                                             &TBDownloadQueue::pauseAllDownloads);
    QAction *removeAll = downloads->addAction(tbText("MENU_REMOVE_ALL"), m_app->downloadQueue(),
                                              &TBDownloadQueue::removeAllDownloads);
    connect(downloads, &QMenu::aboutToShow, this, [this, startAll, pauseAll, removeAll] {
        const bool enabled = m_app->downloadQueue()->downloadsMenuOperationsEnabled();
        startAll->setEnabled(enabled);
        pauseAll->setEnabled(enabled);
        removeAll->setEnabled(enabled);
    });

    //% "T&ools"
    QMenu *tools = menuBar()->addMenu(qtTrId("MENU_TOOLS"));
    tools->setObjectName(QStringLiteral("toolsMenu"));
    //% "&Equalizer…"
    QAction *equalizer = tools->addAction(qtTrId("MENU_EQUALIZER"), this, &TBMainWindow::showEqualizer);
    equalizer->setObjectName(QStringLiteral("equalizerAction"));

    //% "&Help"
    QMenu *help = menuBar()->addMenu(qtTrId("MENU_HELP"));
    help->setObjectName(QStringLiteral("helpMenu"));
    //% "&Keyboard Shortcuts"
    QAction *shortcuts = help->addAction(qtTrId("MENU_SHORTCUTS"), this, &TBMainWindow::showShortcuts);
    shortcuts->setObjectName(QStringLiteral("shortcutsAction"));
    //% "Project &Page"
    QAction *page = help->addAction(qtTrId("MENU_PROJECT_PAGE"), this, [] {
        QDesktopServices::openUrl(TBConfiguration::shared().websiteUrl());
    });
    page->setObjectName(QStringLiteral("projectPageAction"));
    help->addSeparator();
    //% "&About Tunebox"
    QAction *about = help->addAction(qtTrId("MENU_ABOUT"), this, &TBMainWindow::showAbout);
    about->setObjectName(QStringLiteral("aboutAction"));
    about->setMenuRole(QAction::AboutRole);
}

QList<TBShortcutsWindow::Entry> TBMainWindow::shortcutEntries() const {
    const auto keysOf = [](const QAction *action) {
        QStringList keys;
        for (const QKeySequence &key : action->shortcuts())
            keys.append(key.toString(QKeySequence::NativeText));
        return keys.join(QStringLiteral(", "));
    };
    QList<TBShortcutsWindow::Entry> entries{
        {tbText("A11Y_PLAY_PAUSE"), keysOf(m_keyboard->playPauseAction())},
        {tbText("A11Y_NEXT"), keysOf(m_keyboard->nextAction())},
        {tbText("A11Y_PREVIOUS"), keysOf(m_keyboard->previousAction())},
        //% "Go to the search field"
        {qtTrId("SHORTCUT_FIND"), keysOf(m_keyboard->findAction())},
        //% "Play the selected track (with Alt: download it)"
        {qtTrId("SHORTCUT_PLAY_RESULT"), keysOf(m_keyboard->playResultAction())},
        //% "Remove the selected downloads"
        {qtTrId("SHORTCUT_REMOVE_DOWNLOADS"), keysOf(m_keyboard->removeDownloadsAction())},
        //% "Play the selected tracks next"
        {qtTrId("SHORTCUT_PLAY_NEXT"), keysOf(m_resultsPane->menu()->playNextAction())},
        //% "Add the selected tracks to the play queue"
        {qtTrId("SHORTCUT_ADD_TO_QUEUE"), keysOf(m_resultsPane->menu()->addToQueueAction())},
        //% "In the play queue: move the selected tracks up or down, remove them"
        {qtTrId("SHORTCUT_QUEUE_EDIT"),
         keysOf(m_playQueuePane->view()->moveUpAction()) + QStringLiteral(", ") +
             keysOf(m_playQueuePane->view()->moveDownAction()) + QStringLiteral(", ") +
             keysOf(m_playQueuePane->view()->removeAction())},
        //% "Move the selected track up or down in your playlist"
        {qtTrId("SHORTCUT_PLAYLIST_MOVE"),
         QKeySequence(Qt::CTRL | Qt::Key_Up).toString(QKeySequence::NativeText) + QStringLiteral(", ") +
             QKeySequence(Qt::CTRL | Qt::Key_Down).toString(QKeySequence::NativeText)},
        //% "Options"
        {qtTrId("SHORTCUT_OPTIONS"), keysOf(m_optionsAction)},
        //% "Previous track, play or pause, next track from any application (global hot keys)"
        {qtTrId("SHORTCUT_GLOBAL"), QStringLiteral("F7, F8, F9")},
        //% "Move between the controls"
        {qtTrId("SHORTCUT_TAB"),
         QKeySequence(Qt::Key_Tab).toString(QKeySequence::NativeText) + QStringLiteral(", ") +
             QKeySequence(Qt::SHIFT | Qt::Key_Tab).toString(QKeySequence::NativeText)},
        //% "Open a menu"
        {qtTrId("SHORTCUT_MENU"), qtTrId("SHORTCUT_MENU_KEYS")},
        //% "Quit"
        {qtTrId("SHORTCUT_QUIT"), keysOf(m_quitAction)},
    };
    return entries;
}

void TBMainWindow::showShortcuts() {
    if (!m_shortcutsWindow)
        m_shortcutsWindow = new TBShortcutsWindow(this);
    m_shortcutsWindow->setEntries(shortcutEntries());
    m_shortcutsWindow->show();
    m_shortcutsWindow->raise();
    m_shortcutsWindow->activateWindow();
}

void TBMainWindow::showAbout() {
    if (!m_aboutWindow)
        m_aboutWindow = new TBAboutWindow(TBConfiguration::shared().websiteUrl(), this);
    m_aboutWindow->show();
    m_aboutWindow->raise();
    m_aboutWindow->activateWindow();
}

void TBMainWindow::showEqualizer() {
    if (!m_equalizer) {
        m_equalizer = new TBEqualizerWindow(this);
        connect(m_equalizer, &TBEqualizerWindow::filtersChanged, this, [this](const TBSoundFilters &chosen) {
            // The window moves the equalizer only; even loudness is the options'.
            TBSoundFilters filters = m_app->playerController()->soundFilters();
            filters.equalizerOn = chosen.equalizerOn;
            filters.preamp = chosen.preamp;
            filters.gains = chosen.gains;
            m_app->playerController()->setSoundFilters(filters);
        });
    }
    m_equalizer->setFilters(m_app->playerController()->soundFilters());
    m_equalizer->show();
    m_equalizer->raise();
    m_equalizer->activateWindow();
}

// ---------------------------------------------------------------- wiring

void TBMainWindow::wireSearch() {
    // An empty table says what was looked for; before any search, what to do.
    connect(m_app->searchRequests(), &TBSearchRequests::searchFinished, this, [this](bool succeeded) {
        if (succeeded)
            m_resultsPane->showSearchFinished(m_searchPane->soughtText());
    });
}

void TBMainWindow::askForMissingFolder(const QString &folder) {
    QMessageBox box(QMessageBox::Warning, tbText("DOWNLOADS_FOLDER_MISSING_TITLE"),
                    tbFormat("DOWNLOADS_FOLDER_MISSING", QDir::toNativeSeparators(folder)),
                    QMessageBox::Cancel, this);
    QPushButton *create = box.addButton(tbText("DOWNLOADS_FOLDER_CREATE"), QMessageBox::AcceptRole);
    QPushButton *choose = box.addButton(tbText("DOWNLOADS_FOLDER_CHOOSE"), QMessageBox::ActionRole);
    box.setDefaultButton(create);
    box.exec();
    if (box.clickedButton() == create) {
        errno = 0;
        if (!QDir().mkpath(folder)) {
            m_app->services()->post(tbFormat("ALERT_DOWNLOADS_FOLDER_ERROR", QDir::toNativeSeparators(folder),
                                             QString::fromLocal8Bit(std::strerror(errno))),
                                    TBNotice::Kind::Error, true);
            m_app->downloadQueue()->dropHeldDownloads();
            return;
        }
    } else if (box.clickedButton() == choose) {
        const QString chosen = QFileDialog::getExistingDirectory(this, tbText("DOWNLOADS_FOLDER_CHOOSE"));
        if (chosen.isEmpty()) {
            m_app->downloadQueue()->dropHeldDownloads();
            return;
        }
        TBSettings::setValue(TBSettings::DownloadPathSecureBookmark, QDir::cleanPath(chosen));
    } else {
        m_app->downloadQueue()->dropHeldDownloads();
        return;
    }
    m_app->downloadQueue()->continueHeldDownloads();
}

void TBMainWindow::wireDownloads() {
    connect(m_app->downloadQueue(), &TBDownloadQueue::downloadsFolderMissing, this,
            &TBMainWindow::askForMissingFolder);
}

void TBMainWindow::wireAccount() {
    // The banner stays above the sign-in page (a denied sign-in, a session that ended).
    connect(m_app->signIn(), &TBSignIn::webViewShown, this, &TBMainWindow::placeBanner);
}

void TBMainWindow::wirePlayer() {
    m_playerPanel->attach(m_app);
    connect(m_app, &TBApplication::quitRequested, this, &TBMainWindow::requestQuit);
    connect(m_app, &TBApplication::raiseRequested, this, &TBMainWindow::bringToFront);
}

void TBMainWindow::wireDesktop() {
    // The tray icon drives the same player as the panel; it is shown at start-up.
    m_tray = new TBTrayIcon(this);
    m_tray->attach(m_app->playerController());
    connect(m_tray, &TBTrayIcon::showHideRequested, this, &TBMainWindow::toggleShown);
    connect(m_tray, &TBTrayIcon::quitRequested, this, &TBMainWindow::requestQuit);
    // The notice about the tray is given until one has reached the desktop.
    connect(m_app->desktopNotifications(), &TBDesktopNotifications::shown, this,
            [](const TBDesktopNotice &notice) {
                if (notice.group == trayNoticeGroup)
                    TBSettings::setValue(TBSettings::TrayNoticeShown, true);
            });
}

bool TBMainWindow::showTrayIcon() {
    return m_tray->showIfAvailable();
}

// The menu, the tray, the media controls and a plain close all quit through here. The flag is set
// before the signal, so a close event that the quit brings about already sees it.
void TBMainWindow::requestQuit() {
    m_quitting = true;
    Q_EMIT quitRequested();
}

// Both conditions are needed: with the setting on but no visible icon, a hidden window would have
// no tray entry to bring it back.
bool TBMainWindow::keepsPlayingInTray() const {
    return m_tray->isVisible() && TBSettings::boolValue(TBSettings::KeepPlayingInTray);
}

void TBMainWindow::bringToFront() {
    // Clears only the minimised bit, so a window that was maximised before comes back maximised.
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}

QString TBMainWindow::vkLinkIn(const QMimeData *data) {
    if (!data)
        return {};
    QList<QUrl> urls = data->urls();
    // A browser's address bar or a chat hands over the link as text as well.
    if (urls.isEmpty() && data->hasText())
        urls.append(QUrl(data->text().trimmed()));
    for (const QUrl &url : std::as_const(urls)) {
        if (TBConfiguration::shared().isVkLink(url))
            return url.toString();
    }
    return {};
}

void TBMainWindow::dragEnterEvent(QDragEnterEvent *event) {
    if (!vkLinkIn(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void TBMainWindow::dropEvent(QDropEvent *event) {
    const QString link = vkLinkIn(event->mimeData());
    if (link.isEmpty())
        return;
    event->acceptProposedAction();
    m_app->searchFromOutside(link);
}

void TBMainWindow::toggleShown() {
    // Qt counts a minimised window as visible, so both are tested; a minimised window is brought
    // to the front instead of being hidden.
    if (isVisible() && !isMinimized())
        hide();
    else
        bringToFront();
}

void TBMainWindow::tellWindowWentToTray() {
    if (TBSettings::boolValue(TBSettings::TrayNoticeShown))
        return;
    m_app->desktopNotifications()->show(
        {tbText("NOTICE_TRAY_TITLE"), tbText("NOTICE_TRAY_BODY"), QString(), trayNoticeGroup});
}

// ---------------------------------------------------------------- start-up

void TBMainWindow::setHotKeysSwitch(std::function<void(bool)> turnGlobalHotKeysTo) {
    m_turnGlobalHotKeysTo = std::move(turnGlobalHotKeysTo);
}

void TBMainWindow::startUp() {
    if (TBSettings::boolValue(TBSettings::GlobalHotKeys) && m_turnGlobalHotKeysTo) {
        m_turnGlobalHotKeysTo(true);
    }
    if (m_app->isUserLoggedIn() || m_app->isStarted()) {
        return;
    }
    const TBConfiguration &configuration = TBConfiguration::shared();
    m_updateChecker->setWebsiteUrl(configuration.websiteUrl());
    m_updateChecker->setOwnVersion(QApplication::applicationVersion());
    m_searchPane->showConnecting();
    m_app->startUp();
    if (TBSettings::boolValue(TBSettings::CheckUpdatesOnStart)) {
        m_updateChecker->checkUpdates(false);
    }
}

TBAlertView *TBMainWindow::alertView() const {
    return m_alertView;
}

// ---------------------------------------------------------------- layout

void TBMainWindow::placeBanner() {
    if (!m_alertView || !m_splitView) {
        return;
    }
    // The banner is a child of the central widget, so its place has to be in that widget's
    // coordinates. A split view at (0, 90) that is 1100 wide gives a banner at (0, 90), 1100 wide
    // and 30 high.
    const QPoint topLeft = m_splitView->mapTo(centralWidget(), QPoint(0, 0));
    m_alertView->setGeometry(topLeft.x(), topLeft.y(), m_splitView->width(), kBannerHeight);
    m_alertView->raise();
}

void TBMainWindow::windowResized() {
    m_splitView->repairPanes();
    placeBanner();
    // Only needed while the sign-in page is shown; at other times there is no page image to keep
    // in step with the new size.
    if (m_signInView && m_signInView->isWebViewShown()) {
        m_signInView->updateWebSnapshotFrom(m_signInView->webView());
    }
}

void TBMainWindow::closeEvent(QCloseEvent *event) {
    // A close merely hides the window if nobody asked to quit and the tray can bring it back.
    // After requestQuit() the flag is true, so the event goes to the base class and the quit is
    // not requested a second time.
    if (!m_quitting && keepsPlayingInTray()) {
        // Playback goes on; the tray icon brings the window back.
        event->ignore();
        hide();
        tellWindowWentToTray();
        return;
    }
    QMainWindow::closeEvent(event);
    // Without the tray, closing the window quits, as the Quit entry does.
    if (!m_quitting)
        requestQuit();
}

void TBMainWindow::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    // The window must not be shown or hidden before wireDesktop() has made m_tray, since this
    // handler and hideEvent() use it unchecked.
    m_tray->setWindowShown(true);
}

void TBMainWindow::hideEvent(QHideEvent *event) {
    QMainWindow::hideEvent(event);
    // Minimising also hides; the window is still there for the tray's menu.
    m_tray->setWindowShown(!isHidden());
}

void TBMainWindow::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    windowResized();
}

bool TBMainWindow::eventFilter(QObject *watched, QEvent *event) {
    if (watched == m_splitView && (event->type() == QEvent::Resize || event->type() == QEvent::Move)) {
        placeBanner();
    }
    return QMainWindow::eventFilter(watched, event);
}
