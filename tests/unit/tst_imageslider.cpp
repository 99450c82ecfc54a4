/*
 * Checks an image-built slider at three levels: the cell's arithmetic for knob and bar, the choice
 * of images when some are not given, and the widget's answer to the mouse and its painting. The
 * geometry tests hand an ImageSliderCell a Geometry and compare the knob rectangle and the bar
 * segments with worked-out numbers; valueAt() is checked as the inverse of knobRect(). testCell()
 * supplies the images, sized so that with 220 pixels and a range of 200 one pixel is one step. The
 * widget tests then go through an ImageSlider that holds such a cell.
 */
#include "ui/ImageSlider.h"
#include "ui/ImageSliderCell.h"

#include <QSignalSpy>
#include <QTest>

using Piece = ImageSliderCell::Piece;
using Part = ImageSliderCell::Part;
using Segment = ImageSliderCell::Segment;
using Geometry = ImageSliderCell::Geometry;

Q_DECLARE_METATYPE(Segment)
Q_DECLARE_METATYPE(Part)

// The slider's geometry (knob, bar parts, the buffered share), its images and
// the mouse, then its drawing without images.
class TestImageSlider : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void knobFollowsTheValue_data();
    void knobFollowsTheValue();
    void horizontalSegments_data();
    void horizontalSegments();
    void verticalSegments_data();
    void verticalSegments();
    void cacheProgressIsKeptInRange();
    void fillSettersFillInTheirPartner();
    void constructorsNeedAnImage();
    void resourceCells();
    void mouseMovesTheKnob();
    void drawsWithoutImages();

private:
    static QImage block(int width, int height, QColor color);
    static ImageSliderCell testCell();
};

QImage TestImageSlider::block(int width, int height, QColor color) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return image;
}

// A 20x20 knob, so that the track of a 220-pixel slider runs from 10 to 210.
ImageSliderCell TestImageSlider::testCell() {
    ImageSliderCell cell;
    cell.setKnobImage(block(20, 20, Qt::white));
    cell.setBarLeftCapImage(block(2, 14, Qt::blue));
    // While the fill is still missing, this setter fills it in too, with blue; the next line then
    // puts the gray one in its place.
    cell.setBarFillBeforeKnobImage(block(2, 14, Qt::blue));
    cell.setBarFillImage(block(2, 14, Qt::gray));
    cell.setBarRightCapImage(block(2, 14, Qt::gray));
    cell.setBarFillNotCachedImage(block(2, 14, Qt::lightGray));
    cell.setBarRightCapNotCachedImage(block(2, 14, Qt::lightGray));
    return cell;
}

// The centre is 10 + 200 × (value - minimum) / (maximum - minimum), with the value clamped first.
// For 200 in 100 to 300 that is half the track, 110.
void TestImageSlider::knobFollowsTheValue_data() {
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("centre");

    QTest::newRow("minimum") << 0.0 << 200.0 << 0.0 << 10.0;
    QTest::newRow("30 of 200") << 0.0 << 200.0 << 30.0 << 40.0;
    QTest::newRow("maximum") << 0.0 << 200.0 << 200.0 << 210.0;
    QTest::newRow("beyond the maximum") << 0.0 << 200.0 << 500.0 << 210.0;
    QTest::newRow("below the minimum") << 0.0 << 200.0 << -5.0 << 10.0;
    QTest::newRow("range not from 0") << 100.0 << 300.0 << 200.0 << 110.0;
    // With minimum equal to maximum the formula would divide by zero; the knob is expected at the
    // start of the track.
    QTest::newRow("empty range") << 0.0 << 0.0 << 0.0 << 10.0;
}

void TestImageSlider::knobFollowsTheValue() {
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, value);
    QFETCH(double, centre);
    const ImageSliderCell cell = testCell();
    const Geometry geometry{QSizeF(220, 24), Qt::Horizontal, minimum, maximum, value};
    const QRectF knob = cell.knobRect(geometry);
    QCOMPARE(knob.size(), QSizeF(20, 20));
    QCOMPARE(knob.center(), QPointF(centre, 12));
    // The point under the knob's centre maps back to the (clamped) value.
    QCOMPARE(cell.valueAt(geometry, knob.center()),
             maximum > minimum ? std::clamp(value, minimum, maximum) : minimum);
}

// Each row lists the segments expected from left to right, each with its rectangle and the pieces
// for its start, middle and end. The outer parts reach to the slider's edges, 0 and 220, while the
// knob's centre moves from 10 to 210; the parts on its two sides meet under that centre.
void TestImageSlider::horizontalSegments_data() {
    QTest::addColumn<bool>("caching");
    QTest::addColumn<double>("value"); // of 200
    QTest::addColumn<float>("cacheProgress");
    QTest::addColumn<QList<Segment>>("segments");

    // Bar band: 14 high, centred in 24: y 5. Knob centre: 10 + value.
    const auto rect = [](double left, double right) { return QRectF(left, 5, right - left, 14); };
    // The knob is at 10 + 30 = 40. Three rows share this part, because it depends neither on
    // caching nor on the buffered share.
    const Segment before40{Part::BeforeKnob, rect(0, 40), Piece::StartCap, Piece::FillBeforeKnob,
                           Piece::FillBeforeKnob};
    QTest::newRow("caching off") << false << 30.0 << 0.5f
                                 << QList<Segment>{before40,
                                                   {Part::AfterKnob, rect(40, 220), Piece::Fill, Piece::Fill,
                                                    Piece::EndCap}};
    QTest::newRow("value at the minimum: nothing before the knob")
        << false << 0.0 << 0.0f
        << QList<Segment>{{Part::AfterKnob, rect(10, 220), Piece::Fill, Piece::Fill, Piece::EndCap}};
    QTest::newRow("value at the maximum: nothing after the knob")
        << true << 200.0 << 0.5f
        << QList<Segment>{{Part::BeforeKnob, rect(0, 210), Piece::StartCap, Piece::FillBeforeKnob,
                           Piece::FillBeforeKnob}};
    // 30 of 200 with half buffered: 0.35 of the track (70 px) buffered ahead of the knob.
    QTest::newRow("half buffered, knob at 0.15")
        << true << 30.0 << 0.5f
        << QList<Segment>{before40,
                          {Part::Buffered, rect(40, 110), Piece::Fill, Piece::Fill, Piece::Fill},
                          {Part::NotBuffered, rect(110, 220), Piece::FillNotCached, Piece::FillNotCached,
                           Piece::EndCapNotCached}};
    // The knob is at 80 / 200 = 0.4 and the buffer ends at 0.1, which would give a part of
    // negative width; it is left out, and the rest of the bar counts as not buffered.
    QTest::newRow("buffered part behind the knob")
        << true << 80.0 << 0.1f
        << QList<Segment>{
               {Part::BeforeKnob, rect(0, 90), Piece::StartCap, Piece::FillBeforeKnob, Piece::FillBeforeKnob},
               {Part::NotBuffered, rect(90, 220), Piece::FillNotCached, Piece::FillNotCached,
                Piece::EndCapNotCached}};
    // A buffer of 1.0 ends at the slider's edge, 220, not at the track's end, 210, and the part
    // takes the ordinary end cap; a sliver with the not-cached cap would otherwise show there.
    QTest::newRow("fully buffered") << true << 30.0 << 1.0f
                                    << QList<Segment>{before40,
                                                      {Part::Buffered, rect(40, 220), Piece::Fill,
                                                       Piece::Fill, Piece::EndCap}};
    QTest::newRow("nothing buffered, knob at the start")
        << true << 0.0 << 0.0f
        << QList<Segment>{{Part::NotBuffered, rect(10, 220), Piece::FillNotCached, Piece::FillNotCached,
                           Piece::EndCapNotCached}};
}

void TestImageSlider::horizontalSegments() {
    QFETCH(bool, caching);
    QFETCH(double, value);
    QFETCH(float, cacheProgress);
    QFETCH(QList<Segment>, segments);
    ImageSliderCell cell = testCell();
    cell.setCaching(caching);
    cell.setCacheProgress(cacheProgress);
    const QList<Segment> result = cell.barSegments({QSizeF(220, 24), Qt::Horizontal, 0, 200, value});
    // The sizes are compared first: a failed QCOMPARE leaves the method, so the loop can't index
    // past the shorter list.
    QCOMPARE(result.size(), segments.size());
    for (qsizetype i = 0; i < result.size(); ++i) {
        QCOMPARE(result[i].part, segments[i].part);
        QCOMPARE(result[i].rect, segments[i].rect);
        QCOMPARE(result[i].start, segments[i].start);
        QCOMPARE(result[i].middle, segments[i].middle);
        QCOMPARE(result[i].end, segments[i].end);
    }
}

// The knob's centre is at y = 90 - 0.8 × value, so the value grows upwards: 50 gives 50. Here
// before the knob means above it, from y 0 down, and the lower part comes first in the list.
void TestImageSlider::verticalSegments_data() {
    QTest::addColumn<double>("value"); // of 100
    QTest::addColumn<QList<Part>>("parts");
    QTest::addColumn<double>("knobCentreY");

    // 100 high with a 20-high knob: the track runs from y 10 (maximum) to 90 (minimum).
    QTest::newRow("minimum: only the part above the knob") << 0.0 << QList<Part>{Part::BeforeKnob} << 90.0;
    QTest::newRow("middle") << 50.0 << QList<Part>{Part::AfterKnob, Part::BeforeKnob} << 50.0;
    QTest::newRow("maximum: only the part below the knob") << 100.0 << QList<Part>{Part::AfterKnob} << 10.0;
}

void TestImageSlider::verticalSegments() {
    QFETCH(double, value);
    QFETCH(QList<Part>, parts);
    QFETCH(double, knobCentreY);
    ImageSliderCell cell = testCell();
    // Caching is a matter of the horizontal bar only.
    cell.setCaching(true);
    // A share of 0.3 would split a horizontal bar; here no Buffered or NotBuffered part may turn
    // up.
    cell.setCacheProgress(0.3f);
    const Geometry geometry{QSizeF(24, 100), Qt::Vertical, 0, 100, value};
    QCOMPARE(cell.knobRect(geometry).center(), QPointF(12, knobCentreY));
    const QList<Segment> segments = cell.barSegments(geometry);
    QList<Part> result;
    for (const Segment &segment : segments) {
        result.append(segment.part);
        if (segment.part == Part::BeforeKnob) {
            QCOMPARE(segment.rect.top(), 0.0);
            QCOMPARE(segment.rect.bottom(), knobCentreY);
            QCOMPARE(segment.start, Piece::StartCap);
            QCOMPARE(segment.middle, Piece::FillBeforeKnob);
        } else {
            QCOMPARE(segment.rect.top(), knobCentreY);
            QCOMPARE(segment.rect.bottom(), 100.0);
            QCOMPARE(segment.middle, Piece::Fill);
            QCOMPARE(segment.end, Piece::EndCap);
        }
    }
    QCOMPARE(result, parts);
    // Back from pixels to the value: (90 - 50) / 80 × 100 = 50.
    QCOMPARE(cell.valueAt(geometry, QPointF(12, knobCentreY)), value);
}

void TestImageSlider::cacheProgressIsKeptInRange() {
    ImageSliderCell cell;
    cell.setCacheProgress(0.25f);
    QCOMPARE(cell.cacheProgress(), 0.25f);
    cell.setCacheProgress(1.5f);
    QCOMPARE(cell.cacheProgress(), 1.0f);
    cell.setCacheProgress(-1.0f);
    QCOMPARE(cell.cacheProgress(), 0.0f);
    // NaN fails both comparisons of a plain clamp and would pass through it, so it is tested apart
    // from the values out of range; it counts as nothing buffered.
    cell.setCacheProgress(std::nanf(""));
    QCOMPARE(cell.cacheProgress(), 0.0f);
}

// Setting one of the two fills also sets the other as long as that one is empty; once both are
// there, a setter changes its own image alone. The check runs in both directions, as the setters
// may be called in either order.
void TestImageSlider::fillSettersFillInTheirPartner() {
    const QImage red = block(2, 14, Qt::red);
    const QImage green = block(2, 14, Qt::green);

    ImageSliderCell cell;
    cell.setBarFillImage(red);
    QCOMPARE(cell.barFillBeforeKnobImage(), red);
    cell.setBarFillImage(green);
    QCOMPARE(cell.barFillImage(), green);
    QCOMPARE(cell.barFillBeforeKnobImage(), red);

    ImageSliderCell other;
    other.setBarFillBeforeKnobImage(green);
    QCOMPARE(other.barFillImage(), green);
    other.setBarFillBeforeKnobImage(red);
    QCOMPARE(other.barFillImage(), green);
}

// fromImages() returns an empty optional when all its images are null; one real image is enough.
// Pieces that are not passed are taken from related ones, so a cell made from a short list still
// has its not-cached pieces.
void TestImageSlider::constructorsNeedAnImage() {
    const QImage knob = block(14, 14, Qt::white);
    const QImage fill = block(2, 14, Qt::gray);
    const QImage cap = block(2, 14, Qt::blue);
    const QImage end = block(2, 14, Qt::red);

    QVERIFY(!ImageSliderCell::fromImages(QImage()).has_value());
    QVERIFY(ImageSliderCell::fromImages(knob).has_value());
    QVERIFY(!ImageSliderCell::fromImages(QImage(), QImage(), QImage(), QImage()).has_value());
    QVERIFY(!ImageSliderCell::fromImages(QImage(), QImage(), QImage(), QImage(), QImage()).has_value());

    const auto four = ImageSliderCell::fromImages(QImage(), fill, cap, end);
    QVERIFY(four.has_value());
    QCOMPARE(four->barFillBeforeKnobImage(), fill);
    QCOMPARE(four->barFillNotCachedImage(), fill);
    QCOMPARE(four->barLeftCapImage(), cap);
    QCOMPARE(four->barRightCapNotCachedImage(), end);

    const auto five = ImageSliderCell::fromImages(knob, fill, cap, cap, end);
    QVERIFY(five.has_value());
    QCOMPARE(five->barFillBeforeKnobImage(), cap);
    QCOMPARE(five->barFillNotCachedImage(), fill);
    QCOMPARE(five->barRightCapNotCachedImage(), end);
}

void TestImageSlider::resourceCells() {
    QVERIFY(ImageSliderCell::imageNamed(QStringLiteral("no such picture")).isNull());

    const QImage knob = ImageSliderCell::imageNamed(QStringLiteral("slider@button"), 2.0);
    if (knob.isNull())
        QSKIP("the slider pictures are not among the resources");
    // At a scale of 2 the 28 × 28 pixels count as 14 × 14 in layout units; a layout that took the
    // pixel size would make the knob twice as large.
    QCOMPARE(knob.deviceIndependentSize(), QSizeF(14, 14));
    QCOMPARE(knob.size(), QSize(28, 28));

    const ImageSliderCell position = ImageSliderCell::positionSliderCell();
    QVERIFY(position.caching());
    QCOMPARE(position.barLeftCapImage().deviceIndependentSize(), QSizeF(2, 14));
    QVERIFY(!position.barRightCapNotCachedImage().isNull());

    // The volume slider's pieces are turned: 14 wide, 2 high; the not-cached pair is not used.
    const ImageSliderCell volume = ImageSliderCell::volumeSliderCell();
    QVERIFY(!volume.caching());
    QCOMPARE(volume.barLeftCapImage().deviceIndependentSize(), QSizeF(14, 2));
    QCOMPARE(volume.barFillImage().deviceIndependentSize(), QSizeF(14, 2));
    QVERIFY(volume.barFillNotCachedImage().isNull());
    // Its top cap is the turned end cap: rounded side up, so its top row is the thinner one.
    const QImage top = volume.barLeftCapImage();
    const auto opaque = [](const QImage &image, int y) {
        int count = 0;
        for (int x = 0; x < image.width(); ++x)
            count += qAlpha(image.pixel(x, y)) > 128 ? 1 : 0;
        return count;
    };
    QVERIFY(opaque(top, 0) < opaque(top, top.height() - 1));
}

// The widget is as wide as in the geometry tests, so a press at x lands on value x - 10: 40 gives
// 30 and 110 gives 100.
void TestImageSlider::mouseMovesTheKnob() {
    ImageSlider slider(testCell(), Qt::Horizontal);
    slider.setRange(0, 200);
    slider.resize(220, 24);
    QSignalSpy released(&slider, &QSlider::sliderReleased);
    QSignalSpy changed(&slider, &QSlider::valueChanged);

    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(40, 12));
    QVERIFY(slider.isSliderDown());
    QCOMPARE(slider.sliderPosition(), 30);
    QTest::mouseMove(&slider, QPoint(110, 12));
    QCOMPARE(slider.sliderPosition(), 100);
    // x = 300 lies outside the widget; the release still ends the drag, and the position is
    // clamped to the maximum.
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(300, 12));
    QVERIFY(!slider.isSliderDown());
    QCOMPARE(slider.value(), 200);
    QCOMPARE(released.size(), 1);
    QVERIFY(!changed.isEmpty());

    // The buffered share is forwarded to the cell.
    slider.setCaching(true);
    slider.setCacheProgress(0.4f);
    QCOMPARE(slider.cell().cacheProgress(), 0.4f);
    QVERIFY(slider.cell().caching());
}

void TestImageSlider::drawsWithoutImages() {
    // No images at all: the plain bar in the slider's palette.
    ImageSlider slider(ImageSliderCell(), Qt::Horizontal);
    slider.setRange(0, 200);
    slider.setValue(60);
    slider.setCaching(true);
    slider.setCacheProgress(0.6f);
    // 214 is the 200 steps plus the plain knob's 14, so again one pixel is one step, and 0.6 × 200
    // + 7 gives the 127 below.
    slider.resize(214, 24);
    // Knob of 14: track 7..207, knob centre at 67, buffered up to 127.
    const QImage image = slider.grab().toImage();
    // The three samples lie in the played, buffered and unbuffered stretches, each well away from
    // the borders at 67 and 127, so smoothing at the edges can't change the colours.
    QCOMPARE(image.pixelColor(30, 12), QColor(0x00, 0x99, 0xDC));
    QCOMPARE(image.pixelColor(100, 12), QColor(0xB9, 0xC1, 0xC8));
    QCOMPARE(image.pixelColor(170, 12), QColor(0xE2, 0xE6, 0xEA));
    // The knob: white face around a blue centre.
    QCOMPARE(image.pixelColor(67, 12), QColor(0x00, 0x99, 0xDC));
    // The knob covers y 5 to 19 around the centre at 12; 7 is on the white face, above the blue
    // middle.
    QCOMPARE(image.pixelColor(67, 7), QColor(Qt::white));
}

QTEST_MAIN(TestImageSlider)
#include "tst_imageslider.moc"
