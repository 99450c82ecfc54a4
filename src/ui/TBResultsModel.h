#pragma once

#include "core/TBAudioItemFwd.h"
#include "search/TBResultList.h"

#include <QIdentityProxyModel>
#include <QPointer>

class QHeaderView;

// The results table's view of a TBResultList: the duration, bitrate and size
// written out, "?" in the unknown ones of the row under the pointer, and the
// header that shows and changes the list's sort.
class TBResultsModel : public QIdentityProxyModel {
    Q_OBJECT
public:
    explicit TBResultsModel(TBResultList *list, QObject *parent = nullptr);

    TBResultList *list() const { return m_list; }

    // The cell texts.
    static QString kbpsText(qint64 kbps, bool hovered);
    static QString sizeText(qint64 size, bool hovered);

    TBAudioItemPtr audioItem(int row) const;

    // The row under the pointer, -1 for none: its unknown sizes and bitrates
    // read "?". Changing it refreshes the hover cells of both rows.
    int hoverRow() const { return m_hoverRow; }
    void setHoverRow(int row);

    // The actions cell of a row changed its look (the playing track).
    void refreshActionsCell(int row);

    // Makes the header show and change the list's sort: clicks go to
    // clickSortColumn, the indicator follows sortChanged.
    void attachHeader(QHeaderView *header);
    // A click on a header section.
    void headerClicked(int section);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    // The sort the header should show: a column and order, or -1 for none.
    void sortIndicatorChanged(int column, Qt::SortOrder order);

private:
    void applySort(const TBSort &sort);
    // A hover row the rows no longer reach is none.
    void forgetLostHoverRow();

    QPointer<TBResultList> m_list;
    int m_hoverRow = -1;
};
