// What a cover's bytes become before they are kept: a small PNG, or a refusal with a reason; a huge
// size in a picture's header is refused before any pixel is decoded.
#include "TBPngHeader.h"

#include "search/TBCoverImage.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QTest>

namespace {

// Makes the input at run time, so no picture files have to be kept beside the test. The buffer
// writes directly into bytes.
QByteArray encoded(const QImage &image, const char *format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(image);
    return bytes;
}

// The fill is needed because a new QImage has undefined pixels. One flat colour also compresses to
// little data, even at 4096 x 4096.
QImage picture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(0x20, 0x80, 0xc0));
    return image;
}

} // namespace

class TestCoverImage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keptSmall_data();
    void keptSmall();
    void refused_data();
    void refused();
};

// The longer side is brought down to 512 and the other follows in proportion: 1200 x 900 gives 900
// * 512 / 1200 = 384.
void TestCoverImage::keptSmall_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QSize>("kept");
    QTest::newRow("large png") << encoded(picture(1200, 900), "png") << QSize(512, 384);
    QTest::newRow("tall jpeg") << encoded(picture(1000, 4000), "jpeg") << QSize(128, 512);
    // A picture within 512 is not enlarged, but it is still turned into a PNG.
    QTest::newRow("small jpeg") << encoded(picture(300, 300), "jpeg") << QSize(300, 300);
    // 4096 * 4096 = 16777216 pixels is the most accepted.
    QTest::newRow("at the pixel limit") << encoded(picture(4096, 4096), "png") << QSize(512, 512);
}

void TestCoverImage::keptSmall() {
    QFETCH(QByteArray, data);
    QFETCH(QSize, kept);
    QString error;
    const QByteArray out = TBCoverImage::bounded(data, &error);
    QVERIFY2(!out.isEmpty(), qPrintable(error));
    // The PNG signature, whatever format came in.
    QVERIFY(out.startsWith("\x89PNG"));
    const QImage image = QImage::fromData(out, "png");
    QCOMPARE(image.size(), kept);
}

void TestCoverImage::refused_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("reason");
    QTest::newRow("30000 x 30000") << pngWithHeaderOnly(30000, 30000)
                                   << "30000×30000 pixels, more than a cover";
    // 4097 * 4096 is 4096 pixels over the limit.
    QTest::newRow("one pixel past the limit")
        << pngWithHeaderOnly(4097, 4096) << "more than a cover may have";
    QTest::newRow("a line of 2^31") << pngWithHeaderOnly(0x7fffffff, 1) << "size cannot be read";
    QTest::newRow("no pixels") << pngWithHeaderOnly(0, 0) << "size cannot be read";
    QTest::newRow("text") << QByteArray("<html>not found</html>") << "not a picture";
    QTest::newRow("empty") << QByteArray() << "not a picture";
    // 60 bytes hold the signature and the header, 33 bytes together, so the size is readable but
    // the pixels are incomplete.
    QTest::newRow("png cut short") << encoded(picture(600, 600), "png").left(60) << "cannot be";
    QTest::newRow("jpeg of noise") << QByteArray("\xFF\xD8\xFF\xE0") + QByteArray(500, '\x11') << "cover";
}

// A refusal is an empty result together with a reason.
void TestCoverImage::refused() {
    QFETCH(QByteArray, data);
    QFETCH(QString, reason);
    QString error;
    QVERIFY(TBCoverImage::bounded(data, &error).isEmpty());
    QVERIFY2(error.contains(reason), qPrintable(error));
}

QTEST_GUILESS_MAIN(TestCoverImage)
#include "tst_coverimage.moc"
