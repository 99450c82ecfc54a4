/*
 * Checks which texts a number field lets through while they are typed, and how a text is read as a
 * number. The formatter is asked directly first, then set as the validator of a real QLineEdit
 * that receives key presses, so its refusals and the text left in the field are seen together.
 */
#include "ui/TBNumberFormatter.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

class TestNumberFormatter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void partialString_data();
    void partialString();
    void integerValue_data();
    void integerValue();
    void typingIntoField_data();
    void typingIntoField();
};

void TestNumberFormatter::partialString_data() {
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("empty") << qint64(3) << "" << true;
    QTest::newRow("three digits") << qint64(3) << "999" << true;
    QTest::newRow("four digits, length 3") << qint64(3) << "1234" << false;
    QTest::newRow("four digits, length 4") << qint64(4) << "7000" << true;
    // A length of 0 stands for the default of 3 and not for "no limit": three digits pass, the
    // fourth is refused.
    QTest::newRow("length 0 means 3") << qint64(0) << "123" << true;
    QTest::newRow("length 0 refuses 4") << qint64(0) << "1234" << false;
    QTest::newRow("third digit, length 2") << qint64(2) << "510" << false;
    QTest::newRow("zero") << qint64(2) << "0" << true;
    QTest::newRow("lone minus") << qint64(3) << "-" << false;
    QTest::newRow("negative") << qint64(3) << "-5" << false;
    QTest::newRow("plus sign") << qint64(3) << "+5" << true;
    QTest::newRow("letter") << qint64(3) << "a" << false;
    QTest::newRow("digit then letter") << qint64(3) << "1a" << false;
    // A leading space or plus sign is allowed when digits follow, whereas a space alone is
    // refused.
    QTest::newRow("leading space") << qint64(3) << " 12" << true;
    QTest::newRow("only space") << qint64(3) << " " << false;
    QTest::newRow("decimal point") << qint64(4) << "1.5" << false;
    QTest::newRow("two numbers") << qint64(4) << "1 2" << false;
    // The length of 40 would allow these digits, but the number is beyond 64 bits.
    QTest::newRow("huge digits, long length") << qint64(40) << "99999999999999999999999" << false;
}

void TestNumberFormatter::partialString() {
    QFETCH(qint64, length);
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    TBNumberFormatter formatter(length);
    QSignalSpy refused(&formatter, &TBNumberFormatter::refused);
    QCOMPARE(formatter.isPartialStringValid(text), accepted);
    // A refusal is signalled exactly once for a text, and an accepted text signals nothing.
    QCOMPARE(refused.count(), accepted ? 0 : 1);
}

// The number at the start of the text counts and the rest is dropped: "  -12x" gives -12. No
// number at the start gives 0.
void TestNumberFormatter::integerValue_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("value");
    QTest::newRow("plain") << "300" << qint64(300);
    QTest::newRow("empty") << "" << qint64(0);
    QTest::newRow("letters") << "abc" << qint64(0);
    QTest::newRow("leading number") << "96 Kbps" << qint64(96);
    QTest::newRow("spaces and sign") << "  -12x" << qint64(-12);
}

void TestNumberFormatter::integerValue() {
    QFETCH(QString, text);
    QTEST(TBNumberFormatter::integerValue(text), "value");
}

void TestNumberFormatter::typingIntoField_data() {
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("refusals");
    QTest::newRow("request field refuses the fourth digit") << qint64(3) << "1234"
                                                            << "123" << 1;
    QTest::newRow("streams field refuses a third digit") << qint64(2) << "517"
                                                         << "51" << 1;
    // The keys are judged one by one: "-", "a" and "x" are refused, three in all, and 7 and 0
    // remain.
    QTest::newRow("letters and minus never reach the field") << qint64(4) << "-a7x0"
                                                             << "70" << 3;
}

void TestNumberFormatter::typingIntoField() {
    QFETCH(qint64, length);
    QFETCH(QString, typed);
    QLineEdit field;
    // setValidator() does not take ownership, so the field is passed as the parent and deletes the
    // formatter with itself.
    auto *formatter = new TBNumberFormatter(length, &field);
    QCOMPARE(formatter->length(), length);
    field.setValidator(formatter);
    QSignalSpy refused(formatter, &TBNumberFormatter::refused);
    QTest::keyClicks(&field, typed);
    QTEST(field.text(), "shown");
    QTEST(int(refused.count()), "refusals");
}

// The field is a widget, so this test needs a full QApplication.
QTEST_MAIN(TestNumberFormatter)
#include "tst_numberformatter.moc"
