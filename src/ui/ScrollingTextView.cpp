/*
 * Runs a marquee from two timers and one text position. Setting a text measures it and lays it
 * out; if it is too wide, the single-shot wait timer starts, and its end hands over to the
 * repeating step timer. Each step moves the position and asks for a repaint, which draws one or
 * two copies from that position. stopScroller() comes before a timer is started, so waiting and
 * stepping do not overlap.
 */
#include "ui/ScrollingTextView.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

ScrollingTextView::ScrollingTextView(QWidget *parent)
    : QWidget(parent), m_waitTimer(new QTimer(this)), m_stepTimer(new QTimer(this)) {
    QFont small = QApplication::font();
    small.setPointSizeF(9.0);
    setFont(small);
    m_waitTimer->setSingleShot(true);
    connect(m_waitTimer, &QTimer::timeout, this, &ScrollingTextView::startMoveText);
    connect(m_stepTimer, &QTimer::timeout, this, &ScrollingTextView::moveText);
    // The speed starts at 0 in the class, so this call does set it; with no text yet, no timer
    // starts.
    setSpeed(defaultSpeed);
}

ScrollingTextView::~ScrollingTextView() = default;

bool ScrollingTextView::isWaiting() const {
    return m_waitTimer->isActive();
}

bool ScrollingTextView::isRunning() const {
    return m_stepTimer->isActive();
}

bool ScrollingTextView::isWiderThanView() const {
    return !m_text.isEmpty() && m_stringWidth > width();
}

void ScrollingTextView::setText(const QString &text) {
    m_text = text;
    m_stringWidth = QFontMetricsF(font()).horizontalAdvance(m_text);
    layoutText();
}

void ScrollingTextView::layoutText() {
    // A new layout begins from the left edge: a text 80 wide in a view of 200 then moves to x =
    // 60, while a wider one stays at 0 during the wait.
    m_point = QPointF(0.0, 0.0);
    stopScroller();
    m_wide = isWiderThanView();
    if (m_wide)
        m_waitTimer->start(m_startDelay);
    else
        m_point.setX(width() / 2.0 - m_stringWidth / 2.0);
    update();
}

void ScrollingTextView::stopScroller() {
    m_waitTimer->stop();
    m_stepTimer->stop();
}

void ScrollingTextView::setSpeed(double speed) {
    // Setting the same speed again leaves a running wait or marquee undisturbed.
    if (speed == m_speed || std::isnan(speed))
        return;
    m_speed = speed;
    stopScroller();
    // A text that fits stays centred whatever the speed.
    if (m_speed > 0.0 && isWiderThanView())
        startSteps();
}

void ScrollingTextView::startSteps() {
    // A speed of 0.1 gives 100 ms. The lower bound matters for tiny speeds, which would round to 0
    // and make the timer fire on every pass of the event loop.
    const auto interval = std::chrono::milliseconds(std::max<long long>(1, std::llround(m_speed * 1000.0)));
    m_stepTimer->start(interval);
}

void ScrollingTextView::startMoveText() {
    stopScroller();
    if (m_speed > 0.0)
        startSteps();
}

void ScrollingTextView::moveText() {
    m_point.rx() -= 1.0;
    // Once the first copy has gone by a whole period, the second stands where
    // the first stood: continue from there.
    const double period = m_stringWidth + copyGap;
    // For a text 300 wide the period is 350. Adding the period instead of setting 0 keeps the
    // fraction: with a width of 300.5, x = -351 becomes -0.5.
    if (m_point.x() + period <= 0.0)
        m_point.rx() += period;
    update();
}

QSize ScrollingTextView::sizeHint() const {
    const QFontMetricsF metrics(font());
    return QSize(200, int(std::ceil(metrics.height())) + 4);
}

void ScrollingTextView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::Disabled, QPalette::WindowText));
    const QFontMetricsF metrics(font());
    // drawText() takes the baseline, not the top: a height of 20 with a font height of 14 and an
    // ascent of 11 gives 3 + 11 = 14.
    const double baseline = (height() - metrics.height()) / 2.0 + metrics.ascent();
    painter.drawText(QPointF(m_point.x(), baseline), m_text);
    if (m_point.x() < 0.0)
        painter.drawText(QPointF(secondCopyX(), baseline), m_text);
}

void ScrollingTextView::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    // A new width can make the text fit or overflow: lay it out again then;
    // otherwise a still text only needs centring anew.
    if (isWiderThanView() != m_wide)
        layoutText();
    else if (!m_wide)
        m_point.setX(width() / 2.0 - m_stringWidth / 2.0);
}
