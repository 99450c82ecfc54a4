/*
 * Checks how TBAudioItem stores a vkID by setting it through the text setter, the number setter
 * and the constructor, then comparing the text and key that come back. One test runs per data row,
 * one compares every pair from a list of near-identical texts, and one overwrites a single item
 * repeatedly. Items are local to each test function, so the tests share no state and can run in
 * any order.
 */
#include "core/TBAudioItem.h"

#include <QTest>

// A record keeps its vkID as a number where the text is one's decimal form,
// and any other text as given: every text reads back as it was set, and two
// vkIDs have equal keys exactly when their texts are equal.
class TestAudioItem : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs this with the test of the same name without _data, which runs once per row.
    // The isNumber column is the expected storage form, not an input to the item.
    void vkIDReadsBackAsSet_data() {
        QTest::addColumn<QString>("vkID");
        QTest::addColumn<bool>("isNumber");
        QTest::newRow("none") << "" << false;
        QTest::newRow("zero") << "0" << true;
        QTest::newRow("plain") << "456239017" << true;
        QTest::newRow("negative") << "-5" << true;
        // The number form must fit a signed 64-bit integer: 9223372036854775807 is the last value
        // that does, and adding one makes it text.
        QTest::newRow("64-bit maximum") << "9223372036854775807" << true;
        QTest::newRow("64-bit minimum") << "-9223372036854775808" << true;
        QTest::newRow("beyond 64 bits") << "9223372036854775808" << false;
        QTest::newRow("below 64 bits") << "-9223372036854775809" << false;
        QTest::newRow("twenty digits") << "12345678901234567890" << false;
        // As a number this would be 7 and read back as "7", losing the zeros, so it has to stay
        // text.
        QTest::newRow("leading zero") << "007" << false;
        QTest::newRow("zeros") << "00" << false;
        QTest::newRow("negative zero") << "-0" << false;
        QTest::newRow("negative, leading zero") << "-07" << false;
        QTest::newRow("sign alone") << "-" << false;
        QTest::newRow("plus sign") << "+5" << false;
        QTest::newRow("spaces") << " 5 " << false;
        QTest::newRow("not digits") << "45a" << false;
        QTest::newRow("other digits") << QString::fromUtf8("٤٥") << false;
    }
    void vkIDReadsBackAsSet() {
        QFETCH(QString, vkID);
        QFETCH(bool, isNumber);
        TBAudioItem set;
        set.setVkID(vkID);
        QCOMPARE(set.vkID(), vkID);
        QCOMPARE(set.hasVkID(), !vkID.isEmpty());
        QCOMPARE(set.vkIDKey().isNumber, isNumber);
        QCOMPARE(set.vkIDKey().isEmpty(), vkID.isEmpty());
        QVERIFY(set.vkIDKey() == TBAudioItem::vkIDKeyOf(vkID));
        const TBAudioItem made({}, {}, 0, 0, 0, {}, vkID, {}, false);
        QCOMPARE(made.vkID(), vkID);
        // Rows marked as numbers all fit in 64 bits, so toLongLong cannot overflow here. Both
        // setters must then give the same key.
        if (isNumber) {
            TBAudioItem fromNumber;
            fromNumber.setVkNumber(vkID.toLongLong());
            QCOMPARE(fromNumber.vkID(), vkID);
            QVERIFY(fromNumber.vkIDKey() == set.vkIDKey());
        }
    }

    void keysAreEqualExactlyWhenTextsAre() {
        // No text occurs twice, so keys may match only when an entry meets itself. "7" and "007"
        // share a numeric value yet must differ.
        const QStringList texts{"",
                                "0",
                                "00",
                                "-0",
                                "5",
                                "05",
                                "-5",
                                "50",
                                "9223372036854775807",
                                "9223372036854775808",
                                "-9223372036854775808",
                                "a",
                                "007",
                                "7"};
        for (const QString &a : texts) {
            TBAudioItem first;
            first.setVkID(a);
            for (const QString &b : texts) {
                TBAudioItem second;
                second.setVkID(b);
                const auto firstKey = first.vkIDKey();
                const auto secondKey = second.vkIDKey();
                QVERIFY2((firstKey == secondKey) == (a == b), qPrintable(a + u'|' + b));
                // A total order: exactly one of less, equal, greater.
                QCOMPARE(int(firstKey < secondKey) + int(firstKey == secondKey) + int(secondKey < firstKey),
                         1);
            }
        }
    }

    // Goes from text to number to text to empty on one item, so a leftover from the previous form
    // would show up in the next check.
    void aNewVkIDReplacesTheOld() {
        TBAudioItem item;
        item.setVkID("007");
        item.setVkNumber(12);
        QCOMPARE(item.vkID(), QString("12"));
        item.setVkID("x");
        QCOMPARE(item.vkID(), QString("x"));
        QVERIFY(!item.vkIDKey().isNumber);
        item.setVkID({});
        QVERIFY(!item.hasVkID());
        // QString compares null and empty as equal, so this accepts either.
        QCOMPARE(item.vkID(), QString());
    }
};

QTEST_GUILESS_MAIN(TestAudioItem)
#include "tst_audioitem.moc"
