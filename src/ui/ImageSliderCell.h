#pragma once

#include <QImage>
#include <QList>
#include <QRectF>
#include <QSizeF>

#include <optional>

class QPainter;

// The drawing of an ImageSlider, kept free of any widget: the images of the
// knob and of the bar (end caps and stretched fills), the buffered share of
// the track, and the geometry that places them.
//
// The bar runs along the slider through its centre line. Its part "before"
// the knob runs from the control's origin to the knob (the left part of a
// horizontal slider, the top part of a vertical one, where Qt puts the
// maximum); the part "after" the knob is the rest. A horizontal slider with
// caching on shows the buffered part of the track ahead of the knob with the
// normal fill and the part not buffered yet with the not-cached images.
//
// Every missing image is replaced by a plain drawing in the same palette, so
// that a slider without images still looks finished.
class ImageSliderCell {
public:
    // The images a bar segment is made of: drawn at its start, stretched
    // over its middle, drawn at its end.
    enum class Piece { StartCap, FillBeforeKnob, Fill, EndCap, FillNotCached, EndCapNotCached };
    enum class Part { BeforeKnob, AfterKnob, Buffered, NotBuffered };
    struct Segment {
        Part part = Part::BeforeKnob;
        QRectF rect;
        Piece start = Piece::Fill;
        Piece middle = Piece::Fill;
        Piece end = Piece::Fill;
        bool operator==(const Segment &other) const = default;
    };
    // The slider state that the geometry depends on.
    struct Geometry {
        QSizeF bounds;
        Qt::Orientation orientation = Qt::Horizontal;
        double minimum = 0.0;
        double maximum = 100.0;
        double value = 0.0;
    };

    ImageSliderCell();

    // Cells made from images; none when all the given images are null (the
    // first: when the knob is null). With four images the fill also serves
    // before the knob and as the not-cached fill, the end cap as the
    // not-cached end cap; with five the same holds for the not-cached pair.
    static std::optional<ImageSliderCell> fromImages(const QImage &knob);
    static std::optional<ImageSliderCell> fromImages(const QImage &knob, const QImage &barFillImage,
                                                     const QImage &barLeftCapImage,
                                                     const QImage &barRightCapImage);
    static std::optional<ImageSliderCell> fromImages(const QImage &knob, const QImage &barFillImage,
                                                     const QImage &barFillBeforeKnobImage,
                                                     const QImage &barLeftCapImage,
                                                     const QImage &barRightCapImage);

    // The position slider's cell ("slider@start", "slider@before", ...; caching
    // on) and the volume slider's (the same images turned a quarter counter-
    // clockwise, caps and fills exchanged; caching off).
    static ImageSliderCell positionSliderCell();
    static ImageSliderCell volumeSliderCell();
    // The picture ":/images/<name>.svg" at its natural size, rendered sharp for
    // high-density screens; a null image when there is none.
    // A ratio of 0 means the screen's, and at least 2.
    static QImage imageNamed(const QString &name, qreal devicePixelRatio = 0.0);

    const QImage &knobImage() const { return m_knobImage; }
    void setKnobImage(const QImage &image) { m_knobImage = image; }
    const QImage &barFillImage() const { return m_barFillImage; }
    // Also sets the fill before the knob when that has none.
    void setBarFillImage(const QImage &image);
    const QImage &barFillBeforeKnobImage() const { return m_barFillBeforeKnobImage; }
    // Also sets the fill after the knob when that has none.
    void setBarFillBeforeKnobImage(const QImage &image);
    const QImage &barLeftCapImage() const { return m_barLeftCapImage; }
    void setBarLeftCapImage(const QImage &image) { m_barLeftCapImage = image; }
    const QImage &barRightCapImage() const { return m_barRightCapImage; }
    void setBarRightCapImage(const QImage &image) { m_barRightCapImage = image; }
    const QImage &barFillNotCachedImage() const { return m_barFillNotCachedImage; }
    void setBarFillNotCachedImage(const QImage &image) { m_barFillNotCachedImage = image; }
    const QImage &barRightCapNotCachedImage() const { return m_barRightCapNotCachedImage; }
    void setBarRightCapNotCachedImage(const QImage &image) { m_barRightCapNotCachedImage = image; }

    bool caching() const { return m_caching; }
    void setCaching(bool caching) { m_caching = caching; }
    // The buffered share of the whole track, kept between 0 and 1.
    float cacheProgress() const { return m_cacheProgress; }
    void setCacheProgress(float progress);

    // The image of a piece (null when not set).
    const QImage &image(Piece piece) const;

    // Geometry. The knob moves along the track, which is the bounds less half
    // a knob at each end, so that the knob never leaves the control.
    QSizeF knobSize() const;
    QRectF trackRect(const Geometry &geometry) const;
    QRectF knobRect(const Geometry &geometry) const;
    // The value under a point (clamped to the range).
    double valueAt(const Geometry &geometry, const QPointF &point) const;
    // The bar's segments in drawing order.
    QList<Segment> barSegments(const Geometry &geometry) const;

    void draw(QPainter &painter, const Geometry &geometry) const;

    // Share of the range that the value stands at, 0 to 1 (0 for an empty range).
    static double share(const Geometry &geometry);

private:
    double thickness(Qt::Orientation orientation) const;
    void drawSegment(QPainter &painter, const Geometry &geometry, const Segment &segment) const;
    void drawKnob(QPainter &painter, const Geometry &geometry) const;

    QImage m_knobImage;
    QImage m_barFillImage;
    QImage m_barFillBeforeKnobImage;
    QImage m_barLeftCapImage;
    QImage m_barRightCapImage;
    QImage m_barFillNotCachedImage;
    QImage m_barRightCapNotCachedImage;
    bool m_caching = false;
    float m_cacheProgress = 0.0f;
};
