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
- a page name: vk.com/pagename</source>
        <translation>Paste a VK link into the search field to list its tracks:
- a wall: vk.com/wall-1
- a wall post: vk.com/wall-1_234
- an audio list: vk.com/audios1
- an album: vk.com/audios1?album_id=5
- a friend's list: vk.com/audios1?friend=2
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
        <source>Tunebox</source>
        <translation>Tunebox</translation>
    </message>
    <message id="MENU_OPTIONS">
        <source>Options…</source>
        <translation>Options…</translation>
    </message>
    <message id="MENU_CHECK_UPDATES">
        <source>Check for Updates…</source>
        <translation>Check for Updates…</translation>
    </message>
    <message id="MENU_DONATE">
        <source>Support Tunebox…</source>
        <translation>Support Tunebox…</translation>
    </message>
    <message id="MENU_QUIT">
        <source>Quit Tunebox</source>
        <translation>Quit Tunebox</translation>
    </message>
    <message id="MENU_DOWNLOADS">
        <source>Downloads</source>
        <translation>Downloads</translation>
    </message>
    <message id="MENU_START_ALL">
        <source>Start All</source>
        <translation>Start All</translation>
    </message>
    <message id="MENU_PAUSE_ALL">
        <source>Pause All</source>
        <translation>Pause All</translation>
    </message>
    <message id="MENU_REMOVE_ALL">
        <source>Remove All</source>
        <translation>Remove All</translation>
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
</context>
</TS>
