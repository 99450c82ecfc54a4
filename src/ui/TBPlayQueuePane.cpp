/*
 * Stacks the queue's table above a Clear button and wires both to the queue. The button empties
 * the queue directly, while a request to play passes from the view through the pane's own signal
 * to the player controller, once attach has connected it.
 */
#include "ui/TBPlayQueuePane.h"

#include "application/TBApplication.h"
#include "player/TBPlayQueue.h"
#include "player/TBPlayerController.h"
#include "ui/TBPlayQueueModel.h"
#include "ui/TBPlayQueueView.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

QList<QWidget *> TBPlayQueuePane::tabOrder() const {
    return {m_view, m_clear};
}

TBPlayQueuePane::TBPlayQueuePane(TBPlayQueue *queue, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("playQueuePane"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_model = new TBPlayQueueModel(queue, this);
    m_view = new TBPlayQueueView(this);
    m_view->setModel(m_model);
    //% "Nothing queued. Select tracks and press Shift+Return to add them,"
    //% " Ctrl+Shift+Return to play them next."
    m_view->setEmptyText(qtTrId("EMPTY_QUEUE"));
    // The stretch gives the table all spare height; the button row keeps its own.
    layout->addWidget(m_view, 1);
    connect(m_view, &TBPlayQueueView::playRequested, this, &TBPlayQueuePane::playRequested);

    auto *buttons = new QWidget(this);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(10, 6, 10, 6);
    //% "Clear Queue"
    m_clear = new QPushButton(qtTrId("QUEUE_CLEAR"), buttons);
    m_clear->setObjectName(QStringLiteral("queueClearButton"));
    m_clear->setCursor(Qt::PointingHandCursor);
    row->addStretch(1);
    row->addWidget(m_clear);
    layout->addWidget(buttons);

    // Also run once by hand below, because changed tells only of later changes. Without a queue
    // the button stays disabled.
    const auto update = [this, queue] { m_clear->setEnabled(queue && !queue->isEmpty()); };
    if (queue) {
        connect(m_clear, &QPushButton::clicked, queue, &TBPlayQueue::clear);
        connect(queue, &TBPlayQueue::changed, this, update);
    }
    update();
}

void TBPlayQueuePane::attach(TBApplication *app) {
    connect(this, &TBPlayQueuePane::playRequested, app->playerController(), &TBPlayerController::playQueued);
}
