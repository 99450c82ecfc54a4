/*
 * Draws a slider's bar and knob from pictures and turns a point back into a value. Size, range and
 * value come in with each call as a Geometry, while the cell holds the pictures and the buffering
 * state. trackRect() gives the span that the knob's centre travels; knobRect() and valueAt() map
 * over it in opposite directions. draw() lets barSegments() split the bar at the knob's centre,
 * and where needed at the buffered point, paints the pieces and lays the knob over the joint.
 * Plain bands and a disc stand in where pictures are missing.
 */
#include "ui/ImageSliderCell.h"

#include "ui/TBImageUtils.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace {

// The bar's palette, also used where an image is missing.
const QColor accentColor(0x00, 0x99, 0xDC);
const QColor loadedColor(0xB9, 0xC1, 0xC8);
const QColor notLoadedColor(0xE2, 0xE6, 0xEA);
const QColor knobOutlineColor(0xA9, 0xB2, 0xBA);

constexpr double fallbackKnobSide = 14.0;
constexpr double fallbackBandThickness = 4.0;

// Size in layout units, not pixels: a picture 28 pixels wide at ratio 2 counts as 14.
QSizeF logicalSize(const QImage &image) {
    return image.isNull() ? QSizeF() : image.deviceIndependentSize();
}

// A quarter turn counter-clockwise that keeps the image's pixel density.
QImage turned(const QImage &image) {
    if (image.isNull())
        return image;
    QImage pixels = image;
    // The turn works on bare pixels at ratio 1; the source's ratio is put back afterwards.
    pixels.setDevicePixelRatio(1.0);
    QImage result = imageRotated(pixels, 90.0);
    result.setDevicePixelRatio(image.devicePixelRatio());
    return result;
}

} // namespace

ImageSliderCell::ImageSliderCell() = default;

// The bar pictures stay empty here, so this cell draws its bar as plain bands under the given
// knob.
std::optional<ImageSliderCell> ImageSliderCell::fromImages(const QImage &knob) {
    if (knob.isNull())
        return std::nullopt;
    ImageSliderCell cell;
    cell.m_knobImage = knob;
    return cell;
}

std::optional<ImageSliderCell> ImageSliderCell::fromImages(const QImage &knob, const QImage &barFillImage,
                                                           const QImage &barLeftCapImage,
                                                           const QImage &barRightCapImage) {
    // The fill before the knob is the same picture as the one after it.
    return fromImages(knob, barFillImage, barFillImage, barLeftCapImage, barRightCapImage);
}

std::optional<ImageSliderCell> ImageSliderCell::fromImages(const QImage &knob, const QImage &barFillImage,
                                                           const QImage &barFillBeforeKnobImage,
                                                           const QImage &barLeftCapImage,
                                                           const QImage &barRightCapImage) {
    // Refused only when all five are missing; with some of them present, each segment that lacks a
    // picture falls back to a plain band.
    if (knob.isNull() && barFillImage.isNull() && barFillBeforeKnobImage.isNull() &&
        barLeftCapImage.isNull() && barRightCapImage.isNull())
        return std::nullopt;
    ImageSliderCell cell;
    cell.m_knobImage = knob;
    cell.m_barFillImage = barFillImage;
    cell.m_barFillBeforeKnobImage = barFillBeforeKnobImage;
    cell.m_barLeftCapImage = barLeftCapImage;
    cell.m_barRightCapImage = barRightCapImage;
    // The pictures for the unbuffered part start out as the ordinary ones, so that part does not
    // fall back to a plain band when caching is on.
    cell.m_barFillNotCachedImage = barFillImage;
    cell.m_barRightCapNotCachedImage = barRightCapImage;
    return cell;
}

QImage ImageSliderCell::imageNamed(const QString &name, qreal devicePixelRatio) {
    const QString path = QStringLiteral(":/images/%1.svg").arg(name);
    if (!QFile::exists(path))
        return {};
    QSvgRenderer renderer(path);
    if (!renderer.isValid() || renderer.defaultSize().isEmpty())
        return {};
    // A ratio of zero or less means choose one here: the application's, but at least 2, so
    // pictures stay sharp on a plain screen. A 14 by 14 drawing then becomes 28 by 28 pixels.
    if (devicePixelRatio <= 0.0)
        devicePixelRatio = std::max<qreal>(2.0, qGuiApp ? qGuiApp->devicePixelRatio() : 1.0);
    QImage image(renderer.defaultSize() * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    // The ratio is set after painting, so that the drawing was laid out over the full pixel size;
    // from here on the image reports its logical size.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

ImageSliderCell ImageSliderCell::positionSliderCell() {
    ImageSliderCell cell;
    cell.setBarLeftCapImage(imageNamed(QStringLiteral("slider@start")));
    cell.setBarFillBeforeKnobImage(imageNamed(QStringLiteral("slider@before")));
    cell.setKnobImage(imageNamed(QStringLiteral("slider@button")));
    cell.setBarFillImage(imageNamed(QStringLiteral("slider@after")));
    cell.setBarFillNotCachedImage(imageNamed(QStringLiteral("slider@after_notcached")));
    cell.setBarRightCapImage(imageNamed(QStringLiteral("slider@end")));
    cell.setBarRightCapNotCachedImage(imageNamed(QStringLiteral("slider@end_notcached")));
    cell.setCaching(true);
    return cell;
}

// The bar runs from top to bottom while the level rises from the bottom, so the horizontal
// pictures trade places: after a quarter turn the right end becomes the top cap and the left end
// the bottom one. The fill "before" the knob is the part above it, hence the "after" picture.
ImageSliderCell ImageSliderCell::volumeSliderCell() {
    ImageSliderCell cell;
    cell.setBarLeftCapImage(turned(imageNamed(QStringLiteral("slider@end"))));
    cell.setBarFillBeforeKnobImage(turned(imageNamed(QStringLiteral("slider@after"))));
    cell.setKnobImage(turned(imageNamed(QStringLiteral("slider@button"))));
    cell.setBarFillImage(turned(imageNamed(QStringLiteral("slider@before"))));
    cell.setBarRightCapImage(turned(imageNamed(QStringLiteral("slider@start"))));
    cell.setCaching(false);
    return cell;
}

// The first fill picture serves both sides of the knob until the other is set. Setting A before
// the knob and then B here leaves A before it and B after it.
void ImageSliderCell::setBarFillImage(const QImage &image) {
    m_barFillImage = image;
    if (m_barFillBeforeKnobImage.isNull())
        m_barFillBeforeKnobImage = image;
}

void ImageSliderCell::setBarFillBeforeKnobImage(const QImage &image) {
    m_barFillBeforeKnobImage = image;
    if (m_barFillImage.isNull())
        m_barFillImage = image;
}

void ImageSliderCell::setCacheProgress(float progress) {
    // NaN would pass through the clamp, since its comparisons are false, so it counts as nothing
    // buffered. A progress of 1.7 becomes 1.
    m_cacheProgress = std::isnan(progress) ? 0.0f : std::clamp(progress, 0.0f, 1.0f);
}

const QImage &ImageSliderCell::image(Piece piece) const {
    switch (piece) {
    case Piece::StartCap:
        return m_barLeftCapImage;
    case Piece::FillBeforeKnob:
        return m_barFillBeforeKnobImage;
    case Piece::Fill:
        return m_barFillImage;
    case Piece::EndCap:
        return m_barRightCapImage;
    case Piece::FillNotCached:
        return m_barFillNotCachedImage;
    case Piece::EndCapNotCached:
        return m_barRightCapNotCachedImage;
    }
    return m_barFillImage;
}

// The value's place in its range as a fraction from 0 to 1: 50 in a range of 0 to 200 gives 0.25.
double ImageSliderCell::share(const Geometry &geometry) {
    const double range = geometry.maximum - geometry.minimum;
    // Written as a negation so that a NaN limit is caught too. An empty, reversed or endless range
    // gives 0, which also keeps the division and the clamp below within their preconditions.
    if (!(range > 0.0) || !std::isfinite(range) || std::isnan(geometry.value))
        return 0.0;
    const double value = std::clamp(geometry.value, geometry.minimum, geometry.maximum);
    return (value - geometry.minimum) / range;
}

QSizeF ImageSliderCell::knobSize() const {
    return m_knobImage.isNull() ? QSizeF(fallbackKnobSide, fallbackKnobSide) : logicalSize(m_knobImage);
}

double ImageSliderCell::thickness(Qt::Orientation orientation) const {
    // Across the slider: the largest bar image, or the plain band.
    double across = 0.0;
    // Every bar picture counts, even one the present state does not draw, so the thickness stays
    // the same when caching is switched.
    for (const QImage *image :
         {&m_barFillImage, &m_barFillBeforeKnobImage, &m_barLeftCapImage, &m_barRightCapImage,
          &m_barFillNotCachedImage, &m_barRightCapNotCachedImage}) {
        const QSizeF size = logicalSize(*image);
        if (!image->isNull())
            across = std::max(across, orientation == Qt::Horizontal ? size.height() : size.width());
    }
    return across > 0.0 ? across : fallbackBandThickness;
}

// The track is shortened at both ends by half the knob, rounded up, so that the knob stays inside
// the bounds at either limit. A knob 14 wide in a width of 160 leaves 7 to 153, a length of 146.
// Bounds smaller than the knob give length 0, not a negative one.
QRectF ImageSliderCell::trackRect(const Geometry &geometry) const {
    const QSizeF knob = knobSize();
    const double width = geometry.bounds.width();
    const double height = geometry.bounds.height();
    if (geometry.orientation == Qt::Horizontal) {
        const double inset = std::ceil(knob.width() / 2.0);
        return QRectF(inset, 0.0, std::max(0.0, width - 2.0 * inset), height);
    }
    const double inset = std::ceil(knob.height() / 2.0);
    return QRectF(0.0, inset, width, std::max(0.0, height - 2.0 * inset));
}

QRectF ImageSliderCell::knobRect(const Geometry &geometry) const {
    const QRectF track = trackRect(geometry);
    const double p = share(geometry);
    // Vertically the share is taken off the bottom edge, because y grows downwards while values
    // grow upwards.
    const QPointF centre = geometry.orientation == Qt::Horizontal
                               ? QPointF(track.left() + p * track.width(), geometry.bounds.height() / 2.0)
                               : QPointF(geometry.bounds.width() / 2.0, track.bottom() - p * track.height());
    QRectF rect(QPointF(), knobSize());
    rect.moveCenter(centre);
    return rect;
}

// Undoes knobRect(): on a track from 7 to 153, x = 43.5 is 36.5 / 146 = 0.25, which is 25 in a
// range of 0 to 100. Points past the ends give the limits, and a track without length gives the
// minimum.
double ImageSliderCell::valueAt(const Geometry &geometry, const QPointF &point) const {
    const QRectF track = trackRect(geometry);
    double p = 0.0;
    if (geometry.orientation == Qt::Horizontal && track.width() > 0.0)
        p = (point.x() - track.left()) / track.width();
    else if (geometry.orientation == Qt::Vertical && track.height() > 0.0)
        p = (track.bottom() - point.y()) / track.height();
    p = std::clamp(p, 0.0, 1.0);
    if (!(geometry.maximum > geometry.minimum))
        return geometry.minimum;
    return geometry.minimum + p * (geometry.maximum - geometry.minimum);
}

QList<ImageSliderCell::Segment> ImageSliderCell::barSegments(const Geometry &geometry) const {
    QList<Segment> segments;
    const double p = share(geometry);
    const double band = thickness(geometry.orientation);
    const QRectF knob = knobRect(geometry);
    const QPointF centre = knob.center();
    const bool horizontal = geometry.orientation == Qt::Horizontal;
    const double width = geometry.bounds.width();
    const double height = geometry.bounds.height();

    QRectF before;
    QRectF after;
    if (horizontal) {
        const double y = (height - band) / 2.0;
        before = QRectF(0.0, y, centre.x(), band);
        after = QRectF(centre.x(), y, width - centre.x(), band);
    } else {
        const double x = (width - band) / 2.0;
        before = QRectF(x, 0.0, band, centre.y());
        after = QRectF(x, centre.y(), band, height - centre.y());
    }

    // The side that shows the level comes first: left of the knob, or below it when vertical. At
    // share 0 it is left out, as it would be just the strip behind half of the knob.
    if (p > 0.0) {
        // The fill picture doubles as the piece next to the knob, since the caps belong at the
        // bar's outer ends.
        if (horizontal)
            segments.append(
                {Part::BeforeKnob, before, Piece::StartCap, Piece::FillBeforeKnob, Piece::FillBeforeKnob});
        else
            segments.append({Part::AfterKnob, after, Piece::Fill, Piece::Fill, Piece::EndCap});
    }
    if (p >= 1.0)
        return segments;
    // Buffering is shown on horizontal sliders only; a vertical one gets its upper part here,
    // whatever the caching state.
    if (!horizontal) {
        segments.append(
            {Part::BeforeKnob, before, Piece::StartCap, Piece::FillBeforeKnob, Piece::FillBeforeKnob});
        return segments;
    }
    if (!m_caching) {
        segments.append({Part::AfterKnob, after, Piece::Fill, Piece::Fill, Piece::EndCap});
        return segments;
    }
    const double cached = m_cacheProgress;
    // With the knob at or past the buffered point, all that follows it is unbuffered.
    if (p >= cached) {
        segments.append(
            {Part::NotBuffered, after, Piece::FillNotCached, Piece::FillNotCached, Piece::EndCapNotCached});
    } else if (cached >= 1.0) {
        segments.append({Part::Buffered, after, Piece::Fill, Piece::Fill, Piece::EndCap});
    } else {
        // The buffered point is measured on the knob's own track, so equal fractions meet at the
        // knob's centre. In a width of 160 with a knob 14 wide, share 0.25 and progress 0.5 give a
        // buffered piece from 43.5 to 80 and an unbuffered one from 80 to 160.
        const QRectF track = trackRect(geometry);
        const double end = track.left() + cached * track.width();
        segments.append({Part::Buffered, QRectF(after.left(), after.top(), end - after.left(), band),
                         Piece::Fill, Piece::Fill, Piece::Fill});
        segments.append({Part::NotBuffered, QRectF(end, after.top(), width - end, band), Piece::FillNotCached,
                         Piece::FillNotCached, Piece::EndCapNotCached});
    }
    return segments;
}

void ImageSliderCell::draw(QPainter &painter, const Geometry &geometry) const {
    // The saved state gives the caller its render hints back.
    painter.save();
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    for (const Segment &segment : barSegments(geometry))
        drawSegment(painter, geometry, segment);
    drawKnob(painter, geometry);
    painter.restore();
}

void ImageSliderCell::drawSegment(QPainter &painter, const Geometry &geometry, const Segment &segment) const {
    if (segment.rect.width() <= 0.0 || segment.rect.height() <= 0.0)
        return;
    const bool horizontal = geometry.orientation == Qt::Horizontal;
    const QImage &start = image(segment.start);
    const QImage &middle = image(segment.middle);
    const QImage &end = image(segment.end);
    // Each segment sets its own clip, so both ways out below must restore the painter, or the clip
    // would cut off the next segment and the knob.
    painter.save();

    // One missing picture makes this whole segment plain; its neighbours may still be drawn from
    // theirs.
    if (start.isNull() || middle.isNull() || end.isNull()) {
        // A plain band in the bar's colours, rounded at the bar's two ends.
        const double band = fallbackBandThickness;
        QRectF bar =
            horizontal ? QRectF(0.0, (geometry.bounds.height() - band) / 2.0, geometry.bounds.width(), band)
                       : QRectF((geometry.bounds.width() - band) / 2.0, 0.0, band, geometry.bounds.height());
        QPainterPath path;
        path.addRoundedRect(bar, band / 2.0, band / 2.0);
        // The clip is the shape of the whole bar, not of this segment, so that joints between
        // segments stay straight.
        painter.setClipPath(path);
        QColor color = loadedColor;
        // The level is below the knob on a vertical slider, which makes AfterKnob the blue side
        // there.
        const bool levelSide =
            horizontal ? segment.part == Part::BeforeKnob : segment.part == Part::AfterKnob;
        if (levelSide)
            color = accentColor;
        else if (segment.part == Part::NotBuffered)
            color = notLoadedColor;
        QRectF area = segment.rect;
        if (horizontal)
            area = QRectF(area.left(), bar.top(), area.width(), bar.height());
        else
            area = QRectF(bar.left(), area.top(), bar.width(), area.height());
        painter.fillRect(area, color);
        painter.restore();
        return;
    }

    // Caps at their own length, the middle stretched between them; each image
    // centred across the slider.
    const QRectF rect = segment.rect;
    // The clip keeps caps longer than a short segment from spilling into its neighbour. With two
    // caps of 4 in a length of 6, the middle is skipped and the caps overlap.
    painter.setClipRect(horizontal ? QRectF(rect.left(), 0.0, rect.width(), geometry.bounds.height())
                                   : QRectF(0.0, rect.top(), geometry.bounds.width(), rect.height()));
    const QSizeF startSize = logicalSize(start);
    const QSizeF middleSize = logicalSize(middle);
    const QSizeF endSize = logicalSize(end);
    if (horizontal) {
        const double mid = geometry.bounds.height() / 2.0;
        // What the caps leave over: a segment 80 long with caps of 6 and 3 stretches its middle
        // picture to 71.
        const double middleLength = rect.width() - startSize.width() - endSize.width();
        if (middleLength > 0.0)
            painter.drawImage(QRectF(rect.left() + startSize.width(), mid - middleSize.height() / 2.0,
                                     middleLength, middleSize.height()),
                              middle);
        painter.drawImage(QRectF(QPointF(rect.left(), mid - startSize.height() / 2.0), startSize), start);
        painter.drawImage(
            QRectF(QPointF(rect.right() - endSize.width(), mid - endSize.height() / 2.0), endSize), end);
    } else {
        // The same layout with the axes swapped: the start piece at the top, the end piece at the
        // bottom.
        const double mid = geometry.bounds.width() / 2.0;
        const double middleLength = rect.height() - startSize.height() - endSize.height();
        if (middleLength > 0.0)
            painter.drawImage(QRectF(mid - middleSize.width() / 2.0, rect.top() + startSize.height(),
                                     middleSize.width(), middleLength),
                              middle);
        painter.drawImage(QRectF(QPointF(mid - startSize.width() / 2.0, rect.top()), startSize), start);
        painter.drawImage(
            QRectF(QPointF(mid - endSize.width() / 2.0, rect.bottom() - endSize.height()), endSize), end);
    }
    painter.restore();
}

void ImageSliderCell::drawKnob(QPainter &painter, const Geometry &geometry) const {
    const QRectF knob = knobRect(geometry);
    if (!m_knobImage.isNull()) {
        painter.drawImage(knob, m_knobImage);
        return;
    }
    // White disc, gray outline, blue centre.
    painter.save();
    painter.setPen(QPen(knobOutlineColor, 1.0));
    painter.setBrush(Qt::white);
    // Drawn in by half the pen's width, so that the outline stays inside the knob's rectangle.
    painter.drawEllipse(knob.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setPen(Qt::NoPen);
    painter.setBrush(accentColor);
    // In proportion to the disc: a side of 14 gives a radius of 2.5.
    const double radius = knob.width() * 2.5 / 14.0;
    painter.drawEllipse(knob.center(), radius, radius);
    painter.restore();
}
