#pragma once

#include <QList>
#include <QWidget>

class QPushButton;
class TBApplication;
class TBPlayQueue;
class TBPlayQueueModel;
class TBPlayQueueView;

// The pane beside the downloads that shows the play queue: its table
// (TBPlayQueueView over a TBPlayQueueModel) and a Clear button below it, in
// the row of the download buttons. A track chosen in it is asked to play with
// playRequested; the window attaches it to the application, whose player
// plays it.
class TBPlayQueuePane : public QWidget {
    Q_OBJECT
public:
    explicit TBPlayQueuePane(TBPlayQueue *queue, QWidget *parent = nullptr);

    // A track chosen in the pane plays through the application's player controller.
    void attach(TBApplication *app);

    TBPlayQueueView *view() const { return m_view; }
    TBPlayQueueModel *model() const { return m_model; }
    QPushButton *clearButton() const { return m_clear; }
    // Its controls in the order Tab visits them.
    QList<QWidget *> tabOrder() const;

Q_SIGNALS:
    // The waiting track at this index of the queue is to play now.
    void playRequested(qsizetype index);

private:
    TBPlayQueueModel *m_model = nullptr;
    TBPlayQueueView *m_view = nullptr;
    QPushButton *m_clear = nullptr;
};
