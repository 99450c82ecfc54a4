#pragma once

#include "core/TBActionsCellRef.h"
#include "ui/TBActionsCell.h"

#include <QList>
#include <QTableView>

#include <functional>

class TBActionsCellDelegate;
class TBResultsModel;
class TBTextCellDelegate;

// The results table: one row per found track over a TBResultsModel, painted
// by delegates (no widget per row).
//
// - The actions cell shows a row's play (or pause) and download buttons; a
//   click on one emits playButtonClicked / pauseButtonClicked /
//   downloadButtonClicked with the row and its track.
// - Hover: the row under the pointer (hoverRow) shows black buttons and "?"
//   for an unknown bitrate or size. Only the "Actions", "Kbps" and "Size"
//   cells of the rows whose hover state changes are redrawn. The hover
//   follows scrolling and ends when the pointer leaves.
// - The row of the current track has a light band across it unless selected;
//   selected rows have the colour "c8e6f4"; text stays black.
//
//     auto *table = new TBResultsTableView;
//     table->setModel(resultsModel);
//     table->setCurrentRowTest([this](int row) { return isCurrentAudioRow(row); });
//     table->setPlayingTest([this](const TBAudioItem &t) { return ...t is current and playing...; });
//     connect(table, &TBResultsTableView::playButtonClicked, player,
//     &TBPlayerController::playFromActionsCell);
class TBResultsTableView : public QTableView {
    Q_OBJECT
public:
    // Whether a row holds the current track.
    using CurrentRowTest = std::function<bool(int row)>;
    // Whether a track is the current one and the player is running.
    using PlayingTest = std::function<bool(const TBAudioItem &audioItem)>;

    explicit TBResultsTableView(QWidget *parent = nullptr);

    void setCurrentRowTest(CurrentRowTest test);
    void setPlayingTest(PlayingTest test);

    // Takes a TBResultsModel (other models show no actions and no hover
    // texts) and sets the columns' delegates and widths.
    void setModel(QAbstractItemModel *model) override;
    TBResultsModel *resultsModel() const;

    // The row under the pointer and the row whose hover look was last drawn;
    // -1 for none.
    int hoverRow() const { return m_hoverRow; }
    int prevRow() const { return m_prevRow; }

    // The actions cell of a row as it is drawn now.
    TBActionsCell actionsCell(int row) const;
    // The button of the actions cell under a point of the viewport, and its row.
    TBActionsCell::Button actionButtonAt(const QPoint &point, int *row = nullptr) const;

    // Redraws the "Actions", "Kbps" and "Size" cells of a row.
    void reloadActionButtonsOnHoverRow(int row);
    // Ends the hover look.
    void clearMouseHoverInfo();
    // Takes the row under the pointer again, as after the rows moved beneath
    // a still pointer (scrolling, resizing, a reload).
    void updateTrackingAreas();
    // Redraws the rows after the current track or the player's state changed
    // (the band, the pause button, the black play button).
    void reloadPlayState();
    // The first row at the top of the viewport (0 when there is none) and
    // how many rows the viewport's height holds.
    int firstVisibleRow() const;
    int visibleRowCount() const;
    // Whether Alt is held, which makes a double click download instead of
    // play: the table follows every key event of the application.
    bool isAltHeld() const { return m_altHeld; }
    // While on (the rows are a playlist of the user's), a row dragged with the left button onto
    // another row asks to move there (rowDragged) instead of extending the selection.
    void setRowDragging(bool on);
    bool rowDragging() const { return m_rowDragging; }
    // What the table says while it has no rows.
    void setEmptyText(const QString &text);
    QString emptyText() const { return m_emptyText; }

Q_SIGNALS:
    // The play button of a row whose track is not playing.
    void playButtonClicked(const TBActionsCellRef &cell);
    // The pause button of the row whose track is playing.
    void pauseButtonClicked(const TBActionsCellRef &cell);
    // The download button of a row.
    void downloadButtonClicked(const TBActionsCellRef &cell);
    // The row `from` was dragged onto the row `to`.
    void rowDragged(int from, int to);
    // The rows the viewport shows changed: scrolled or resized.
    void visibleRowsChanged(int first, int count);

protected:
    // Every hover redraw asks for the repaint of one cell's rectangle
    // (viewport coordinates) here.
    virtual void updateCell(const QRect &rect);

    void paintEvent(QPaintEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString m_emptyText;
    void pointerMoved(const QPoint &point);
    void pointerLeft();
    void evaluateHover();
    void setModelHoverRow(int row);
    void updateCursor();
    void modelRowsChanged();
    void pressButton(const QPoint &point);
    void activate(int row, TBActionsCell::Button button);

    CurrentRowTest m_isCurrentRow;
    PlayingTest m_isPlaying;
    TBActionsCellDelegate *m_actionsDelegate = nullptr;
    TBTextCellDelegate *m_textDelegate = nullptr;
    QList<QMetaObject::Connection> m_modelConnections;

    int m_hoverRow = -1;
    int m_prevRow = -1;
    bool m_rowDragging = false;
    // The row pressed while dragging is on, where the press was, and whether the drag has begun.
    int m_dragRow = -1;
    QPoint m_dragStart;
    bool m_dragging = false;
    // The pointer's last place in the viewport, while it is over it.
    QPoint m_pointer;
    bool m_pointerInside = false;
    // The button pressed and not yet released, with its row.
    TBActionsCell::Button m_pressedButton = TBActionsCell::NoButton;
    int m_pressedRow = -1;
    bool m_altHeld = false;
};
