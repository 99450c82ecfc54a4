#pragma once

#include "core/TBAudioItemFwd.h"
#include "search/TBResultList.h"

#include <QAbstractItemModel>
#include <QList>

// The tracks a table's model shows, row by row, as a view reads them.
inline QList<TBAudioItemPtr> modelRows(const QAbstractItemModel &model) {
    QList<TBAudioItemPtr> rows;
    for (int row = 0; row < model.rowCount(); ++row)
        rows << model.index(row, 0).data(TBResultList::TrackRole).value<TBAudioItemPtr>();
    return rows;
}
