/*
 * Builds the options sheet and moves values between its controls and TBSettings.
 * fillFromSettings() copies the stored values into the controls, the user edits them, then
 * checkValues() corrects the number fields and storeValues() writes the controls back, in that
 * order. Done just emits closeRequested(); Cancel goes through reject(), which refills the
 * controls from the settings before it emits the same signal. The bookmark of a chosen folder
 * stands outside this cycle: it is written at once, so showEvent() remembers its old value for
 * discardChanges() to put back.
 */
#include "ui/TBOptionsWindow.h"

#include "core/TBConfiguration.h"
#include "core/TBSettings.h"
#include "core/TBTranslations.h"
#include "player/TBSoundFilters.h"
#include "ui/TBColor.h"
#include "ui/TBImageUtils.h"
#include "ui/TBNumberFormatter.h"
#include "ui/TBPathField.h"
#include "ui/TBScrobblingOptions.h"
#include "ui/TBToggleSwitch.h"

#include <QDesktopServices>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMetaMethod>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// One slider position is worth 32 Kbps, so positions 0 to 10 cover 0 to 320 Kbps.
constexpr int filterStep = 32;
constexpr int filterSliderMaximum = 10;
constexpr int avatarSide = 50;

// setValidator() does not take ownership, so the validator is made a child of the field and goes
// away with it.
QLineEdit *makeLimitField(qint64 length, const QString &placeholder, QWidget *parent) {
    auto *field = new QLineEdit(parent);
    field->setValidator(new TBNumberFormatter(length, field));
    field->setPlaceholderText(placeholder);
    field->setMaximumWidth(80);
    return field;
}

// Zero is shown as an empty field, which lets the placeholder appear. storeValues() reads an empty
// field as 0 again, so the value survives the round trip.
QString limitText(qint64 value) {
    const QString text = QString::number(value);
    return text == QLatin1String("0") ? QString() : text;
}

// The number has to come first: storeValues() reads it back from the label with integerValue(),
// which stops at the space.
QString kbpsText(qint64 kbps) {
    return QStringLiteral("%1 Kbps").arg(kbps);
}

} // namespace

// Creates and connects the controls but loads no stored option into them; they hold meaningful
// values only after fillFromSettings(). The widgets are children of the dialog, which deletes
// them.
TBOptionsWindow::TBOptionsWindow(QWidget *parent)
    : QDialog(parent), m_websiteUrl(TBConfiguration::shared().websiteUrl()) {
    //% "Options"
    setWindowTitle(qtTrId("OPTIONS_TITLE"));
    setWindowModality(Qt::WindowModal);

    m_avatarView = new QLabel(this);
    m_avatarView->setFixedSize(avatarSide, avatarSide);
    m_avatarView->setScaledContents(true);
    m_currentUser = new QLabel(this);
    // The name comes from VK: markup in it is text, never a picture or a link.
    m_currentUser->setTextFormat(Qt::PlainText);
    QFont userFont = m_currentUser->font();
    userFont.setBold(true);
    m_currentUser->setFont(userFont);
    //% "Sign out"
    m_logoutButton = new QPushButton(qtTrId("OPTIONS_SIGN_OUT"), this);
    auto *userRow = new QHBoxLayout;
    userRow->addWidget(m_avatarView);
    userRow->addWidget(m_currentUser, 1);
    userRow->addWidget(m_logoutButton);

    m_downloadsPathField = new TBPathField(this);
    //% "Choose…"
    auto *chooseButton = new QPushButton(qtTrId("OPTIONS_CHOOSE"), this);
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(m_downloadsPathField, 1);
    pathRow->addWidget(chooseButton);

    // Maximum lengths are those of the largest accepted values.
    m_requestLimitField = makeLimitField(3, QStringLiteral("300"), this);
    m_myMusicLimitField = makeLimitField(4, QStringLiteral("300"), this);
    m_streamsLimitField = makeLimitField(2, QStringLiteral("5"), this);

    m_filterKbpsSlider = new QSlider(Qt::Horizontal, this);
    m_filterKbpsSlider->setRange(0, filterSliderMaximum);
    m_filterKbpsSlider->setTickPosition(QSlider::TicksBelow);
    m_filterKbpsSlider->setTickInterval(1);
    m_filterKbpsSlider->setPageStep(1);
    m_filterKbpsField = new QLabel(this);
    m_filterKbpsField->setMinimumWidth(70);
    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(m_filterKbpsSlider, 1);
    filterRow->addWidget(m_filterKbpsField);

    auto *form = new QFormLayout;
    //% "Download folder"
    form->addRow(qtTrId("OPTIONS_DOWNLOAD_FOLDER"), pathRow);
    //% "Tracks per search"
    form->addRow(qtTrId("OPTIONS_REQUEST_LIMIT"), m_requestLimitField);
    //% "Tracks of my music"
    form->addRow(qtTrId("OPTIONS_MY_MUSIC_LIMIT"), m_myMusicLimitField);
    //% "Parallel downloads"
    form->addRow(qtTrId("OPTIONS_STREAMS_LIMIT"), m_streamsLimitField);
    //% "Minimum bitrate"
    form->addRow(qtTrId("OPTIONS_MIN_BITRATE"), filterRow);
    m_loudnessTargetField = new QDoubleSpinBox(this);
    m_loudnessTargetField->setRange(TBSoundFilters::minimumLoudnessTarget,
                                    TBSoundFilters::maximumLoudnessTarget);
    // With no decimals the box rounds the value it is given, so a fractional target is shown, and
    // later stored, as a whole number.
    m_loudnessTargetField->setDecimals(0);
    m_loudnessTargetField->setSingleStep(1.0);
    m_loudnessTargetField->setSuffix(QStringLiteral(" LUFS"));
    m_loudnessTargetField->setMaximumWidth(110);
    //% "Loudness of every track"
    form->addRow(qtTrId("OPTIONS_LOUDNESS_TARGET"), m_loudnessTargetField);
    m_trackCacheSizeField = new QSpinBox(this);
    // The upper end is 1048576 MiB, which is 1 TiB. The box counts in int, so fillFromSettings()
    // clamps the 64-bit setting to this range first.
    m_trackCacheSizeField->setRange(0, 1024 * 1024);
    m_trackCacheSizeField->setSingleStep(256);
    m_trackCacheSizeField->setSuffix(QStringLiteral(" MiB"));
    //% "Clear"
    m_clearTrackCacheButton = new QPushButton(qtTrId("OPTIONS_TRACK_CACHE_CLEAR"), this);
    auto *cacheRow = new QHBoxLayout;
    cacheRow->addWidget(m_trackCacheSizeField);
    cacheRow->addWidget(m_clearTrackCacheButton);
    cacheRow->addStretch(1);
    // Below the switches, in a form of its own: the rows above keep their places.
    auto *cacheForm = new QFormLayout;
    //% "Played tracks kept for offline"
    cacheForm->addRow(qtTrId("OPTIONS_TRACK_CACHE"), cacheRow);

    // Switches, tinted in this order.
    const QColor tint = pxColorWithHexValue(QStringLiteral("0099DC"));
    auto *switches = new QGridLayout;
    // The member is passed by reference so that the new switch ends up in the field named by the
    // caller. The order of the calls is the order of the rows.
    auto addSwitch = [&](TBToggleSwitch *&member, const QString &label) {
        member = new TBToggleSwitch(this);
        member->setTintColor(tint);
        member->setAccessibleName(label);
        // Read once, before anything is added: placing the switch makes rowCount() grow, and a
        // second call would put the label one row lower.
        const int row = switches->rowCount();
        switches->addWidget(member, row, 0);
        auto *text = new QLabel(label, this);
        text->setBuddy(member);
        switches->addWidget(text, row, 1);
    };
    //% "Keep the download list between runs"
    addSwitch(m_saveHistoryCheckbox, qtTrId("OPTIONS_SAVE_HISTORY"));
    //% "Play the next track automatically"
    addSwitch(m_autoplayCheckbox, qtTrId("OPTIONS_AUTOPLAY"));
    //% "Let VK correct the search phrase"
    addSwitch(m_correctorCheckbox, qtTrId("OPTIONS_CORRECTOR"));
    //% "Show full file paths"
    addSwitch(m_fullPathCheckbox, qtTrId("OPTIONS_FULL_PATHS"));
    //% "Double click downloads instead of playing"
    addSwitch(m_doubleClickCheckbox, qtTrId("OPTIONS_DOUBLE_CLICK"));
    //% "Check for updates at start"
    addSwitch(m_checkUpdatesCheckbox, qtTrId("OPTIONS_CHECK_UPDATES"));
    //% "List my music after signing in"
    addSwitch(m_getMyMusicOnLogin, qtTrId("OPTIONS_MY_MUSIC_ON_LOGIN"));
    //% "Global hot keys F7, F8, F9"
    addSwitch(m_globalHotKeys, qtTrId("OPTIONS_GLOBAL_HOTKEYS"));
    m_hotKeysMessage = new QLabel(this);
    m_hotKeysMessage->setObjectName(QStringLiteral("hotKeysMessage"));
    m_hotKeysMessage->setWordWrap(true);
    m_hotKeysMessage->hide();
    // Takes the next row at this moment, which puts the message right under the hot keys' switch.
    // It must therefore stay between these addSwitch() calls.
    switches->addWidget(m_hotKeysMessage, switches->rowCount(), 1);
    addSwitch(m_trackNotificationsCheckbox, tbText("OPTIONS_TRACK_NOTIFICATIONS"));
    addSwitch(m_keepPlayingInTrayCheckbox, tbText("OPTIONS_KEEP_PLAYING_IN_TRAY"));
    //% "Bring every track to the same loudness"
    addSwitch(m_evenLoudnessCheckbox, qtTrId("OPTIONS_EVEN_LOUDNESS"));
    switches->setColumnStretch(1, 1);

    m_scrobbling = new TBScrobblingOptions(this);

    //% "Website"
    auto *websiteButton = new QPushButton(qtTrId("OPTIONS_WEBSITE"), this);
    //% "Done"
    m_doneButton = new QPushButton(qtTrId("OPTIONS_DONE"), this);
    // Enter presses this button unless another push button of the dialog has the focus.
    m_doneButton->setDefault(true);
    //% "Cancel"
    m_cancelButton = new QPushButton(qtTrId("OPTIONS_CANCEL"), this);
    m_cancelButton->setObjectName(QStringLiteral("optionsCancelButton"));
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(websiteButton);
    buttons->addStretch(1);
    buttons->addWidget(m_cancelButton);
    buttons->addWidget(m_doneButton);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(userRow);
    layout->addLayout(form);
    layout->addLayout(switches);
    layout->addLayout(cacheForm);
    layout->addWidget(m_scrobbling);
    layout->addLayout(buttons);

    connect(chooseButton, &QPushButton::clicked, this, &TBOptionsWindow::choosePath);
    connect(websiteButton, &QPushButton::clicked, this, &TBOptionsWindow::openWWW);
    connect(m_filterKbpsSlider, &QSlider::valueChanged, this, &TBOptionsWindow::updateFilterLabel);
    // Forwards the click as a signal and stores nothing here; whoever handles closeRequested() has
    // to run checkValues() and storeValues(). Cancel below goes to reject() instead, because the
    // edits must be undone before that signal is sent.
    connect(m_doneButton, &QPushButton::clicked, this, &TBOptionsWindow::closeRequested);
    connect(m_cancelButton, &QPushButton::clicked, this, &TBOptionsWindow::reject);
    connect(m_logoutButton, &QPushButton::clicked, this, &TBOptionsWindow::logoutRequested);
    connect(m_clearTrackCacheButton, &QPushButton::clicked, this, &TBOptionsWindow::clearTrackCacheRequested);

    // The slider already stands at 0 and has emitted no valueChanged(), so the label would stay
    // blank without this call. The next line likewise puts up the guest picture and the unknown
    // user's name.
    updateFilterLabel();
    setUser(QString(), QImage());
}

// An empty text hides the label, so that no blank line is left between the switches.
void TBOptionsWindow::setHotKeysMessage(const QString &text) {
    m_hotKeysMessage->setText(text);
    m_hotKeysMessage->setVisible(!text.isEmpty());
}

void TBOptionsWindow::setScrobbler(TBScrobbler *scrobbler) {
    m_scrobbling->setScrobbler(scrobbler);
}

// Overwrites whatever the controls hold, edits included, which is why discardChanges() can use it
// to undo them.
void TBOptionsWindow::fillFromSettings() {
    m_downloadsPathField->setText(TBSettings::stringValue(TBSettings::DownloadPath));
    m_requestLimitField->setText(limitText(TBSettings::integerValue(TBSettings::RequestLimit)));
    m_myMusicLimitField->setText(limitText(TBSettings::integerValue(TBSettings::MyMusicLimit)));
    m_streamsLimitField->setText(limitText(TBSettings::integerValue(TBSettings::StreamLimit)));

    const qint64 kbps = TBSettings::integerValue(TBSettings::FilterKbps);
    // Keeps valueChanged() from reaching updateFilterLabel(), so that the label can show the exact
    // stored number. A stored 200 puts the slider at 200 / 32 = 6, whose own value is 192, while
    // the label says 200 Kbps until the slider moves or checkValues() recomputes it.
    const QSignalBlocker blocker(m_filterKbpsSlider);
    m_filterKbpsSlider->setMaximum(filterSliderMaximum);
    // Clamped while still 64 bits wide, so that a huge or negative setting ends at the nearest end
    // of the slider instead of being cut by the cast to int.
    m_filterKbpsSlider->setValue(int(std::clamp<qint64>(kbps / filterStep, 0, filterSliderMaximum)));
    m_filterKbpsField->setText(kbpsText(kbps));

    m_fullPathCheckbox->setChecked(TBSettings::boolValue(TBSettings::UseFullPaths));
    m_saveHistoryCheckbox->setChecked(TBSettings::boolValue(TBSettings::SaveDownloadsHistory));
    m_doubleClickCheckbox->setChecked(TBSettings::boolValue(TBSettings::DownloadOnDoubleClick));
    m_autoplayCheckbox->setChecked(TBSettings::boolValue(TBSettings::AutoPlayNextTrack));
    m_correctorCheckbox->setChecked(TBSettings::boolValue(TBSettings::CorrectorForSearchRequest));
    m_checkUpdatesCheckbox->setChecked(TBSettings::boolValue(TBSettings::CheckUpdatesOnStart));
    m_getMyMusicOnLogin->setChecked(TBSettings::boolValue(TBSettings::GetMyMusicOnLogin));
    m_globalHotKeys->setChecked(TBSettings::boolValue(TBSettings::GlobalHotKeys));
    m_trackNotificationsCheckbox->setChecked(TBSettings::boolValue(TBSettings::TrackNotifications));
    m_keepPlayingInTrayCheckbox->setChecked(TBSettings::boolValue(TBSettings::KeepPlayingInTray));
    const TBSoundFilters sound = TBSoundFilters::fromSettings();
    m_evenLoudnessCheckbox->setChecked(sound.loudnessOn);
    m_loudnessTargetField->setValue(sound.loudnessTarget);
    m_trackCacheSizeField->setValue(int(std::clamp<qint64>(
        TBSettings::integerValue(TBSettings::TrackCacheSize), 0, m_trackCacheSizeField->maximum())));
}

void TBOptionsWindow::setUser(const QString &username, const QImage &avatar) {
    m_currentUser->setText(username.isEmpty() ? qtTrId("UNKNOWN_USERNAME") : username);
    // The test is made on the rounded picture, so the guest picture also appears when rounding
    // yields a null image.
    const QImage rounded = roundCorners(avatar);
    if (!rounded.isNull())
        m_avatarView->setPixmap(QPixmap::fromImage(rounded));
    else
        m_avatarView->setPixmap(QPixmap(QStringLiteral(":/images/avatar@guest.svg")));
}

// The validator limits the number of characters, not the value: a field of three characters
// accepts 999 whatever its maximum is. This step brings such values down to the maximum before
// storeValues() reads them. Negative numbers are already refused while typing.
void TBOptionsWindow::checkValues() {
    auto clampField = [](QLineEdit *field, qint64 maximum) {
        if (TBNumberFormatter::integerValue(field->text()) > maximum)
            field->setText(QString::number(maximum));
    };
    clampField(m_requestLimitField, TBSettings::RequestLimitMaximum);
    clampField(m_streamsLimitField, TBSettings::StreamsLimitMaximum);
    clampField(m_myMusicLimitField, TBSettings::MyMusicLimitMaximum);

    // Zeros typed by hand, such as "0" or "000", become an empty field, the same form limitText()
    // gives a stored 0.
    for (QLineEdit *field : {m_requestLimitField, m_streamsLimitField, m_myMusicLimitField}) {
        if (TBNumberFormatter::integerValue(field->text()) == 0)
            field->clear();
    }
    // Makes the label agree with the slider again, since storeValues() takes the bitrate from the
    // label and not from the slider.
    updateFilterLabel();
    m_downloadsPathField->setFocus();
}

// Writes the controls as they are, without checking ranges. The batch object is named so that it
// lives until the method returns; a temporary would end before the first value is stored.
void TBOptionsWindow::storeValues() {
    // Whoever follows a setting that changed hears of it once, after all are stored.
    const TBSettings::Batch together;
    TBSettings::setValue(TBSettings::DownloadPath, m_downloadsPathField->text());
    TBSettings::setValue(TBSettings::RequestLimit,
                         TBNumberFormatter::integerValue(m_requestLimitField->text()));
    TBSettings::setValue(TBSettings::MyMusicLimit,
                         TBNumberFormatter::integerValue(m_myMusicLimitField->text()));
    TBSettings::setValue(TBSettings::StreamLimit,
                         TBNumberFormatter::integerValue(m_streamsLimitField->text()));
    // Reads the leading number of the label: "320 Kbps" gives 320, and the unit after it is
    // ignored.
    TBSettings::setValue(TBSettings::FilterKbps, TBNumberFormatter::integerValue(m_filterKbpsField->text()));
    TBSettings::setValue(TBSettings::UseFullPaths, m_fullPathCheckbox->isChecked());
    TBSettings::setValue(TBSettings::SaveDownloadsHistory, m_saveHistoryCheckbox->isChecked());
    TBSettings::setValue(TBSettings::DownloadOnDoubleClick, m_doubleClickCheckbox->isChecked());
    TBSettings::setValue(TBSettings::AutoPlayNextTrack, m_autoplayCheckbox->isChecked());
    TBSettings::setValue(TBSettings::CorrectorForSearchRequest, m_correctorCheckbox->isChecked());
    TBSettings::setValue(TBSettings::CheckUpdatesOnStart, m_checkUpdatesCheckbox->isChecked());
    TBSettings::setValue(TBSettings::GetMyMusicOnLogin, m_getMyMusicOnLogin->isChecked());
    TBSettings::setValue(TBSettings::GlobalHotKeys, m_globalHotKeys->isChecked());
    TBSettings::setValue(TBSettings::TrackNotifications, m_trackNotificationsCheckbox->isChecked());
    TBSettings::setValue(TBSettings::KeepPlayingInTray, m_keepPlayingInTrayCheckbox->isChecked());
    // Starts from the stored filters and replaces just the two values edited here, so that
    // anything else the object holds is written back as it was.
    TBSoundFilters sound = TBSoundFilters::fromSettings();
    sound.loudnessOn = m_evenLoudnessCheckbox->isChecked();
    sound.loudnessTarget = m_loudnessTargetField->value();
    sound.store();
    TBSettings::setValue(TBSettings::TrackCacheSize, m_trackCacheSizeField->value());
    TBSettings::synchronize();
}

// open() returns at once, so the choice arrives later through fileSelected() and a cancelled
// chooser changes nothing. The chooser is on the heap and deletes itself on closing, as it
// outlives this call.
void TBOptionsWindow::choosePath() {
    auto *panel = new QFileDialog(this);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly, true);
    panel->setOption(QFileDialog::DontResolveSymlinks, false);
    panel->setOption(QFileDialog::ReadOnly, false); // new folders may be made
    const QString start = m_downloadsPathField->text();
    // A folder that has been deleted or mistyped is not passed on; the chooser then starts in its
    // own default place.
    if (!start.isEmpty() && QDir(start).exists())
        panel->setDirectory(start);
    panel->setWindowModality(Qt::WindowModal);
    connect(panel, &QFileDialog::fileSelected, this, &TBOptionsWindow::applyChosenFolder);
    panel->open();
}

void TBOptionsWindow::applyChosenFolder(const QString &path) {
    // Without this check an empty path would mean the current directory, because QDir treats it as
    // ".".
    if (path.isEmpty())
        return;
    // Makes the path absolute and removes "." and ".." parts: /music/old/../new becomes
    // /music/new. The field gets the platform's separators, the setting keeps forward slashes.
    // DownloadPath itself is not written until storeValues().
    const QString clean = QDir::cleanPath(QDir(path).absolutePath());
    m_downloadsPathField->setText(QDir::toNativeSeparators(clean));
    // The folder's path stands for its bookmark and is kept at once.
    TBSettings::setValue(TBSettings::DownloadPathSecureBookmark, clean);
}

void TBOptionsWindow::openWWW() {
    // An empty address is not valid, so the button then does nothing. Resolving "/" keeps the
    // scheme and host but drops the path and query, so a page deep in the site leads to its home
    // page.
    if (m_websiteUrl.isValid())
        QDesktopServices::openUrl(m_websiteUrl.resolved(QUrl(QStringLiteral("/"))));
}

void TBOptionsWindow::showEvent(QShowEvent *event) {
    // Taken before the user can open the folder chooser, whose choice replaces this setting at
    // once.
    m_bookmarkAtOpening = TBSettings::stringValue(TBSettings::DownloadPathSecureBookmark);
    QDialog::showEvent(event);
}

void TBOptionsWindow::discardChanges() {
    // The chosen folder was kept at once; what was kept before comes back.
    if (TBSettings::stringValue(TBSettings::DownloadPathSecureBookmark) != m_bookmarkAtOpening) {
        // An empty remembered value is restored by removing the key, so that no empty bookmark is
        // left in the settings.
        if (m_bookmarkAtOpening.isEmpty())
            TBSettings::remove(TBSettings::DownloadPathSecureBookmark);
        else
            TBSettings::setValue(TBSettings::DownloadPathSecureBookmark, m_bookmarkAtOpening);
    }
    fillFromSettings();
}

// The undoing has to come first: closeRequested() is the same signal Done sends, so its receiver
// cannot tell the two apart and would store the abandoned edits. If nobody is connected, no one
// would close the window, so QDialog does it.
void TBOptionsWindow::reject() {
    discardChanges();
    if (isSignalConnected(QMetaMethod::fromSignal(&TBOptionsWindow::closeRequested)))
        Q_EMIT closeRequested();
    else
        QDialog::reject();
}

// Gives multiples of 32 only, for example 6 * 32 = 192 Kbps.
void TBOptionsWindow::updateFilterLabel() {
    m_filterKbpsField->setText(kbpsText(qint64(m_filterKbpsSlider->value()) * filterStep));
}
