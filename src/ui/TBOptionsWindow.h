#pragma once

#include <QDialog>
#include <QImage>
#include <QUrl>

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class TBPathField;
class TBScrobbler;
class TBScrobblingOptions;
class TBToggleSwitch;

// The options sheet: the signed-in user, the download folder, the three
// numeric limits, the bitrate filter, ten switches and the scrobbling
// accounts (TBScrobblingOptions, which act at once, not when stored). It is created once
// and reused; opening, filling, storing and closing are driven by the
// application controller through the operations below.
class TBOptionsWindow : public QDialog {
    Q_OBJECT
public:
    explicit TBOptionsWindow(QWidget *parent = nullptr);

    // The product website, opened by the website button at its root;
    // the configuration's WEBSITE_URL unless set.
    void setWebsiteUrl(const QUrl &url) { m_websiteUrl = url; }
    QUrl websiteUrl() const { return m_websiteUrl; }

    // The scrobbling accounts shown and connected here.
    void setScrobbler(TBScrobbler *scrobbler);

    // Fills every control from the settings (done once, at launch).
    void fillFromSettings();
    // The user line and the picture shown on each opening: an empty name
    // shows "UNKNOWN_USERNAME", a null picture the guest picture.
    void setUser(const QString &username, const QImage &avatar);
    // Stores every value and flushes the store; the subsystems follow the
    // settings that take effect at once (TBLiveSetting). Run checkValues() first.
    void storeValues();

    // Paths chosen in the folder chooser are applied through here.
    void applyChosenFolder(const QString &path);

    TBPathField *downloadsPathField() const { return m_downloadsPathField; }
    QLineEdit *requestLimitField() const { return m_requestLimitField; }
    QLineEdit *myMusicLimitField() const { return m_myMusicLimitField; }
    QLineEdit *streamsLimitField() const { return m_streamsLimitField; }
    TBToggleSwitch *saveHistoryCheckbox() const { return m_saveHistoryCheckbox; }
    TBToggleSwitch *autoplayCheckbox() const { return m_autoplayCheckbox; }
    TBToggleSwitch *correctorCheckbox() const { return m_correctorCheckbox; }
    TBToggleSwitch *fullPathCheckbox() const { return m_fullPathCheckbox; }
    TBToggleSwitch *doubleClickCheckbox() const { return m_doubleClickCheckbox; }
    TBToggleSwitch *checkUpdatesCheckbox() const { return m_checkUpdatesCheckbox; }
    TBToggleSwitch *getMyMusicOnLogin() const { return m_getMyMusicOnLogin; }
    TBToggleSwitch *globalHotKeys() const { return m_globalHotKeys; }
    TBToggleSwitch *trackNotificationsCheckbox() const { return m_trackNotificationsCheckbox; }
    TBToggleSwitch *keepPlayingInTrayCheckbox() const { return m_keepPlayingInTrayCheckbox; }
    TBToggleSwitch *evenLoudnessCheckbox() const { return m_evenLoudnessCheckbox; }
    QDoubleSpinBox *loudnessTargetField() const { return m_loudnessTargetField; }
    QSpinBox *trackCacheSizeField() const { return m_trackCacheSizeField; }
    QPushButton *clearTrackCacheButton() const { return m_clearTrackCacheButton; }
    QSlider *filterKbpsSlider() const { return m_filterKbpsSlider; }
    QLabel *filterKbpsField() const { return m_filterKbpsField; }
    QLabel *currentUser() const { return m_currentUser; }
    // Below the hot keys' switch: why they do not act, when they do not.
    QLabel *hotKeysMessage() const { return m_hotKeysMessage; }
    void setHotKeysMessage(const QString &text);
    QLabel *avatarView() const { return m_avatarView; }
    QPushButton *logoutButton() const { return m_logoutButton; }
    QPushButton *doneButton() const { return m_doneButton; }
    QPushButton *cancelButton() const { return m_cancelButton; }

public Q_SLOTS:
    // Corrects the three limit fields and recomputes the filter label.
    void checkValues();
    // The folder chooser, shown as a sheet on this window.
    void choosePath();
    // Opens the product website's home page in the default browser.
    void openWWW();

Q_SIGNALS:
    // The Done button keeps what was changed; Cancel, Escape and the window's
    // close button first put every control back to the stored values (and
    // the folder chosen meanwhile back to the one kept before). Then the
    // application controller applies and closes the sheet (its closeSheet).
    void closeRequested();
    // The sign-out button (the controller's logout).
    void logoutRequested();
    // The cache of played tracks' Clear button.
    void clearTrackCacheRequested();

protected:
    void reject() override;
    void showEvent(QShowEvent *event) override;

private:
    void updateFilterLabel();
    void discardChanges();

    QUrl m_websiteUrl;
    TBPathField *m_downloadsPathField = nullptr;
    QLineEdit *m_requestLimitField = nullptr;
    QLineEdit *m_myMusicLimitField = nullptr;
    QLineEdit *m_streamsLimitField = nullptr;
    TBToggleSwitch *m_saveHistoryCheckbox = nullptr;
    TBToggleSwitch *m_autoplayCheckbox = nullptr;
    TBToggleSwitch *m_correctorCheckbox = nullptr;
    TBToggleSwitch *m_fullPathCheckbox = nullptr;
    TBToggleSwitch *m_doubleClickCheckbox = nullptr;
    TBToggleSwitch *m_checkUpdatesCheckbox = nullptr;
    TBToggleSwitch *m_getMyMusicOnLogin = nullptr;
    TBToggleSwitch *m_globalHotKeys = nullptr;
    QLabel *m_hotKeysMessage = nullptr;
    TBToggleSwitch *m_trackNotificationsCheckbox = nullptr;
    TBToggleSwitch *m_keepPlayingInTrayCheckbox = nullptr;
    TBToggleSwitch *m_evenLoudnessCheckbox = nullptr;
    QDoubleSpinBox *m_loudnessTargetField = nullptr;
    QSpinBox *m_trackCacheSizeField = nullptr;
    QPushButton *m_clearTrackCacheButton = nullptr;
    QSlider *m_filterKbpsSlider = nullptr;
    QLabel *m_filterKbpsField = nullptr;
    QLabel *m_currentUser = nullptr;
    QLabel *m_avatarView = nullptr;
    QPushButton *m_logoutButton = nullptr;
    QPushButton *m_doneButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QString m_bookmarkAtOpening;
    TBScrobblingOptions *m_scrobbling = nullptr;
};
