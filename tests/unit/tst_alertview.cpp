/*
 * Drives a banner widget through showing, replacing, hiding and painting messages, with intervals
 * short enough for a test run. The tests read the banner's state from its alpha, text, colour and
 * pending timer: a null timer means that nothing is scheduled, and the timer's interval tells
 * which delay is armed. A new message or a hide has to cancel what was scheduled before it, so
 * several tests arm one thing, override it, and wait past the old deadline. The last test goes
 * through the services object instead, which posts notices to the view and reports the click on
 * their button.
 */
#include "core/TBServices.h"
#include "ui/TBAlertView.h"
#include "ui/TBColor.h"

#include <QPushButton>

#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// Short timings keep the suite fast; the order of the intervals is what matters.
TBAlertView::Timings fastTimings() {
    // The tests tell the timers apart by these intervals and compare 60, 150 and 400 literally, so
    // the three values must stay distinct and match the expectations below.
    TBAlertView::Timings t;
    t.fadeInMs = 20;
    t.fadeOutMs = 40;
    t.autoHideMs = 150;
    t.connectionLagMs = 60;
    t.lagFadeInMs = 40;
    t.actionHideMs = 400;
    return t;
}

// Waits on a timer's signal (not a fixed sleep) long enough for any pending
// banner timer to have fired.
void waitPast(int ms) {
    // The spy is attached before the timer starts, so the signal can't be missed. The wait ends as
    // soon as the timer fires; the limit only leaves room for a loaded machine, for example 450 *
    // 20 + 1000 = 10000 ms for a 450 ms wait.
    QTimer reference;
    reference.setSingleShot(true);
    QSignalSpy fired(&reference, &QTimer::timeout);
    reference.start(ms);
    QVERIFY(fired.wait(ms * 20 + 1000));
}

} // namespace

class TestAlertView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void autoHideAfterInterval();
    void secondMessageCancelsAutoHide();
    void connectionLagShownAfterInterval();
    void connectionLagCancelled_data();
    void connectionLagCancelled();
    void drawsCentredWhiteText();
    void actionButton();
};

void TestAlertView::autoHideAfterInterval() {
    TBAlertView view;
    view.setTimings(fastTimings());
    QCOMPARE(view.alpha(), 0.0);

    view.showAlert("first", pxColorWithHexValue("E83425"), true);
    QCOMPARE(view.text(), QString("first"));
    QCOMPARE(view.color(), QColor(0xE8, 0x34, 0x25));
    QCOMPARE(view.atrStr().string, QString("first"));
    QCOMPARE(view.atrStr().font.pointSizeF(), 13.0);
    QCOMPARE(view.atrStr().foreground, QColor(Qt::white));
    QVERIFY(view.isShown());
    QVERIFY(view.timer());
    QCOMPARE(view.timer()->interval(), 150);

    // Alpha is 0 before the fade-in too, so the test first waits for full opacity. Without that
    // step the wait for 0 could succeed before the banner had appeared.
    QTRY_COMPARE(view.alpha(), 1.0);
    QTRY_COMPARE_WITH_TIMEOUT(view.alpha(), 0.0, 5000);
    QVERIFY(!view.isShown());
    QVERIFY(!view.timer());
    QCOMPARE(view.text(), QString("first")); // hiding keeps the message
}

void TestAlertView::secondMessageCancelsAutoHide() {
    TBAlertView view;
    view.setTimings(fastTimings());
    view.showAlert("first", pxColorWithHexValue("0099DC"), true);
    QTRY_COMPARE(view.alpha(), 1.0);

    view.showAlert("second", pxColorWithHexValue("FF9900"), false);
    QVERIFY(!view.timer());
    // Three intervals are 450 ms. Had the first message's 150 ms timer survived the second
    // message, the banner would have faded by now.
    waitPast(3 * view.timings().autoHideMs);
    QCOMPARE(view.alpha(), 1.0);
    QVERIFY(view.isShown());
    QCOMPARE(view.text(), QString("second"));
    QCOMPARE(view.color(), QColor(0xFF, 0x99, 0x00));

    // A message with auto-hide re-arms a full interval of its own.
    view.showAlert("third", pxColorWithHexValue("0099DC"), true);
    QVERIFY(view.timer());
    QTRY_COMPARE_WITH_TIMEOUT(view.alpha(), 0.0, 5000);
}

void TestAlertView::connectionLagShownAfterInterval() {
    TBAlertView view;
    view.setTimings(fastTimings());
    view.showAlert("loading", pxColorWithHexValue("E83425"), true);
    QTRY_COMPARE(view.alpha(), 1.0);

    // The spy starts once the banner is opaque, so the first alpha it records belongs to the lag
    // message and not to the fade-in of "loading".
    QSignalSpy alphas(&view, &TBAlertView::alphaChanged);
    view.showAlert_ConnectionLag();
    // Arming keeps the current message but drops its auto-hide.
    QVERIFY(view.timer());
    QCOMPARE(view.timer()->interval(), 60);
    QCOMPARE(view.text(), QString("loading"));
    QCOMPARE(view.alpha(), 1.0);

    // The text changes when the 60 ms lag timer fires, which is the moment the remaining checks
    // depend on.
    QTRY_COMPARE(view.text(), qtTrId("ALERT_CONNECTION_TRY"));
    QCOMPARE(view.color(), QColor(0x00, 0x99, 0xDC));
    QVERIFY(!view.timer());
    QTRY_COMPARE(view.alpha(), 1.0);
    // It turned transparent at once, then faded in.
    QVERIFY(alphas.size() >= 2);
    QCOMPARE(alphas.first().first().toReal(), 0.0);

    // And it stays: no auto-hide follows.
    waitPast(3 * view.timings().autoHideMs);
    QCOMPARE(view.alpha(), 1.0);
    QVERIFY(view.isShown());
}

// The number selects the branch of the switch in the test: 0 hides the banner, 1 shows a message
// without auto-hide, 2 shows one with it.
void TestAlertView::connectionLagCancelled_data() {
    QTest::addColumn<int>("canceller");
    QTest::newRow("hide") << 0;
    QTest::newRow("message staying") << 1;
    QTest::newRow("message hiding itself") << 2;
}

void TestAlertView::connectionLagCancelled() {
    QFETCH(int, canceller);
    TBAlertView view;
    view.setTimings(fastTimings());
    view.showAlert_ConnectionLag();
    QVERIFY(view.timer());

    switch (canceller) {
    case 0:
        view.hideAlert();
        break;
    case 1:
        view.showAlert("ready", pxColorWithHexValue("0099DC"), false);
        break;
    default:
        view.showAlert("ready", pxColorWithHexValue("0099DC"), true);
        break;
    }

    // This waits 180 ms, past the 60 ms after which the lag message would have replaced the text.
    waitPast(3 * view.timings().connectionLagMs);
    QVERIFY(view.text() != qtTrId("ALERT_CONNECTION_TRY"));
    // Alpha is checked just for the explicit hide. In the last row the message starts to hide
    // itself after 150 ms, so at 180 ms it may be in mid-fade, while its text stays in either
    // case.
    if (canceller == 0) {
        QCOMPARE(view.alpha(), 0.0);
        QVERIFY(!view.isShown());
    } else {
        QCOMPARE(view.text(), QString("ready"));
    }
}

void TestAlertView::drawsCentredWhiteText() {
    TBAlertView view;
    view.resize(400, 40);
    view.showAlert("MMMM", pxColorWithHexValue("E83425"), false);
    // Setting alpha directly skips the fade, so the picture can be taken at once.
    view.setAlpha(1.0);

    QImage image(view.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground keeps the widget's default background out of the
    // image, so the pixels come from the banner's own painting.
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);

    QCOMPARE(QColor(image.pixel(0, 0)), QColor(0xE8, 0x34, 0x25));
    QCOMPARE(QColor(image.pixel(399, 39)), QColor(0xE8, 0x34, 0x25));

    // The bright pixels of the text sit in the middle both ways.
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c(image.pixel(x, y));
            // The background has green 0x34 (52) and blue 0x25 (37), far below 200, so this picks
            // out the text alone.
            if (c.green() > 200 && c.blue() > 200) {
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
        }
    }
    // With no bright pixel found, left stays 400 and right stays -1, and the check fails.
    QVERIFY2(right > left, "no white text drawn");
    QVERIFY(qAbs((left + right) / 2 - 200) <= 3);
    QVERIFY(qAbs((top + bottom) / 2 - 20) <= 4);

    // Hidden, it draws nothing.
    view.setAlpha(0.0);
    image.fill(Qt::transparent);
    view.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    QCOMPARE(qAlpha(image.pixel(200, 20)), 0);
}

void TestAlertView::actionButton() {
    TBServices services;
    TBAlertView view;
    view.resize(600, 40);
    view.setTimings(fastTimings());
    view.follow(&services);
    QSignalSpy triggered(&services, &TBServices::noticeActionTriggered);
    // The banner lets clicks through to what lies beneath it, except while it offers a button.
    QVERIFY(view.testAttribute(Qt::WA_TransparentForMouseEvents));

    TBNotice offer{"removed", TBNotice::Kind::Information, true};
    offer.action = "undo";
    offer.actionText = "Undo";
    services.post(offer);
    // isHidden() gives the button's own state, whereas isVisible() would also depend on the parent
    // being on screen.
    QVERIFY(!view.actionButton()->isHidden());
    QCOMPARE(view.actionButton()->text(), QString("Undo"));
    QVERIFY(!view.testAttribute(Qt::WA_TransparentForMouseEvents)); // takes the click
    QVERIFY(view.actionButton()->geometry().right() < 600);
    QCOMPARE(view.timer()->interval(), 400); // longer than a plain notice's 150

    view.actionButton()->click();
    QCOMPARE(triggered.size(), 1);
    QCOMPARE(triggered.at(0).at(0).toString(), QString("undo"));
    QVERIFY(!view.isShown());
    QVERIFY(view.actionButton()->isHidden());
    QVERIFY(view.testAttribute(Qt::WA_TransparentForMouseEvents));

    // A plain notice that replaces an offer takes its button away.
    services.post(offer);
    // The offer is replaced while its button is still showing. Both the button and its 400 ms
    // interval have to go, otherwise the plain notice would keep a stale action.
    services.post("next", TBNotice::Kind::Information, true);
    QVERIFY(view.actionButton()->isHidden());
    QCOMPARE(view.timer()->interval(), 150);
}

QTEST_MAIN(TestAlertView)
#include "tst_alertview.moc"
