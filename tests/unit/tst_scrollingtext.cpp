#include "ui/ScrollingTextView.h"

#include <QTest>

#include <chrono>

using namespace std::chrono_literals;

// The marquee title: still when it fits, waiting and then running when it
// does not, restarted by a new text, with a seamless wrap of its two copies.
class TestScrollingText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void defaults();
    void shortTextIsCentredAndStill_data();
    void shortTextIsCentredAndStill();
    void wideTextWaitsThenRuns();
    void newTextRestarts();
    void copiesFollowEachOtherWithoutAJump();
    void speed();
    void resizing();

private:
    QString wideText() const;
    std::unique_ptr<ScrollingTextView> m_view;
};

void TestScrollingText::init() {
    m_view = std::make_unique<ScrollingTextView>();
    m_view->resize(120, 16);
    m_view->setStartDelay(20ms);
}

void TestScrollingText::cleanup() {
    m_view.reset();
}

QString TestScrollingText::wideText() const {
    QString text = QStringLiteral("Artist with a long name - A title that certainly does not fit");
    while (QFontMetricsF(m_view->font()).horizontalAdvance(text) <= 2 * m_view->width())
        text += QStringLiteral(" and more");
    return text;
}

void TestScrollingText::defaults() {
    ScrollingTextView view;
    QCOMPARE(view.speed(), 0.1);
    QCOMPARE(view.startDelay(), 3000ms);
    QCOMPARE(view.font().pointSizeF(), 9.0);
    QCOMPARE(view.text(), QString());
    QVERIFY(!view.isWaiting());
    QVERIFY(!view.isRunning());
}

void TestScrollingText::shortTextIsCentredAndStill_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("short") << QStringLiteral("AC DC");
    QTest::newRow("empty") << QString();
}

void TestScrollingText::shortTextIsCentredAndStill() {
    QFETCH(QString, text);
    m_view->setText(text);
    QCOMPARE(m_view->text(), text);
    QVERIFY(m_view->stringWidth() < m_view->width());
    QCOMPARE(m_view->point().x(), 60.0 - m_view->stringWidth() / 2.0);
    QVERIFY(!m_view->isWaiting());
    QVERIFY(!m_view->isRunning());
    // A new speed does not set a text that fits running.
    m_view->setSpeed(0.01);
    QVERIFY(!m_view->isRunning());
}

void TestScrollingText::wideTextWaitsThenRuns() {
    m_view->setSpeed(0.001);
    m_view->setText(wideText());
    QVERIFY(m_view->stringWidth() > m_view->width());
    QCOMPARE(m_view->point().x(), 0.0);
    QVERIFY(m_view->isWaiting());
    QVERIFY(!m_view->isRunning());

    QTRY_VERIFY(m_view->isRunning());
    QVERIFY(!m_view->isWaiting());
    QTRY_VERIFY(m_view->point().x() <= -5.0);
}

void TestScrollingText::newTextRestarts() {
    m_view->setSpeed(0.001);
    m_view->setText(wideText());
    QTRY_VERIFY(m_view->point().x() < 0.0);

    // Another wide text: back to the start, waiting again.
    m_view->setStartDelay(1h);
    m_view->setText(wideText() + QStringLiteral("!"));
    QCOMPARE(m_view->point().x(), 0.0);
    QVERIFY(m_view->isWaiting());
    QVERIFY(!m_view->isRunning());

    // A text that fits stops everything and is centred.
    m_view->setText(QStringLiteral("T.N.T."));
    QVERIFY(!m_view->isWaiting());
    QVERIFY(!m_view->isRunning());
    QCOMPARE(m_view->point().x(), 60.0 - m_view->stringWidth() / 2.0);
}

void TestScrollingText::copiesFollowEachOtherWithoutAJump() {
    m_view->setStartDelay(1h);
    m_view->setText(wideText());
    const double period = m_view->stringWidth() + ScrollingTextView::copyGap;
    int wraps = 0;
    for (int step = 0; step < int(period) + 10; ++step) {
        const double before = m_view->point().x();
        m_view->moveText();
        const double after = m_view->point().x();
        // Either one pixel to the left, or the second copy taking the first's place.
        if (after == before - 1.0) {
            QCOMPARE(m_view->secondCopyX(), after + period);
        } else {
            QCOMPARE(after, before - 1.0 + period);
            ++wraps;
        }
        QVERIFY(after > -period);
    }
    QCOMPARE(wraps, 1);
}

void TestScrollingText::speed() {
    m_view->setSpeed(0.001);
    m_view->setText(wideText());
    QTRY_VERIFY(m_view->isRunning());

    // The same speed keeps the running steps; 0 stops them.
    m_view->setSpeed(0.001);
    QVERIFY(m_view->isRunning());
    m_view->setSpeed(0.0);
    QVERIFY(!m_view->isRunning());
    QVERIFY(!m_view->isWaiting());

    // A new speed sets a waiting wide text running at once.
    m_view->setStartDelay(1h);
    m_view->setText(wideText());
    QVERIFY(m_view->isWaiting());
    m_view->setSpeed(0.002);
    QVERIFY(m_view->isRunning());
    QVERIFY(!m_view->isWaiting());
}

void TestScrollingText::resizing() {
    // A hidden widget hears of its new size only when it is shown.
    m_view->show();
    m_view->setStartDelay(1h);
    const QString text = wideText();
    m_view->setText(text);
    QVERIFY(m_view->isWaiting());

    // Room enough: centred and still.
    const int roomy = int(m_view->stringWidth()) + 40;
    m_view->resize(roomy, 16);
    QVERIFY(!m_view->isWaiting());
    QCOMPARE(m_view->point().x(), roomy / 2.0 - m_view->stringWidth() / 2.0);

    // Too narrow again: waits from the start.
    m_view->resize(100, 16);
    QVERIFY(m_view->isWaiting());
    QCOMPARE(m_view->point().x(), 0.0);
}

QTEST_MAIN(TestScrollingText)
#include "tst_scrollingtext.moc"
