/*
 * Puts painting and mouse handling over QSlider and leaves pictures and measurements to the cell.
 * The setters pass a picture or state to the cell and ask for a repaint. Painting and the mouse
 * both go through cellGeometry(), so a point is read against the same layout that is drawn. A
 * press marks the slider down, and moves and the release count while it is down.
 */
#include "ui/ImageSlider.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include <cmath>

ImageSlider::ImageSlider(QWidget *parent) : ImageSlider(Qt::Horizontal, parent) {}

ImageSlider::ImageSlider(Qt::Orientation orientation, QWidget *parent) : QSlider(orientation, parent) {}

ImageSlider::ImageSlider(const ImageSliderCell &cell, Qt::Orientation orientation, QWidget *parent)
    : QSlider(orientation, parent), m_cell(cell) {}

ImageSlider::~ImageSlider() = default;

void ImageSlider::setCell(const ImageSliderCell &cell) {
    m_cell = cell;
    // The knob's size feeds both size hints, so a new cell or knob must make the layout ask again.
    updateGeometry();
    update();
}

void ImageSlider::setKnobImage(const QImage &image) {
    m_cell.setKnobImage(image);
    updateGeometry();
    update();
}

void ImageSlider::setBarFillImage(const QImage &image) {
    m_cell.setBarFillImage(image);
    update();
}

void ImageSlider::setBarFillBeforeKnobImage(const QImage &image) {
    m_cell.setBarFillBeforeKnobImage(image);
    update();
}

void ImageSlider::setBarLeftCapImage(const QImage &image) {
    m_cell.setBarLeftCapImage(image);
    update();
}

void ImageSlider::setBarRightCapImage(const QImage &image) {
    m_cell.setBarRightCapImage(image);
    update();
}

void ImageSlider::setBarFillNotCachedImage(const QImage &image) {
    m_cell.setBarFillNotCachedImage(image);
    update();
}

void ImageSlider::setBarRightCapNotCachedImage(const QImage &image) {
    m_cell.setBarRightCapNotCachedImage(image);
    update();
}

void ImageSlider::setCaching(bool caching) {
    m_cell.setCaching(caching);
    update();
}

void ImageSlider::setCacheProgress(float progress) {
    m_cell.setCacheProgress(progress);
    update();
}

ImageSliderCell::Geometry ImageSlider::cellGeometry() const {
    return {QSizeF(size()), orientation(), double(minimum()), double(maximum()), double(sliderPosition())};
}

int ImageSlider::valueAt(const QPointF &point) const {
    // Rounded to the nearest step: a point that the cell reads as 2.6 gives 3.
    return int(std::lround(m_cell.valueAt(cellGeometry(), point)));
}

QSize ImageSlider::sizeHint() const {
    const QSizeF knob = m_cell.knobSize();
    // The breadth follows the knob's longer side: a 14 by 14 knob gives 18 here and 14 in
    // minimumSizeHint().
    const int across = int(std::ceil(std::max(knob.width(), knob.height()))) + 4;
    return orientation() == Qt::Horizontal ? QSize(160, across) : QSize(across, 100);
}

QSize ImageSlider::minimumSizeHint() const {
    const QSizeF knob = m_cell.knobSize();
    const int across = int(std::ceil(std::max(knob.width(), knob.height())));
    return orientation() == Qt::Horizontal ? QSize(3 * across, across) : QSize(across, 3 * across);
}

void ImageSlider::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    if (!isEnabled())
        painter.setOpacity(0.5);
    m_cell.draw(painter, cellGeometry());
    if (hasFocus()) {
        // Reached from the keyboard: the style's focus frame around the slider.
        painter.setOpacity(1.0);
        QStyleOptionFocusRect frame;
        frame.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &frame, &painter, this);
    }
}

void ImageSlider::mousePressEvent(QMouseEvent *event) {
    // With an empty range there is no value to choose; an ignored event goes on to the parent
    // widget.
    if (event->button() != Qt::LeftButton || maximum() == minimum()) {
        event->ignore();
        return;
    }
    event->accept();
    // Down before the move, because QSlider emits sliderMoved for a new position while it is
    // marked down.
    setSliderDown(true);
    setSliderPosition(valueAt(event->position()));
}

void ImageSlider::mouseMoveEvent(QMouseEvent *event) {
    if (!isSliderDown()) {
        event->ignore();
        return;
    }
    event->accept();
    setSliderPosition(valueAt(event->position()));
}

void ImageSlider::mouseReleaseEvent(QMouseEvent *event) {
    if (!isSliderDown() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    // The last position goes in before the slider is let up, so that listeners to sliderReleased
    // find it already set.
    setSliderPosition(valueAt(event->position()));
    setSliderDown(false);
}
