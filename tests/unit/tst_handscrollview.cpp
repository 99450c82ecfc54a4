/*
 * Drives a real, shown scroll view through its automatic panning and checks the order of its
 * states together with the scroll position at each change. makeView() builds a 100-pixel view and
 * connects a recorder to stateChanged, which fills m_steps; the tests then switch panning on and
 * wait in the event loop until the expected states have been reached. The text width must be set
 * before switching on, and short times replace the normal ones so that a whole cycle fits into the
 * wait. init() and cleanup() give each test an empty record and no leftover view.
 */
#include "ui/TBHandScrollView.h"

#include <QScrollBar>
#include <QTest>

#include <chrono>
#include <limits>
#include <memory>

using namespace std::chrono_literals;
using State = TBHandScrollView::State;

// The panning scroll view: wait, pan right, pause, pan left, pause, ...;
// where the ends are; switching off at each stage; nothing to pan.
class TestHandScrollView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void defaults();
    void pansBackAndForth_data();
    void pansBackAndForth();
    void switchingOff_data();
    void switchingOff();
    void nothingToPan_data();
    void nothingToPan();

private:
    // A view 100 pixels wide over content of the given width.
    void makeView(int contentWidth);
    // Switches on and makes the pans and pauses short.
    void switchOnQuickly();

    // Stays null until makeView() runs; defaults() uses a view of its own instead.
    std::unique_ptr<TBHandScrollView> m_view;
    // The state changes, each with the scroll position when it happened.
    QList<QPair<State, int>> m_steps;
};

void TestHandScrollView::init() {
    m_steps.clear();
}

// Runs after a failed test as well, so a view that is still panning can't go on adding steps to
// the next test's record.
void TestHandScrollView::cleanup() {
    m_view.reset();
}

void TestHandScrollView::makeView(int contentWidth) {
    m_view = std::make_unique<TBHandScrollView>();
    // A frame or a visible scroll bar would take pixels from the viewport, and the expected ends
    // are worked out from exactly 100. The check of the viewport's width below guards this.
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    content->setFixedSize(contentWidth, 20);
    m_view->setWidget(content);
    m_view->resize(100, 20);
    m_view->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    QCOMPARE(m_view->viewport()->width(), 100);
    // Connected last, so changes during the set-up aren't recorded. The position is read inside
    // the signal, while the view is still at the point of change; reading it later would give a
    // position further on.
    connect(m_view.get(), &TBHandScrollView::stateChanged, m_view.get(), [this](State state) {
        m_steps.append({state, m_view->horizontalScrollBar()->value()});
    });
}

void TestHandScrollView::switchOnQuickly() {
    m_view->setPauseInterval(10ms);
    m_view->setAutoscroll(true);
    // Comes after setAutoscroll() because a view just switched on has a duration worked out from
    // its pan, 30 seconds for 300 pixels, which would outlast the test's wait.
    m_view->setDuration(0.03f);
}

void TestHandScrollView::defaults() {
    TBHandScrollView view;
    QVERIFY(!view.autoscroll());
    QCOMPARE(view.widthOfText(), 0.0f);
    QCOMPARE(view.duration(), 0.0f);
    QCOMPARE(view.pauseInterval(), 2000ms);
    QCOMPARE(view.state(), State::Idle);
    QVERIFY(!view.isPanScheduled());
    // property() looks names up at run time and returns an invalid value for an unknown one, so a
    // renamed property would show up here and not when compiling.
    QVERIFY(view.property("autoscroll").isValid());
    QVERIFY(view.property("duration").isValid());
    QVERIFY(view.property("widthOfText").isValid());
}

// The right end is the smaller of content and text width, less the 100 pixels of the view: 400 -
// 100 = 300, 250 - 100 = 150. The duration follows from it at ten pixels a second, so 300 pixels
// take 30 seconds.
void TestHandScrollView::pansBackAndForth_data() {
    QTest::addColumn<int>("contentWidth");
    QTest::addColumn<float>("widthOfText");
    QTest::addColumn<int>("rightEnd");
    QTest::addColumn<float>("duration");

    QTest::newRow("text as wide as the content") << 400 << 400.0f << 300 << 30.0f;
    QTest::newRow("text narrower than the content") << 400 << 250.0f << 150 << 15.0f;
    // The content's end bounds the pan.
    QTest::newRow("text wider than the content") << 250 << 400.0f << 150 << 15.0f;
}

void TestHandScrollView::pansBackAndForth() {
    QFETCH(int, contentWidth);
    QFETCH(float, widthOfText);
    QFETCH(int, rightEnd);
    QFETCH(float, duration);

    makeView(contentWidth);
    m_view->setWidthOfText(widthOfText);
    QCOMPARE(m_view->panExtent(), rightEnd);
    m_view->setPauseInterval(10ms);
    m_view->setAutoscroll(true);
    // Ten pixels a second.
    QCOMPARE(m_view->duration(), duration);
    QCOMPARE(m_view->state(), State::Waiting);
    QVERIFY(m_view->isPanScheduled());
    m_view->setDuration(0.03f);

    // Waits for at least six steps, since the panning repeats and more may have arrived by the
    // time the condition is checked. The comparison below takes just the first six: one full cycle
    // and the start of the next.
    QTRY_VERIFY(m_steps.size() >= 6);
    const QList<QPair<State, int>> expected{
        {State::Waiting, 0},           {State::PanningRight, 0},
        {State::PauseRight, rightEnd}, {State::PanningLeft, rightEnd},
        {State::PauseLeft, 0},         {State::PanningRight, 0},
    };
    QCOMPARE(m_steps.mid(0, 6), expected);
}

void TestHandScrollView::switchingOff_data() {
    QTest::addColumn<State>("offIn");
    QTest::addColumn<int>("restsAt");

    QTest::newRow("while waiting") << State::Waiting << 0;
    // A pan under way finishes.
    QTest::newRow("while panning right") << State::PanningRight << 300;
    QTest::newRow("in the pause at the right") << State::PauseRight << 300;
    QTest::newRow("while panning left") << State::PanningLeft << 0;
}

void TestHandScrollView::switchingOff() {
    QFETCH(State, offIn);
    QFETCH(int, restsAt);

    makeView(400);
    m_view->setWidthOfText(400.0f);
    // Must be connected before switching on, as Waiting is announced from within
    // setAutoscroll(true). For that row the view is thus switched off while the call that switches
    // it on is still running.
    const QMetaObject::Connection off =
        connect(m_view.get(), &TBHandScrollView::stateChanged, m_view.get(), [this, offIn](State state) {
            if (state == offIn)
                m_view->setAutoscroll(false);
        });
    switchOnQuickly();
    // The Idle from before the start can't satisfy this early, because switching on has already
    // moved the state to Waiting.
    QTRY_COMPARE(m_view->state(), State::Idle);
    QVERIFY(!m_view->autoscroll());
    QVERIFY(!m_view->isPanScheduled());
    QCOMPARE(m_view->horizontalScrollBar()->value(), restsAt);
    QCOMPARE(m_steps.last(), qMakePair(State::Idle, restsAt));

    // Switched on again, it starts over from where it rests.
    disconnect(off);
    m_view->setAutoscroll(true);
    QCOMPARE(m_view->state(), State::Waiting);
    QVERIFY(m_view->isPanScheduled());
}

void TestHandScrollView::nothingToPan_data() {
    QTest::addColumn<int>("contentWidth");
    QTest::addColumn<float>("widthOfText");

    QTest::newRow("text narrower than the view") << 400 << 60.0f;
    QTest::newRow("text as wide as the view") << 400 << 100.0f;
    // The content bounds the pan here: 80 - 100 is negative and must come out as an extent of 0.
    QTest::newRow("content narrower than the view") << 80 << 400.0f;
    QTest::newRow("no width given") << 400 << 0.0f;
    // Not a number compares false with everything, so a check such as "narrower than the view"
    // wouldn't catch it.
    QTest::newRow("width not a number") << 400 << std::numeric_limits<float>::quiet_NaN();
}

void TestHandScrollView::nothingToPan() {
    QFETCH(int, contentWidth);
    QFETCH(float, widthOfText);

    makeView(contentWidth);
    m_view->setWidthOfText(widthOfText);
    QCOMPARE(m_view->panExtent(), 0);
    m_view->setAutoscroll(true);
    // The setting stays on although nothing moves: autoscroll() tells what was asked for, state()
    // what is happening.
    QVERIFY(m_view->autoscroll());
    QCOMPARE(m_view->duration(), 0.0f);
    QCOMPARE(m_view->state(), State::Idle);
    QVERIFY(!m_view->isPanScheduled());
    QVERIFY(m_steps.isEmpty());
    QCOMPARE(m_view->horizontalScrollBar()->value(), 0);
}

QTEST_MAIN(TestHandScrollView)
#include "tst_handscrollview.moc"
