/*
 * Sends synthetic enter and leave events to a HoverButtonView and checks the picture, title
 * colour, hover flag and cursor that result. Icons are compared by cache key, which copies of one
 * QIcon share, so a match means the same picture and not just a similar one. The button is not
 * shown in these tests; the events go straight to it.
 */
#include "ui/HoverButtonView.h"
#include "ui/TBColor.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPixmap>
#include <QTest>

namespace {

QIcon solid(Qt::GlobalColor color) {
    QPixmap pixmap(8, 8);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// sendEvent delivers before it returns, so the event can live on the stack and the caller can
// check the button at once.
void enter(QWidget *w) {
    QEnterEvent event(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(w, &event);
}

void leave(QWidget *w) {
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(w, &event);
}

const QColor hoverColor(0x00, 0x99, 0xDC);
const QColor normalColor(0x9D, 0xAB, 0xB4);

// Names the Active group outright, so the answer does not change when the button is disabled or
// its window is inactive.
QColor titleColor(const HoverButtonView &b) {
    return b.palette().color(QPalette::Active, QPalette::ButtonText);
}

} // namespace

class TestHoverButton : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void hoverSwapsAndRestoresImage();
    void disabledButtonKeepsLook();
    void disablingWhileHoveredRestoresImage();
    void cursor();
};

void TestHoverButton::hoverSwapsAndRestoresImage() {
    HoverButtonView button("Next");
    const QIcon normal = solid(Qt::gray), alternate = solid(Qt::blue);
    button.setImage(normal);
    button.setAlternateImage(alternate);
    QCOMPARE(titleColor(button), normalColor);

    // The second round proves that leaving restores enough state for the next hover to swap again.
    for (int round = 0; round < 2; ++round) {
        enter(&button);
        QVERIFY(button.mouseHover());
        QCOMPARE(button.image().cacheKey(), alternate.cacheKey());
        QCOMPARE(button.imageTmp().cacheKey(), normal.cacheKey());
        QCOMPARE(titleColor(button), hoverColor);

        leave(&button);
        QVERIFY(!button.mouseHover());
        QCOMPARE(button.image().cacheKey(), normal.cacheKey());
        QVERIFY(button.imageTmp().isNull());
        QCOMPARE(titleColor(button), normalColor);
    }
}

void TestHoverButton::disabledButtonKeepsLook() {
    HoverButtonView button;
    const QIcon normal = solid(Qt::gray);
    button.setImage(normal);
    button.setAlternateImage(solid(Qt::blue));
    button.setEnabled(false);

    enter(&button);
    // The hover flag follows the mouse even while disabled; only the picture and the colour stay
    // put.
    QVERIFY(button.mouseHover());
    QCOMPARE(button.image().cacheKey(), normal.cacheKey());
    QCOMPARE(titleColor(button), normalColor);
    leave(&button);
    QVERIFY(!button.mouseHover());
    QCOMPARE(button.image().cacheKey(), normal.cacheKey());
}

void TestHoverButton::disablingWhileHoveredRestoresImage() {
    HoverButtonView button;
    const QIcon normal = solid(Qt::gray), alternate = solid(Qt::blue);
    button.setImage(normal);
    button.setAlternateImage(alternate);

    enter(&button);
    button.setEnabled(false);
    // Disabling alone puts the picture back, before any leave event, while the hover flag and
    // title colour remain.
    QCOMPARE(button.image().cacheKey(), normal.cacheKey());
    QVERIFY(button.mouseHover());
    QCOMPARE(titleColor(button), hoverColor);

    leave(&button);
    QCOMPARE(titleColor(button), hoverColor); // kept until the enabled button is entered and left
    QCOMPARE(button.image().cacheKey(), normal.cacheKey());

    button.setEnabled(true);
    enter(&button);
    QCOMPARE(button.image().cacheKey(), alternate.cacheKey());
    leave(&button);
    QCOMPARE(button.image().cacheKey(), normal.cacheKey());
    QCOMPARE(titleColor(button), normalColor);
}

void TestHoverButton::cursor() {
    HoverButtonView button;
    QCOMPARE(button.cursor().shape(), Qt::ArrowCursor);
    button.setNeedHandCursor(true);
    QCOMPARE(button.cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(button.buttonCursor());
}

QTEST_MAIN(TestHoverButton)
#include "tst_hoverbutton.moc"
