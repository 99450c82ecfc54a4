<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU" sourcelanguage="en">
<context>
    <name></name>
    <message id="UNKNOWN_USERNAME">
        <source>Guest</source>
        <translation>Гость</translation>
    </message>
    <message id="ALERT_CONNECTION_TRY">
        <source>Waiting for the connection...</source>
        <translation>Ожидание соединения...</translation>
    </message>
    <message id="ALERT_CONNECTION_TRY_API">
        <source>Connecting to VK...</source>
        <translation>Подключение к ВКонтакте...</translation>
    </message>
    <message id="ALERT_CONNECTION_ON">
        <source>Connected to VK</source>
        <translation>Подключено к ВКонтакте</translation>
    </message>
    <message id="ALERT_CONNECTION_OFF">
        <source>No internet connection</source>
        <translation>Нет подключения к интернету</translation>
    </message>
    <message id="ALERT_CONNECTION_OFF_UNKNOWN">
        <source>Connection error</source>
        <translation>Ошибка соединения</translation>
    </message>
    <message id="ALERT_CONNECTION_VK_ERROR">
        <source>VK sign-in error</source>
        <translation>Ошибка входа во ВКонтакте</translation>
    </message>
    <message id="ALERT_CONNECTION_VK_DENIED">
        <source>Access to VK was denied. Tunebox needs access to your audio to work.</source>
        <translation>Доступ к ВКонтакте запрещён. Для работы Tunebox нужен доступ к вашим аудиозаписям.</translation>
    </message>
    <message id="ALERT_CONNECTION_VK_LOGGEDOUT">
        <source>Please sign in to VK first</source>
        <translation>Сначала войдите во ВКонтакте</translation>
    </message>
    <message id="ALERT_LOGOUT">
        <source>You have signed out of VK</source>
        <translation>Вы вышли из ВКонтакте</translation>
    </message>
    <message id="ALERT_CHECK_UPDATES_FAIL">
        <source>Could not check for updates</source>
        <translation>Не удалось проверить наличие обновлений</translation>
    </message>
    <message id="ALERT_DOWNLOADS_PATH">
        <source>Cannot write to the download folder. Please choose another folder in the settings.</source>
        <translation>Не удаётся записать файл в папку загрузок. Выберите другую папку в настройках.</translation>
    </message>
    <message id="ALERT_ADDTOVK_SUCCESS">
        <source>The track has been added to your music</source>
        <translation>Трек добавлен в ваши аудиозаписи</translation>
    </message>
    <message id="ALERT_ADDTOVK_FAILURE">
        <source>Could not add the track to your music</source>
        <translation>Не удалось добавить трек в ваши аудиозаписи</translation>
    </message>
    <message id="ALERT_BROADCAST_ON">
        <source>The playing track is now shown in your VK status</source>
        <translation>Играющий трек теперь транслируется в ваш статус ВКонтакте</translation>
    </message>
    <message id="ALERT_BROADCAST_OFF">
        <source>The track is no longer shown in your VK status</source>
        <translation>Трек больше не транслируется в ваш статус ВКонтакте</translation>
    </message>
    <message id="API Error">
        <source>VK error %@</source>
        <translation>Ошибка ВКонтакте %@</translation>
    </message>
    <message id="API Error Code">
        <source>%@ (code %li)</source>
        <translation>%@ (код %li)</translation>
    </message>
    <message id="UPDATE_TITLE">
        <source>A new version of Tunebox is available</source>
        <translation>Доступна новая версия Tunebox</translation>
    </message>
    <message id="UPDATE_TEXT">
        <source>Tunebox %@ can be downloaded from the website. Download it now?</source>
        <translation>На сайте можно скачать Tunebox %@. Скачать сейчас?</translation>
    </message>
    <message id="VERSION_TEXT">
        <source>You are up to date: your version is %@, the latest is %@.</source>
        <translation>У вас актуальная версия: ваша версия %@, последняя %@.</translation>
    </message>
    <message id="Download">
        <source>Download</source>
        <translation>Скачать</translation>
    </message>
    <message id="Later">
        <source>Later</source>
        <translation>Позже</translation>
    </message>
    <message id="PROCESS_SEARCH_MESSAGE_MYMUSIC">
        <source>Loading your music...</source>
        <translation>Загрузка ваших аудиозаписей...</translation>
    </message>
    <message id="PROCESS_SEARCH_MESSAGE_RECOMMEND">
        <source>Loading recommendations...</source>
        <translation>Загрузка рекомендаций...</translation>
    </message>
    <message id="PROCESS_SEARCH_MESSAGE_OTHER">
        <source>Searching...</source>
        <translation>Поиск...</translation>
    </message>
    <message id="PROCESS_SEARCH_MESSAGE_LINK">
        <source>Loading tracks from the link...</source>
        <translation>Загрузка аудиозаписей по ссылке...</translation>
    </message>
    <message id="PROCESS_SEARCH_EMPTY_TEXT">
        <source>Nothing found</source>
        <translation>Ничего не найдено</translation>
    </message>
    <message id="Recieved:">
        <source>Received:</source>
        <translation>Получено:</translation>
    </message>
    <message id="PROCESS_SEARCH_FIN_TEXT_COPYRIGHT">
        <source>withheld by rights holders:</source>
        <translation>скрыто правообладателями:</translation>
    </message>
    <message id="PROCESS_SEARCH_FIN_TEXT">
        <source>Shown:</source>
        <translation>Показано:</translation>
    </message>
    <message id="PROCESS_SEARCH_FIN_FILTER">
        <source>filtered by bitrate:</source>
        <translation>отфильтровано по битрейту:</translation>
    </message>
    <message id="PROCESS_SEARCH_FIN_FILTER_COPYRIGHT">
        <source>withheld by rights holders:</source>
        <translation>скрыто правообладателями:</translation>
    </message>
    <message id="SEARCHFIELD_PLACEHOLDER">
        <source>Search artists and songs</source>
        <translation>Поиск исполнителей и песен</translation>
    </message>
    <message id="Audios on link">
        <source>Tracks from a link</source>
        <translation>Аудиозаписи по ссылке</translation>
    </message>
    <message id="SUPPORTED_FORMATS">
        <source>Paste a VK link into the search field to list its tracks:
- a wall: vk.com/wall-1
- a wall post: vk.com/wall-1_234
- an audio list: vk.com/audios1
- an album: vk.com/audios1?album_id=5
- a friend's list: vk.com/audios1?friend=2
- a page name: vk.com/pagename</source>
        <translation>Вставьте ссылку ВКонтакте в поле поиска, чтобы увидеть её аудиозаписи:
- стена: vk.com/wall-1
- запись на стене: vk.com/wall-1_234
- аудиозаписи: vk.com/audios1
- альбом: vk.com/audios1?album_id=5
- аудиозаписи друга: vk.com/audios1?friend=2
- короткое имя страницы: vk.com/pagename</translation>
    </message>
    <message id="Thanks!">
        <source>Thanks!</source>
        <translation>Спасибо!</translation>
    </message>
    <message id="Just paste the link here">
        <source>Just paste the link here</source>
        <translation>Просто вставьте ссылку сюда</translation>
    </message>
    <message id="Welcome to Tunebox!">
        <source>Welcome to Tunebox!</source>
        <translation>Добро пожаловать в Tunebox!</translation>
    </message>
    <message id="In queue">
        <source>In queue</source>
        <translation>В очереди</translation>
    </message>
    <message id="Connecting...">
        <source>Connecting...</source>
        <translation>Соединение...</translation>
    </message>
    <message id="%.2f Mb [%.0f%%]">
        <source>%.2f MB [%.0f%%]</source>
        <translation>%.2f МБ [%.0f%%]</translation>
    </message>
    <message id="Pause %.2f Mb [%.0f%%]">
        <source>Paused %.2f MB [%.0f%%]</source>
        <translation>Пауза %.2f МБ [%.0f%%]</translation>
    </message>
    <message id="%.2f Mb">
        <source>%.2f MB</source>
        <translation>%.2f МБ</translation>
    </message>
    <message id="File not found">
        <source>File not found</source>
        <translation>Файл не найден</translation>
    </message>
    <message id="DOWNLOADS_START">
        <source>Start</source>
        <translation>Старт</translation>
    </message>
    <message id="DOWNLOADS_PAUSE">
        <source>Pause</source>
        <translation>Пауза</translation>
    </message>
    <message id="DOWNLOADS_REMOVE">
        <source>Remove</source>
        <translation>Удалить</translation>
    </message>
    <message id="DOWNLOADS_SELECT_ALL">
        <source>Select All</source>
        <translation>Выбрать все</translation>
    </message>
    <message id="DOWNLOAD_SELECTED">
        <source>Download Selected</source>
        <translation>Скачать выбранные</translation>
    </message>
    <message id="MENU_TUNEBOX">
        <source>Tunebox</source>
        <translation>Tunebox</translation>
    </message>
    <message id="MENU_OPTIONS">
        <source>Options…</source>
        <translation>Настройки…</translation>
    </message>
    <message id="MENU_CHECK_UPDATES">
        <source>Check for Updates…</source>
        <translation>Проверить обновления…</translation>
    </message>
    <message id="MENU_DONATE">
        <source>Support Tunebox…</source>
        <translation>Поддержать Tunebox…</translation>
    </message>
    <message id="MENU_QUIT">
        <source>Quit Tunebox</source>
        <translation>Выйти из Tunebox</translation>
    </message>
    <message id="MENU_DOWNLOADS">
        <source>Downloads</source>
        <translation>Загрузки</translation>
    </message>
    <message id="MENU_START_ALL">
        <source>Start All</source>
        <translation>Запустить все</translation>
    </message>
    <message id="MENU_PAUSE_ALL">
        <source>Pause All</source>
        <translation>Приостановить все</translation>
    </message>
    <message id="MENU_REMOVE_ALL">
        <source>Remove All</source>
        <translation>Удалить все</translation>
    </message>
    <message id="ALT_SEARCH_MYMUSIC">
        <source>My Music</source>
        <translation>Моя музыка</translation>
    </message>
    <message id="ALT_SEARCH_RECOMMEND">
        <source>Recommendations</source>
        <translation>Рекомендации</translation>
    </message>
    <message id="ALT_SEARCH_LINK">
        <source>Links…</source>
        <translation>Ссылки…</translation>
    </message>
    <message id="COLUMN_ARTIST">
        <source>Artist</source>
        <translation>Исполнитель</translation>
    </message>
    <message id="COLUMN_TITLE">
        <source>Title</source>
        <translation>Название</translation>
    </message>
    <message id="COLUMN_DURATION">
        <source>Duration</source>
        <translation>Длительность</translation>
    </message>
    <message id="COLUMN_KBPS">
        <source>Kbps</source>
        <translation>Кбит/с</translation>
    </message>
    <message id="COLUMN_SIZE">
        <source>Size</source>
        <translation>Размер</translation>
    </message>
    <message id="COLUMN_FILE">
        <source>File</source>
        <translation>Файл</translation>
    </message>
    <message id="COLUMN_PROGRESS">
        <source>Progress</source>
        <translation>Загрузка</translation>
    </message>
</context>
</TS>
