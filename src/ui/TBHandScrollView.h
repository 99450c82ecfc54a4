#pragma once

#include <QScrollArea>

#include <chrono>

class QPropertyAnimation;
class QTimer;

// A scroll area that, while autoscroll is on, pans its content by hand-like
// animation: it waits, pans to the right end of the content, pauses, pans back
// to the left end, pauses, and so on. Panning runs at 10 pixels a second and
// covers widthOfText less the width of the visible part (never more than the
// content allows). Switching autoscroll off cancels the next pan; a pan under
// way finishes first.
//
// Content no wider than the visible part has nothing to pan: switching on
// then leaves the view idle.
class TBHandScrollView : public QScrollArea {
    Q_OBJECT
    Q_PROPERTY(bool autoscroll READ autoscroll WRITE setAutoscroll)
    Q_PROPERTY(float duration READ duration WRITE setDuration)
    Q_PROPERTY(float widthOfText READ widthOfText WRITE setWidthOfText)
public:
    enum class State { Idle, Waiting, PanningRight, PauseRight, PanningLeft, PauseLeft };
    Q_ENUM(State)

    // Pixels a second of a pan.
    static constexpr double panSpeed = 10.0;
    // The wait after switching on and the pause at each end (2 s; shorter in tests).
    static constexpr std::chrono::milliseconds defaultPauseInterval{2000};

    explicit TBHandScrollView(QWidget *parent = nullptr);
    ~TBHandScrollView() override;

    bool autoscroll() const { return m_autoscroll; }
    // On: works out the duration of a pan from the distance to cover and
    // starts waiting for the first pan. Off: cancels the next pan.
    void setAutoscroll(bool on);

    // Seconds that one pan lasts; negative or not a number counts as 0.
    float duration() const { return m_duration; }
    void setDuration(float seconds);

    // Width of the content to pan over, in pixels.
    float widthOfText() const { return m_widthOfText; }
    void setWidthOfText(float width) { m_widthOfText = width; }

    std::chrono::milliseconds pauseInterval() const { return m_pauseInterval; }
    void setPauseInterval(std::chrono::milliseconds interval);

    State state() const { return m_state; }
    // Whether the next pan is waiting on its timer.
    bool isPanScheduled() const;
    // The horizontal scroll position at the right end of a pan (0 with
    // nothing to pan).
    int panExtent() const;

    // The two pans, each started by the timer of the next pan.
    void moveTextToRight();
    void moveTextToLeft();

Q_SIGNALS:
    void stateChanged(TBHandScrollView::State state);

private:
    void pan(int target, State panning);
    void panFinished();
    void setState(State state);

    bool m_autoscroll = false;
    float m_duration = 0.0f;
    float m_widthOfText = 0.0f;
    QTimer *m_scrollTimer = nullptr;

    QPropertyAnimation *m_animation = nullptr;
    std::chrono::milliseconds m_pauseInterval = defaultPauseInterval;
    State m_state = State::Idle;
    // The pan that the timer starts next.
    bool m_nextPanIsRight = true;
};
