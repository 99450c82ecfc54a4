<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="en">
<context>
    <name></name>
    <message id="UNKNOWN_USERNAME">
        <source>Guest</source>
        <translation>Guest</translation>
    </message>
    <message id="ALERT_CONNECTION_TRY">
        <source>Waiting for the connection...</source>
        <translation>Waiting for the connection...</translation>
    </message>
    <message id="ALERT_CONNECTION_TRY_API">
        <source>Connecting to VK...</source>
        <translation>Connecting to VK...</translation>
    </message>
    <message id="ALERT_CONNECTION_ON">
        <source>Connected to VK</source>
        <translation>Connected to VK</translation>
    </message>
    <message id="ALERT_CONNECTION_OFF">
        <source>No internet connection</source>
        <translation>No internet connection</translation>
    </message>
    <message id="ALERT_CONNECTION_OFF_UNKNOWN">
        <source>Connection error</source>
        <translation>Connection error</translation>
    </message>
    <message id="ALERT_CONNECTION_VK_ERROR">
        <source>VK sign-in error</source>
        <translation>VK sign-in error</translation>
    </message>
    <message id="ALERT_CONNECTION_VK_DENIED">
        <source>Access to VK was denied. Tunebox needs access to your audio to work.</source>
        <translation>Access to VK was denied. Tunebox needs access to your audio to work.</translation>
    </message>
    <message id="ALERT_CONNECTION_VK_LOGGEDOUT">
        <source>Please sign in to VK first</source>
        <translation>Please sign in to VK first</translation>
    </message>
    <message id="ALERT_LOGOUT">
        <source>You have signed out of VK</source>
        <translation>You have signed out of VK</translation>
    </message>
    <message id="ALERT_CHECK_UPDATES_FAIL">
        <source>Could not check for updates</source>
        <translation>Could not check for updates</translation>
    </message>
    <message id="ALERT_DOWNLOADS_PATH">
        <source>Cannot write to the download folder. Please choose another folder in the settings.</source>
        <translation>Cannot write to the download folder. Please choose another folder in the settings.</translation>
    </message>
    <message id="ALERT_DOWNLOADS_FOLDER_ERROR">
        <source>Cannot write to the download folder “%@”: %@</source>
        <translation>Cannot write to the download folder “%@”: %@</translation>
    </message>
    <message id="DOWNLOAD_CAUSE_DISK_FULL">
        <source>the disk is full</source>
        <translation>the disk is full</translation>
    </message>
    <message id="DOWNLOAD_CAUSE_NO_PERMISSION">
        <source>there is no permission to write there</source>
        <translation>there is no permission to write there</translation>
    </message>
    <message id="DOWNLOAD_CAUSE_READ_ONLY">
        <source>the disk is read-only</source>
        <translation>the disk is read-only</translation>
    </message>
    <message id="DOWNLOAD_CAUSE_NO_FOLDER">
        <source>the folder does not exist</source>
        <translation>the folder does not exist</translation>
    </message>
    <message id="DOWNLOAD_CAUSE_STALLED">
        <source>the server stopped sending</source>
        <translation>the server stopped sending</translation>
    </message>
    <message id="DOWNLOAD_CAUSE_CLOSED">
        <source>the server closed the connection</source>
        <translation>the server closed the connection</translation>
    </message>
    <message id="DOWNLOAD_CAUSE_STATUS">
        <source>the server answered %@</source>
        <translation>the server answered %@</translation>
    </message>
    <message id="ALERT_DOWNLOAD_PAUSED">
        <source>The download of “%@” is paused: %@. Start goes on from where it stopped.</source>
        <translation>The download of “%@” is paused: %@. Start goes on from where it stopped.</translation>
    </message>
    <message id="DOWNLOADS_FOLDER_MISSING_TITLE">
        <source>Download folder missing</source>
        <translation>Download folder missing</translation>
    </message>
    <message id="DOWNLOADS_FOLDER_MISSING">
        <source>The download folder “%@” does not exist any more. Create it again, or choose another folder?</source>
        <translation>The download folder “%@” does not exist any more. Create it again, or choose another folder?</translation>
    </message>
    <message id="DOWNLOADS_FOLDER_CREATE">
        <source>Create It Again</source>
        <translation>Create It Again</translation>
    </message>
    <message id="DOWNLOADS_FOLDER_CHOOSE">
        <source>Choose Another…</source>
        <translation>Choose Another…</translation>
    </message>
    <message id="ALERT_ADDTOVK_SUCCESS">
        <source>The track has been added to your music</source>
        <translation>The track has been added to your music</translation>
    </message>
    <message id="ALERT_ADDTOVK_FAILURE">
        <source>Could not add the track to your music</source>
        <translation>Could not add the track to your music</translation>
    </message>
    <message id="ALERT_BROADCAST_ON">
        <source>The playing track is now shown in your VK status</source>
        <translation>The playing track is now shown in your VK status</translation>
    </message>
    <message id="ALERT_BROADCAST_OFF">
        <source>The track is no longer shown in your VK status</source>
        <translation>The track is no longer shown in your VK status</translation>
    </message>
    <message id="API Error">
        <source>VK error %@</source>
        <translation>VK error %@</translation>
    </message>
    <message id="API Error Code">
        <source>%@ (code %li)</source>
        <translation>%@ (code %li)</translation>
    </message>
    <message id="UPDATE_TITLE">
        <source>A new version of Tunebox is available</source>
        <translation>A new version of Tunebox is available</translation>
    </message>
    <message id="UPDATE_TEXT">
        <source>Tunebox %@ can be downloaded from the website. Download it now?</source>
        <translation>Tunebox %@ can be downloaded from the website. Download it now?</translation>
    </message>
    <message id="VERSION_TEXT">
        <source>You are up to date: your version is %@, the latest is %@.</source>
        <translation>You are up to date: your version is %@, the latest is %@.</translation>
    </message>
    <message id="Download">
        <source>Download</source>
        <translation>Download</translation>
    </message>
    <message id="Later">
        <source>Later</source>
        <translation>Later</translation>
    </message>
    <message id="PROCESS_SEARCH_MESSAGE_MYMUSIC">
        <source>Loading your music...</source>
        <translation>Loading your music...</translation>
    </message>
    <message id="PROCESS_SEARCH_MESSAGE_RECOMMEND">
        <source>Loading recommendations...</source>
        <translation>Loading recommendations...</translation>
    </message>
    <message id="PROCESS_SEARCH_MESSAGE_OTHER">
        <source>Searching...</source>
        <translation>Searching...</translation>
    </message>
    <message id="PROCESS_SEARCH_MESSAGE_LINK">
        <source>Loading tracks from the link...</source>
        <translation>Loading tracks from the link...</translation>
    </message>
    <message id="PROCESS_SEARCH_EMPTY_TEXT">
        <source>Nothing found</source>
        <translation>Nothing found</translation>
    </message>
    <message id="Recieved:">
        <source>Received:</source>
        <translation>Received:</translation>
    </message>
    <message id="PROCESS_SEARCH_FIN_TEXT_COPYRIGHT">
        <source>withheld by rights holders:</source>
        <translation>withheld by rights holders:</translation>
    </message>
    <message id="PROCESS_SEARCH_FIN_TEXT">
        <source>Shown:</source>
        <translation>Shown:</translation>
    </message>
    <message id="PROCESS_SEARCH_FIN_FILTER">
        <source>filtered by bitrate:</source>
        <translation>filtered by bitrate:</translation>
    </message>
    <message id="PROCESS_SEARCH_FIN_FILTER_COPYRIGHT">
        <source>withheld by rights holders:</source>
        <translation>withheld by rights holders:</translation>
    </message>
    <message id="SEARCHFIELD_PLACEHOLDER">
        <source>Search artists and songs</source>
        <translation>Search artists and songs</translation>
    </message>
    <message id="Audios on link">
        <source>Tracks from a link</source>
        <translation>Tracks from a link</translation>
    </message>
    <message id="SUPPORTED_FORMATS">
        <source>Paste a VK link into the search field to list its tracks:
- a wall: vk.com/wall-1
- a wall post: vk.com/wall-1_234
- an audio list: vk.com/audios1
- an album: vk.com/audios1?album_id=5
- a friend's list: vk.com/audios1?friend=2
- a playlist: vk.com/music/playlist/-1_7
- a playlist with its access key: vk.com/music/playlist/1_3_abc123
  or vk.com/music/album/-1_9_abc123
- a playlist opened on a page: vk.com/audios1?z=audio_playlist-1_7
  or vk.com/audio?z=audio_playlist1_3/abc123
- a page name: vk.com/pagename</source>
        <translation>Paste a VK link into the search field to list its tracks:
- a wall: vk.com/wall-1
- a wall post: vk.com/wall-1_234
- an audio list: vk.com/audios1
- an album: vk.com/audios1?album_id=5
- a friend's list: vk.com/audios1?friend=2
- a playlist: vk.com/music/playlist/-1_7
- a playlist with its access key: vk.com/music/playlist/1_3_abc123
  or vk.com/music/album/-1_9_abc123
- a playlist opened on a page: vk.com/audios1?z=audio_playlist-1_7
  or vk.com/audio?z=audio_playlist1_3/abc123
- a page name: vk.com/pagename</translation>
    </message>
    <message id="Thanks!">
        <source>Thanks!</source>
        <translation>Thanks!</translation>
    </message>
    <message id="Just paste the link here">
        <source>Just paste the link here</source>
        <translation>Just paste the link here</translation>
    </message>
    <message id="Welcome to Tunebox!">
        <source>Welcome to Tunebox!</source>
        <translation>Welcome to Tunebox!</translation>
    </message>
    <message id="In queue">
        <source>In queue</source>
        <translation>In queue</translation>
    </message>
    <message id="Connecting...">
        <source>Connecting...</source>
        <translation>Connecting...</translation>
    </message>
    <message id="%.2f Mb [%.0f%%]">
        <source>%.2f MB [%.0f%%]</source>
        <translation>%.2f MB [%.0f%%]</translation>
    </message>
    <message id="Pause %.2f Mb [%.0f%%]">
        <source>Paused %.2f MB [%.0f%%]</source>
        <translation>Paused %.2f MB [%.0f%%]</translation>
    </message>
    <message id="%.2f Mb">
        <source>%.2f MB</source>
        <translation>%.2f MB</translation>
    </message>
    <message id="File not found">
        <source>File not found</source>
        <translation>File not found</translation>
    </message>
    <message id="DOWNLOADS_START">
        <source>Start</source>
        <translation>Start</translation>
    </message>
    <message id="DOWNLOADS_PAUSE">
        <source>Pause</source>
        <translation>Pause</translation>
    </message>
    <message id="DOWNLOADS_REMOVE">
        <source>Remove</source>
        <translation>Remove</translation>
    </message>
    <message id="DOWNLOADS_SELECT_ALL">
        <source>Select All</source>
        <translation>Select All</translation>
    </message>
    <message id="DOWNLOAD_SELECTED">
        <source>Download Selected</source>
        <translation>Download Selected</translation>
    </message>
    <message id="MENU_TUNEBOX">
        <source>&amp;Tunebox</source>
        <translation>&amp;Tunebox</translation>
    </message>
    <message id="MENU_OPTIONS">
        <source>&amp;Options…</source>
        <translation>&amp;Options…</translation>
    </message>
    <message id="MENU_CHECK_UPDATES">
        <source>&amp;Check for Updates…</source>
        <translation>&amp;Check for Updates…</translation>
    </message>
    <message id="MENU_DONATE">
        <source>&amp;Support Tunebox…</source>
        <translation>&amp;Support Tunebox…</translation>
    </message>
    <message id="MENU_QUIT">
        <source>&amp;Quit Tunebox</source>
        <translation>&amp;Quit Tunebox</translation>
    </message>
    <message id="MENU_DOWNLOADS">
        <source>&amp;Downloads</source>
        <translation>&amp;Downloads</translation>
    </message>
    <message id="MENU_START_ALL">
        <source>&amp;Start All</source>
        <translation>&amp;Start All</translation>
    </message>
    <message id="MENU_PAUSE_ALL">
        <source>&amp;Pause All</source>
        <translation>&amp;Pause All</translation>
    </message>
    <message id="MENU_REMOVE_ALL">
        <source>&amp;Remove All</source>
        <translation>&amp;Remove All</translation>
    </message>
    <message id="ALT_SEARCH_MYMUSIC">
        <source>My Music</source>
        <translation>My Music</translation>
    </message>
    <message id="ALT_SEARCH_RECOMMEND">
        <source>Recommendations</source>
        <translation>Recommendations</translation>
    </message>
    <message id="ALT_SEARCH_LINK">
        <source>Links…</source>
        <translation>Links…</translation>
    </message>
    <message id="COLUMN_ARTIST">
        <source>Artist</source>
        <translation>Artist</translation>
    </message>
    <message id="COLUMN_TITLE">
        <source>Title</source>
        <translation>Title</translation>
    </message>
    <message id="COLUMN_DURATION">
        <source>Duration</source>
        <translation>Duration</translation>
    </message>
    <message id="COLUMN_KBPS">
        <source>Kbps</source>
        <translation>Kbps</translation>
    </message>
    <message id="COLUMN_SIZE">
        <source>Size</source>
        <translation>Size</translation>
    </message>
    <message id="COLUMN_FILE">
        <source>File</source>
        <translation>File</translation>
    </message>
    <message id="COLUMN_PROGRESS">
        <source>Progress</source>
        <translation>Progress</translation>
    </message>
    <message id="A11Y_SEARCH_FIELD">
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message id="A11Y_SEARCH_FIELD_DESC">
        <source>Artist, title or a VK link; Return searches, Ctrl+F comes back here</source>
        <translation>Artist, title or a VK link; Return searches, Ctrl+F comes back here</translation>
    </message>
    <message id="A11Y_SEARCH_CLEAR">
        <source>Clear the search</source>
        <translation>Clear the search</translation>
    </message>
    <message id="A11Y_SEARCH_CLEAR_DESC">
        <source>Empties the search field</source>
        <translation>Empties the search field</translation>
    </message>
    <message id="A11Y_ALT_SEARCH">
        <source>Other ways to search</source>
        <translation>Other ways to search</translation>
    </message>
    <message id="A11Y_ALT_SEARCH_DESC">
        <source>Shows or hides your music, the recommendations and the search by link</source>
        <translation>Shows or hides your music, the recommendations and the search by link</translation>
    </message>
    <message id="A11Y_SEARCH_PROGRESS">
        <source>Searching</source>
        <translation>Searching</translation>
    </message>
    <message id="A11Y_SEARCH_PROGRESS_DESC">
        <source>Turns while a search runs</source>
        <translation>Turns while a search runs</translation>
    </message>
    <message id="A11Y_MY_MUSIC_DESC">
        <source>Lists the tracks of your own audio</source>
        <translation>Lists the tracks of your own audio</translation>
    </message>
    <message id="A11Y_RECOMMENDATIONS_DESC">
        <source>Lists the tracks VK recommends to you</source>
        <translation>Lists the tracks VK recommends to you</translation>
    </message>
    <message id="A11Y_LINK_INFO_DESC">
        <source>Explains the search by a pasted VK link</source>
        <translation>Explains the search by a pasted VK link</translation>
    </message>
    <message id="A11Y_DOWNLOAD_SELECTED_DESC">
        <source>Downloads every selected result</source>
        <translation>Downloads every selected result</translation>
    </message>
    <message id="A11Y_RESULTS">
        <source>Search results</source>
        <translation>Search results</translation>
    </message>
    <message id="A11Y_RESULTS_DESC">
        <source>Return plays the selected track, or downloads it when a double click downloads; Space plays or pauses</source>
        <translation>Return plays the selected track, or downloads it when a double click downloads; Space plays or pauses</translation>
    </message>
    <message id="A11Y_DOWNLOADS">
        <source>Downloads</source>
        <translation>Downloads</translation>
    </message>
    <message id="A11Y_DOWNLOADS_DESC">
        <source>Delete removes the selected downloads; a double click shows a finished file</source>
        <translation>Delete removes the selected downloads; a double click shows a finished file</translation>
    </message>
    <message id="A11Y_DOWNLOADS_START_DESC">
        <source>Starts or resumes the selected downloads</source>
        <translation>Starts or resumes the selected downloads</translation>
    </message>
    <message id="A11Y_DOWNLOADS_PAUSE_DESC">
        <source>Pauses the selected downloads</source>
        <translation>Pauses the selected downloads</translation>
    </message>
    <message id="A11Y_DOWNLOADS_REMOVE_DESC">
        <source>Removes the selected downloads from the list; unfinished files are deleted</source>
        <translation>Removes the selected downloads from the list; unfinished files are deleted</translation>
    </message>
    <message id="A11Y_DOWNLOADS_SELECT_ALL_DESC">
        <source>Selects every download, or none when all are selected</source>
        <translation>Selects every download, or none when all are selected</translation>
    </message>
    <message id="A11Y_PLAYER">
        <source>Player</source>
        <translation>Player</translation>
    </message>
    <message id="A11Y_PLAYER_DESC">
        <source>The current track and its controls</source>
        <translation>The current track and its controls</translation>
    </message>
    <message id="A11Y_PREVIOUS">
        <source>Previous track</source>
        <translation>Previous track</translation>
    </message>
    <message id="A11Y_PREVIOUS_DESC">
        <source>Plays the previous track (Ctrl+Left)</source>
        <translation>Plays the previous track (Ctrl+Left)</translation>
    </message>
    <message id="A11Y_PLAY_PAUSE">
        <source>Play or pause</source>
        <translation>Play or pause</translation>
    </message>
    <message id="A11Y_PLAY_PAUSE_DESC">
        <source>Plays or pauses the current track (Space)</source>
        <translation>Plays or pauses the current track (Space)</translation>
    </message>
    <message id="A11Y_NEXT">
        <source>Next track</source>
        <translation>Next track</translation>
    </message>
    <message id="A11Y_NEXT_DESC">
        <source>Plays the next track (Ctrl+Right)</source>
        <translation>Plays the next track (Ctrl+Right)</translation>
    </message>
    <message id="A11Y_TRACK_TITLE">
        <source>Current track</source>
        <translation>Current track</translation>
    </message>
    <message id="A11Y_TRACK_TITLE_DESC">
        <source>The artist and the title of the current track</source>
        <translation>The artist and the title of the current track</translation>
    </message>
    <message id="A11Y_TIME_ELAPSED">
        <source>Time played</source>
        <translation>Time played</translation>
    </message>
    <message id="A11Y_TIME_ELAPSED_DESC">
        <source>How much of the current track has played</source>
        <translation>How much of the current track has played</translation>
    </message>
    <message id="A11Y_POSITION">
        <source>Position</source>
        <translation>Position</translation>
    </message>
    <message id="A11Y_POSITION_DESC">
        <source>The place in the current track; the arrow keys move it</source>
        <translation>The place in the current track; the arrow keys move it</translation>
    </message>
    <message id="A11Y_TIME_REMAINING">
        <source>Time left</source>
        <translation>Time left</translation>
    </message>
    <message id="A11Y_TIME_REMAINING_DESC">
        <source>How much of the current track is left</source>
        <translation>How much of the current track is left</translation>
    </message>
    <message id="A11Y_SHUFFLE">
        <source>Shuffle</source>
        <translation>Shuffle</translation>
    </message>
    <message id="A11Y_SHUFFLE_DESC">
        <source>Plays the results in a random order</source>
        <translation>Plays the results in a random order</translation>
    </message>
    <message id="A11Y_BROADCAST">
        <source>Show in status</source>
        <translation>Show in status</translation>
    </message>
    <message id="A11Y_BROADCAST_DESC">
        <source>Shows the playing track in your VK status</source>
        <translation>Shows the playing track in your VK status</translation>
    </message>
    <message id="A11Y_PLAYER_DOWNLOAD">
        <source>Download the track</source>
        <translation>Download the track</translation>
    </message>
    <message id="A11Y_PLAYER_DOWNLOAD_DESC">
        <source>Downloads the current track</source>
        <translation>Downloads the current track</translation>
    </message>
    <message id="A11Y_ADD_TO_VK">
        <source>Add to my audio</source>
        <translation>Add to my audio</translation>
    </message>
    <message id="A11Y_ADD_TO_VK_DESC">
        <source>Adds the current track to your VK audio</source>
        <translation>Adds the current track to your VK audio</translation>
    </message>
    <message id="A11Y_VOLUME">
        <source>Volume</source>
        <translation>Volume</translation>
    </message>
    <message id="A11Y_VOLUME_DESC">
        <source>The arrow keys change the volume</source>
        <translation>The arrow keys change the volume</translation>
    </message>
    <message id="TIP_PREVIOUS">
        <source>Previous track (Ctrl+Left)</source>
        <translation>Previous track (Ctrl+Left)</translation>
    </message>
    <message id="TIP_PLAY_PAUSE">
        <source>Play or pause (Space)</source>
        <translation>Play or pause (Space)</translation>
    </message>
    <message id="TIP_NEXT">
        <source>Next track (Ctrl+Right)</source>
        <translation>Next track (Ctrl+Right)</translation>
    </message>
    <message id="TIP_SHUFFLE">
        <source>Shuffle: play the results in a random order</source>
        <translation>Shuffle: play the results in a random order</translation>
    </message>
    <message id="TIP_BROADCAST">
        <source>Show the playing track in my VK status</source>
        <translation>Show the playing track in my VK status</translation>
    </message>
    <message id="TIP_PLAYER_DOWNLOAD">
        <source>Download the playing track</source>
        <translation>Download the playing track</translation>
    </message>
    <message id="TIP_ADD_TO_VK">
        <source>Add the playing track to my audio</source>
        <translation>Add the playing track to my audio</translation>
    </message>
    <message id="TIP_VOLUME">
        <source>Volume (Up and Down arrows once focused by Tab)</source>
        <translation>Volume (Up and Down arrows once focused by Tab)</translation>
    </message>
    <message id="TIP_ALT_SEARCH">
        <source>Other ways to search: my music, recommendations, a link</source>
        <translation>Other ways to search: my music, recommendations, a link</translation>
    </message>
    <message id="OPTIONS_CANCEL">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="MENU_HELP">
        <source>&amp;Help</source>
        <translation>&amp;Help</translation>
    </message>
    <message id="MENU_SHORTCUTS">
        <source>&amp;Keyboard Shortcuts</source>
        <translation>&amp;Keyboard Shortcuts</translation>
    </message>
    <message id="MENU_PROJECT_PAGE">
        <source>Project &amp;Page</source>
        <translation>Project &amp;Page</translation>
    </message>
    <message id="MENU_ABOUT">
        <source>&amp;About Tunebox</source>
        <translation>&amp;About Tunebox</translation>
    </message>
    <message id="SHORTCUTS_TITLE">
        <source>Keyboard Shortcuts</source>
        <translation>Keyboard Shortcuts</translation>
    </message>
    <message id="SHORTCUTS_ACTION">
        <source>Action</source>
        <translation>Action</translation>
    </message>
    <message id="SHORTCUTS_KEYS">
        <source>Keys</source>
        <translation>Keys</translation>
    </message>
    <message id="SHORTCUT_FIND">
        <source>Go to the search field</source>
        <translation>Go to the search field</translation>
    </message>
    <message id="SHORTCUT_PLAY_RESULT">
        <source>Play the selected track (with Alt: download it)</source>
        <translation>Play the selected track (with Alt: download it)</translation>
    </message>
    <message id="SHORTCUT_REMOVE_DOWNLOADS">
        <source>Remove the selected downloads</source>
        <translation>Remove the selected downloads</translation>
    </message>
    <message id="SHORTCUT_OPTIONS">
        <source>Options</source>
        <translation>Options</translation>
    </message>
    <message id="SHORTCUT_GLOBAL">
        <source>Previous track, play or pause, next track from any application (global hot keys)</source>
        <translation>Previous track, play or pause, next track from any application (global hot keys)</translation>
    </message>
    <message id="SHORTCUT_TAB">
        <source>Move between the controls</source>
        <translation>Move between the controls</translation>
    </message>
    <message id="SHORTCUT_MENU">
        <source>Open a menu</source>
        <translation>Open a menu</translation>
    </message>
    <message id="SHORTCUT_MENU_KEYS">
        <source>Alt + the underlined letter</source>
        <translation>Alt + the underlined letter</translation>
    </message>
    <message id="SHORTCUT_QUIT">
        <source>Quit</source>
        <translation>Quit</translation>
    </message>
    <message id="ABOUT_TITLE">
        <source>About Tunebox</source>
        <translation>About Tunebox</translation>
    </message>
    <message id="ABOUT_VERSION">
        <source>Version %@ (Qt %@)</source>
        <translation>Version %@ (Qt %@)</translation>
    </message>
    <message id="ABOUT_WHAT">
        <source>Search, play and download the music of VK.</source>
        <translation>Search, play and download the music of VK.</translation>
    </message>
    <message id="ABOUT_LIBRARIES">
        <source>Built on these libraries, each under its own licence:</source>
        <translation>Built on these libraries, each under its own licence:</translation>
    </message>
    <message id="EMPTY_RESULTS">
        <source>Type a phrase or paste a VK link</source>
        <translation>Type a phrase or paste a VK link</translation>
    </message>
    <message id="EMPTY_RESULTS_NOTHING_FOUND">
        <source>Nothing found for “%@”</source>
        <translation>Nothing found for “%@”</translation>
    </message>
    <message id="EMPTY_RESULTS_PLAYLIST">
        <source>“%@” holds no tracks yet</source>
        <translation>“%@” holds no tracks yet</translation>
    </message>
    <message id="EMPTY_DOWNLOADS">
        <source>No downloads yet. Press the arrow on a track, or select tracks and press Download Selected.</source>
        <translation>No downloads yet. Press the arrow on a track, or select tracks and press Download Selected.</translation>
    </message>
    <message id="OPTIONS_TITLE">
        <source>Options</source>
        <translation>Options</translation>
    </message>
    <message id="OPTIONS_SIGN_OUT">
        <source>Sign out</source>
        <translation>Sign out</translation>
    </message>
    <message id="OPTIONS_CHOOSE">
        <source>Choose…</source>
        <translation>Choose…</translation>
    </message>
    <message id="OPTIONS_DOWNLOAD_FOLDER">
        <source>Download folder</source>
        <translation>Download folder</translation>
    </message>
    <message id="OPTIONS_REQUEST_LIMIT">
        <source>Tracks per search</source>
        <translation>Tracks per search</translation>
    </message>
    <message id="OPTIONS_MY_MUSIC_LIMIT">
        <source>Tracks of my music</source>
        <translation>Tracks of my music</translation>
    </message>
    <message id="OPTIONS_STREAMS_LIMIT">
        <source>Parallel downloads</source>
        <translation>Parallel downloads</translation>
    </message>
    <message id="OPTIONS_MIN_BITRATE">
        <source>Minimum bitrate</source>
        <translation>Minimum bitrate</translation>
    </message>
    <message id="OPTIONS_SAVE_HISTORY">
        <source>Keep the download list between runs</source>
        <translation>Keep the download list between runs</translation>
    </message>
    <message id="OPTIONS_AUTOPLAY">
        <source>Play the next track automatically</source>
        <translation>Play the next track automatically</translation>
    </message>
    <message id="OPTIONS_CORRECTOR">
        <source>Let VK correct the search phrase</source>
        <translation>Let VK correct the search phrase</translation>
    </message>
    <message id="OPTIONS_FULL_PATHS">
        <source>Show full file paths</source>
        <translation>Show full file paths</translation>
    </message>
    <message id="OPTIONS_DOUBLE_CLICK">
        <source>Double click downloads instead of playing</source>
        <translation>Double click downloads instead of playing</translation>
    </message>
    <message id="OPTIONS_CHECK_UPDATES">
        <source>Check for updates at start</source>
        <translation>Check for updates at start</translation>
    </message>
    <message id="OPTIONS_MY_MUSIC_ON_LOGIN">
        <source>List my music after signing in</source>
        <translation>List my music after signing in</translation>
    </message>
    <message id="OPTIONS_GLOBAL_HOTKEYS">
        <source>Global hot keys F7, F8, F9</source>
        <translation>Global hot keys F7, F8, F9</translation>
    </message>
    <message id="OPTIONS_WEBSITE">
        <source>Website</source>
        <translation>Website</translation>
    </message>
    <message id="OPTIONS_DONE">
        <source>Done</source>
        <translation>Done</translation>
    </message>
    <message id="RESULTS_MENU_PLAY">
        <source>&amp;Play</source>
        <translation>&amp;Play</translation>
    </message>
    <message id="RESULTS_MENU_DOWNLOAD">
        <source>&amp;Download</source>
        <translation>&amp;Download</translation>
    </message>
    <message id="RESULTS_MENU_ADD_TO_VK">
        <source>&amp;Add to My Music</source>
        <translation>&amp;Add to My Music</translation>
    </message>
    <message id="RESULTS_MENU_COPY_LINK">
        <source>&amp;Copy Link to the Track</source>
        <translation>&amp;Copy Link to the Track</translation>
    </message>
    <message id="RESULTS_MENU_SEARCH_ARTIST">
        <source>&amp;Search for This Artist</source>
        <translation>&amp;Search for This Artist</translation>
    </message>
    <message id="DOWNLOADS_MENU_START">
        <source>&amp;Start</source>
        <translation>&amp;Start</translation>
    </message>
    <message id="DOWNLOADS_MENU_PAUSE">
        <source>&amp;Pause</source>
        <translation>&amp;Pause</translation>
    </message>
    <message id="DOWNLOADS_MENU_REMOVE">
        <source>&amp;Remove</source>
        <translation>&amp;Remove</translation>
    </message>
    <message id="DOWNLOADS_MENU_SHOW_IN_FOLDER">
        <source>Show in &amp;Folder</source>
        <translation>Show in &amp;Folder</translation>
    </message>
    <message id="DOWNLOADS_MENU_OPEN">
        <source>&amp;Open</source>
        <translation>&amp;Open</translation>
    </message>
    <message id="DOWNLOADS_MENU_COPY_PATH">
        <source>&amp;Copy Path</source>
        <translation>&amp;Copy Path</translation>
    </message>
    <message id="STATUS_TRACKS">
        <source>Tracks: %@</source>
        <translation>Tracks: %@</translation>
    </message>
    <message id="STATUS_HIDDEN_BY_FILTER">
        <source>hidden by the filter: %@</source>
        <translation>hidden by the filter: %@</translation>
    </message>
    <message id="STATUS_HIDDEN_BY_RIGHTS">
        <source>withheld by the rights holders: %@</source>
        <translation>withheld by the rights holders: %@</translation>
    </message>
    <message id="STATUS_SIZES">
        <source>Sizes: %@ of %@</source>
        <translation>Sizes: %@ of %@</translation>
    </message>
    <message id="STATUS_LISTED_OF">
        <source>listed %@ of %@</source>
        <translation>listed %@ of %@</translation>
    </message>
    <message id="STATUS_FETCH_REST">
        <source>Fetch the rest</source>
        <translation>Fetch the rest</translation>
    </message>
    <message id="STATUS_DOWNLOADING">
        <source>Downloading: %@</source>
        <translation>Downloading: %@</translation>
    </message>
    <message id="SPEED_KB">
        <source>%@ KB/s</source>
        <translation>%@ KB/s</translation>
    </message>
    <message id="SPEED_MB">
        <source>%@ MB/s</source>
        <translation>%@ MB/s</translation>
    </message>
    <message id="TIME_LEFT">
        <source>%@ left</source>
        <translation>%@ left</translation>
    </message>
    <message id="HOTKEY_PREVIOUS">
        <source>Previous track</source>
        <translation>Previous track</translation>
    </message>
    <message id="HOTKEY_PLAY_PAUSE">
        <source>Play or pause</source>
        <translation>Play or pause</translation>
    </message>
    <message id="HOTKEY_NEXT">
        <source>Next track</source>
        <translation>Next track</translation>
    </message>
    <message id="TRAY_PLAY">
        <source>&amp;Play</source>
        <translation>&amp;Play</translation>
    </message>
    <message id="TRAY_PAUSE">
        <source>&amp;Pause</source>
        <translation>&amp;Pause</translation>
    </message>
    <message id="TRAY_NEXT">
        <source>&amp;Next Track</source>
        <translation>&amp;Next Track</translation>
    </message>
    <message id="TRAY_PREVIOUS">
        <source>P&amp;revious Track</source>
        <translation>P&amp;revious Track</translation>
    </message>
    <message id="TRAY_SHOW">
        <source>&amp;Show Tunebox</source>
        <translation>&amp;Show Tunebox</translation>
    </message>
    <message id="TRAY_HIDE">
        <source>&amp;Hide Tunebox</source>
        <translation>&amp;Hide Tunebox</translation>
    </message>
    <message id="TRAY_QUIT">
        <source>&amp;Quit Tunebox</source>
        <translation>&amp;Quit Tunebox</translation>
    </message>
    <message id="NOTICE_TRAY_TITLE">
        <source>Tunebox is still running</source>
        <translation>Tunebox is still running</translation>
    </message>
    <message id="NOTICE_TRAY_BODY">
        <source>Its icon in the tray brings the window back; Quit in the icon's menu ends Tunebox.</source>
        <translation>Its icon in the tray brings the window back; Quit in the icon's menu ends Tunebox.</translation>
    </message>
    <message id="OPTIONS_TRACK_NOTIFICATIONS">
        <source>Announce each new track on the desktop</source>
        <translation>Announce each new track on the desktop</translation>
    </message>
    <message id="HOTKEYS_UNAVAILABLE">
        <source>Global hot keys are not available here: no X11 and no desktop portal for global shortcuts.</source>
        <translation>Global hot keys are not available here: no X11 and no desktop portal for global shortcuts.</translation>
    </message>
    <message id="HOTKEYS_PORTAL_REFUSED">
        <source>The desktop refused the global hot keys.</source>
        <translation>The desktop refused the global hot keys.</translation>
    </message>
    <message id="HOTKEYS_HELD">
        <source>Another program holds %@.</source>
        <translation>Another program holds %@.</translation>
    </message>
    <message id="HOTKEYS_HELD_PORTAL">
        <source>The desktop&apos;s shortcuts are asked for instead.</source>
        <translation>The desktop&apos;s shortcuts are asked for instead.</translation>
    </message>
    <message id="HOTKEYS_NO_PORTAL">
        <source>The desktop offers no portal for global shortcuts.</source>
        <translation>The desktop offers no portal for global shortcuts.</translation>
    </message>
    <message id="OPTIONS_KEEP_PLAYING_IN_TRAY">
        <source>Keep playing in the tray when the window is closed</source>
        <translation>Keep playing in the tray when the window is closed</translation>
    </message>
    <message id="MENU_TOOLS">
        <source>T&amp;ools</source>
        <translation>T&amp;ools</translation>
    </message>
    <message id="MENU_EQUALIZER">
        <source>&amp;Equalizer…</source>
        <translation>&amp;Equalizer…</translation>
    </message>
    <message id="EQUALIZER_TITLE">
        <source>Equalizer</source>
        <translation>Equalizer</translation>
    </message>
    <message id="EQUALIZER_ON">
        <source>Equalizer on</source>
        <translation>Equalizer on</translation>
    </message>
    <message id="EQUALIZER_PRESET">
        <source>Preset</source>
        <translation>Preset</translation>
    </message>
    <message id="EQUALIZER_PREAMP">
        <source>Preamp</source>
        <translation>Preamp</translation>
    </message>
    <message id="EQUALIZER_PRESET_FLAT">
        <source>Flat</source>
        <translation>Flat</translation>
    </message>
    <message id="EQUALIZER_PRESET_BASS">
        <source>Bass</source>
        <translation>Bass</translation>
    </message>
    <message id="EQUALIZER_PRESET_TREBLE">
        <source>Treble</source>
        <translation>Treble</translation>
    </message>
    <message id="EQUALIZER_PRESET_VOCAL">
        <source>Vocal</source>
        <translation>Vocal</translation>
    </message>
    <message id="EQUALIZER_PRESET_ROCK">
        <source>Rock</source>
        <translation>Rock</translation>
    </message>
    <message id="EQUALIZER_PRESET_POP">
        <source>Pop</source>
        <translation>Pop</translation>
    </message>
    <message id="EQUALIZER_PRESET_CLASSICAL">
        <source>Classical</source>
        <translation>Classical</translation>
    </message>
    <message id="EQUALIZER_PRESET_ELECTRONIC">
        <source>Electronic</source>
        <translation>Electronic</translation>
    </message>
    <message id="EQUALIZER_PRESET_CUSTOM">
        <source>Custom</source>
        <translation>Custom</translation>
    </message>
    <message id="OPTIONS_EVEN_LOUDNESS">
        <source>Bring every track to the same loudness</source>
        <translation>Bring every track to the same loudness</translation>
    </message>
    <message id="OPTIONS_LOUDNESS_TARGET">
        <source>Loudness of every track</source>
        <translation>Loudness of every track</translation>
    </message>
    <message id="OPTIONS_TRACK_CACHE">
        <source>Played tracks kept for offline</source>
        <translation>Played tracks kept for offline</translation>
    </message>
    <message id="OPTIONS_TRACK_CACHE_CLEAR">
        <source>Clear</source>
        <translation>Clear</translation>
    </message>
    <message id="NETWORK_CAUSE_REFUSED">
        <source>connection refused</source>
        <translation>connection refused</translation>
    </message>
    <message id="NETWORK_CAUSE_TIMED_OUT">
        <source>timed out</source>
        <translation>timed out</translation>
    </message>
    <message id="NETWORK_CAUSE_NO_NETWORK">
        <source>no network</source>
        <translation>no network</translation>
    </message>
    <message id="NETWORK_CAUSE_HOST_NOT_FOUND">
        <source>host not found</source>
        <translation>host not found</translation>
    </message>
    <message id="NETWORK_CAUSE_CONNECTION_LOST">
        <source>connection lost</source>
        <translation>connection lost</translation>
    </message>
    <message id="NETWORK_CAUSE_SECURE">
        <source>secure connection failed</source>
        <translation>secure connection failed</translation>
    </message>
    <message id="NETWORK_CAUSE_REDIRECTS">
        <source>too many redirects</source>
        <translation>too many redirects</translation>
    </message>
    <message id="NETWORK_CAUSE_SERVER_ERROR">
        <source>the server answered with an error</source>
        <translation>the server answered with an error</translation>
    </message>
    <message id="NETWORK_CAUSE_BAD_ANSWER">
        <source>the answer could not be read</source>
        <translation>the answer could not be read</translation>
    </message>
    <message id="ALERT_CONNECTION_FAILED">
        <source>Cannot reach %@: %@</source>
        <translation>Cannot reach %@: %@</translation>
    </message>
    <message id="ALERT_VK_UNREACHABLE">
        <source>VK cannot be reached: %@. Tunebox keeps trying by itself.</source>
        <translation>VK cannot be reached: %@. Tunebox keeps trying by itself.</translation>
    </message>
    <message id="ALERT_SESSION_ENDED">
        <source>Your VK session has ended. Please sign in again.</source>
        <translation>Your VK session has ended. Please sign in again.</translation>
    </message>
    <message id="SEARCHFIELD_PLACEHOLDER_CONNECTING">
        <source>Connecting to VK...</source>
        <translation>Connecting to VK...</translation>
    </message>
    <message id="SEARCHFIELD_PLACEHOLDER_UNREACHABLE">
        <source>Search waits for VK to answer</source>
        <translation>Search waits for VK to answer</translation>
    </message>
    <message id="SEARCHFIELD_PLACEHOLDER_SIGN_IN">
        <source>Sign in to VK to search</source>
        <translation>Sign in to VK to search</translation>
    </message>
    <message id="SEARCHFIELD_PLACEHOLDER_PLAYLIST">
        <source>Playlist “%@” — type to search</source>
        <translation>Playlist “%@” — type to search</translation>
    </message>
    <message id="OPTIONS_SCROBBLING">
        <source>Scrobbling</source>
        <translation>Scrobbling</translation>
    </message>
    <message id="OPTIONS_SCROBBLE_CONNECT">
        <source>Connect</source>
        <translation>Connect</translation>
    </message>
    <message id="OPTIONS_SCROBBLE_DISCONNECT">
        <source>Disconnect</source>
        <translation>Disconnect</translation>
    </message>
    <message id="OPTIONS_SCROBBLE_CANCEL">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="OPTIONS_SCROBBLE_NOT_CONNECTED">
        <source>Not connected</source>
        <translation>Not connected</translation>
    </message>
    <message id="OPTIONS_SCROBBLE_UNAVAILABLE">
        <source>Not offered by this configuration</source>
        <translation>Not offered by this configuration</translation>
    </message>
    <message id="OPTIONS_SCROBBLE_ALLOW">
        <source>Allow Tunebox on the page that opened in your browser</source>
        <translation>Allow Tunebox on the page that opened in your browser</translation>
    </message>
    <message id="OPTIONS_SCROBBLE_ACCOUNT">
        <source>%@ · listens waiting: %@</source>
        <translation>%@ · listens waiting: %@</translation>
    </message>
    <message id="OPTIONS_SCROBBLE_FAILED">
        <source>Not connected: %@</source>
        <translation>Not connected: %@</translation>
    </message>
    <message id="OPTIONS_LISTENBRAINZ_TOKEN">
        <source>User token from your ListenBrainz settings</source>
        <translation>User token from your ListenBrainz settings</translation>
    </message>
    <message id="PLAYBACK_FAILED">
        <source>The track could not be played: %@</source>
        <translation>The track could not be played: %@</translation>
    </message>
    <message id="PLAYBACK_CAUSE_NO_AUDIO_OUTPUT">
        <source>the sound device cannot be opened</source>
        <translation>the sound device cannot be opened</translation>
    </message>
    <message id="PLAYLISTS_SIGN_IN_FIRST">
        <source>Sign in to see and change your playlists</source>
        <translation>Sign in to see and change your playlists</translation>
    </message>
    <message id="PLAYLISTS_ERROR_NOT_YOURS">
        <source>This playlist is not yours: only its owner can change it</source>
        <translation>This playlist is not yours: only its owner can change it</translation>
    </message>
    <message id="PLAYLISTS_ERROR_NO_ACCESS">
        <source>This playlist is closed to you: its link has no access key or a wrong one</source>
        <translation>This playlist is closed to you: its link has no access key or a wrong one</translation>
    </message>
    <message id="PLAYLISTS_ERROR_DELETED">
        <source>This playlist has been deleted</source>
        <translation>This playlist has been deleted</translation>
    </message>
    <message id="PLAYLISTS_FOLLOWED">
        <source>The playlist is now among your playlists</source>
        <translation>The playlist is now among your playlists</translation>
    </message>
    <message id="PLAYLISTS_TRACK_DELETED">
        <source>The track has been removed from your music</source>
        <translation>The track has been removed from your music</translation>
    </message>
    <message id="PLAYLISTS_TRACKS_DELETED">
        <source>%@ tracks have been removed from your music</source>
        <translation>%@ tracks have been removed from your music</translation>
    </message>
    <message id="PLAYLISTS_UNDO">
        <source>Undo</source>
        <translation>Undo</translation>
    </message>
    <message id="PLAYLISTS_TRACK_RESTORED">
        <source>The track is back in your music</source>
        <translation>The track is back in your music</translation>
    </message>
    <message id="PLAYLISTS_TRACKS_RESTORED">
        <source>%@ tracks are back in your music</source>
        <translation>%@ tracks are back in your music</translation>
    </message>
    <message id="A11Y_PLAY_NEXT">
        <source>Play next</source>
        <translation>Play next</translation>
    </message>
    <message id="A11Y_PLAY_NEXT_DESC">
        <source>Puts the selected tracks at the front of the play queue</source>
        <translation>Puts the selected tracks at the front of the play queue</translation>
    </message>
    <message id="A11Y_ADD_TO_QUEUE">
        <source>Add to queue</source>
        <translation>Add to queue</translation>
    </message>
    <message id="A11Y_ADD_TO_QUEUE_DESC">
        <source>Puts the selected tracks at the end of the play queue</source>
        <translation>Puts the selected tracks at the end of the play queue</translation>
    </message>
    <message id="TIP_PLAY_NEXT">
        <source>Play the selected tracks next (Ctrl+Shift+Return)</source>
        <translation>Play the selected tracks next (Ctrl+Shift+Return)</translation>
    </message>
    <message id="TIP_ADD_TO_QUEUE">
        <source>Add the selected tracks to the queue (Shift+Return)</source>
        <translation>Add the selected tracks to the queue (Shift+Return)</translation>
    </message>
    <message id="RESULTS_MENU_PLAY_NEXT">
        <source>Play &amp;Next</source>
        <translation>Play &amp;Next</translation>
    </message>
    <message id="RESULTS_MENU_ADD_TO_QUEUE">
        <source>Add to &amp;Queue</source>
        <translation>Add to &amp;Queue</translation>
    </message>
    <message id="QUEUE_PLAYING">
        <source>Playing now</source>
        <translation>Playing now</translation>
    </message>
    <message id="QUEUE_HEADER_TRACK">
        <source>Play queue</source>
        <translation>Play queue</translation>
    </message>
    <message id="QUEUE_HEADER_TIME">
        <source>Time</source>
        <translation>Time</translation>
    </message>
    <message id="QUEUE_CLEAR">
        <source>Clear Queue</source>
        <translation>Clear Queue</translation>
    </message>
    <message id="EMPTY_QUEUE">
        <source>Nothing queued. Select tracks and press Shift+Return to add them, Ctrl+Shift+Return to play them next.</source>
        <translation>Nothing queued. Select tracks and press Shift+Return to add them, Ctrl+Shift+Return to play them next.</translation>
    </message>
    <message id="A11Y_PLAY_QUEUE">
        <source>Play queue</source>
        <translation>Play queue</translation>
    </message>
    <message id="A11Y_PLAY_QUEUE_DESC">
        <source>The tracks that play before the list goes on; Ctrl+Up and Ctrl+Down move them, Delete removes them, Return plays one</source>
        <translation>The tracks that play before the list goes on; Ctrl+Up and Ctrl+Down move them, Delete removes them, Return plays one</translation>
    </message>
    <message id="A11Y_QUEUE_CLEAR_DESC">
        <source>Removes every track from the play queue</source>
        <translation>Removes every track from the play queue</translation>
    </message>
    <message id="SHORTCUT_PLAY_NEXT">
        <source>Play the selected tracks next</source>
        <translation>Play the selected tracks next</translation>
    </message>
    <message id="SHORTCUT_ADD_TO_QUEUE">
        <source>Add the selected tracks to the play queue</source>
        <translation>Add the selected tracks to the play queue</translation>
    </message>
    <message id="SHORTCUT_QUEUE_EDIT">
        <source>In the play queue: move the selected tracks up or down, remove them</source>
        <translation>In the play queue: move the selected tracks up or down, remove them</translation>
    </message>
    <message id="PLAYLISTS_TITLE">
        <source>My playlists</source>
        <translation>My playlists</translation>
    </message>
    <message id="PLAYLISTS_EMPTY">
        <source>No playlists yet. Press New… to make one.</source>
        <translation>No playlists yet. Press New… to make one.</translation>
    </message>
    <message id="PLAYLISTS_NEW">
        <source>New…</source>
        <translation>New…</translation>
    </message>
    <message id="PLAYLISTS_RENAME">
        <source>Rename…</source>
        <translation>Rename…</translation>
    </message>
    <message id="PLAYLISTS_DELETE">
        <source>Delete…</source>
        <translation>Delete…</translation>
    </message>
    <message id="PLAYLISTS_ADD_SELECTED">
        <source>Add Selected Tracks</source>
        <translation>Add Selected Tracks</translation>
    </message>
    <message id="PLAYLISTS_FOLLOW">
        <source>Follow This Playlist</source>
        <translation>Follow This Playlist</translation>
    </message>
    <message id="PLAYLISTS_NEW_TITLE">
        <source>Title of the new playlist:</source>
        <translation>Title of the new playlist:</translation>
    </message>
    <message id="PLAYLISTS_RENAME_TITLE">
        <source>New title of the playlist:</source>
        <translation>New title of the playlist:</translation>
    </message>
    <message id="PLAYLISTS_DELETE_CONFIRM">
        <source>Delete the playlist “%1”?</source>
        <translation>Delete the playlist “%1”?</translation>
    </message>
    <message id="PLAYLISTS_DELETE_INFO">
        <source>Its tracks stay in your music; the playlist cannot be brought back.</source>
        <translation>Its tracks stay in your music; the playlist cannot be brought back.</translation>
    </message>
    <message id="PLAYLISTS_TRACK_COUNT" numerus="yes">
        <source>%n tracks</source>
        <translation>
            <numerusform>%n track</numerusform>
            <numerusform>%n tracks</numerusform>
        </translation>
    </message>
    <message id="PLAYLISTS_KIND_ALBUM">
        <source>album</source>
        <translation>album</translation>
    </message>
    <message id="PLAYLISTS_KIND_FOLLOWED">
        <source>followed</source>
        <translation>followed</translation>
    </message>
    <message id="RESULTS_MENU_ADD_TO_PLAYLIST">
        <source>Add to P&amp;laylist</source>
        <translation>Add to P&amp;laylist</translation>
    </message>
    <message id="RESULTS_MENU_PLAYLISTS_LOADING">
        <source>Loading…</source>
        <translation>Loading…</translation>
    </message>
    <message id="RESULTS_MENU_REMOVE_FROM_PLAYLIST">
        <source>Remove from &amp;This Playlist</source>
        <translation>Remove from &amp;This Playlist</translation>
    </message>
    <message id="RESULTS_MENU_REMOVE_FROM_MY_MUSIC">
        <source>&amp;Remove from My Music</source>
        <translation>&amp;Remove from My Music</translation>
    </message>
    <message id="A11Y_PLAYLISTS_LIST">
        <source>Your playlists, the ones you follow and your albums; open one to list its tracks</source>
        <translation>Your playlists, the ones you follow and your albums; open one to list its tracks</translation>
    </message>
    <message id="A11Y_PLAYLISTS_NEW">
        <source>Makes a new playlist of yours</source>
        <translation>Makes a new playlist of yours</translation>
    </message>
    <message id="A11Y_PLAYLISTS_RENAME">
        <source>Gives the chosen playlist another title</source>
        <translation>Gives the chosen playlist another title</translation>
    </message>
    <message id="A11Y_PLAYLISTS_DELETE">
        <source>Deletes the chosen playlist, after asking</source>
        <translation>Deletes the chosen playlist, after asking</translation>
    </message>
    <message id="A11Y_PLAYLISTS_ADD_SELECTED">
        <source>Adds the tracks selected in the results to the chosen playlist</source>
        <translation>Adds the tracks selected in the results to the chosen playlist</translation>
    </message>
    <message id="A11Y_PLAYLISTS_FOLLOW">
        <source>Puts the playlist shown in the results among yours</source>
        <translation>Puts the playlist shown in the results among yours</translation>
    </message>
    <message id="SHORTCUT_PLAYLIST_MOVE">
        <source>Move the selected track up or down in your playlist</source>
        <translation>Move the selected track up or down in your playlist</translation>
    </message>
    <message id="PLAYLISTS_TRACKS_ADDED" numerus="yes">
        <source>Added to “%1”: %n tracks</source>
        <translation>
            <numerusform>Added to “%1”: %n track</numerusform>
            <numerusform>Added to “%1”: %n tracks</numerusform>
        </translation>
    </message>
    <message id="PLAYLISTS_TRACKS_PUT_BACK" numerus="yes">
        <source>Back in “%1”: %n tracks</source>
        <translation>
            <numerusform>Back in “%1”: %n track</numerusform>
            <numerusform>Back in “%1”: %n tracks</numerusform>
        </translation>
    </message>
    <message id="PLAYLISTS_TRACKS_REMOVED" numerus="yes">
        <source>Removed from “%1”: %n tracks</source>
        <translation>
            <numerusform>Removed from “%1”: %n track</numerusform>
            <numerusform>Removed from “%1”: %n tracks</numerusform>
        </translation>
    </message>
</context>
</TS>
