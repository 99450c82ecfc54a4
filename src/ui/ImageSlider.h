#pragma once

#include "ui/ImageSliderCell.h"

#include <QSlider>

// A slider drawn entirely from images (see ImageSliderCell), which can also
// show how much of a track is buffered. QSlider keeps the value, the range,
// the keyboard and the signals; this class draws, and maps the mouse onto
// the drawn knob: a press anywhere on the bar moves the knob there and a
// drag follows the pointer (sliderPressed, sliderMoved, sliderReleased and
// valueChanged come as from any QSlider).
class ImageSlider : public QSlider {
    Q_OBJECT
public:
    explicit ImageSlider(QWidget *parent = nullptr);
    explicit ImageSlider(Qt::Orientation orientation, QWidget *parent = nullptr);
    ImageSlider(const ImageSliderCell &cell, Qt::Orientation orientation, QWidget *parent = nullptr);
    ~ImageSlider() override;

    const ImageSliderCell &cell() const { return m_cell; }
    void setCell(const ImageSliderCell &cell);

    // The cell's properties.
    QImage knobImage() const { return m_cell.knobImage(); }
    void setKnobImage(const QImage &image);
    QImage barFillImage() const { return m_cell.barFillImage(); }
    void setBarFillImage(const QImage &image);
    QImage barFillBeforeKnobImage() const { return m_cell.barFillBeforeKnobImage(); }
    void setBarFillBeforeKnobImage(const QImage &image);
    QImage barLeftCapImage() const { return m_cell.barLeftCapImage(); }
    void setBarLeftCapImage(const QImage &image);
    QImage barRightCapImage() const { return m_cell.barRightCapImage(); }
    void setBarRightCapImage(const QImage &image);
    QImage barFillNotCachedImage() const { return m_cell.barFillNotCachedImage(); }
    void setBarFillNotCachedImage(const QImage &image);
    QImage barRightCapNotCachedImage() const { return m_cell.barRightCapNotCachedImage(); }
    void setBarRightCapNotCachedImage(const QImage &image);
    bool caching() const { return m_cell.caching(); }
    void setCaching(bool caching);
    float cacheProgress() const { return m_cell.cacheProgress(); }
    void setCacheProgress(float progress);

    // The cell's view of this slider now (size, orientation, range, and the
    // knob's position, which leads the value while it is dragged).
    ImageSliderCell::Geometry cellGeometry() const;
    // The value under a point of the widget.
    int valueAt(const QPointF &point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    ImageSliderCell m_cell;
};
