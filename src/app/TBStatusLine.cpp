/*
 * Writes the status bar text anew from the result list, the search requests and the download queue
 * whenever one of them reports a change. Most signals run update() directly; the probes' answers
 * go through updateSoon(), which folds a burst into a single update. update() collects the parts
 * in a fixed order, decides whether the link is offered and appends what downloadsText() returns.
 * That last call also controls m_refresh, so the one-second timer runs just while a download does.
 */
#include "app/TBStatusLine.h"

#include "app/TBMainWindow.h"
#include "application/TBApplication.h"
#include "core/TBAudioItem.h"
#include "core/TBTranslations.h"
#include "downloads/TBDownloadItem.h"
#include "downloads/TBDownloadQueue.h"
#include "search/TBResultList.h"
#include "search/TBSearchRequests.h"
#include "ui/TBDownloadsModel.h"

#include <QLabel>
#include <QLocale>
#include <QStatusBar>

#include <algorithm>

TBStatusLine::TBStatusLine(TBMainWindow *window) : QObject(window), m_window(window) {
    m_label = new QLabel(window->statusBar());
    m_label->setObjectName(QStringLiteral("statusLine"));
    window->statusBar()->addWidget(m_label, 1);
    m_more = new QLabel(window->statusBar());
    m_more->setObjectName(QStringLiteral("fetchRestLink"));
    m_more->setTextFormat(Qt::RichText);
    m_more->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    m_more->hide();
    window->statusBar()->addPermanentWidget(m_more);
    // QLabel opens no links by itself unless told to, so a click or key press on the link arrives
    // here as a signal; the href "rest" is just a placeholder.
    connect(m_more, &QLabel::linkActivated, window->application()->searchRequests(),
            &TBSearchRequests::fetchRest);
    TBResultList *list = window->application()->resultList();
    connect(list, &TBResultList::resultsChanged, this, &TBStatusLine::update);
    m_answers.setSingleShot(true);
    m_answers.setInterval(AnswersRefreshMs);
    connect(&m_answers, &QTimer::timeout, this, &TBStatusLine::update);
    connect(list, &QAbstractItemModel::dataChanged, this, &TBStatusLine::updateSoon);
    connect(list, &TBResultList::probeFinished, this, &TBStatusLine::updateSoon);
    // The withheld count of a new list is known only once its search has finished.
    connect(window->application()->searchRequests(), &TBSearchRequests::searchFinished, this,
            &TBStatusLine::update);
    connect(window->application()->searchRequests(), &TBSearchRequests::restFetched, this,
            &TBStatusLine::update);
    connect(window->application()->searchRequests(), &TBSearchRequests::searchProcessChanged, this,
            &TBStatusLine::update);
    m_downloads = window->application()->downloadQueue();
    connect(m_downloads, &TBDownloadQueue::entryChanged, this, &TBStatusLine::update);
    connect(m_downloads, &TBDownloadQueue::rowInserted, this, &TBStatusLine::update);
    connect(m_downloads, &TBDownloadQueue::rowRemoved, this, &TBStatusLine::update);
    connect(m_downloads, &TBDownloadQueue::listReset, this, &TBStatusLine::update);
    // A stalled download reports nothing: its speed is told again every second.
    m_refresh.setInterval(1000);
    connect(&m_refresh, &QTimer::timeout, this, &TBStatusLine::update);
    // Comes last because update() writes to both labels and reads m_downloads, which are set
    // above.
    update();
}

void TBStatusLine::updateSoon() {
    // A running timer is left alone: restarting it would push the update back with each answer,
    // and a steady stream would hold it off. Answers at 0, 5 and 10 ms give one update at about 16
    // ms.
    if (!m_answers.isActive())
        m_answers.start();
}

void TBStatusLine::update() {
    // Everything is recounted below, so an update still waiting has nothing to add.
    m_answers.stop();
    const TBResultList *search = m_window->application()->resultList();
    const QLocale locale(TBTranslations::installedLanguage());
    const auto number = [&locale](qint64 n) { return locale.toString(n); };
    const QList<TBAudioItemPtr> &results = search->results();
    QStringList parts;
    // An empty list still gets its count when tracks are hidden: 0 shown and 12 filtered out gives
    // both numbers instead of a blank line.
    if (!results.isEmpty() || !search->filteredItems().isEmpty() || search->hiddenByCopyright() > 0) {
        //% "Tracks: %@"
        parts.append(tbFormat("STATUS_TRACKS", number(results.size())));
        if (!search->filteredItems().isEmpty())
            //% "hidden by the filter: %@"
            parts.append(tbFormat("STATUS_HIDDEN_BY_FILTER", number(search->filteredItems().size())));
        if (search->hiddenByCopyright() > 0)
            //% "withheld by the rights holders: %@"
            parts.append(tbFormat("STATUS_HIDDEN_BY_RIGHTS", number(search->hiddenByCopyright())));
        // A size above 0 counts as known. This walks the whole list on each update, which is why
        // the probes' answers are gathered first.
        const qint64 known = std::count_if(results.cbegin(), results.cend(),
                                           [](const TBAudioItemPtr &track) { return track->size() > 0; });
        // The part disappears once the last size is known.
        if (known < results.size())
            //% "Sizes: %@ of %@"
            parts.append(tbFormat("STATUS_SIZES", number(known), number(results.size())));
        if (search->hasMore())
            //% "listed %@ of %@"
            parts.append(tbFormat("STATUS_LISTED_OF", number(search->listed()), number(search->total())));
    }
    // While the rest is being fetched the link waits.
    const bool offer = search->hasMore() && !m_window->application()->searchRequests()->isFetchingRest();
    if (offer)
        //% "Fetch the rest"
        m_more->setText(
            QStringLiteral("<a href=\"rest\">%1</a>").arg(tbText("STATUS_FETCH_REST").toHtmlEscaped()));
    // The text is set only when the link is offered; otherwise the label keeps its old text,
    // unseen.
    m_more->setVisible(offer);
    if (const QString downloads = downloadsText(); !downloads.isEmpty())
        parts.append(downloads);
    m_label->setText(parts.join(QStringLiteral(" · ")));
}

QString TBStatusLine::downloadsText() {
    int running = 0;
    std::optional<double> speed;
    // -1 means unknown and stays so for the rest of the loop: 10 MB with 4 MB done gives 6 MB
    // left, a download of unknown size then gives -1, and later ones cannot bring it back.
    qint64 bytesLeft = 0;
    for (const TBDownloadItem *item : m_downloads->downloads()) {
        if (item->status() != DownloadStatusDownloading)
            continue;
        ++running;
        // The speed stays unset until a running download has a measured rate, so an unmeasured
        // speed is not passed on as zero.
        if (const std::optional<double> own = item->rate().bytesPerSecond())
            speed = speed.value_or(0.0) + *own;
        // One of unknown size leaves the end unknown.
        bytesLeft =
            item->size() > 0 && bytesLeft >= 0 ? bytesLeft + item->size() - item->sizeDownloaded() : -1;
    }
    if (running == 0) {
        m_refresh.stop();
        return QString();
    }
    // Starting an active QTimer restarts its interval, so frequent changes in the queue would keep
    // putting the next tick off.
    if (!m_refresh.isActive())
        m_refresh.start();
    //% "Downloading: %@"
    const QString count =
        tbFormat("STATUS_DOWNLOADING", QLocale(TBTranslations::installedLanguage()).toString(running));
    const QString transfer = TBDownloadsModel::transferText(speed, bytesLeft);
    return transfer.isEmpty() ? count : count + QStringLiteral(" · ") + transfer;
}
