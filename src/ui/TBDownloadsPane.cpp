/*
 * Builds the download list with its row of buttons and ties both to the queue, which makes the
 * decisions. Clicks, double clicks and selection changes go straight to the queue as signals. The
 * answer comes back through buttonsChanged, which sets which buttons can be pressed, and
 * scrollToTopRequested, which moves the table. The pane itself holds no download state.
 */
#include "ui/TBDownloadsPane.h"

#include "core/TBTranslations.h"
#include "downloads/TBDownloadQueue.h"
#include "ui/TBDownloadsMenu.h"
#include "ui/TBDownloadsModel.h"
#include "ui/TBDownloadsTableView.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QVBoxLayout>

QPushButton *TBDownloadsPane::makeButton(const char *textKey, const QString &objectName, QWidget *parent) {
    auto *button = new QPushButton(tbText(textKey), parent);
    button->setEnabled(false);
    button->setCursor(Qt::PointingHandCursor);
    button->setObjectName(objectName);
    return button;
}

// Follows the layout: the table first, then the buttons from left to right.
QList<QWidget *> TBDownloadsPane::tabOrder() const {
    return {m_table, m_start, m_pause, m_remove, m_selectAll};
}

TBDownloadsPane::TBDownloadsPane(TBDownloadQueue *queue, QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("downloadsView"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_model = new TBDownloadsModel(queue, this);
    m_table = new TBDownloadsTableView(this);
    m_table->setObjectName(QStringLiteral("downloadsTableView"));
    m_table->setModel(m_model);
    //% "No downloads yet. Press the arrow on a track, or select tracks and press Download Selected."
    m_table->setEmptyText(qtTrId("EMPTY_DOWNLOADS"));
    // Has to come after setModel, because a Qt item view gets a new selection model with each
    // model it is given; one fetched earlier would not be the one the user's selection changes.
    queue->setSelectionModel(m_table->selectionModel());
    layout->addWidget(m_table, 1);

    auto *buttons = new QWidget(this);
    auto *row = new QHBoxLayout(buttons);
    row->setContentsMargins(10, 6, 10, 6);
    m_start = makeButton("DOWNLOADS_START", QStringLiteral("downloadsStartButton"), buttons);
    m_pause = makeButton("DOWNLOADS_PAUSE", QStringLiteral("downloadsPauseButton"), buttons);
    m_remove = makeButton("DOWNLOADS_REMOVE", QStringLiteral("downloadsRemoveButton"), buttons);
    m_selectAll = makeButton("DOWNLOADS_SELECT_ALL", QStringLiteral("downloadsSelectAllButton"), buttons);
    row->addWidget(m_start);
    row->addWidget(m_pause);
    row->addWidget(m_remove);
    // The stretch takes the spare width, so Select All sits at the right edge, apart from the
    // other three.
    row->addStretch(1);
    row->addWidget(m_selectAll);
    layout->addWidget(buttons);

    // makeButton leaves the buttons disabled, so they stay so until the queue first emits this.
    connect(queue, &TBDownloadQueue::buttonsChanged, this, [this](const TBDownloadQueue::ButtonsState &s) {
        m_start->setEnabled(s.start);
        m_pause->setEnabled(s.pause);
        m_remove->setEnabled(s.remove);
        m_selectAll->setEnabled(s.selectAll);
    });
    connect(m_start, &QPushButton::clicked, queue, &TBDownloadQueue::clickDownloadsStartButton);
    connect(m_pause, &QPushButton::clicked, queue, &TBDownloadQueue::clickDownloadsPauseButton);
    connect(m_remove, &QPushButton::clicked, queue, &TBDownloadQueue::clickDownloadsRemoveButton);
    connect(m_selectAll, &QPushButton::clicked, queue, &TBDownloadQueue::clickDownloadsSelectAllButton);
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, queue,
            &TBDownloadQueue::updateDownloadsButtons);
    // Just the row is passed on, so a double click acts alike in whichever column it lands.
    connect(m_table, &QAbstractItemView::doubleClicked, queue,
            [queue](const QModelIndex &index) { queue->doubleClickOnDownload(index.row()); });
    connect(queue, &TBDownloadQueue::scrollToTopRequested, m_table, [this] { m_table->scrollToTop(); });
    m_menu = new TBDownloadsMenu(m_table, queue, this);
}
