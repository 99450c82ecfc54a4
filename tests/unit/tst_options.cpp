/*
 * Drives the options sheet the way its controller does and checks what reaches the stored
 * settings. The usual path is fillFromSettings(), changes to the controls, checkValues() to bring
 * the limits within bounds, then storeValues(); the sheet itself only asks to be closed, through
 * closeRequested. A chosen folder is the exception, as it is stored at once and has to be taken
 * back on cancel. Settings are shared by the whole process, so init() puts them back to the
 * registered defaults before a test. The image helpers for rotating and rounding are tested here
 * too.
 */
#include "TBUrlCatcher.h"
#include "TestEnv.h"
#include "core/TBDownloadsDirectory.h"
#include "core/TBLiveSetting.h"
#include "core/TBSettingValue.h"
#include "core/TBSettings.h"
#include "player/TBSoundFilters.h"
#include "ui/TBImageUtils.h"
#include "ui/TBOptionsWindow.h"
#include "ui/TBPathField.h"
#include "ui/TBToggleSwitch.h"

#include <QDesktopServices>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

class TestOptions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();

    void freshAccountFilling();
    void fillingEmptiesZeroAndDividesFilter();
    void checkValues_data();
    void checkValues();
    void storedValuesReadBackThroughGetters();
    void evenLoudnessAndItsTarget();
    void trackCacheSizeAndClear();
    void storingTellsTheFollowersOfWhatChanged();
    void switchesAreTinted();
    void unknownUserShowsPlaceholderAndGuest();
    void markupInTheUserNameIsShownAsText();
    void avatarIsRounded();
    void chosenFolderIsKeptAtOnce();
    void longFolderElidesInTheMiddle();
    void downloadsDirectoryFallsBack_data();
    void downloadsDirectoryFallsBack();
    void websiteButtonOpensHomePage();
    void closingAsksTheController();
    void cancelDropsWhatWasChanged_data();
    void cancelDropsWhatWasChanged();

    void rotation_data();
    void rotation();
    void rotationTurnsCounterClockwise();
    void roundCornersOfNull();

private:
    // Holds the settings during the whole run and is removed when the test object is destroyed.
    QTemporaryDir m_dir;
};

// Must come before the first init(), which clears the stored settings. If the check fails here, Qt
// Test skips the test functions.
void TestOptions::initTestCase() {
    QVERIFY(m_dir.isValid());
    TestEnv::keepSettingsIn(m_dir.path());
}

// Runs before each test function and before each data row. Stored values are cleared first, then
// the defaults are dropped and registered anew, so a test sees neither values nor defaults left by
// another.
void TestOptions::init() {
    QSettings(QSettings::defaultFormat(), QSettings::UserScope, QStringLiteral("tunebox"),
              QStringLiteral("tunebox"))
        .clear();
    TBSettings::clearRegisteredDefaults();
    TBSettings::registerDefaults();
}

void TestOptions::freshAccountFilling() {
    TBOptionsWindow sheet;
    sheet.fillFromSettings();
    QCOMPARE(sheet.downloadsPathField()->text(), TBSettings::downloadsLocation());
    QCOMPARE(sheet.requestLimitField()->text(), QStringLiteral("300"));
    QCOMPARE(sheet.myMusicLimitField()->text(), QStringLiteral("300"));
    QCOMPARE(sheet.streamsLimitField()->text(), QStringLiteral("5"));
    // The slider counts in steps of 32 Kbps: position 1 is 32 Kbps, and the maximum of 10 is 320
    // Kbps.
    QCOMPARE(sheet.filterKbpsSlider()->value(), 1);
    QCOMPARE(sheet.filterKbpsSlider()->maximum(), 10);
    QCOMPARE(sheet.filterKbpsField()->text(), QStringLiteral("32 Kbps"));
    QVERIFY(!sheet.fullPathCheckbox()->isChecked());
    QVERIFY(!sheet.saveHistoryCheckbox()->isChecked());
    QVERIFY(!sheet.doubleClickCheckbox()->isChecked());
    QVERIFY(sheet.autoplayCheckbox()->isChecked());
    QVERIFY(sheet.correctorCheckbox()->isChecked());
    QVERIFY(sheet.checkUpdatesCheckbox()->isChecked());
    QVERIFY(sheet.getMyMusicOnLogin()->isChecked());
    QVERIFY(sheet.globalHotKeys()->isChecked());
    QVERIFY(sheet.trackNotificationsCheckbox()->isChecked());
    QVERIFY(sheet.keepPlayingInTrayCheckbox()->isChecked());
    // The placeholders name the default limits, which is what a field emptied because of a 0
    // shows.
    QCOMPARE(sheet.requestLimitField()->placeholderText(), QStringLiteral("300"));
    QCOMPARE(sheet.myMusicLimitField()->placeholderText(), QStringLiteral("300"));
    QCOMPARE(sheet.streamsLimitField()->placeholderText(), QStringLiteral("5"));
}

void TestOptions::fillingEmptiesZeroAndDividesFilter() {
    // A stored limit of 0 is shown as an empty field, not as "0".
    TBSettings::setValue(TBSettings::RequestLimit, 0);
    TBSettings::setValue(TBSettings::StreamLimit, 12);
    // 33 is no multiple of 32: the slider gets 33 / 32 = 1 in whole numbers, while the label keeps
    // the stored 33 until checkValues() or the slider sets it anew.
    TBSettings::setValue(TBSettings::FilterKbps, 33);
    TBSettings::setValue(TBSettings::UseFullPaths, true);
    TBOptionsWindow sheet;
    sheet.fillFromSettings();
    QCOMPARE(sheet.requestLimitField()->text(), QString());
    QCOMPARE(sheet.streamsLimitField()->text(), QStringLiteral("12"));
    QCOMPARE(sheet.filterKbpsSlider()->value(), 1);
    QCOMPARE(sheet.filterKbpsField()->text(), QStringLiteral("33 Kbps"));
    QVERIFY(sheet.fullPathCheckbox()->isChecked());
}

void TestOptions::checkValues_data() {
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("myMusic");
    QTest::addColumn<QString>("streams");
    QTest::addColumn<int>("slider");
    QTest::addColumn<QString>("wantRequest");
    QTest::addColumn<QString>("wantMyMusic");
    QTest::addColumn<QString>("wantStreams");
    QTest::addColumn<QString>("wantLabel");

    QTest::newRow("within bounds") << "299"
                                   << "6000"
                                   << "50" << 3 << "299"
                                   << "6000"
                                   << "50"
                                   << "96 Kbps";
    // Each field has its own maximum, 300, 6000 and 50, and a larger number is lowered to it
    // instead of being refused.
    QTest::newRow("above maxima") << "999"
                                  << "7000"
                                  << "51" << 10 << "300"
                                  << "6000"
                                  << "50"
                                  << "320 Kbps";
    // The fields are read as numbers, so "00" is emptied just like "0". The slider may stand at 0,
    // and its label then says so.
    QTest::newRow("zeros emptied") << "0"
                                   << "0"
                                   << "00" << 0 << ""
                                   << ""
                                   << ""
                                   << "0 Kbps";
    // An empty field must not be filled with a 0 or a default.
    QTest::newRow("empty stays empty") << ""
                                       << ""
                                       << "" << 1 << ""
                                       << ""
                                       << ""
                                       << "32 Kbps";
}

void TestOptions::checkValues() {
    TBOptionsWindow sheet;
    QFETCH(QString, request);
    QFETCH(QString, myMusic);
    QFETCH(QString, streams);
    QFETCH(int, slider);
    // setText() is not held back by a validator, so numbers above the maxima get into the fields
    // as these rows need.
    sheet.requestLimitField()->setText(request);
    sheet.myMusicLimitField()->setText(myMusic);
    sheet.streamsLimitField()->setText(streams);
    sheet.filterKbpsSlider()->setValue(slider);
    // Has to run after all four controls are set: it corrects the fields in place, and the
    // comparisons below read the corrected texts.
    sheet.checkValues();
    QTEST(sheet.requestLimitField()->text(), "wantRequest");
    QTEST(sheet.myMusicLimitField()->text(), "wantMyMusic");
    QTEST(sheet.streamsLimitField()->text(), "wantStreams");
    QTEST(sheet.filterKbpsField()->text(), "wantLabel");
}

// A round trip: values out of bounds are typed, corrected, stored, read through the settings, and
// then changed there and brought back into the same sheet.
void TestOptions::storedValuesReadBackThroughGetters() {
    TBOptionsWindow sheet;
    sheet.fillFromSettings();
    sheet.downloadsPathField()->setText(QStringLiteral("/music/here"));
    sheet.requestLimitField()->setText(QStringLiteral("999"));
    // checkValues() empties this field, and an empty field is stored as 0. The plain value then
    // reads 0, but myMusicLimit() answers 300 for it.
    sheet.myMusicLimitField()->setText(QStringLiteral("0"));
    sheet.streamsLimitField()->setText(QStringLiteral("51"));
    sheet.filterKbpsSlider()->setValue(3);
    // A click toggles, so the result depends on the default: saving the history goes from off to
    // on, the next two from on to off.
    sheet.saveHistoryCheckbox()->click();
    sheet.checkUpdatesCheckbox()->click();
    sheet.trackNotificationsCheckbox()->click();
    // Correcting comes before storing; the 300 and 50 expected below come from this step.
    sheet.checkValues();
    sheet.storeValues();

    QCOMPARE(TBSettings::stringValue(TBSettings::DownloadPath), QStringLiteral("/music/here"));
    QCOMPARE(TBSettings::integerValue(TBSettings::RequestLimit), 300);
    QCOMPARE(TBSettings::integerValue(TBSettings::MyMusicLimit), 0);
    QCOMPARE(TBSettings::myMusicLimit(), 300);
    QCOMPARE(TBSettings::integerValue(TBSettings::StreamLimit), 50);
    QCOMPARE(TBSettings::integerValue(TBSettings::FilterKbps), 96);
    QVERIFY(TBSettings::boolValue(TBSettings::SaveDownloadsHistory));
    QVERIFY(!TBSettings::boolValue(TBSettings::CheckUpdatesOnStart));
    // This switch was not touched, so storing must leave it at its default.
    QVERIFY(TBSettings::boolValue(TBSettings::AutoPlayNextTrack));
    QVERIFY(!TBSettings::boolValue(TBSettings::TrackNotifications));
    QVERIFY(TBSettings::boolValue(TBSettings::KeepPlayingInTray));

    // And back the other way, from stored values.
    TBSettings::setValue(TBSettings::KeepPlayingInTray, false);
    // Filling brings the switch turned off in the settings into a sheet that is already open. The
    // notifications stay off from the first round of storing.
    sheet.fillFromSettings();
    QVERIFY(!sheet.trackNotificationsCheckbox()->isChecked());
    QVERIFY(!sheet.keepPlayingInTrayCheckbox()->isChecked());
    sheet.keepPlayingInTrayCheckbox()->click();
    sheet.storeValues();
    QVERIFY(TBSettings::boolValue(TBSettings::KeepPlayingInTray));
}

void TestOptions::evenLoudnessAndItsTarget() {
    TBOptionsWindow sheet;
    sheet.fillFromSettings();
    // Off by default, at -16 LUFS.
    QVERIFY(!sheet.evenLoudnessCheckbox()->isChecked());
    QCOMPARE(sheet.loudnessTargetField()->value(), -16.0);
    sheet.evenLoudnessCheckbox()->click();
    sheet.loudnessTargetField()->setValue(-50); // below the lowest target
    // The equalizer's settings stay as they are.
    TBSettings::setValue(TBSettings::EqualizerPreamp, 4.0);
    // The target set to -50 is stored as the lowest one allowed. Storing writes the loudness
    // values only, so the preamp of 4 set just before has to survive.
    sheet.storeValues();
    const TBSoundFilters stored = TBSoundFilters::fromSettings();
    QVERIFY(stored.loudnessOn);
    QCOMPARE(stored.loudnessTarget, TBSoundFilters::minimumLoudnessTarget);
    QCOMPARE(stored.preamp, 4.0);
    TBSettings::setValue(TBSettings::LoudnessTarget, -12.0);
    sheet.fillFromSettings();
    QCOMPARE(sheet.loudnessTargetField()->value(), -12.0);
    // These keys belong to the sound filters and are taken out again, so that nothing set here
    // stays stored.
    for (const QString &key :
         {TBSettings::EvenLoudness, TBSettings::LoudnessTarget, TBSettings::EqualizerPreamp,
          TBSettings::Equalizer, TBSettings::EqualizerGains})
        TBSettings::remove(key);
}

void TestOptions::trackCacheSizeAndClear() {
    TBOptionsWindow sheet;
    sheet.fillFromSettings();
    QCOMPARE(sheet.trackCacheSizeField()->value(), 1024);
    sheet.trackCacheSizeField()->setValue(300);
    sheet.storeValues();
    QCOMPARE(TBSettings::integerValue(TBSettings::TrackCacheSize), 300);
    // The sheet only asks for the cache to be cleared: one click, one signal.
    QSignalSpy clear(&sheet, &TBOptionsWindow::clearTrackCacheRequested);
    sheet.clearTrackCacheButton()->click();
    QCOMPARE(clear.size(), 1);
    TBSettings::remove(TBSettings::TrackCacheSize);
}

// Followers must hear of real changes only, even though storeValues() handles the whole sheet each
// time.
void TestOptions::storingTellsTheFollowersOfWhatChanged() {
    TBOptionsWindow sheet;
    sheet.fillFromSettings();
    // Made after filling and before the first storing, so the followers start from the values that
    // the sheet shows.
    TBSettingValue<bool> fullPaths(TBSettings::UseFullPaths);
    TBSettingValue<bool> hotKeys(TBSettings::GlobalHotKeys);
    TBLiveSetting sound({TBSettings::EvenLoudness, TBSettings::LoudnessTarget});
    QSignalSpy fullPathsChanged(&fullPaths, &TBLiveSetting::changed);
    QSignalSpy hotKeysChanged(&hotKeys, &TBLiveSetting::changed);
    QSignalSpy soundChanged(&sound, &TBLiveSetting::changed);
    sheet.storeValues();
    QCOMPARE(fullPathsChanged.size(), 0);
    QCOMPARE(hotKeysChanged.size(), 0);
    QCOMPARE(soundChanged.size(), 0);

    sheet.globalHotKeys()->click();
    sheet.storeValues();
    // Checked without waiting: the signal must have come by the time storeValues() returns.
    QCOMPARE(hotKeysChanged.size(), 1);
    QCOMPARE(fullPathsChanged.size(), 0);
    QVERIFY(!hotKeys.value());

    sheet.fullPathCheckbox()->click();
    sheet.storeValues();
    QCOMPARE(fullPathsChanged.size(), 1);
    // The hot keys were stored a second time with the same value, so their count stays at 1.
    QCOMPARE(hotKeysChanged.size(), 1);

    // Two keys followed together are told of once.
    sheet.evenLoudnessCheckbox()->click();
    // The step of 2 takes the target from the default -16 to -18, so both followed keys change in
    // the same storing.
    sheet.loudnessTargetField()->setValue(sheet.loudnessTargetField()->value() - 2);
    sheet.storeValues();
    QCOMPARE(soundChanged.size(), 1);
}

void TestOptions::switchesAreTinted() {
    TBOptionsWindow sheet;
    const auto switches = sheet.findChildren<TBToggleSwitch *>();
    // The search goes through all nested children, so this number has to follow when a switch is
    // added to the sheet or removed.
    QCOMPARE(switches.size(), 11);
    for (TBToggleSwitch *toggle : switches)
        QCOMPARE(toggle->tintColor(), QColor(0x00, 0x99, 0xDC));
}

void TestOptions::unknownUserShowsPlaceholderAndGuest() {
    TBOptionsWindow sheet;
    // A null name gives the placeholder text and a null picture still leaves an image to show.
    sheet.setUser(QString(), QImage());
    QCOMPARE(sheet.currentUser()->text(), qtTrId("UNKNOWN_USERNAME"));
    QVERIFY(!sheet.avatarView()->pixmap().isNull());
    // The trailing space is kept: the name is shown as given, not trimmed.
    sheet.setUser(QStringLiteral("Ivan "), QImage());
    QCOMPARE(sheet.currentUser()->text(), QStringLiteral("Ivan "));
}

void TestOptions::markupInTheUserNameIsShownAsText() {
    TBOptionsWindow sheet;
    const QString name = QStringLiteral("<b>Ivan</b> <img src=\"/etc/hostname\"><a href=\"http://x\">P</a>");
    sheet.setUser(name, QImage());
    QLabel *label = sheet.currentUser();
    QCOMPARE(label->text(), name);
    // Drawn as rich text the tags would vanish (and the picture be read):
    // as text, every character of them takes its room.
    QVERIFY2(label->sizeHint().width() >= label->fontMetrics().horizontalAdvance(name),
             qPrintable(QString::number(label->sizeHint().width())));
    QCOMPARE(label->textFormat(), Qt::PlainText);
}

// Looks at the picture twice, as the sheet shows it and as roundCorners() returns it. The size
// must stay 50 by 50, with only the corners made transparent.
void TestOptions::avatarIsRounded() {
    QImage picture(50, 50, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    TBOptionsWindow sheet;
    sheet.setUser(QStringLiteral("Ivan Petrov"), picture);
    const QImage shown = sheet.avatarView()->pixmap().toImage();
    QCOMPARE(shown.size(), QSize(50, 50));
    QCOMPARE(qAlpha(shown.pixel(0, 0)), 0);
    QCOMPARE(QColor(shown.pixel(25, 25)), QColor(Qt::red));

    const QImage rounded = roundCorners(picture);
    QCOMPARE(rounded.size(), QSize(50, 50));
    // The pixel at (1, 1) is clear as well, so the curve cuts deeper than the outermost pixel. At
    // (10, 0) the curve has already ended.
    for (const QPoint corner : {QPoint(0, 0), QPoint(49, 0), QPoint(0, 49), QPoint(49, 49), QPoint(1, 1)})
        QCOMPARE(qAlpha(rounded.pixel(corner)), 0);
    QCOMPARE(qAlpha(rounded.pixel(10, 0)), 255); // the straight edge keeps its pixels
    QCOMPARE(qAlpha(rounded.pixel(25, 25)), 255);
}

// Two settings hold the folder. The bookmark is written as soon as a folder is chosen and is what
// downloadsDirectory() follows; the plain path is written by storeValues().
void TestOptions::chosenFolderIsKeptAtOnce() {
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    TBOptionsWindow sheet;
    sheet.fillFromSettings();
    const QString before = TBSettings::stringValue(TBSettings::DownloadPath);
    sheet.applyChosenFolder(folder.path());
    QCOMPARE(sheet.downloadsPathField()->text(), folder.path());
    QCOMPARE(TBSettings::stringValue(TBSettings::DownloadPathSecureBookmark), folder.path());
    QCOMPARE(TBSettings::stringValue(TBSettings::DownloadPath), before); // only at close
    QCOMPARE(downloadsDirectory(), QUrl::fromLocalFile(folder.path()));
    sheet.storeValues();
    QCOMPARE(TBSettings::stringValue(TBSettings::DownloadPath), folder.path());
}

void TestOptions::longFolderElidesInTheMiddle() {
    TBOptionsWindow sheet;
    // Narrow enough that the path with its 40 letters cannot fit, whereas the short "/m" further
    // down can.
    sheet.resize(420, sheet.sizeHint().height());
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    TBPathField *field = sheet.downloadsPathField();
    const QString path = QStringLiteral("/home/someone/") + QString(40, u'x') + QStringLiteral("/Music/last");
    field->setText(path);
    // A focused field shows the whole text, so the focus has to go elsewhere before the shortened
    // form can be checked.
    sheet.doneButton()->setFocus();
    QTRY_VERIFY(!field->hasFocus());
    // The tooltip keeps the full path, so it can still be read while the field shows less.
    QCOMPARE(field->toolTip(), path);
    const QString shown = field->shownText();
    // The ellipsis must stand inside the text: the checks after it want both the start and the
    // last folder to remain visible.
    QVERIFY2(shown.contains(QChar(0x2026)), qPrintable(shown));
    QVERIFY(shown.startsWith(QStringLiteral("/home")));
    QVERIFY(shown.endsWith(QStringLiteral("last")));
    QCOMPARE(field->text(), path); // only the picture is shortened
    // A short path and a focused field show the whole text.
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    QCOMPARE(field->shownText(), path);
    field->setText(QStringLiteral("/m"));
    sheet.doneButton()->setFocus();
    QTRY_VERIFY(!field->hasFocus());
    QCOMPARE(field->shownText(), QStringLiteral("/m"));
    QCOMPARE(field->toolTip(), QStringLiteral("/m"));
}

void TestOptions::downloadsDirectoryFallsBack_data() {
    QTest::addColumn<QString>("stored");
    QTest::newRow("nothing stored") << QString();
    QTest::newRow("folder gone") << QStringLiteral("/no/such/folder/at/all");
    QTest::newRow("relative path") << QStringLiteral("music");
    QTest::newRow("a file, not a folder") << QStringLiteral("/etc/hostname");
}

// Whatever unusable value is stored, the answer is the default location, and that folder must
// exist afterwards.
void TestOptions::downloadsDirectoryFallsBack() {
    QFETCH(QString, stored);
    // The null row leaves the key unset, which differs from storing an empty path.
    if (!stored.isNull())
        TBSettings::setValue(TBSettings::DownloadPathSecureBookmark, stored);
    // A fresh home without a Downloads folder: the folder is made.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QByteArray realHome = qgetenv("HOME");
    // Both calls below must run while HOME points to the temporary folder. It starts empty, so the
    // folder checked at the end can only have been made by them.
    qputenv("HOME", home.path().toLocal8Bit());
    const QString location = TBSettings::downloadsLocation();
    const QUrl directory = downloadsDirectory();
    // Put back before the first check: a failing QVERIFY or QCOMPARE returns at once and would
    // leave the later tests with the wrong home.
    qputenv("HOME", realHome);
    QVERIFY(location.startsWith(home.path()));
    QCOMPARE(directory, QUrl::fromLocalFile(location));
    QVERIFY(QFileInfo(location).isDir());
}

void TestOptions::websiteButtonOpensHomePage() {
    UrlCatcher catcher;
    // Addresses of both schemes now go to the catcher's "open" slot, found by its name, instead of
    // starting a browser.
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    TBOptionsWindow sheet;
    sheet.setWebsiteUrl(QUrl(QStringLiteral("https://tunebox.example/app")));
    sheet.openWWW();
    // The handlers are removed before the comparison, which may return early, and before the local
    // catcher is destroyed.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    // The button leads to the root of the site: the path "/app" of the address given above is
    // dropped.
    QCOMPARE(catcher.opened, QList<QUrl>{QUrl(QStringLiteral("https://tunebox.example/"))});
}

void TestOptions::closingAsksTheController() {
    TBOptionsWindow sheet;
    QSignalSpy close(&sheet, &TBOptionsWindow::closeRequested);
    QSignalSpy logout(&sheet, &TBOptionsWindow::logoutRequested);
    sheet.open();
    // Escape must not close the sheet by itself as it does for a plain dialog; it sends one
    // request, and the sheet stays until someone acts on it.
    QTest::keyClick(&sheet, Qt::Key_Escape);
    QCOMPARE(close.count(), 1);
    QVERIFY(sheet.isVisible()); // the controller stores the values, then closes
    QTest::mouseClick(reinterpret_cast<QWidget *>(sheet.logoutButton()), Qt::LeftButton);
    QCOMPARE(logout.count(), 1);
}

void TestOptions::rotation_data() {
    QTest::addColumn<QSize>("input");
    QTest::addColumn<qreal>("degrees");
    QTest::addColumn<QSize>("output");
    QTest::addColumn<bool>("warns");
    // A quarter turn swaps the sides, 10 by 200 becoming 200 by 10, in either direction.
    QTest::newRow("90") << QSize(10, 200) << 90.0 << QSize(200, 10) << false;
    QTest::newRow("-90") << QSize(10, 200) << -90.0 << QSize(200, 10) << false;
    QTest::newRow("270") << QSize(10, 200) << 270.0 << QSize(200, 10) << false;
    QTest::newRow("180") << QSize(10, 200) << 180.0 << QSize(10, 200) << false;
    // 450 is one full turn plus 90, so it must act like 90.
    QTest::newRow("450") << QSize(10, 200) << 450.0 << QSize(200, 10) << false;
    // The exact box around 200 by 100 at 45 degrees has sides of about (200 + 100) * 0.707 = 212;
    // the expected canvas is somewhat larger. This is the row that also logs a message.
    QTest::newRow("45") << QSize(200, 100) << 45.0 << QSize(220, 220) << true;
}

void TestOptions::rotation() {
    QFETCH(QSize, input);
    QFETCH(qreal, degrees);
    QFETCH(bool, warns);
    QImage image(input, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    // Set up before the call, and more than silencing: the test fails if the announced message
    // does not come. Its text must match exactly.
    if (warns)
        QTest::ignoreMessage(QtInfoMsg, "This code has only been tested for multiples of 90 degrees. (TODO: "
                                        "test and remove this line)");
    QTEST(imageRotated(image, degrees).size(), "output");
}

// Sizes alone cannot tell a left turn from a right one; the colours can.
void TestOptions::rotationTurnsCounterClockwise() {
    // A red top row and a green rest: turned counter-clockwise by 90 degrees
    // the red row becomes the left column.
    QImage image(4, 2, QImage::Format_ARGB32);
    image.fill(Qt::green);
    for (int x = 0; x < 4; ++x)
        image.setPixel(x, 0, qRgb(255, 0, 0));
    const QImage turned = imageRotated(image, 90);
    QCOMPARE(turned.size(), QSize(2, 4));
    for (int y = 0; y < 4; ++y) {
        QCOMPARE(QColor(turned.pixel(0, y)), QColor(Qt::red));
        QCOMPARE(QColor(turned.pixel(1, y)), QColor(Qt::green));
    }
    QImage same(3, 3, QImage::Format_ARGB32);
    same.fill(Qt::blue);
    // Equal cache keys mean the same shared pixel data, not merely equal pixels, so a full turn
    // must not draw a new image.
    QCOMPARE(imageRotated(same, 360).cacheKey(), same.cacheKey()); // the input itself
}

void TestOptions::roundCornersOfNull() {
    // A null image must come back null instead of being painted on.
    QVERIFY(roundCorners(QImage()).isNull());
}

// Only Done keeps the changes. The other three ways out must leave settings and fields as they
// were before the sheet was opened.
void TestOptions::cancelDropsWhatWasChanged_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("kept");
    QTest::newRow("Done") << "done" << true;
    QTest::newRow("Cancel") << "cancel" << false;
    QTest::newRow("Escape") << "escape" << false;
    QTest::newRow("close button") << "close" << false;
}

// The controller's part: what closeSheet does with the sheet.
void TestOptions::cancelDropsWhatWasChanged() {
    QFETCH(QString, how);
    QFETCH(bool, kept);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // 100 differs both from the default of 300 and from the 250 typed later, so falling back to
    // the default would not pass for a proper cancel.
    TBSettings::setValue(TBSettings::RequestLimit, 100);
    TBSettings::setValue(TBSettings::AutoPlayNextTrack, true);
    // Remembered before anything changes, because applyChosenFolder() overwrites the bookmark at
    // once and a cancel has to bring this value back.
    const QString bookmark = TBSettings::stringValue(TBSettings::DownloadPathSecureBookmark);
    const QString path = TBSettings::stringValue(TBSettings::DownloadPath);
    TBOptionsWindow sheet;
    sheet.fillFromSettings();
    // Stores whatever the sheet holds when the request comes, without asking how it was closed. A
    // cancelled sheet must therefore have its old values back by then.
    connect(&sheet, &TBOptionsWindow::closeRequested, &sheet, [&sheet] {
        sheet.checkValues();
        sheet.storeValues();
        sheet.hide();
    });
    sheet.open();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));

    sheet.requestLimitField()->setText(QStringLiteral("250"));
    sheet.autoplayCheckbox()->setChecked(false);
    // Covers the change that is already stored before the sheet closes, next to the two that are
    // still only in the controls.
    sheet.applyChosenFolder(folder.path());
    if (how == "done")
        QTest::mouseClick(sheet.doneButton(), Qt::LeftButton);
    else if (how == "cancel")
        QTest::mouseClick(sheet.cancelButton(), Qt::LeftButton);
    else if (how == "escape")
        QTest::keyClick(&sheet, Qt::Key_Escape);
    else
        sheet.close();
    // Hiding may take a turn of the event loop, so this waits; the settings are read only after
    // the sheet is gone.
    QTRY_VERIFY(!sheet.isVisible());

    QCOMPARE(TBSettings::integerValue(TBSettings::RequestLimit), kept ? 250 : 100);
    // The switch was stored as on and then turned off, so a kept change reads false, hence the
    // negation.
    QCOMPARE(TBSettings::boolValue(TBSettings::AutoPlayNextTrack), !kept);
    QCOMPARE(TBSettings::stringValue(TBSettings::DownloadPathSecureBookmark),
             kept ? folder.path() : bookmark);
    QCOMPARE(TBSettings::stringValue(TBSettings::DownloadPath), kept ? folder.path() : path);
    // The next opening shows what is stored.
    QCOMPARE(sheet.requestLimitField()->text(), kept ? QStringLiteral("250") : QStringLiteral("100"));
    // Nothing fills the sheet again before these checks, so after a cancel the controls themselves
    // must have gone back.
    QCOMPARE(sheet.autoplayCheckbox()->isChecked(), !kept);
}

// The sheet is a widget and some tests show it, so a full QApplication is needed.
QTEST_MAIN(TestOptions)
#include "tst_options.moc"
