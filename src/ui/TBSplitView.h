#pragma once

#include <QJsonObject>
#include <QList>
#include <QRect>
#include <QSplitter>

// The main window's content: results above, downloads below. Each pane keeps
// at least kMinPaneHeight; a change of the window's height goes to the results
// pane alone, and a window made too small for both gives way at the expense of
// the download pane.
class TBSplitView : public QSplitter {
    Q_OBJECT
public:
    static constexpr int kMinPaneHeight = 130;

    explicit TBSplitView(QWidget *parent = nullptr);

    void setPanes(QWidget *resultsPane, QWidget *downloadsPane);
    QWidget *resultsPane() const { return widget(0); }
    QWidget *downloadsPane() const { return widget(1); }

    // Divider limits in the split view's own coordinates.
    int minimumDividerPosition() const { return kMinPaneHeight; }
    int maximumDividerPosition() const { return height() - kMinPaneHeight; }

    // Restores the results pane to its smallest height when it was squeezed
    // below it, giving the rest to the download pane.
    void repairPanes();

    // Pane frames as stored in the settings ("Top Frame Rect", "Bottom Frame Rect").
    static QJsonObject rectToJson(const QRect &rect);
    static bool rectFromJson(const QJsonObject &json, QRect *rect);
    // Applies stored frames: only the heights matter to a vertical split.
    // Before the split view is first shown its height is not known yet, so
    // the frames wait until then.
    void restoreFrames(const QRect &top, const QRect &bottom);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QList<int> m_pendingSizes;
};
