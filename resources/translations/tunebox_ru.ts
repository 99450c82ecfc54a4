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
    <message id="ALERT_DOWNLOADS_FOLDER_ERROR">
        <source>Cannot write to the download folder “%@”: %@</source>
        <translation>Не удаётся записать в папку загрузок «%@»: %@</translation>
    </message>
    <message id="DOWNLOAD_CAUSE_DISK_FULL">
        <source>the disk is full</source>
        <translation>диск заполнен</translation>
    </message>
    <message id="DOWNLOAD_CAUSE_NO_PERMISSION">
        <source>there is no permission to write there</source>
        <translation>нет прав на запись</translation>
    </message>
    <message id="DOWNLOAD_CAUSE_READ_ONLY">
        <source>the disk is read-only</source>
        <translation>диск доступен только для чтения</translation>
    </message>
    <message id="DOWNLOAD_CAUSE_NO_FOLDER">
        <source>the folder does not exist</source>
        <translation>папки не существует</translation>
    </message>
    <message id="DOWNLOAD_CAUSE_STALLED">
        <source>the server stopped sending</source>
        <translation>сервер перестал передавать данные</translation>
    </message>
    <message id="DOWNLOAD_CAUSE_CLOSED">
        <source>the server closed the connection</source>
        <translation>сервер закрыл соединение</translation>
    </message>
    <message id="DOWNLOAD_CAUSE_STATUS">
        <source>the server answered %@</source>
        <translation>сервер ответил %@</translation>
    </message>
    <message id="ALERT_DOWNLOAD_PAUSED">
        <source>The download of “%@” is paused: %@. Start goes on from where it stopped.</source>
        <translation>Загрузка «%@» приостановлена: %@. Кнопка «Старт» продолжит её с того же места.</translation>
    </message>
    <message id="DOWNLOADS_FOLDER_MISSING_TITLE">
        <source>Download folder missing</source>
        <translation>Нет папки загрузок</translation>
    </message>
    <message id="DOWNLOADS_FOLDER_MISSING">
        <source>The download folder “%@” does not exist any more. Create it again, or choose another folder?</source>
        <translation>Папки загрузок «%@» больше нет. Создать её заново или выбрать другую папку?</translation>
    </message>
    <message id="DOWNLOADS_FOLDER_CREATE">
        <source>Create It Again</source>
        <translation>Создать заново</translation>
    </message>
    <message id="DOWNLOADS_FOLDER_CHOOSE">
        <source>Choose Another…</source>
        <translation>Выбрать другую…</translation>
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
- a playlist: vk.com/music/playlist/-1_7
- a playlist with its access key: vk.com/music/playlist/1_3_abc123
  or vk.com/music/album/-1_9_abc123
- a playlist opened on a page: vk.com/audios1?z=audio_playlist-1_7
  or vk.com/audio?z=audio_playlist1_3/abc123
- a page name: vk.com/pagename</source>
        <translation>Вставьте ссылку ВКонтакте в поле поиска, чтобы увидеть её аудиозаписи:
- стена: vk.com/wall-1
- запись на стене: vk.com/wall-1_234
- аудиозаписи: vk.com/audios1
- альбом: vk.com/audios1?album_id=5
- аудиозаписи друга: vk.com/audios1?friend=2
- плейлист: vk.com/music/playlist/-1_7
- плейлист с ключом доступа: vk.com/music/playlist/1_3_abc123
  или vk.com/music/album/-1_9_abc123
- плейлист, открытый на странице: vk.com/audios1?z=audio_playlist-1_7
  или vk.com/audio?z=audio_playlist1_3/abc123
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
        <source>&amp;Tunebox</source>
        <translation>&amp;Tunebox</translation>
    </message>
    <message id="MENU_OPTIONS">
        <source>&amp;Options…</source>
        <translation>&amp;Настройки…</translation>
    </message>
    <message id="MENU_CHECK_UPDATES">
        <source>&amp;Check for Updates…</source>
        <translation>&amp;Проверить обновления…</translation>
    </message>
    <message id="MENU_DONATE">
        <source>&amp;Support Tunebox…</source>
        <translation>П&amp;оддержать Tunebox…</translation>
    </message>
    <message id="MENU_QUIT">
        <source>&amp;Quit Tunebox</source>
        <translation>&amp;Выйти из Tunebox</translation>
    </message>
    <message id="MENU_DOWNLOADS">
        <source>&amp;Downloads</source>
        <translation>&amp;Загрузки</translation>
    </message>
    <message id="MENU_START_ALL">
        <source>&amp;Start All</source>
        <translation>&amp;Запустить все</translation>
    </message>
    <message id="MENU_PAUSE_ALL">
        <source>&amp;Pause All</source>
        <translation>&amp;Приостановить все</translation>
    </message>
    <message id="MENU_REMOVE_ALL">
        <source>&amp;Remove All</source>
        <translation>&amp;Удалить все</translation>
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
    <message id="A11Y_SEARCH_FIELD">
        <source>Search</source>
        <translation>Поиск</translation>
    </message>
    <message id="A11Y_SEARCH_FIELD_DESC">
        <source>Artist, title or a VK link; Return searches, Ctrl+F comes back here</source>
        <translation>Исполнитель, название или ссылка ВКонтакте; Enter ищет, Ctrl+F возвращает сюда</translation>
    </message>
    <message id="A11Y_SEARCH_CLEAR">
        <source>Clear the search</source>
        <translation>Очистить поиск</translation>
    </message>
    <message id="A11Y_SEARCH_CLEAR_DESC">
        <source>Empties the search field</source>
        <translation>Очищает поле поиска</translation>
    </message>
    <message id="A11Y_ALT_SEARCH">
        <source>Other ways to search</source>
        <translation>Другие способы поиска</translation>
    </message>
    <message id="A11Y_ALT_SEARCH_DESC">
        <source>Shows or hides your music, the recommendations and the search by link</source>
        <translation>Показывает или скрывает вашу музыку, рекомендации и поиск по ссылке</translation>
    </message>
    <message id="A11Y_SEARCH_PROGRESS">
        <source>Searching</source>
        <translation>Идёт поиск</translation>
    </message>
    <message id="A11Y_SEARCH_PROGRESS_DESC">
        <source>Turns while a search runs</source>
        <translation>Вращается, пока идёт поиск</translation>
    </message>
    <message id="A11Y_MY_MUSIC_DESC">
        <source>Lists the tracks of your own audio</source>
        <translation>Показывает треки из ваших аудиозаписей</translation>
    </message>
    <message id="A11Y_RECOMMENDATIONS_DESC">
        <source>Lists the tracks VK recommends to you</source>
        <translation>Показывает треки, которые ВКонтакте рекомендует вам</translation>
    </message>
    <message id="A11Y_LINK_INFO_DESC">
        <source>Explains the search by a pasted VK link</source>
        <translation>Объясняет поиск по вставленной ссылке ВКонтакте</translation>
    </message>
    <message id="A11Y_DOWNLOAD_SELECTED_DESC">
        <source>Downloads every selected result</source>
        <translation>Скачивает все выбранные результаты</translation>
    </message>
    <message id="A11Y_RESULTS">
        <source>Search results</source>
        <translation>Результаты поиска</translation>
    </message>
    <message id="A11Y_RESULTS_DESC">
        <source>Return plays the selected track, or downloads it when a double click downloads; Space plays or pauses</source>
        <translation>Enter включает выбранный трек или скачивает его, если двойной щелчок скачивает; пробел включает или ставит на паузу</translation>
    </message>
    <message id="A11Y_DOWNLOADS">
        <source>Downloads</source>
        <translation>Загрузки</translation>
    </message>
    <message id="A11Y_DOWNLOADS_DESC">
        <source>Delete removes the selected downloads; a double click shows a finished file</source>
        <translation>Delete удаляет выбранные загрузки; двойной щелчок показывает готовый файл</translation>
    </message>
    <message id="A11Y_DOWNLOADS_START_DESC">
        <source>Starts or resumes the selected downloads</source>
        <translation>Запускает или продолжает выбранные загрузки</translation>
    </message>
    <message id="A11Y_DOWNLOADS_PAUSE_DESC">
        <source>Pauses the selected downloads</source>
        <translation>Приостанавливает выбранные загрузки</translation>
    </message>
    <message id="A11Y_DOWNLOADS_REMOVE_DESC">
        <source>Removes the selected downloads from the list; unfinished files are deleted</source>
        <translation>Убирает выбранные загрузки из списка; недокачанные файлы удаляются</translation>
    </message>
    <message id="A11Y_DOWNLOADS_SELECT_ALL_DESC">
        <source>Selects every download, or none when all are selected</source>
        <translation>Выделяет все загрузки или снимает выделение, если выделены все</translation>
    </message>
    <message id="A11Y_PLAYER">
        <source>Player</source>
        <translation>Плеер</translation>
    </message>
    <message id="A11Y_PLAYER_DESC">
        <source>The current track and its controls</source>
        <translation>Текущий трек и управление им</translation>
    </message>
    <message id="A11Y_PREVIOUS">
        <source>Previous track</source>
        <translation>Предыдущий трек</translation>
    </message>
    <message id="A11Y_PREVIOUS_DESC">
        <source>Plays the previous track (Ctrl+Left)</source>
        <translation>Включает предыдущий трек (Ctrl+Влево)</translation>
    </message>
    <message id="A11Y_PLAY_PAUSE">
        <source>Play or pause</source>
        <translation>Воспроизведение или пауза</translation>
    </message>
    <message id="A11Y_PLAY_PAUSE_DESC">
        <source>Plays or pauses the current track (Space)</source>
        <translation>Включает или приостанавливает текущий трек (пробел)</translation>
    </message>
    <message id="A11Y_NEXT">
        <source>Next track</source>
        <translation>Следующий трек</translation>
    </message>
    <message id="A11Y_NEXT_DESC">
        <source>Plays the next track (Ctrl+Right)</source>
        <translation>Включает следующий трек (Ctrl+Вправо)</translation>
    </message>
    <message id="A11Y_TRACK_TITLE">
        <source>Current track</source>
        <translation>Текущий трек</translation>
    </message>
    <message id="A11Y_TRACK_TITLE_DESC">
        <source>The artist and the title of the current track</source>
        <translation>Исполнитель и название текущего трека</translation>
    </message>
    <message id="A11Y_TIME_ELAPSED">
        <source>Time played</source>
        <translation>Прошло</translation>
    </message>
    <message id="A11Y_TIME_ELAPSED_DESC">
        <source>How much of the current track has played</source>
        <translation>Сколько текущего трека уже прозвучало</translation>
    </message>
    <message id="A11Y_POSITION">
        <source>Position</source>
        <translation>Позиция</translation>
    </message>
    <message id="A11Y_POSITION_DESC">
        <source>The place in the current track; the arrow keys move it</source>
        <translation>Место в текущем треке; стрелки его сдвигают</translation>
    </message>
    <message id="A11Y_TIME_REMAINING">
        <source>Time left</source>
        <translation>Осталось</translation>
    </message>
    <message id="A11Y_TIME_REMAINING_DESC">
        <source>How much of the current track is left</source>
        <translation>Сколько осталось до конца текущего трека</translation>
    </message>
    <message id="A11Y_SHUFFLE">
        <source>Shuffle</source>
        <translation>Перемешать</translation>
    </message>
    <message id="A11Y_SHUFFLE_DESC">
        <source>Plays the results in a random order</source>
        <translation>Включает результаты в случайном порядке</translation>
    </message>
    <message id="A11Y_BROADCAST">
        <source>Show in status</source>
        <translation>Транслировать в статус</translation>
    </message>
    <message id="A11Y_BROADCAST_DESC">
        <source>Shows the playing track in your VK status</source>
        <translation>Показывает играющий трек в вашем статусе ВКонтакте</translation>
    </message>
    <message id="A11Y_PLAYER_DOWNLOAD">
        <source>Download the track</source>
        <translation>Скачать трек</translation>
    </message>
    <message id="A11Y_PLAYER_DOWNLOAD_DESC">
        <source>Downloads the current track</source>
        <translation>Скачивает текущий трек</translation>
    </message>
    <message id="A11Y_ADD_TO_VK">
        <source>Add to my audio</source>
        <translation>Добавить в мои аудиозаписи</translation>
    </message>
    <message id="A11Y_ADD_TO_VK_DESC">
        <source>Adds the current track to your VK audio</source>
        <translation>Добавляет текущий трек в ваши аудиозаписи ВКонтакте</translation>
    </message>
    <message id="A11Y_VOLUME">
        <source>Volume</source>
        <translation>Громкость</translation>
    </message>
    <message id="A11Y_VOLUME_DESC">
        <source>The arrow keys change the volume</source>
        <translation>Стрелки меняют громкость</translation>
    </message>
    <message id="TIP_PREVIOUS">
        <source>Previous track (Ctrl+Left)</source>
        <translation>Предыдущий трек (Ctrl+Влево)</translation>
    </message>
    <message id="TIP_PLAY_PAUSE">
        <source>Play or pause (Space)</source>
        <translation>Воспроизведение или пауза (пробел)</translation>
    </message>
    <message id="TIP_NEXT">
        <source>Next track (Ctrl+Right)</source>
        <translation>Следующий трек (Ctrl+Вправо)</translation>
    </message>
    <message id="TIP_SHUFFLE">
        <source>Shuffle: play the results in a random order</source>
        <translation>Перемешать: включать результаты в случайном порядке</translation>
    </message>
    <message id="TIP_BROADCAST">
        <source>Show the playing track in my VK status</source>
        <translation>Транслировать играющий трек в статус ВКонтакте</translation>
    </message>
    <message id="TIP_PLAYER_DOWNLOAD">
        <source>Download the playing track</source>
        <translation>Скачать играющий трек</translation>
    </message>
    <message id="TIP_ADD_TO_VK">
        <source>Add the playing track to my audio</source>
        <translation>Добавить играющий трек в мои аудиозаписи</translation>
    </message>
    <message id="TIP_VOLUME">
        <source>Volume (Up and Down arrows once focused by Tab)</source>
        <translation>Громкость (стрелки вверх и вниз после перехода по Tab)</translation>
    </message>
    <message id="TIP_ALT_SEARCH">
        <source>Other ways to search: my music, recommendations, a link</source>
        <translation>Другие способы поиска: моя музыка, рекомендации, ссылка</translation>
    </message>
    <message id="OPTIONS_CANCEL">
        <source>Cancel</source>
        <translation>Отмена</translation>
    </message>
    <message id="MENU_HELP">
        <source>&amp;Help</source>
        <translation>Спр&amp;авка</translation>
    </message>
    <message id="MENU_SHORTCUTS">
        <source>&amp;Keyboard Shortcuts</source>
        <translation>&amp;Сочетания клавиш</translation>
    </message>
    <message id="MENU_PROJECT_PAGE">
        <source>Project &amp;Page</source>
        <translation>Страница &amp;проекта</translation>
    </message>
    <message id="MENU_ABOUT">
        <source>&amp;About Tunebox</source>
        <translation>&amp;О программе Tunebox</translation>
    </message>
    <message id="SHORTCUTS_TITLE">
        <source>Keyboard Shortcuts</source>
        <translation>Сочетания клавиш</translation>
    </message>
    <message id="SHORTCUTS_ACTION">
        <source>Action</source>
        <translation>Действие</translation>
    </message>
    <message id="SHORTCUTS_KEYS">
        <source>Keys</source>
        <translation>Клавиши</translation>
    </message>
    <message id="SHORTCUT_FIND">
        <source>Go to the search field</source>
        <translation>Перейти к полю поиска</translation>
    </message>
    <message id="SHORTCUT_PLAY_RESULT">
        <source>Play the selected track (with Alt: download it)</source>
        <translation>Включить выбранный трек (с Alt — скачать его)</translation>
    </message>
    <message id="SHORTCUT_REMOVE_DOWNLOADS">
        <source>Remove the selected downloads</source>
        <translation>Удалить выбранные загрузки</translation>
    </message>
    <message id="SHORTCUT_OPTIONS">
        <source>Options</source>
        <translation>Настройки</translation>
    </message>
    <message id="SHORTCUT_GLOBAL">
        <source>Previous track, play or pause, next track from any application (global hot keys)</source>
        <translation>Предыдущий трек, воспроизведение или пауза, следующий трек из любого приложения (глобальные горячие клавиши)</translation>
    </message>
    <message id="SHORTCUT_TAB">
        <source>Move between the controls</source>
        <translation>Переход между элементами окна</translation>
    </message>
    <message id="SHORTCUT_MENU">
        <source>Open a menu</source>
        <translation>Открыть меню</translation>
    </message>
    <message id="SHORTCUT_MENU_KEYS">
        <source>Alt + the underlined letter</source>
        <translation>Alt + подчёркнутая буква</translation>
    </message>
    <message id="SHORTCUT_QUIT">
        <source>Quit</source>
        <translation>Выйти</translation>
    </message>
    <message id="ABOUT_TITLE">
        <source>About Tunebox</source>
        <translation>О программе Tunebox</translation>
    </message>
    <message id="ABOUT_VERSION">
        <source>Version %@ (Qt %@)</source>
        <translation>Версия %@ (Qt %@)</translation>
    </message>
    <message id="ABOUT_WHAT">
        <source>Search, play and download the music of VK.</source>
        <translation>Поиск, прослушивание и загрузка музыки ВКонтакте.</translation>
    </message>
    <message id="ABOUT_LIBRARIES">
        <source>Built on these libraries, each under its own licence:</source>
        <translation>Основано на библиотеках, каждая под своей лицензией:</translation>
    </message>
    <message id="EMPTY_RESULTS">
        <source>Type a phrase or paste a VK link</source>
        <translation>Введите фразу или вставьте ссылку ВКонтакте</translation>
    </message>
    <message id="EMPTY_RESULTS_NOTHING_FOUND">
        <source>Nothing found for “%@”</source>
        <translation>По запросу «%@» ничего не найдено</translation>
    </message>
    <message id="EMPTY_RESULTS_PLAYLIST">
        <source>“%@” holds no tracks yet</source>
        <translation>В плейлисте «%@» пока нет треков</translation>
    </message>
    <message id="EMPTY_DOWNLOADS">
        <source>No downloads yet. Press the arrow on a track, or select tracks and press Download Selected.</source>
        <translation>Загрузок пока нет. Нажмите стрелку у трека или выберите треки и нажмите «Скачать выбранные».</translation>
    </message>
    <message id="OPTIONS_TITLE">
        <source>Options</source>
        <translation>Настройки</translation>
    </message>
    <message id="OPTIONS_SIGN_OUT">
        <source>Sign out</source>
        <translation>Выйти</translation>
    </message>
    <message id="OPTIONS_CHOOSE">
        <source>Choose…</source>
        <translation>Выбрать…</translation>
    </message>
    <message id="OPTIONS_DOWNLOAD_FOLDER">
        <source>Download folder</source>
        <translation>Папка загрузок</translation>
    </message>
    <message id="OPTIONS_REQUEST_LIMIT">
        <source>Tracks per search</source>
        <translation>Треков в поиске</translation>
    </message>
    <message id="OPTIONS_MY_MUSIC_LIMIT">
        <source>Tracks of my music</source>
        <translation>Треков моей музыки</translation>
    </message>
    <message id="OPTIONS_STREAMS_LIMIT">
        <source>Parallel downloads</source>
        <translation>Одновременных загрузок</translation>
    </message>
    <message id="OPTIONS_MIN_BITRATE">
        <source>Minimum bitrate</source>
        <translation>Минимальный битрейт</translation>
    </message>
    <message id="OPTIONS_SAVE_HISTORY">
        <source>Keep the download list between runs</source>
        <translation>Сохранять список загрузок между запусками</translation>
    </message>
    <message id="OPTIONS_AUTOPLAY">
        <source>Play the next track automatically</source>
        <translation>Автоматически включать следующий трек</translation>
    </message>
    <message id="OPTIONS_CORRECTOR">
        <source>Let VK correct the search phrase</source>
        <translation>Разрешить ВКонтакте исправлять поисковую фразу</translation>
    </message>
    <message id="OPTIONS_FULL_PATHS">
        <source>Show full file paths</source>
        <translation>Показывать полные пути к файлам</translation>
    </message>
    <message id="OPTIONS_DOUBLE_CLICK">
        <source>Double click downloads instead of playing</source>
        <translation>Двойной щелчок скачивает, а не включает трек</translation>
    </message>
    <message id="OPTIONS_CHECK_UPDATES">
        <source>Check for updates at start</source>
        <translation>Проверять обновления при запуске</translation>
    </message>
    <message id="OPTIONS_MY_MUSIC_ON_LOGIN">
        <source>List my music after signing in</source>
        <translation>Показывать мою музыку после входа</translation>
    </message>
    <message id="OPTIONS_GLOBAL_HOTKEYS">
        <source>Global hot keys F7, F8, F9</source>
        <translation>Глобальные горячие клавиши F7, F8, F9</translation>
    </message>
    <message id="OPTIONS_WEBSITE">
        <source>Website</source>
        <translation>Сайт</translation>
    </message>
    <message id="OPTIONS_DONE">
        <source>Done</source>
        <translation>Готово</translation>
    </message>
    <message id="RESULTS_MENU_PLAY">
        <source>&amp;Play</source>
        <translation>&amp;Воспроизвести</translation>
    </message>
    <message id="RESULTS_MENU_DOWNLOAD">
        <source>&amp;Download</source>
        <translation>&amp;Скачать</translation>
    </message>
    <message id="RESULTS_MENU_ADD_TO_VK">
        <source>&amp;Add to My Music</source>
        <translation>&amp;Добавить в мою музыку</translation>
    </message>
    <message id="RESULTS_MENU_COPY_LINK">
        <source>&amp;Copy Link to the Track</source>
        <translation>&amp;Копировать ссылку на трек</translation>
    </message>
    <message id="RESULTS_MENU_SEARCH_ARTIST">
        <source>&amp;Search for This Artist</source>
        <translation>&amp;Найти этого исполнителя</translation>
    </message>
    <message id="DOWNLOADS_MENU_START">
        <source>&amp;Start</source>
        <translation>&amp;Начать</translation>
    </message>
    <message id="DOWNLOADS_MENU_PAUSE">
        <source>&amp;Pause</source>
        <translation>&amp;Пауза</translation>
    </message>
    <message id="DOWNLOADS_MENU_REMOVE">
        <source>&amp;Remove</source>
        <translation>&amp;Удалить</translation>
    </message>
    <message id="DOWNLOADS_MENU_SHOW_IN_FOLDER">
        <source>Show in &amp;Folder</source>
        <translation>Показать в п&amp;апке</translation>
    </message>
    <message id="DOWNLOADS_MENU_OPEN">
        <source>&amp;Open</source>
        <translation>&amp;Открыть</translation>
    </message>
    <message id="DOWNLOADS_MENU_COPY_PATH">
        <source>&amp;Copy Path</source>
        <translation>&amp;Копировать путь</translation>
    </message>
    <message id="STATUS_TRACKS">
        <source>Tracks: %@</source>
        <translation>Треков: %@</translation>
    </message>
    <message id="STATUS_HIDDEN_BY_FILTER">
        <source>hidden by the filter: %@</source>
        <translation>скрыто фильтром: %@</translation>
    </message>
    <message id="STATUS_HIDDEN_BY_RIGHTS">
        <source>withheld by the rights holders: %@</source>
        <translation>скрыто правообладателями: %@</translation>
    </message>
    <message id="STATUS_SIZES">
        <source>Sizes: %@ of %@</source>
        <translation>Размеры: %@ из %@</translation>
    </message>
    <message id="STATUS_LISTED_OF">
        <source>listed %@ of %@</source>
        <translation>загружено %@ из %@</translation>
    </message>
    <message id="STATUS_FETCH_REST">
        <source>Fetch the rest</source>
        <translation>Загрузить остальные</translation>
    </message>
    <message id="STATUS_DOWNLOADING">
        <source>Downloading: %@</source>
        <translation>Загрузки: %@</translation>
    </message>
    <message id="SPEED_KB">
        <source>%@ KB/s</source>
        <translation>%@ КБ/с</translation>
    </message>
    <message id="SPEED_MB">
        <source>%@ MB/s</source>
        <translation>%@ МБ/с</translation>
    </message>
    <message id="TIME_LEFT">
        <source>%@ left</source>
        <translation>осталось %@</translation>
    </message>
    <message id="HOTKEY_PREVIOUS">
        <source>Previous track</source>
        <translation>Предыдущий трек</translation>
    </message>
    <message id="HOTKEY_PLAY_PAUSE">
        <source>Play or pause</source>
        <translation>Воспроизведение или пауза</translation>
    </message>
    <message id="HOTKEY_NEXT">
        <source>Next track</source>
        <translation>Следующий трек</translation>
    </message>
    <message id="TRAY_PLAY">
        <source>&amp;Play</source>
        <translation>&amp;Воспроизвести</translation>
    </message>
    <message id="TRAY_PAUSE">
        <source>&amp;Pause</source>
        <translation>&amp;Пауза</translation>
    </message>
    <message id="TRAY_NEXT">
        <source>&amp;Next Track</source>
        <translation>&amp;Следующий трек</translation>
    </message>
    <message id="TRAY_PREVIOUS">
        <source>P&amp;revious Track</source>
        <translation>П&amp;редыдущий трек</translation>
    </message>
    <message id="TRAY_SHOW">
        <source>&amp;Show Tunebox</source>
        <translation>П&amp;оказать Tunebox</translation>
    </message>
    <message id="TRAY_HIDE">
        <source>&amp;Hide Tunebox</source>
        <translation>Скр&amp;ыть Tunebox</translation>
    </message>
    <message id="TRAY_QUIT">
        <source>&amp;Quit Tunebox</source>
        <translation>Вы&amp;йти из Tunebox</translation>
    </message>
    <message id="NOTICE_TRAY_TITLE">
        <source>Tunebox is still running</source>
        <translation>Tunebox продолжает работать</translation>
    </message>
    <message id="NOTICE_TRAY_BODY">
        <source>Its icon in the tray brings the window back; Quit in the icon's menu ends Tunebox.</source>
        <translation>Значок в трее возвращает окно; «Выйти» в меню значка завершает Tunebox.</translation>
    </message>
    <message id="OPTIONS_TRACK_NOTIFICATIONS">
        <source>Announce each new track on the desktop</source>
        <translation>Сообщать о каждом новом треке</translation>
    </message>
    <message id="HOTKEYS_UNAVAILABLE">
        <source>Global hot keys are not available here: no X11 and no desktop portal for global shortcuts.</source>
        <translation>Глобальные горячие клавиши здесь недоступны: нет X11 и нет портала рабочего стола для глобальных сочетаний.</translation>
    </message>
    <message id="HOTKEYS_PORTAL_REFUSED">
        <source>The desktop refused the global hot keys.</source>
        <translation>Рабочий стол отказал в глобальных горячих клавишах.</translation>
    </message>
    <message id="HOTKEYS_HELD">
        <source>Another program holds %@.</source>
        <translation>%@ заняты другой программой.</translation>
    </message>
    <message id="HOTKEYS_HELD_PORTAL">
        <source>The desktop&apos;s shortcuts are asked for instead.</source>
        <translation>Вместо них запрошены сочетания рабочего стола.</translation>
    </message>
    <message id="HOTKEYS_NO_PORTAL">
        <source>The desktop offers no portal for global shortcuts.</source>
        <translation>Рабочий стол не предлагает портал для глобальных сочетаний.</translation>
    </message>
    <message id="OPTIONS_KEEP_PLAYING_IN_TRAY">
        <source>Keep playing in the tray when the window is closed</source>
        <translation>Продолжать играть в трее после закрытия окна</translation>
    </message>
    <message id="MENU_TOOLS">
        <source>T&amp;ools</source>
        <translation>&amp;Сервис</translation>
    </message>
    <message id="MENU_EQUALIZER">
        <source>&amp;Equalizer…</source>
        <translation>&amp;Эквалайзер…</translation>
    </message>
    <message id="EQUALIZER_TITLE">
        <source>Equalizer</source>
        <translation>Эквалайзер</translation>
    </message>
    <message id="EQUALIZER_ON">
        <source>Equalizer on</source>
        <translation>Эквалайзер включён</translation>
    </message>
    <message id="EQUALIZER_PRESET">
        <source>Preset</source>
        <translation>Набор</translation>
    </message>
    <message id="EQUALIZER_PREAMP">
        <source>Preamp</source>
        <translation>Предусиление</translation>
    </message>
    <message id="EQUALIZER_PRESET_FLAT">
        <source>Flat</source>
        <translation>Ровно</translation>
    </message>
    <message id="EQUALIZER_PRESET_BASS">
        <source>Bass</source>
        <translation>Басы</translation>
    </message>
    <message id="EQUALIZER_PRESET_TREBLE">
        <source>Treble</source>
        <translation>Высокие</translation>
    </message>
    <message id="EQUALIZER_PRESET_VOCAL">
        <source>Vocal</source>
        <translation>Голос</translation>
    </message>
    <message id="EQUALIZER_PRESET_ROCK">
        <source>Rock</source>
        <translation>Рок</translation>
    </message>
    <message id="EQUALIZER_PRESET_POP">
        <source>Pop</source>
        <translation>Поп</translation>
    </message>
    <message id="EQUALIZER_PRESET_CLASSICAL">
        <source>Classical</source>
        <translation>Классика</translation>
    </message>
    <message id="EQUALIZER_PRESET_ELECTRONIC">
        <source>Electronic</source>
        <translation>Электроника</translation>
    </message>
    <message id="EQUALIZER_PRESET_CUSTOM">
        <source>Custom</source>
        <translation>Свой</translation>
    </message>
    <message id="OPTIONS_EVEN_LOUDNESS">
        <source>Bring every track to the same loudness</source>
        <translation>Выравнивать громкость треков</translation>
    </message>
    <message id="OPTIONS_LOUDNESS_TARGET">
        <source>Loudness of every track</source>
        <translation>Громкость каждого трека</translation>
    </message>
    <message id="OPTIONS_TRACK_CACHE">
        <source>Played tracks kept for offline</source>
        <translation>Сыгранные треки для офлайна</translation>
    </message>
    <message id="OPTIONS_TRACK_CACHE_CLEAR">
        <source>Clear</source>
        <translation>Очистить</translation>
    </message>
    <message id="NETWORK_CAUSE_REFUSED">
        <source>connection refused</source>
        <translation>соединение отклонено</translation>
    </message>
    <message id="NETWORK_CAUSE_TIMED_OUT">
        <source>timed out</source>
        <translation>время ожидания истекло</translation>
    </message>
    <message id="NETWORK_CAUSE_NO_NETWORK">
        <source>no network</source>
        <translation>нет сети</translation>
    </message>
    <message id="NETWORK_CAUSE_HOST_NOT_FOUND">
        <source>host not found</source>
        <translation>сервер не найден</translation>
    </message>
    <message id="NETWORK_CAUSE_CONNECTION_LOST">
        <source>connection lost</source>
        <translation>соединение прервано</translation>
    </message>
    <message id="NETWORK_CAUSE_SECURE">
        <source>secure connection failed</source>
        <translation>не удалось установить защищённое соединение</translation>
    </message>
    <message id="NETWORK_CAUSE_REDIRECTS">
        <source>too many redirects</source>
        <translation>слишком много перенаправлений</translation>
    </message>
    <message id="NETWORK_CAUSE_SERVER_ERROR">
        <source>the server answered with an error</source>
        <translation>сервер ответил ошибкой</translation>
    </message>
    <message id="NETWORK_CAUSE_BAD_ANSWER">
        <source>the answer could not be read</source>
        <translation>ответ не удалось прочитать</translation>
    </message>
    <message id="ALERT_CONNECTION_FAILED">
        <source>Cannot reach %@: %@</source>
        <translation>Нет связи с %@: %@</translation>
    </message>
    <message id="ALERT_VK_UNREACHABLE">
        <source>VK cannot be reached: %@. Tunebox keeps trying by itself.</source>
        <translation>VK недоступен: %@. Tunebox сам попробует снова.</translation>
    </message>
    <message id="ALERT_SESSION_ENDED">
        <source>Your VK session has ended. Please sign in again.</source>
        <translation>Сеанс VK завершён. Войдите снова.</translation>
    </message>
    <message id="SEARCHFIELD_PLACEHOLDER_CONNECTING">
        <source>Connecting to VK...</source>
        <translation>Подключение к VK...</translation>
    </message>
    <message id="SEARCHFIELD_PLACEHOLDER_UNREACHABLE">
        <source>Search waits for VK to answer</source>
        <translation>Поиск ждёт ответа VK</translation>
    </message>
    <message id="SEARCHFIELD_PLACEHOLDER_SIGN_IN">
        <source>Sign in to VK to search</source>
        <translation>Войдите в VK, чтобы искать</translation>
    </message>
    <message id="SEARCHFIELD_PLACEHOLDER_PLAYLIST">
        <source>Playlist “%@” — type to search</source>
        <translation>Плейлист «%@» — введите запрос для поиска</translation>
    </message>
    <message id="OPTIONS_SCROBBLING">
        <source>Scrobbling</source>
        <translation>Скробблинг</translation>
    </message>
    <message id="OPTIONS_SCROBBLE_CONNECT">
        <source>Connect</source>
        <translation>Подключить</translation>
    </message>
    <message id="OPTIONS_SCROBBLE_DISCONNECT">
        <source>Disconnect</source>
        <translation>Отключить</translation>
    </message>
    <message id="OPTIONS_SCROBBLE_CANCEL">
        <source>Cancel</source>
        <translation>Отменить</translation>
    </message>
    <message id="OPTIONS_SCROBBLE_NOT_CONNECTED">
        <source>Not connected</source>
        <translation>Не подключено</translation>
    </message>
    <message id="OPTIONS_SCROBBLE_UNAVAILABLE">
        <source>Not offered by this configuration</source>
        <translation>Недоступно в этой конфигурации</translation>
    </message>
    <message id="OPTIONS_SCROBBLE_ALLOW">
        <source>Allow Tunebox on the page that opened in your browser</source>
        <translation>Разрешите доступ Tunebox на странице, открывшейся в браузере</translation>
    </message>
    <message id="OPTIONS_SCROBBLE_ACCOUNT">
        <source>%@ · listens waiting: %@</source>
        <translation>%@ · ждут отправки: %@</translation>
    </message>
    <message id="OPTIONS_SCROBBLE_FAILED">
        <source>Not connected: %@</source>
        <translation>Не подключено: %@</translation>
    </message>
    <message id="OPTIONS_LISTENBRAINZ_TOKEN">
        <source>User token from your ListenBrainz settings</source>
        <translation>Токен пользователя из настроек ListenBrainz</translation>
    </message>
    <message id="PLAYBACK_FAILED">
        <source>The track could not be played: %@</source>
        <translation>Не удалось воспроизвести трек: %@</translation>
    </message>
    <message id="PLAYBACK_CAUSE_NO_AUDIO_OUTPUT">
        <source>the sound device cannot be opened</source>
        <translation>не удаётся открыть звуковое устройство</translation>
    </message>
    <message id="PLAYLISTS_SIGN_IN_FIRST">
        <source>Sign in to see and change your playlists</source>
        <translation>Войдите, чтобы видеть и менять свои плейлисты</translation>
    </message>
    <message id="PLAYLISTS_ERROR_NOT_YOURS">
        <source>This playlist is not yours: only its owner can change it</source>
        <translation>Это не ваш плейлист: менять его может только владелец</translation>
    </message>
    <message id="PLAYLISTS_ERROR_NO_ACCESS">
        <source>This playlist is closed to you: its link has no access key or a wrong one</source>
        <translation>Этот плейлист вам закрыт: в ссылке нет ключа доступа или он неверный</translation>
    </message>
    <message id="PLAYLISTS_ERROR_DELETED">
        <source>This playlist has been deleted</source>
        <translation>Этот плейлист удалён</translation>
    </message>
    <message id="PLAYLISTS_FOLLOWED">
        <source>The playlist is now among your playlists</source>
        <translation>Плейлист добавлен к вашим плейлистам</translation>
    </message>
    <message id="PLAYLISTS_TRACK_DELETED">
        <source>The track has been removed from your music</source>
        <translation>Трек удалён из ваших аудиозаписей</translation>
    </message>
    <message id="PLAYLISTS_TRACKS_DELETED">
        <source>%@ tracks have been removed from your music</source>
        <translation>Удалено из ваших аудиозаписей треков: %@</translation>
    </message>
    <message id="PLAYLISTS_UNDO">
        <source>Undo</source>
        <translation>Отменить</translation>
    </message>
    <message id="PLAYLISTS_TRACK_RESTORED">
        <source>The track is back in your music</source>
        <translation>Трек возвращён в ваши аудиозаписи</translation>
    </message>
    <message id="PLAYLISTS_TRACKS_RESTORED">
        <source>%@ tracks are back in your music</source>
        <translation>Возвращено в ваши аудиозаписи треков: %@</translation>
    </message>
    <message id="A11Y_PLAY_NEXT">
        <source>Play next</source>
        <translation>Играть следующими</translation>
    </message>
    <message id="A11Y_PLAY_NEXT_DESC">
        <source>Puts the selected tracks at the front of the play queue</source>
        <translation>Ставит выбранные треки в начало очереди</translation>
    </message>
    <message id="A11Y_ADD_TO_QUEUE">
        <source>Add to queue</source>
        <translation>Добавить в очередь</translation>
    </message>
    <message id="A11Y_ADD_TO_QUEUE_DESC">
        <source>Puts the selected tracks at the end of the play queue</source>
        <translation>Ставит выбранные треки в конец очереди</translation>
    </message>
    <message id="TIP_PLAY_NEXT">
        <source>Play the selected tracks next (Ctrl+Shift+Return)</source>
        <translation>Играть выбранные треки следующими (Ctrl+Shift+Return)</translation>
    </message>
    <message id="TIP_ADD_TO_QUEUE">
        <source>Add the selected tracks to the queue (Shift+Return)</source>
        <translation>Добавить выбранные треки в очередь (Shift+Return)</translation>
    </message>
    <message id="RESULTS_MENU_PLAY_NEXT">
        <source>Play &amp;Next</source>
        <translation>&amp;Играть следующим</translation>
    </message>
    <message id="RESULTS_MENU_ADD_TO_QUEUE">
        <source>Add to &amp;Queue</source>
        <translation>Добавить в &amp;очередь</translation>
    </message>
    <message id="QUEUE_PLAYING">
        <source>Playing now</source>
        <translation>Играет сейчас</translation>
    </message>
    <message id="QUEUE_HEADER_TRACK">
        <source>Play queue</source>
        <translation>Очередь</translation>
    </message>
    <message id="QUEUE_HEADER_TIME">
        <source>Time</source>
        <translation>Время</translation>
    </message>
    <message id="QUEUE_CLEAR">
        <source>Clear Queue</source>
        <translation>Очистить очередь</translation>
    </message>
    <message id="EMPTY_QUEUE">
        <source>Nothing queued. Select tracks and press Shift+Return to add them, Ctrl+Shift+Return to play them next.</source>
        <translation>Очередь пуста. Выберите треки и нажмите Shift+Return, чтобы добавить их, или Ctrl+Shift+Return, чтобы играть их следующими.</translation>
    </message>
    <message id="A11Y_PLAY_QUEUE">
        <source>Play queue</source>
        <translation>Очередь</translation>
    </message>
    <message id="A11Y_PLAY_QUEUE_DESC">
        <source>The tracks that play before the list goes on; Ctrl+Up and Ctrl+Down move them, Delete removes them, Return plays one</source>
        <translation>Треки, которые играют прежде списка; Ctrl+Вверх и Ctrl+Вниз перемещают их, Delete удаляет, Return включает</translation>
    </message>
    <message id="A11Y_QUEUE_CLEAR_DESC">
        <source>Removes every track from the play queue</source>
        <translation>Убирает из очереди все треки</translation>
    </message>
    <message id="SHORTCUT_PLAY_NEXT">
        <source>Play the selected tracks next</source>
        <translation>Играть выбранные треки следующими</translation>
    </message>
    <message id="SHORTCUT_ADD_TO_QUEUE">
        <source>Add the selected tracks to the play queue</source>
        <translation>Добавить выбранные треки в очередь</translation>
    </message>
    <message id="SHORTCUT_QUEUE_EDIT">
        <source>In the play queue: move the selected tracks up or down, remove them</source>
        <translation>В очереди: переместить выбранные треки выше или ниже, убрать их</translation>
    </message>
    <message id="PLAYLISTS_TITLE">
        <source>My playlists</source>
        <translation>Мои плейлисты</translation>
    </message>
    <message id="PLAYLISTS_EMPTY">
        <source>No playlists yet. Press New… to make one.</source>
        <translation>Плейлистов пока нет. Нажмите «Новый…», чтобы создать.</translation>
    </message>
    <message id="PLAYLISTS_NEW">
        <source>New…</source>
        <translation>Новый…</translation>
    </message>
    <message id="PLAYLISTS_RENAME">
        <source>Rename…</source>
        <translation>Переименовать…</translation>
    </message>
    <message id="PLAYLISTS_DELETE">
        <source>Delete…</source>
        <translation>Удалить…</translation>
    </message>
    <message id="PLAYLISTS_ADD_SELECTED">
        <source>Add Selected Tracks</source>
        <translation>Добавить выбранные треки</translation>
    </message>
    <message id="PLAYLISTS_FOLLOW">
        <source>Follow This Playlist</source>
        <translation>Добавить себе этот плейлист</translation>
    </message>
    <message id="PLAYLISTS_NEW_TITLE">
        <source>Title of the new playlist:</source>
        <translation>Название нового плейлиста:</translation>
    </message>
    <message id="PLAYLISTS_RENAME_TITLE">
        <source>New title of the playlist:</source>
        <translation>Новое название плейлиста:</translation>
    </message>
    <message id="PLAYLISTS_DELETE_CONFIRM">
        <source>Delete the playlist “%1”?</source>
        <translation>Удалить плейлист «%1»?</translation>
    </message>
    <message id="PLAYLISTS_DELETE_INFO">
        <source>Its tracks stay in your music; the playlist cannot be brought back.</source>
        <translation>Его треки останутся в ваших аудиозаписях; плейлист вернуть будет нельзя.</translation>
    </message>
    <message id="PLAYLISTS_TRACK_COUNT" numerus="yes">
        <source>%n tracks</source>
        <translation>
            <numerusform>%n трек</numerusform>
            <numerusform>%n трека</numerusform>
            <numerusform>%n треков</numerusform>
        </translation>
    </message>
    <message id="PLAYLISTS_KIND_ALBUM">
        <source>album</source>
        <translation>альбом</translation>
    </message>
    <message id="PLAYLISTS_KIND_FOLLOWED">
        <source>followed</source>
        <translation>добавлен</translation>
    </message>
    <message id="RESULTS_MENU_ADD_TO_PLAYLIST">
        <source>Add to P&amp;laylist</source>
        <translation>Добавить в &amp;плейлист</translation>
    </message>
    <message id="RESULTS_MENU_PLAYLISTS_LOADING">
        <source>Loading…</source>
        <translation>Загрузка…</translation>
    </message>
    <message id="RESULTS_MENU_REMOVE_FROM_PLAYLIST">
        <source>Remove from &amp;This Playlist</source>
        <translation>Убрать из &amp;этого плейлиста</translation>
    </message>
    <message id="RESULTS_MENU_REMOVE_FROM_MY_MUSIC">
        <source>&amp;Remove from My Music</source>
        <translation>&amp;Удалить из моей музыки</translation>
    </message>
    <message id="A11Y_PLAYLISTS_LIST">
        <source>Your playlists, the ones you follow and your albums; open one to list its tracks</source>
        <translation>Ваши плейлисты, добавленные и альбомы; откройте один, чтобы увидеть его треки</translation>
    </message>
    <message id="A11Y_PLAYLISTS_NEW">
        <source>Makes a new playlist of yours</source>
        <translation>Создаёт новый плейлист</translation>
    </message>
    <message id="A11Y_PLAYLISTS_RENAME">
        <source>Gives the chosen playlist another title</source>
        <translation>Даёт выбранному плейлисту другое название</translation>
    </message>
    <message id="A11Y_PLAYLISTS_DELETE">
        <source>Deletes the chosen playlist, after asking</source>
        <translation>Удаляет выбранный плейлист, спросив подтверждение</translation>
    </message>
    <message id="A11Y_PLAYLISTS_ADD_SELECTED">
        <source>Adds the tracks selected in the results to the chosen playlist</source>
        <translation>Добавляет выбранные в результатах треки в выбранный плейлист</translation>
    </message>
    <message id="A11Y_PLAYLISTS_FOLLOW">
        <source>Puts the playlist shown in the results among yours</source>
        <translation>Добавляет показанный в результатах плейлист к вашим</translation>
    </message>
    <message id="SHORTCUT_PLAYLIST_MOVE">
        <source>Move the selected track up or down in your playlist</source>
        <translation>Передвинуть выбранный трек выше или ниже в вашем плейлисте</translation>
    </message>
    <message id="PLAYLISTS_TRACKS_ADDED" numerus="yes">
        <source>Added to “%1”: %n tracks</source>
        <translation>
            <numerusform>Добавлен в «%1» %n трек</numerusform>
            <numerusform>Добавлено в «%1» %n трека</numerusform>
            <numerusform>Добавлено в «%1» %n треков</numerusform>
        </translation>
    </message>
    <message id="PLAYLISTS_TRACKS_PUT_BACK" numerus="yes">
        <source>Back in “%1”: %n tracks</source>
        <translation>
            <numerusform>Возвращён в «%1» %n трек</numerusform>
            <numerusform>Возвращено в «%1» %n трека</numerusform>
            <numerusform>Возвращено в «%1» %n треков</numerusform>
        </translation>
    </message>
    <message id="PLAYLISTS_TRACKS_REMOVED" numerus="yes">
        <source>Removed from “%1”: %n tracks</source>
        <translation>
            <numerusform>Убран из «%1» %n трек</numerusform>
            <numerusform>Убрано из «%1» %n трека</numerusform>
            <numerusform>Убрано из «%1» %n треков</numerusform>
        </translation>
    </message>
</context>
</TS>
