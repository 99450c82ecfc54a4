#pragma once

#include <QList>
#include <QTableView>

class QAction;
class TBPlayQueueModel;

// The play queue's table over a TBPlayQueueModel, in the look of the other
// tables, the playing row with the current track's band. Its keys:
// Ctrl+Up / Ctrl+Down move the selected tracks a place up or down, Delete
// removes them, Return (like a double click) plays the track of the current
// row at once. Rows are dragged to another place with the mouse.
class TBPlayQueueView : public QTableView {
    Q_OBJECT
public:
    explicit TBPlayQueueView(QWidget *parent = nullptr);

    // Sets the columns for a TBPlayQueueModel (other models are shown as they come).
    void setModel(QAbstractItemModel *model) override;
    void setEmptyText(const QString &text);
    QString emptyText() const { return m_emptyText; }

    QAction *moveUpAction() const { return m_moveUp; }
    QAction *moveDownAction() const { return m_moveDown; }
    QAction *removeAction() const { return m_remove; }
    QAction *playAction() const { return m_play; }

Q_SIGNALS:
    // The waiting track at this index of the queue is to play now.
    void playRequested(qsizetype index);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<int> selectedRowList() const;
    void selectRows(const QList<int> &rows);
    void shiftSelection(int step);
    void playRow(int row);
    QAction *makeAction(const QKeySequence &key, const QString &objectName);

    TBPlayQueueModel *m_model = nullptr;
    QString m_emptyText;
    QAction *m_moveUp = nullptr;
    QAction *m_moveDown = nullptr;
    QAction *m_remove = nullptr;
    QAction *m_play = nullptr;
};
