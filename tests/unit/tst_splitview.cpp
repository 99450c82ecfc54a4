/*
 * Checks the two-pane split view: the 130 pixel minimum of each pane, how a change of height is
 * shared between them, and how saved frames are restored and decoded. The layout tests show a real
 * window, because sizes settle only once it is laid out; those that resize it afterwards wait with
 * QTRY_COMPARE. The encoding test needs no window and works on JSON objects alone.
 */
#include "ui/TBSplitView.h"

#include <QJsonObject>
#include <QTest>
#include <QVBoxLayout>

class TestSplitView : public QObject {
    Q_OBJECT

    struct Fixture {
        // The split view owns its panes once they are added.
        TBSplitView split;
        Fixture() {
            split.setPanes(new QWidget, new QWidget);
            split.resize(600, 600);
            // 400 + 195 leaves 5 of the 600 pixels for the divider, so the sizes fit and need no
            // scaling.
            split.setSizes({400, 195});
            split.show();
            QVERIFY(QTest::qWaitForWindowExposed(&split));
        }
    };

private Q_SLOTS:
    void dividerStopsAtPaneMinimums() {
        Fixture f;
        QCOMPARE(f.split.minimumDividerPosition(), 130);
        // The largest position is 470, measured from the top of the view, which keeps 130 free
        // below it.
        QCOMPARE(f.split.maximumDividerPosition(), 600 - 130);
        // Dragging far past either end leaves each pane at least 130 high.
        f.split.setSizes({10, 600});
        QVERIFY(f.split.sizes().at(0) >= 130);
        f.split.setSizes({600, 10});
        QVERIFY(f.split.sizes().at(1) >= 130);
    }

    void windowHeightChangesOnlyTheResultsPane() {
        Fixture f;
        // Both heights are read from the view and not taken as 400 and 195, so the test compares
        // changes and not absolute sizes.
        const int bottomBefore = f.split.sizes().at(1);
        const int topBefore = f.split.sizes().at(0);
        f.split.resize(600, 800);
        QTRY_COMPARE(f.split.sizes().at(1), bottomBefore);
        // The top pane takes the whole difference: the view grew from 600 to 800, so it gains 200.
        QCOMPARE(f.split.sizes().at(0), topBefore + 200);
        f.split.resize(600, 500);
        QTRY_COMPARE(f.split.sizes().at(1), bottomBefore);
        // Still measured against the first height: 500 is 100 less than 600. Growing and then
        // shrinking must leave no drift behind.
        QCOMPARE(f.split.sizes().at(0), topBefore - 100);
    }

    void squeezedResultsPaneIsRepaired() {
        Fixture f;
        // The coming loss of 150 would bring the top pane from 250 to 100, below its minimum.
        f.split.setSizes({250, 345});
        // The results pane would shrink to 100: it stays 130, downloads take the rest.
        f.split.resize(600, 450);
        QTRY_COMPARE(f.split.sizes().at(0), 130);
        // With a divider of 5 pixels this is 315, so the lower pane gives up the 30 that the upper
        // one could not.
        QCOMPARE(f.split.sizes().at(1), 450 - 130 - f.split.handleWidth());
    }

    void framesRestoredBeforeShowingComeBack() {
        // As at launch: the frames are applied while the window is still hidden.
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // Adding it to the layout makes the window its parent, which deletes it; it needs no
        // delete here.
        auto *split = new TBSplitView;
        split->setPanes(new QWidget, new QWidget);
        layout->addWidget(split);
        // 605 = 300 + 5 + 300, the two saved frames with the divider between them.
        window.resize(600, 605);
        split->restoreFrames(QRect(0, 0, 600, 300), QRect(0, 305, 600, 300));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(split->sizes(), (QList<int>{300, 300}));
        // Once shown, frames apply at once.
        split->restoreFrames(QRect(0, 0, 600, 200), QRect(0, 205, 600, 400));
        // No waiting here: in a visible window the new sizes must hold as soon as the call
        // returns.
        QCOMPARE(split->sizes(), (QList<int>{200, 400}));
    }

    void frameEncoding_data() {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<bool>("valid");
        // The only valid row goes through rectToJson(), so together with frameEncoding() it checks
        // the whole round trip.
        QTest::newRow("rect") << TBSplitView::rectToJson(QRect(0, 0, 800, 300)) << true;
        QTest::newRow("missing key") << QJsonObject{{"x", 0}, {"y", 0}, {"width", 10}} << false;
        QTest::newRow("text value") << QJsonObject{{"x", 0}, {"y", 0}, {"width", "10"}, {"height", 5}}
                                    << false;
        QTest::newRow("negative") << QJsonObject{{"x", 0}, {"y", 0}, {"width", 10}, {"height", -5}} << false;
        // Frames whose far edge lies beyond the range of int.
        QTest::newRow("x at the largest int")
            << QJsonObject{{"x", 2147483647}, {"y", 0}, {"width", 5}, {"height", 1}} << false;
        // QRect keeps its bottom edge as y + height - 1 in an int. A height of 2 is the smallest
        // that overflows from the largest y, since a height of 1 ends exactly on it.
        QTest::newRow("y at the largest int")
            << QJsonObject{{"x", 0}, {"y", 2147483647}, {"width", 5}, {"height", 2}} << false;
        // A width of 0 puts the right edge at x - 1, one below the smallest int. That number is
        // written as a subtraction because 2147483648 alone does not fit an int.
        QTest::newRow("empty at the smallest int")
            << QJsonObject{{"x", -2147483647 - 1}, {"y", 0}, {"width", 0}, {"height", 1}} << false;
    }
    void frameEncoding() {
        QFETCH(QJsonObject, json);
        QFETCH(bool, valid);
        QRect rect;
        QCOMPARE(TBSplitView::rectFromJson(json, &rect), valid);
        if (valid) {
            // Fits the single valid row; another valid row would need an expected rectangle of its
            // own.
            QCOMPARE(rect, QRect(0, 0, 800, 300));
        }
    }
};

QTEST_MAIN(TestSplitView)
#include "tst_splitview.moc"
