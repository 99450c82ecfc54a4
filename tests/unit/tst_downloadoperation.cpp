/*
 * Checks how the full size of a file is worked out from a partial answer: the first byte it
 * covers, the total its range names, and the length of its body. One table feeds one comparison
 * per row. The function is called on the class itself, so no transfer object is made.
 */
#include "downloads/TBDownloadOperation.h"

#include <QTest>

#include <limits>

// The arithmetic of a transfer's answers, without any network.
class TestDownloadOperation : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void partialAnswerTotal_data();
    void partialAnswerTotal();
};

void TestDownloadOperation::partialAnswerTotal_data() {
    constexpr qint64 largest = std::numeric_limits<qint64>::max();
    QTest::addColumn<qint64>("first");
    QTest::addColumn<qint64>("rangeTotal"); // -1: "*"
    QTest::addColumn<qint64>("bodyLength"); // -1: not known
    QTest::addColumn<qint64>("total");
    QTest::newRow("total given") << qint64(500) << qint64(1000) << qint64(500) << qint64(1000);
    QTest::newRow("total given, no length") << qint64(500) << qint64(1000) << qint64(-1) << qint64(1000);
    // Without a named total, the end is the first byte plus the body length: 500 + 500 = 1000.
    QTest::newRow("star and length") << qint64(500) << qint64(-1) << qint64(500) << qint64(1000);
    QTest::newRow("star, no length") << qint64(500) << qint64(-1) << qint64(-1) << qint64(-1);
    QTest::newRow("star from zero") << qint64(0) << qint64(-1) << qint64(77) << qint64(77);
    QTest::newRow("star, length to the largest size") << qint64(0) << qint64(-1) << largest << largest;
    // "bytes 500-999/*" with "Content-Length: 9223372036854775807": the end
    // would lie beyond the largest size, so nothing is known.
    QTest::newRow("star, length past the largest size") << qint64(500) << qint64(-1) << largest << qint64(-1);
    // 0 + largest still fits in the row above; 1 + largest would overflow, so the answer must be
    // -1 and not a wrapped negative sum.
    QTest::newRow("star, length just past the largest size")
        << qint64(1) << qint64(-1) << largest << qint64(-1);
}

void TestDownloadOperation::partialAnswerTotal() {
    QFETCH(qint64, first);
    QFETCH(qint64, rangeTotal);
    QFETCH(qint64, bodyLength);
    QFETCH(qint64, total);
    QCOMPARE(TBDownloadOperation::partialAnswerTotal(first, rangeTotal, bodyLength), total);
}

QTEST_GUILESS_MAIN(TestDownloadOperation)
#include "tst_downloadoperation.moc"
