/*
 * Checks the conversion of hex colour texts, with or without one leading "#", where unusable text
 * gives opaque black rather than an invalid colour.
 */
#include "ui/TBColor.h"

#include <QTest>

class TestColor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parses_data();
    void parses();
};

void TestColor::parses_data() {
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QColor>("expected");
    const QColor black(0, 0, 0);
    QTest::newRow("six digits") << "0099DC" << QColor(0, 153, 220);
    QTest::newRow("leading #") << "#0099DC" << QColor(0, 153, 220);
    // Each digit is doubled: 0, 9, D become 00, 99, DD.
    QTest::newRow("three digits") << "09D" << QColor(0x00, 0x99, 0xDD);
    QTest::newRow("three digits with #") << "#fff" << QColor(255, 255, 255);
    QTest::newRow("lower case") << "e9f0f4" << QColor(0xE9, 0xF0, 0xF4);
    QTest::newRow("upper case") << "E9F0F4" << QColor(0xE9, 0xF0, 0xF4);
    QTest::newRow("mixed case") << "e83425" << QColor(0xE8, 0x34, 0x25);
    QTest::newRow("five digits") << "0099D" << black;
    QTest::newRow("seven digits") << "0099DCA" << black;
    QTest::newRow("empty") << "" << black;
    QTest::newRow("# alone") << "#" << black;
    // Only one "#" is dropped. The remaining "#FF" has three characters, but one is no digit.
    QTest::newRow("## and three") << "##FF" << black;
    QTest::newRow("not hex at a component's start") << "GG0000" << black;
    // A conversion stopping at the first bad character would take "1G" as 1.
    QTest::newRow("not hex inside a component") << "1G2233" << black;
    QTest::newRow("0x prefix") << "0x1234" << black;
    QTest::newRow("space") << " 0099D" << black;
    // These are digits to Unicode, but only ASCII ones count.
    QTest::newRow("full-width digits") << QString::fromUtf8("０９９") << black;
    QTest::newRow("white") << "FFFFFF" << QColor(255, 255, 255);
}

void TestColor::parses() {
    QFETCH(QString, hex);
    QFETCH(QColor, expected);
    const QColor color = pxColorWithHexValue(hex);
    // An invalid QColor also reads as black, so validity needs its own check.
    QVERIFY(color.isValid());
    QCOMPARE(color.rgba(), expected.rgba());
    QCOMPARE(color.alphaF(), 1.0f);
}

QTEST_GUILESS_MAIN(TestColor)
#include "tst_color.moc"
