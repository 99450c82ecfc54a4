/*
 * Draws a two-state switch from the button's checked and enabled state; QAbstractButton handles
 * the clicks and the toggling.
 */
#include "ui/TBToggleSwitch.h"

#include <QPainter>

TBToggleSwitch::TBToggleSwitch(QWidget *parent) : QAbstractButton(parent) {
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TBToggleSwitch::setTintColor(const QColor &color) {
    if (m_tint == color)
        return;
    m_tint = color;
    update();
}

QSize TBToggleSwitch::sizeHint() const {
    return {42, 24};
}

void TBToggleSwitch::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // At the hinted 42 by 24 the track is 40 by 22 with radius 11, and the knob is 18 wide. Its
    // left edge is at 3 when off and at 21 when on, 2 px from the track's end either way.
    const QRectF track = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = track.height() / 2.0;

    QColor fill = isChecked() ? m_tint : palette().color(QPalette::Mid);
    // A disabled switch keeps its on or off colour, only fainter.
    if (!isEnabled())
        fill.setAlphaF(0.4);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(track, radius, radius);

    const qreal knobSize = track.height() - 4;
    const qreal x = isChecked() ? track.right() - 2 - knobSize : track.left() + 2;
    painter.setBrush(Qt::white);
    painter.setPen(QPen(QColor(0, 0, 0, 40), 0.5));
    painter.drawEllipse(QRectF(x, track.top() + 2, knobSize, knobSize));
}
