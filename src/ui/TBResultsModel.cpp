/*
 * Lays display texts and a hovered row over a result list whose rows and columns it passes on
 * unchanged. data() turns raw durations, bitrates and sizes into text, and marks unknown bitrates
 * and sizes only in the hovered row. Sorting stays with the list: a header click goes to it, and
 * its sortChanged signal comes back through applySort() to move the header's indicator.
 */
#include "ui/TBResultsModel.h"

#include "core/TBAudioItem.h"
#include "player/TBPlaybackMath.h"

#include <QHeaderView>

TBResultsModel::TBResultsModel(TBResultList *list, QObject *parent)
    : QIdentityProxyModel(parent), m_list(list) {
    // Before any view's own handlers of the same signals.
    connect(this, &QAbstractItemModel::rowsRemoved, this, &TBResultsModel::forgetLostHoverRow);
    connect(this, &QAbstractItemModel::modelReset, this, &TBResultsModel::forgetLostHoverRow);
    connect(this, &QAbstractItemModel::layoutChanged, this, &TBResultsModel::forgetLostHoverRow);
    setSourceModel(list);
    if (list)
        connect(list, &TBResultList::sortChanged, this, &TBResultsModel::applySort);
}

// Zero means unknown: it shows as "?" in the hovered row and as nothing elsewhere.
QString TBResultsModel::kbpsText(qint64 kbps, bool hovered) {
    if (kbps != 0)
        return QStringLiteral("%1 kbps").arg(kbps);
    return hovered ? QStringLiteral("?") : QString();
}

QString TBResultsModel::sizeText(qint64 size, bool hovered) {
    // A length the server did not tell (-1) is as unknown as one not asked yet.
    if (size > 0) {
        // 3500000 bytes divided twice by 1024 are about 3.338, shown as 3.34.
        const float megabytes = float(size) / 1024.0f / 1024.0f;
        return QString::number(double(megabytes), 'f', 2) + QStringLiteral(" Мб");
    }
    return hovered ? QStringLiteral("?") : QString();
}

TBAudioItemPtr TBResultsModel::audioItem(int row) const {
    return m_list ? m_list->audioItem(row) : nullptr;
}

// Only a row past the new end is forgotten: with row 9 hovered, a drop from 10 rows to 6 resets it
// to -1.
void TBResultsModel::forgetLostHoverRow() {
    if (m_hoverRow >= rowCount())
        m_hoverRow = -1;
}

void TBResultsModel::setHoverRow(int row) {
    // Anything out of range counts as no row, so callers may pass -1 when the pointer leaves.
    if (row < 0 || row >= rowCount())
        row = -1;
    if (row == m_hoverRow)
        return;
    const int previous = m_hoverRow;
    m_hoverRow = row;
    // Both the row left and the row entered must be redrawn. Two ranges are announced, so cells
    // outside them are not reported as changed.
    for (int changed : {previous, row}) {
        if (changed < 0)
            continue;
        Q_EMIT dataChanged(index(changed, TBResultList::ActionsColumn),
                           index(changed, TBResultList::ActionsColumn));
        Q_EMIT dataChanged(index(changed, TBResultList::KbpsColumn),
                           index(changed, TBResultList::SizeColumn));
    }
}

// Announces the cell as changed without altering any data, so that the views draw it again.
void TBResultsModel::refreshActionsCell(int row) {
    if (row < 0 || row >= rowCount())
        return;
    const QModelIndex cell = index(row, TBResultList::ActionsColumn);
    Q_EMIT dataChanged(cell, cell);
}

void TBResultsModel::attachHeader(QHeaderView *header) {
    if (!header)
        return;
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    connect(header, &QHeaderView::sectionClicked, this, &TBResultsModel::headerClicked);
    connect(this, &TBResultsModel::sortIndicatorChanged, header,
            [header](int column, Qt::SortOrder order) { header->setSortIndicator(column, order); });
    // sortChanged tells only of later changes, so the present order is sent now, after the
    // connection that carries it to the header.
    if (m_list)
        applySort(m_list->sort());
}

void TBResultsModel::headerClicked(int section) {
    const QString key = TBResultList::sortKey(section);
    // An empty key marks a column that cannot be sorted by. For the others the list decides on the
    // new order.
    if (m_list && !key.isEmpty())
        m_list->clickSortColumn(key);
    else if (m_list)
        // The header may have moved its indicator on its own: put it back.
        applySort(m_list->sort());
}

void TBResultsModel::applySort(const TBSort &sort) {
    // Without a sort the column is -1, for which the header shows no indicator; the ascending
    // order then has no effect.
    const int column = sort ? TBResultList::columnForSortKey(sort->key) : -1;
    const Qt::SortOrder order = sort && !sort->ascending ? Qt::DescendingOrder : Qt::AscendingOrder;
    Q_EMIT sortIndicatorChanged(column, order);
}

QVariant TBResultsModel::data(const QModelIndex &index, int role) const {
    // Only the display text is rewritten; other roles come from the list as they are.
    if (role != Qt::DisplayRole || !index.isValid())
        return QIdentityProxyModel::data(index, role);
    const bool hovered = index.row() == m_hoverRow;
    switch (index.column()) {
    case TBResultList::DurationColumn:
        return TBPlaybackMath::stringFromDuration(QIdentityProxyModel::data(index, role).toLongLong());
    case TBResultList::KbpsColumn:
        return kbpsText(QIdentityProxyModel::data(index, role).toLongLong(), hovered);
    case TBResultList::SizeColumn:
        return sizeText(QIdentityProxyModel::data(index, role).toLongLong(), hovered);
    default:
        return QIdentityProxyModel::data(index, role);
    }
}
