/*
 * Runs a slow back-and-forth pan as a loop of one single-shot timer and one animation on the
 * horizontal scroll bar. setAutoscroll() arms the timer, its timeout starts a pan, and
 * panFinished() arms it again for the opposite direction. m_autoscroll is read at the end of each
 * pan, which is how switching off lets a running pan finish.
 */
#include "ui/TBHandScrollView.h"

#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <cmath>

TBHandScrollView::TBHandScrollView(QWidget *parent)
    : QScrollArea(parent), m_scrollTimer(new QTimer(this)), m_animation(new QPropertyAnimation(this)) {
    m_scrollTimer->setSingleShot(true);
    connect(m_scrollTimer, &QTimer::timeout, this, [this] {
        if (m_nextPanIsRight)
            moveTextToRight();
        else
            moveTextToLeft();
    });
    m_animation->setPropertyName("value");
    connect(m_animation, &QPropertyAnimation::finished, this, &TBHandScrollView::panFinished);
}

TBHandScrollView::~TBHandScrollView() = default;

void TBHandScrollView::setDuration(float seconds) {
    m_duration = std::isfinite(seconds) ? std::max(seconds, 0.0f) : 0.0f;
}

void TBHandScrollView::setPauseInterval(std::chrono::milliseconds interval) {
    m_pauseInterval = std::max(interval, std::chrono::milliseconds(0));
}

bool TBHandScrollView::isPanScheduled() const {
    return m_scrollTimer->isActive();
}

// The smaller of the text's overflow and the scroll bar's range: text 500 wide in a viewport of
// 200 overflows by 300, but a bar maximum of 250 gives 250.
int TBHandScrollView::panExtent() const {
    if (!std::isfinite(m_widthOfText))
        return 0;
    const double overflow = static_cast<double>(m_widthOfText) - viewport()->width();
    const double extent = std::min(overflow, static_cast<double>(horizontalScrollBar()->maximum()));
    return static_cast<int>(std::max(0.0, std::round(extent)));
}

void TBHandScrollView::setAutoscroll(bool on) {
    m_autoscroll = on;
    if (!on) {
        m_scrollTimer->stop();
        // A pan under way finishes and then rests.
        if (m_state != State::PanningRight && m_state != State::PanningLeft)
            setState(State::Idle);
        return;
    }
    // Switching on again during a cycle changes nothing; a pan that was finishing after a
    // switch-off simply carries on the cycle.
    if (m_state != State::Idle)
        return;
    const int extent = panExtent();
    // An extent of 150 gives 15 seconds. This replaces a duration set earlier.
    setDuration(static_cast<float>(extent / panSpeed));
    if (extent == 0)
        return;
    m_nextPanIsRight = true;
    m_scrollTimer->start(m_pauseInterval);
    setState(State::Waiting);
}

void TBHandScrollView::moveTextToRight() {
    pan(panExtent(), State::PanningRight);
}

void TBHandScrollView::moveTextToLeft() {
    pan(0, State::PanningLeft);
}

void TBHandScrollView::pan(int target, State panning) {
    m_scrollTimer->stop();
    m_animation->stop();
    QScrollBar *bar = horizontalScrollBar();
    const double ms = std::min(static_cast<double>(m_duration) * 1000.0, static_cast<double>(INT_MAX));
    m_animation->setTargetObject(bar);
    // Starting from the current position avoids a jump when a pan is interrupted. The duration is
    // not shortened for the smaller distance.
    m_animation->setStartValue(bar->value());
    m_animation->setEndValue(target);
    m_animation->setDuration(static_cast<int>(std::lround(ms)));
    // Must precede start(): a zero-length animation finishes inside that call, and panFinished()
    // reads the state to tell the direction.
    setState(panning);
    m_animation->start();
}

void TBHandScrollView::panFinished() {
    const bool wasRight = m_state == State::PanningRight;
    if (!m_autoscroll) {
        setState(State::Idle);
        return;
    }
    m_nextPanIsRight = !wasRight;
    m_scrollTimer->start(m_pauseInterval);
    setState(wasRight ? State::PauseRight : State::PauseLeft);
}

void TBHandScrollView::setState(State state) {
    if (state == m_state)
        return;
    m_state = state;
    Q_EMIT stateChanged(state);
}
