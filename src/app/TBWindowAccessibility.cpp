/*
 * Sets the accessible names, descriptions and tooltips of the main window's controls in one pass,
 * with texts looked up by key through tbText(). The window overload of describe() walks the panes
 * and hands their controls to three helpers: the widget overload for names from the string table,
 * describeTextButton() for buttons named by their caption, and giveTip() for tooltips. Nothing is
 * stored or connected, so the texts are those of the moment of the call.
 */
#include "app/TBWindowAccessibility.h"

#include "app/TBMainWindow.h"
#include "core/TBTranslations.h"
#include "ui/HoverButtonView.h"
#include "ui/ImageSlider.h"
#include "ui/ScrollingTextView.h"
#include "ui/TBAlternativeSearchView.h"
#include "ui/TBDownloadsPane.h"
#include "ui/TBDownloadsTableView.h"
#include "ui/TBPlayQueuePane.h"
#include "ui/TBPlayQueueView.h"
#include "ui/TBPlayerPanel.h"
#include "ui/TBResultsPane.h"
#include "ui/TBResultsTableView.h"
#include "ui/TBSearchBar.h"
#include "ui/TBSearchPane.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

namespace {

// A button that shows its text: named by it.
void describeTextButton(QAbstractButton *button, const char *descriptionKey) {
    // A missing button is skipped, as in the other helpers, so the long list below needs no checks
    // of its own.
    if (!button) {
        return;
    }
    // The caption is copied, not followed: the button must have its text before this runs, and a
    // caption changed later leaves the old name in place.
    button->setAccessibleName(button->text());
    button->setAccessibleDescription(tbText(descriptionKey));
}

// A control that shows an icon only: its tooltip names the action and its key.
void giveTip(QWidget *widget, const char *tipKey) {
    // The tooltip is separate from the accessible name and has its own key, so a control may have
    // either one or both.
    if (widget) {
        widget->setToolTip(tbText(tipKey));
    }
}

} // namespace

void TBWindowAccessibility::describe(QWidget *widget, const char *nameKey, const char *descriptionKey) {
    if (!widget) {
        return;
    }
    widget->setAccessibleName(tbText(nameKey));
    widget->setAccessibleDescription(tbText(descriptionKey));
}

// The panes, the search bar and its field are used without a check, so they must exist by now; the
// single controls passed to the helpers may be null.
void TBWindowAccessibility::describe(TBMainWindow *window) {
    TBSearchBar *search = window->searchPane()->searchBar();
    describe(search->searchField(), "A11Y_SEARCH_FIELD", "A11Y_SEARCH_FIELD_DESC");
    // The field's own clear button.
    for (QToolButton *clear : search->searchField()->findChildren<QToolButton *>()) {
        // QLineEdit makes this button itself and offers no accessor for it, so it is found as a
        // child. It has to exist already, and any other tool button inside the field would get the
        // same name.
        describe(clear, "A11Y_SEARCH_CLEAR", "A11Y_SEARCH_CLEAR_DESC");
    }
    describe(search->altSearchButton(), "A11Y_ALT_SEARCH", "A11Y_ALT_SEARCH_DESC");
    describe(search->searchProcessAnimatedIcon(), "A11Y_SEARCH_PROGRESS", "A11Y_SEARCH_PROGRESS_DESC");
    // Checked here because the buttons are reached through the view, before a helper could skip a
    // null.
    if (TBAlternativeSearchView *alternatives = window->searchPane()->alternativeView()) {
        describeTextButton(alternatives->myMusicButton(), "A11Y_MY_MUSIC_DESC");
        describeTextButton(alternatives->recommendationsButton(), "A11Y_RECOMMENDATIONS_DESC");
        describeTextButton(alternatives->linkInfoButton(), "A11Y_LINK_INFO_DESC");
    }

    // Buttons with a caption pass a description key alone; a name key would put a second wording
    // beside the visible one.
    describeTextButton(window->resultsPane()->addListButton(), "A11Y_DOWNLOAD_SELECTED_DESC");
    describe(window->resultsPane()->table(), "A11Y_RESULTS", "A11Y_RESULTS_DESC");
    TBDownloadsPane *downloads = window->downloadsPane();
    describe(downloads->table(), "A11Y_DOWNLOADS", "A11Y_DOWNLOADS_DESC");
    describeTextButton(downloads->startButton(), "A11Y_DOWNLOADS_START_DESC");
    describeTextButton(downloads->pauseButton(), "A11Y_DOWNLOADS_PAUSE_DESC");
    describeTextButton(downloads->removeButton(), "A11Y_DOWNLOADS_REMOVE_DESC");
    describeTextButton(downloads->selectAllButton(), "A11Y_DOWNLOADS_SELECT_ALL_DESC");
    describe(window->playQueuePane()->view(), "A11Y_PLAY_QUEUE", "A11Y_PLAY_QUEUE_DESC");
    describeTextButton(window->playQueuePane()->clearButton(), "A11Y_QUEUE_CLEAR_DESC");

    TBPlayerPanel *panel = window->playerPanel();
    // The panel itself is named too, as the group around the controls that follow.
    describe(panel, "A11Y_PLAYER", "A11Y_PLAYER_DESC");
    describe(panel->playerPrevButton(), "A11Y_PREVIOUS", "A11Y_PREVIOUS_DESC");
    describe(panel->playerPlayPauseButton(), "A11Y_PLAY_PAUSE", "A11Y_PLAY_PAUSE_DESC");
    describe(panel->playerNextButton(), "A11Y_NEXT", "A11Y_NEXT_DESC");
    describe(panel->trackTitle(), "A11Y_TRACK_TITLE", "A11Y_TRACK_TITLE_DESC");
    describe(panel->playerTime1(), "A11Y_TIME_ELAPSED", "A11Y_TIME_ELAPSED_DESC");
    describe(panel->playerTrackSlider(), "A11Y_POSITION", "A11Y_POSITION_DESC");
    describe(panel->playerTime2(), "A11Y_TIME_REMAINING", "A11Y_TIME_REMAINING_DESC");
    describe(panel->playerShuffleButton(), "A11Y_SHUFFLE", "A11Y_SHUFFLE_DESC");
    describe(panel->broadcastButton(), "A11Y_BROADCAST", "A11Y_BROADCAST_DESC");
    describe(panel->playerDownloadButton(), "A11Y_PLAYER_DOWNLOAD", "A11Y_PLAYER_DOWNLOAD_DESC");
    describe(panel->playerAddToVKButton(), "A11Y_ADD_TO_VK", "A11Y_ADD_TO_VK_DESC");
    describe(panel->playNextButton(), "A11Y_PLAY_NEXT", "A11Y_PLAY_NEXT_DESC");
    describe(panel->addToQueueButton(), "A11Y_ADD_TO_QUEUE", "A11Y_ADD_TO_QUEUE_DESC");
    describe(panel->playerVolumeSlider(), "A11Y_VOLUME", "A11Y_VOLUME_DESC");

    // A new icon button needs a line here as well as one above. Where a tooltip names a key, its
    // string has to change along with the shortcut.
    giveTip(search->altSearchButton(), "TIP_ALT_SEARCH");
    giveTip(panel->playerPrevButton(), "TIP_PREVIOUS");
    giveTip(panel->playerPlayPauseButton(), "TIP_PLAY_PAUSE");
    giveTip(panel->playerNextButton(), "TIP_NEXT");
    giveTip(panel->playerShuffleButton(), "TIP_SHUFFLE");
    giveTip(panel->broadcastButton(), "TIP_BROADCAST");
    giveTip(panel->playerDownloadButton(), "TIP_PLAYER_DOWNLOAD");
    giveTip(panel->playerAddToVKButton(), "TIP_ADD_TO_VK");
    giveTip(panel->playNextButton(), "TIP_PLAY_NEXT");
    giveTip(panel->addToQueueButton(), "TIP_ADD_TO_QUEUE");
    // The volume slider gets a tooltip; the position slider, the title and the two times do not.
    giveTip(panel->playerVolumeSlider(), "TIP_VOLUME");
}
