#pragma once

#include "player/TBPlayerUIState.h"

#include <QWidget>

#include <optional>

class HoverButtonView;
class ImageSlider;
class QLabel;
class ScrollingTextView;
class TBApplication;
class TBPlayerController;

// The player bar: previous, play/pause and next on the left; the cover of the
// current track's album (or the application's icon); the title over
// the position slider between the elapsed and the remaining time in the
// middle; play next and add to the queue (for the tracks selected in the
// results), shuffle, broadcast, download, add-to-my-audio and the vertical
// volume slider on the right.
//
// It shows a TBPlayerUIState (render) and reports what the user does through
// its signals; it keeps no player state of its own. attach() wires it to a
// controller in both directions; the window attaches it to the application.
class TBPlayerPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelHeight = 64;
    // Edge length of the cover, in device-independent pixels.
    static constexpr int coverSide = 48;

    explicit TBPlayerPanel(QWidget *parent = nullptr);
    ~TBPlayerPanel() override;

    // Shows the state; only what changed since the last call is touched.
    void render(const TBPlayerUIState &state);
    // Renders the controller's state now and on every change, and forwards
    // the panel's actions to it.
    void attach(TBPlayerController *controller);
    // Attaches the application's player controller, shows the playing
    // track's cover and tells MPRIS of a jump of the position knob.
    void attach(TBApplication *app);
    // Shows the picture in this file as the cover; an empty path, or a file
    // that is no picture, shows the application's icon.
    void setCoverFile(const QString &file);
    // The file whose picture is shown; empty while the icon shows.
    QString coverFile() const { return m_coverFile; }

    HoverButtonView *playerPrevButton() const { return m_prev; }
    HoverButtonView *playerPlayPauseButton() const { return m_playPause; }
    HoverButtonView *playerNextButton() const { return m_next; }
    HoverButtonView *playerShuffleButton() const { return m_shuffle; }
    HoverButtonView *broadcastButton() const { return m_broadcast; }
    HoverButtonView *playerDownloadButton() const { return m_download; }
    HoverButtonView *playerAddToVKButton() const { return m_add; }
    HoverButtonView *playNextButton() const { return m_playNext; }
    HoverButtonView *addToQueueButton() const { return m_addToQueue; }
    ImageSlider *playerTrackSlider() const { return m_trackSlider; }
    ImageSlider *playerVolumeSlider() const { return m_volumeSlider; }
    QLabel *playerTime1() const { return m_time1; }
    QLabel *playerTime2() const { return m_time2; }
    ScrollingTextView *trackTitle() const { return m_title; }
    QLabel *coverView() const { return m_cover; }
    // Its controls in the order Tab visits them.
    QList<QWidget *> tabOrder() const;

    QSize sizeHint() const override;

Q_SIGNALS:
    void prevClicked();
    void playPauseClicked();
    void nextClicked();
    // The user put the position knob at this second.
    void positionChanged(int value);
    // The user moved the volume slider (0 to 100).
    void volumeChanged(int value);
    void shuffleToggled(bool on);
    void broadcastToggled(bool on);
    void downloadClicked();
    void addToVKClicked();
    void playNextClicked();
    void addToQueueClicked();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    HoverButtonView *makeButton(const QString &objectName, int size, bool checkable = false);
    void setButtonImages(HoverButtonView *button, const QString &normal, const QString &alternate);

    HoverButtonView *m_prev = nullptr;
    HoverButtonView *m_playPause = nullptr;
    HoverButtonView *m_next = nullptr;
    HoverButtonView *m_shuffle = nullptr;
    HoverButtonView *m_broadcast = nullptr;
    HoverButtonView *m_download = nullptr;
    HoverButtonView *m_add = nullptr;
    HoverButtonView *m_playNext = nullptr;
    HoverButtonView *m_addToQueue = nullptr;
    ImageSlider *m_trackSlider = nullptr;
    ImageSlider *m_volumeSlider = nullptr;
    QLabel *m_time1 = nullptr;
    QLabel *m_time2 = nullptr;
    ScrollingTextView *m_title = nullptr;
    QLabel *m_cover = nullptr;
    QString m_coverFile;

    std::optional<TBPlayerUIState> m_shown;
    // True while render() sets the sliders, whose changes are then not the user's.
    bool m_rendering = false;
};
