#include "app/TBStatusLine.h"

#include "app/TBMainWindow.h"
#include "application/TBApplication.h"
#include "core/TBAudioItem.h"
#include "core/TBTranslations.h"
#include "search/TBResultList.h"

#include <QLabel>
#include <QLocale>
#include <QStatusBar>

#include <algorithm>

TBStatusLine::TBStatusLine(TBMainWindow *window) : QObject(window), m_window(window) {
    m_label = new QLabel(window->statusBar());
    m_label->setObjectName(QStringLiteral("statusLine"));
    window->statusBar()->addWidget(m_label, 1);
    TBResultList *list = window->application()->resultList();
    connect(list, &TBResultList::resultsChanged, this, &TBStatusLine::update);
    connect(list, &QAbstractItemModel::dataChanged, this, &TBStatusLine::update);
    connect(list, &TBResultList::probeFinished, this, &TBStatusLine::update);
    update();
}

void TBStatusLine::update() {
    const TBResultList *search = m_window->application()->resultList();
    const QLocale locale(TBTranslations::installedLanguage());
    const auto number = [&locale](qint64 n) { return locale.toString(n); };
    const QList<TBAudioItemPtr> &results = search->results();
    if (results.isEmpty() && search->filteredItems().isEmpty() && search->hiddenByCopyright() == 0) {
        m_label->clear();
        return;
    }
    //% "Tracks: %@"
    QStringList parts{tbFormat("STATUS_TRACKS", number(results.size()))};
    if (!search->filteredItems().isEmpty())
        //% "hidden by the filter: %@"
        parts.append(tbFormat("STATUS_HIDDEN_BY_FILTER", number(search->filteredItems().size())));
    if (search->hiddenByCopyright() > 0)
        //% "withheld by the rights holders: %@"
        parts.append(tbFormat("STATUS_HIDDEN_BY_RIGHTS", number(search->hiddenByCopyright())));
    const qint64 known = std::count_if(results.cbegin(), results.cend(),
                                       [](const TBAudioItemPtr &track) { return track->size() > 0; });
    if (known < results.size())
        //% "Sizes: %@ of %@"
        parts.append(tbFormat("STATUS_SIZES", number(known), number(results.size())));
    m_label->setText(parts.join(QStringLiteral(" · ")));
}
