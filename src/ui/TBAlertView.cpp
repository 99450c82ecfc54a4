/*
 * Shows a coloured one-line banner that fades in and out, optionally with an action button.
 * Notices from the services enter through showNotice and showAlert, which set text and colour,
 * start the fade and arm the timer for hiding. A single timer serves both automatic hiding and the
 * delayed connection message, so arming it for one drops the other. The alpha value drives both
 * the fade and the painting.
 */
#include "ui/TBAlertView.h"

#include "core/TBServices.h"
#include "ui/TBColor.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTimer>

TBAlertView::TBAlertView(QWidget *parent) : QWidget(parent) {
    m_animation = new QPropertyAnimation(this, "alpha", this);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_actionButton = new QPushButton(this);
    m_actionButton->setFlat(true);
    m_actionButton->setCursor(Qt::PointingHandCursor);
    m_actionButton->setStyleSheet(
        QStringLiteral("QPushButton { color: white; font-weight: bold; border: 1px solid "
                       "white; border-radius: 3px; padding: 1px 10px; }"));
    m_actionButton->hide();
    // The action is copied first because hideAlert clears m_action. Triggering it after hiding
    // means that a notice raised by the action itself is not hidden again at once.
    connect(m_actionButton, &QPushButton::clicked, this, [this] {
        const QString action = m_action;
        hideAlert();
        if (m_services && !action.isEmpty())
            m_services->triggerNoticeAction(action);
    });
}

TBAlertView::~TBAlertView() = default;

// Asks for no repaint itself; the callers here go on to animateAlpha, which does.
void TBAlertView::setText(const QString &text) {
    m_text = text;
    QFont font = QApplication::font();
    font.setPointSizeF(13.0);
    m_atrStr = AttributedText{text, font, QColor(Qt::white)};
}

void TBAlertView::setColor(const QColor &color) {
    m_color = color;
    update();
}

void TBAlertView::setAlpha(qreal alpha) {
    alpha = qBound(0.0, alpha, 1.0);
    if (qFuzzyCompare(alpha, m_alpha))
        return;
    m_alpha = alpha;
    update();
    Q_EMIT alphaChanged(m_alpha);
}

// Timeout slots reach this while the timer is still emitting, so it is released with deleteLater
// and not deleted on the spot.
void TBAlertView::cancelTimer() {
    if (!m_timer)
        return;
    m_timer->stop();
    m_timer->deleteLater();
    m_timer = nullptr;
}

void TBAlertView::armTimer(int ms, void (TBAlertView::*slot)()) {
    cancelTimer();
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    m_timer->setInterval(ms);
    connect(m_timer, &QTimer::timeout, this, slot);
    m_timer->start();
}

// The fade starts from the present alpha, so a banner caught half way through fading out rises
// from there without a jump.
void TBAlertView::animateAlpha(qreal to, int ms) {
    m_animation->stop();
    m_animation->setDuration(qMax(0, ms));
    m_animation->setStartValue(m_alpha);
    m_animation->setEndValue(to);
    m_animation->start();
    // Needed when alpha is already at its target: setAlpha then returns early without a repaint,
    // and a new text or colour would not appear.
    update();
}

void TBAlertView::follow(TBServices *services) {
    if (!services)
        return;
    m_services = services;
    connect(services, &TBServices::notice, this, &TBAlertView::showNotice);
    connect(services, &TBServices::noticeHidden, this, &TBAlertView::hideAlert);
    connect(services, &TBServices::connectionLagExpected, this, &TBAlertView::showAlert_ConnectionLag);
}

QColor TBAlertView::colorOf(TBNotice::Kind kind) {
    switch (kind) {
    case TBNotice::Kind::Information:
    case TBNotice::Kind::Success:
        return pxColorWithHexValue(QStringLiteral("0099DC"));
    case TBNotice::Kind::Warning:
        return pxColorWithHexValue(QStringLiteral("FF9900"));
    case TBNotice::Kind::Error:
        return pxColorWithHexValue(QStringLiteral("E83425"));
    case TBNotice::Kind::UnexpectedError:
        return QColor(Qt::red);
    }
    return pxColorWithHexValue(QStringLiteral("0099DC"));
}

// showAlert clears any action, so the new one must be set after it. An automatically hidden notice
// with an action then swaps the timer just armed for one with the action's own delay.
void TBAlertView::showNotice(const TBNotice &notice) {
    showAlert(notice.text, colorOf(notice.kind), notice.autoHide);
    if (notice.action.isEmpty())
        return;
    setAction(notice.action, notice.actionText);
    if (notice.autoHide)
        armTimer(m_timings.actionHideMs, &TBAlertView::hideAlert);
}

void TBAlertView::setAction(const QString &action, const QString &text) {
    m_action = action;
    m_actionButton->setText(text);
    m_actionButton->setVisible(!action.isEmpty());
    // Without an action, mouse events pass through to what lies beneath. The attribute also covers
    // child widgets, so it must be off for the button to be clickable.
    setAttribute(Qt::WA_TransparentForMouseEvents, action.isEmpty());
    if (!action.isEmpty()) {
        m_actionButton->adjustSize();
        // A new button text changes its size without resizing the banner, so the placement is run
        // by hand; the null event skips the base class call.
        resizeEvent(nullptr);
    }
}

void TBAlertView::resizeEvent(QResizeEvent *event) {
    if (event)
        QWidget::resizeEvent(event);
    const QSize size = m_actionButton->sizeHint();
    // Keeps the button 12 pixels from the right edge: in a 400 by 40 banner, an 80 by 24 button
    // lands at x 308, y 8.
    m_actionButton->setGeometry(width() - size.width() - 12, (height() - size.height()) / 2, size.width(),
                                size.height());
}

void TBAlertView::showAlert(const QString &text, const QColor &color, bool autoHide) {
    setAction(QString(), QString());
    setText(text);
    m_color = color;
    m_shown = true;
    animateAlpha(1.0, m_timings.fadeInMs);
    cancelTimer();
    if (autoHide)
        armTimer(m_timings.autoHideMs, &TBAlertView::hideAlert);
}

// The button goes at once, while text and colour stay in place so that the banner can still be
// painted as it fades out.
void TBAlertView::hideAlert() {
    setAction(QString(), QString());
    cancelTimer();
    m_shown = false;
    animateAlpha(0.0, m_timings.fadeOutMs);
}

// Only starts the wait. A notice shown or hidden before it ends cancels the timer, and the
// connection message then does not appear.
void TBAlertView::showAlert_ConnectionLag() {
    armTimer(m_timings.connectionLagMs, &TBAlertView::connectionLag);
}

void TBAlertView::connectionLag() {
    // The timer that ran this is spent.
    cancelTimer();
    setAction(QString(), QString());
    m_animation->stop();
    // Resets alpha so that the message fades in from nothing even over a banner that is still
    // visible.
    setAlpha(0.0);
    //% "Trying to connect…"
    setText(qtTrId("ALERT_CONNECTION_TRY"));
    m_color = pxColorWithHexValue(QStringLiteral("0099DC"));
    m_shown = true;
    animateAlpha(1.0, m_timings.lagFadeInMs);
}

void TBAlertView::paintEvent(QPaintEvent *event) {
    QWidget::paintEvent(event);
    if (m_alpha <= 0.0)
        return;
    QPainter painter(this);
    painter.setOpacity(m_alpha);
    const QRectF bounds = rect();
    painter.fillRect(bounds, m_color);
    if (m_atrStr.string.isEmpty())
        return;

    // Centred both ways on one line; a text wider than the banner is neither
    // wrapped nor elided.
    const QFontMetricsF metrics(m_atrStr.font);
    const qreal width = metrics.horizontalAdvance(m_atrStr.string);
    const qreal height = metrics.height();
    // Turns negative for a text wider than the banner: 500 in 400 gives -50, cutting 50 off each
    // side.
    const qreal x = bounds.width() / 2 - width / 2;
    const qreal y = bounds.height() / 2 - height / 2;
    painter.setFont(m_atrStr.font);
    painter.setPen(m_atrStr.foreground);
    // drawText takes the baseline, so the ascent is added to the top of the line.
    painter.drawText(QPointF(x, y + metrics.ascent()), m_atrStr.string);
}
