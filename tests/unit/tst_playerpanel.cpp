/*
 * Puts TBPlayerPanel widgets into known states and checks them from outside: a TBPlayerUIState
 * goes in through render(), and widget values, grabbed pixels or emitted signals are read back.
 * playingState() supplies the common state, which a test may alter before rendering, and the
 * picture() helpers bring icons into a comparable form. One test attaches the panel to a
 * TBPlayerController over a fake engine, so there a click has to reach the controller. Each test
 * builds its own panel, so the tests share only the setup done in initTestCase().
 */
#include "TBFakePlaybackEngine.h"
#include "TBTestPlayer.h"
#include "TestEnv.h"

#include "core/TBSettings.h"
#include "core/TBTranslations.h"
#include "player/TBPlayerController.h"
#include "ui/HoverButtonView.h"
#include "ui/ImageSlider.h"
#include "ui/ScrollingTextView.h"
#include "ui/TBPlayerPanel.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A fixed size and format are needed because QImage's == takes both into account; without the
// conversion, equal pixels could still compare as different.
QImage picture(const QIcon &icon) {
    return icon.pixmap(QSize(32, 32)).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage picture(const QString &name) {
    return picture(HoverButtonView::imageNamed(name));
}

// A position of 50 out of 200 puts the knob at 25 %, and the cache reaches 60 %, so the bar has
// three separate stretches. The colour checks in rendersTheState() depend on these shares.
TBPlayerUIState playingState() {
    TBPlayerUIState state;
    state.playing = true;
    state.playPauseEnabled = state.prevEnabled = state.nextEnabled = state.positionEnabled = true;
    state.playPauseGrayImage = QStringLiteral("pause@gray");
    state.playPauseBlueImage = QStringLiteral("pause@blue");
    state.positionMaximum = 200;
    state.positionValue = 50;
    state.cacheProgress = 0.6f;
    state.time1 = QStringLiteral("00:50");
    state.time2 = QStringLiteral("-02:30");
    state.title = QStringLiteral("Artist - Title");
    state.downloadEnabled = state.addEnabled = true;
    return state;
}

} // namespace

// The player bar: what it shows for a state, the hover images of the
// play/pause button, and which user actions it reports.
class TestPlayerPanel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void rendersTheState();
    void hoverFollowsThePlayState();
    void reportsOnlyTheUsersChanges();
    void attachedToAController();
    void showsTheCoverOrTheIcon();
};

// Qt Test runs this once, before the tests. Test mode comes first, so the standard paths lead away
// from the user's own before the settings are touched. The language is fixed because texts such as
// "Welcome to Tunebox!" are compared literally.
void TestPlayerPanel::initTestCase() {
    QStandardPaths::setTestModeEnabled(true);
    TBSettings::registerDefaults();
    TBTranslations::install(QLocale(QLocale::English));
}

void TestPlayerPanel::rendersTheState() {
    TBPlayerPanel panel;
    panel.resize(800, TBPlayerPanel::panelHeight);
    // Before the first render() the button is disabled and the time is a placeholder.
    QVERIFY(!panel.playerPlayPauseButton()->isEnabled());
    QCOMPARE(panel.playerTime1()->text(), QStringLiteral("-:--"));

    panel.render(playingState());
    QVERIFY(panel.playerPlayPauseButton()->isEnabled());
    QCOMPARE(picture(panel.playerPlayPauseButton()->image()), picture(QStringLiteral("pause@gray")));
    QCOMPARE(panel.playerTrackSlider()->maximum(), 200);
    QCOMPARE(panel.playerTrackSlider()->value(), 50);
    QCOMPARE(panel.playerTrackSlider()->cacheProgress(), 0.6f);
    QCOMPARE(panel.playerTime2()->text(), QStringLiteral("-02:30"));
    QCOMPARE(panel.trackTitle()->text(), QStringLiteral("Artist - Title"));

    // The bar shows the played part in blue, then the buffered and the
    // not-buffered parts in their two greys.
    const QImage shot = panel.grab().toImage();
    // The result of save() is not checked, so a failed write does not fail the test.
    shot.save(QDir(QString::fromUtf8(TestEnv::binaryDir)).filePath(QStringLiteral("player-panel.png")));
    const QRect bar = panel.playerTrackSlider()->geometry();
    const int y = bar.center().y();
    // A share of 0 is the left edge of the slider and 1 its right edge; samples are taken at
    // mid-height.
    const auto colourAt = [&](double share) {
        return shot.pixelColor(bar.left() + int(share * bar.width()), y).name();
    };
    // 0.1 lies before the played share of 0.25, 0.45 between that and the cached 0.6, and 0.9
    // beyond both.
    QCOMPARE(colourAt(0.1), QStringLiteral("#0099dc"));
    QCOMPARE(colourAt(0.45), QStringLiteral("#b9c1c8"));
    QCOMPARE(colourAt(0.9), QStringLiteral("#e2e6ea"));
}

void TestPlayerPanel::hoverFollowsThePlayState() {
    TBPlayerPanel panel;
    TBPlayerUIState paused = playingState();
    paused.playing = false;
    paused.playPauseGrayImage = QStringLiteral("play@gray");
    paused.playPauseBlueImage = QStringLiteral("play@blue");
    panel.render(paused);
    HoverButtonView *button = panel.playerPlayPauseButton();
    // Calling the handler directly keeps the test independent of where the real cursor is.
    button->mouseEntered();
    QCOMPARE(picture(button->image()), picture(QStringLiteral("play@blue")));

    // The track starts while the pointer rests on the button.
    panel.render(playingState());
    // No second mouseEntered() is sent, so render() itself has to swap the hover image.
    QCOMPARE(picture(button->image()), picture(QStringLiteral("pause@blue")));
    button->mouseExited();
    QCOMPARE(picture(button->image()), picture(QStringLiteral("pause@gray")));

    // The toggles: the image of their state, the other one on hover.
    TBPlayerUIState shuffled = playingState();
    // Here the resting image is the blue one and hovering turns it gray, the reverse of the
    // play/pause button.
    shuffled.shuffleOn = true;
    shuffled.shuffleImage = QStringLiteral("shuffle@blue");
    shuffled.shuffleAlternateImage = QStringLiteral("shuffle@gray");
    panel.render(shuffled);
    QVERIFY(panel.playerShuffleButton()->isChecked());
    QCOMPARE(picture(panel.playerShuffleButton()->image()), picture(QStringLiteral("shuffle@blue")));
    panel.playerShuffleButton()->mouseEntered();
    QCOMPARE(picture(panel.playerShuffleButton()->image()), picture(QStringLiteral("shuffle@gray")));
}

void TestPlayerPanel::reportsOnlyTheUsersChanges() {
    TBPlayerPanel panel;
    // The spies exist before the first render(), so a signal caused by rendering would be counted.
    // A state update must not come back as a seek or a volume change.
    QSignalSpy position(&panel, &TBPlayerPanel::positionChanged);
    QSignalSpy volume(&panel, &TBPlayerPanel::volumeChanged);
    TBPlayerUIState state = playingState();
    state.volume = 30;
    panel.render(state);
    QCOMPARE(panel.playerVolumeSlider()->value(), 30);
    QCOMPARE(position.size(), 0);
    QCOMPARE(volume.size(), 0);

    // Outside render() a changed value counts as the user's and is reported at once, unlike a held
    // track slider.
    panel.playerVolumeSlider()->setValue(70);
    QCOMPARE(volume.size(), 1);
    QCOMPARE(volume.at(0).at(0).toInt(), 70);
    // A drag seeks once, where it is let go.
    ImageSlider *slider = panel.playerTrackSlider();
    // This marks the knob as held without a mouse press; until it is released, the moves to 80 and
    // 120 stay unreported.
    slider->setSliderDown(true);
    slider->setValue(80);
    slider->setValue(120);
    QCOMPARE(position.size(), 0);
    state.positionValue = 51; // a tick of the clock does not move a held knob
    panel.render(state);
    QCOMPARE(slider->value(), 120);
    // The release reports the last held value, 120, and neither the passing 80 nor the clock's 51.
    slider->setSliderDown(false);
    QCOMPARE(position.size(), 1);
    QCOMPARE(position.at(0).at(0).toInt(), 120);
}

void TestPlayerPanel::attachedToAController() {
    // Locals are destroyed in reverse order: the panel goes first, then the controller, then the
    // player the controller was given.
    TBTestPlayer player;
    TBPlayerController controller(&player, new TBFakePlaybackEngine);
    controller.updatePlayerUI();
    TBPlayerPanel panel;
    // The state was prepared before attaching, so the title has to appear without another
    // updatePlayerUI() call.
    panel.attach(&controller);
    QCOMPARE(panel.trackTitle()->text(), QStringLiteral("Welcome to Tunebox!"));

    panel.playerShuffleButton()->click();
    QVERIFY(controller.shuffle());
    QVERIFY(panel.playerShuffleButton()->isChecked());
    // The slider and the controller count in percent, the player in fractions: 25 becomes 0.25.
    panel.playerVolumeSlider()->setValue(25);
    QCOMPARE(controller.volumeValue(), 25);
    QCOMPARE(controller.player()->volume(), 0.25f);
}

void TestPlayerPanel::showsTheCoverOrTheIcon() {
    TBPlayerPanel panel;
    const auto shown = [&panel] {
        const QPixmap pixmap = panel.coverView()->pixmap();
        return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    };
    // The untouched panel gives the reference picture that the fallback cases at the end are
    // compared with.
    const QImage icon = shown();
    QVERIFY(!icon.isNull());
    QCOMPARE(panel.coverFile(), QString());
    QCOMPARE(panel.coverView()->size(), QSize(TBPlayerPanel::coverSide, TBPlayerPanel::coverSide));
    QCOMPARE(icon, QIcon(QStringLiteral(":/icons/tunebox.svg"))
                       .pixmap(QSize(TBPlayerPanel::coverSide, TBPlayerPanel::coverSide))
                       .toImage()
                       .convertToFormat(QImage::Format_ARGB32));

    // A wide picture: red, green, blue in three bands. The panel shows its middle square.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // In a 300 by 100 picture the middle square covers x from 100 to 199, which is exactly the
    // green band.
    QImage wide(300, 100, QImage::Format_RGB32);
    {
        // The inner scope ends the painter before the image is saved.
        QPainter painter(&wide);
        painter.fillRect(0, 0, 100, 100, Qt::red);
        painter.fillRect(100, 0, 100, 100, Qt::green);
        painter.fillRect(200, 0, 100, 100, Qt::blue);
    }
    const QString coverPath = dir.filePath(QStringLiteral("cover.png"));
    QVERIFY(wide.save(coverPath));
    panel.setCoverFile(coverPath);
    QCOMPARE(panel.coverFile(), coverPath);
    const QImage cover = shown();
    const int side = cover.width();
    QCOMPARE(cover.height(), side);
    // The pixmap is measured in device pixels; at a ratio of 2 it is twice coverSide wide, and the
    // division brings it back.
    QCOMPARE(qRound(side / panel.coverView()->pixmap().devicePixelRatio()), int(TBPlayerPanel::coverSide));
    // The outer points lie two pixels inside the left and right edges, at mid-height and so away
    // from the corners. A picture squeezed into the square instead of cropped would show red and
    // blue there.
    for (const QPoint &point : {QPoint(side / 2, side / 2), QPoint(2, side / 2), QPoint(side - 3, side / 2)})
        QCOMPARE(cover.pixelColor(point), QColor(Qt::green));
    // Rounded corners.
    QCOMPARE(cover.pixelColor(0, 0).alpha(), 0);

    // Back to the icon: no file, a missing file, a file that is no picture.
    const QString text = dir.filePath(QStringLiteral("cover.jpg"));
    QFile file(text);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    // Closing writes out the buffered text, so the panel finds the content and not an empty file.
    file.close();
    for (const QString &path : {QString(), dir.filePath(QStringLiteral("missing.png")), text}) {
        // A good cover is set again in each round, so the icon must come from the call that
        // follows and cannot be left over from the round before.
        panel.setCoverFile(coverPath);
        panel.setCoverFile(path);
        QCOMPARE(panel.coverFile(), QString());
        QCOMPARE(shown(), icon);
    }
}

// The class with Q_OBJECT is defined in a .cpp file, so the moc output has to be included after
// it.
QTEST_MAIN(TestPlayerPanel)
#include "tst_playerpanel.moc"
