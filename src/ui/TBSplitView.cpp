/*
 * Lays two panes one above the other and keeps the upper one from being squeezed below
 * kMinPaneHeight. setPanes must run first: with fewer than two panes, repairPanes and
 * restoreFrames do nothing. restoreFrames either applies the stored heights at once or, while the
 * view is hidden, parks them in m_pendingSizes for showEvent. After a resize, and after parked
 * sizes are applied, repairPanes has the last word on the divider.
 */
#include "ui/TBSplitView.h"

#include <QJsonValue>
#include <QResizeEvent>

#include <limits>
#include <utility>

TBSplitView::TBSplitView(QWidget *parent) : QSplitter(Qt::Vertical, parent) {
    setChildrenCollapsible(false);
    setHandleWidth(5);
}

void TBSplitView::setPanes(QWidget *resultsPane, QWidget *downloadsPane) {
    addWidget(resultsPane);
    addWidget(downloadsPane);
    resultsPane->setMinimumHeight(kMinPaneHeight);
    downloadsPane->setMinimumHeight(kMinPaneHeight);
    // Only the results pane is resized when the split view's height changes.
    setStretchFactor(0, 1);
    setStretchFactor(1, 0);
}

void TBSplitView::repairPanes() {
    if (count() < 2) {
        return;
    }
    const QList<int> current = sizes();
    const int available = height() - handleWidth();
    if (current.at(0) >= kMinPaneHeight || available <= 0) {
        return;
    }
    const int top = kMinPaneHeight;
    // With a height of 300 and a handle of 5, 295 is left: 130 goes on top and 165 below. With
    // only 100 left the subtraction gives -30, so the lower pane is asked for 0.
    const int bottom = std::max(0, available - top);
    setSizes({top, bottom});
}

QJsonObject TBSplitView::rectToJson(const QRect &rect) {
    return QJsonObject{{QStringLiteral("x"), rect.x()},
                       {QStringLiteral("y"), rect.y()},
                       {QStringLiteral("width"), rect.width()},
                       {QStringLiteral("height"), rect.height()}};
}

bool TBSplitView::rectFromJson(const QJsonObject &json, QRect *rect) {
    const QStringList keys{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("width"),
                           QStringLiteral("height")};
    for (const QString &key : keys) {
        if (!json.value(key).isDouble()) {
            return false;
        }
    }
    const int x = json.value(keys[0]).toInt();
    const int y = json.value(keys[1]).toInt();
    const int width = json.value(keys[2]).toInt();
    const int height = json.value(keys[3]).toInt();
    if (width < 0 || height < 0) {
        return false;
    }
    // QRect keeps the far edges (x + width - 1, y + height - 1) as ints.
    const auto edgeFits = [](int start, int length) {
        // Added in 64 bits, since the int sum could overflow: x = 2147483647 fits with width 1 but
        // not with width 2.
        const qint64 edge = qint64(start) + length - 1;
        return edge >= std::numeric_limits<int>::min() && edge <= std::numeric_limits<int>::max();
    };
    if (!edgeFits(x, width) || !edgeFits(y, height)) {
        return false;
    }
    *rect = QRect(x, y, width, height);
    return true;
}

void TBSplitView::restoreFrames(const QRect &top, const QRect &bottom) {
    if (count() < 2) {
        return;
    }
    const QList<int> sizes{std::max(top.height(), kMinPaneHeight), std::max(bottom.height(), kMinPaneHeight)};
    if (!isVisible()) {
        m_pendingSizes = sizes;
        return;
    }
    setSizes(sizes);
}

void TBSplitView::showEvent(QShowEvent *event) {
    QSplitter::showEvent(event);
    if (!m_pendingSizes.isEmpty()) {
        // Emptied as it is applied, so hiding and showing the view again does not undo a divider
        // the user has moved since.
        setSizes(std::exchange(m_pendingSizes, {}));
        repairPanes();
    }
}

void TBSplitView::resizeEvent(QResizeEvent *event) {
    QSplitter::resizeEvent(event);
    repairPanes();
}
