/*
 * Presents the search controller's results as a table and keeps its own list of tracks in step
 * with the controller's. Controller signals arrive in reload() for a new list, moveResult() for
 * one shifted track, refreshCell() for a changed cell and applySort() for the header's indicator.
 * Where the tracks stay the same, rows are removed or moved without a reset, and persistent
 * indexes are remapped between the two layout signals. Nothing is sorted here: a header click goes
 * to the controller, and its answer comes back as a signal. The hover row decides whether unknown
 * sizes and bitrates read as a question mark.
 */
#include "ui/TBResultsModel.h"

#include "core/TBAudioItem.h"
#include "core/TBTranslations.h"
#include "player/TBPlaybackMath.h"
#include "search/TBSearchController.h"

#include <QHash>
#include <QHeaderView>

#include <vector>

namespace {

// Indexed by Column, so the order must match the enum.
const QString kIdentifiers[TBResultsModel::ColumnCount] = {
    QStringLiteral("Actions"),  QStringLiteral("Artist"), QStringLiteral("Title"),
    QStringLiteral("Duration"), QStringLiteral("Kbps"),   QStringLiteral("Size"),
};

} // namespace

TBResultsModel::TBResultsModel(TBSearchController *controller, QObject *parent)
    : QAbstractTableModel(parent), m_controller(controller) {
    if (!controller)
        return;
    m_rows = controller->results();
    connect(controller, &TBSearchController::resultsReloaded, this, &TBResultsModel::reload);
    connect(controller, &TBSearchController::resultCellChanged, this, &TBResultsModel::refreshCell);
    connect(controller, &TBSearchController::resultMoved, this, &TBResultsModel::moveResult);
    connect(controller, &TBSearchController::sortChanged, this, &TBResultsModel::applySort);
}

QString TBResultsModel::columnIdentifier(int column) {
    return column >= 0 && column < ColumnCount ? kIdentifiers[column] : QString();
}

int TBResultsModel::columnForIdentifier(const QString &identifier) {
    for (int column = 0; column < ColumnCount; ++column) {
        if (kIdentifiers[column] == identifier)
            return column;
    }
    return -1;
}

QString TBResultsModel::sortKey(int column) {
    switch (column) {
    case ArtistColumn:
        return TBResultOrdering::kArtist;
    case TitleColumn:
        return TBResultOrdering::kTitle;
    case DurationColumn:
        return TBResultOrdering::kDuration;
    case KbpsColumn:
        return TBResultOrdering::kKbps;
    case SizeColumn:
        return TBResultOrdering::kSize;
    default:
        return {};
    }
}

int TBResultsModel::columnForSortKey(const QString &key) {
    for (int column = 0; column < ColumnCount; ++column) {
        // The Actions column has an empty sort key. Without the test for an empty key it would
        // match one, and the result would be 0 instead of -1.
        if (!key.isEmpty() && sortKey(column) == key)
            return column;
    }
    return -1;
}

QString TBResultsModel::kbpsText(qint64 kbps, bool hovered) {
    if (kbps != 0)
        return QStringLiteral("%1 kbps").arg(kbps);
    return hovered ? QStringLiteral("?") : QString();
}

QString TBResultsModel::sizeText(qint64 size, bool hovered) {
    // A length the server did not tell (-1) is as unknown as one not asked yet.
    if (size > 0) {
        // 3500000 bytes make 3.34, while 1000 bytes round down to 0.00.
        const float megabytes = float(size) / 1024.0f / 1024.0f;
        return QString::number(double(megabytes), 'f', 2) + QStringLiteral(" Мб");
    }
    return hovered ? QStringLiteral("?") : QString();
}

TBAudioItemPtr TBResultsModel::audioItem(int row) const {
    return row >= 0 && row < m_rows.size() ? m_rows.at(row) : nullptr;
}

void TBResultsModel::setHoverRow(int row) {
    if (row < 0 || row >= m_rows.size())
        row = -1;
    if (row == m_hoverRow)
        return;
    const int previous = m_hoverRow;
    // Stored before the signals, because views answer dataChanged by calling data(), which
    // compares against this row.
    m_hoverRow = row;
    for (int changed : {previous, row}) {
        if (changed < 0)
            continue;
        // Two ranges leave out Artist, Title and Duration, whose texts do not depend on the hover;
        // Kbps and Size are neighbours and share the second one.
        Q_EMIT dataChanged(index(changed, ActionsColumn), index(changed, ActionsColumn));
        Q_EMIT dataChanged(index(changed, KbpsColumn), index(changed, SizeColumn));
    }
}

void TBResultsModel::attachHeader(QHeaderView *header) {
    if (!header)
        return;
    header->setSectionsClickable(true);
    header->setSortIndicatorShown(true);
    connect(header, &QHeaderView::sectionClicked, this, &TBResultsModel::headerClicked);
    // The header is the context object, so the connection ends when the header is destroyed.
    connect(this, &TBResultsModel::sortIndicatorChanged, header,
            [header](int column, Qt::SortOrder order) { header->setSortIndicator(column, order); });
    if (m_controller)
        applySort(m_controller->sort());
}

void TBResultsModel::headerClicked(int section) {
    const QString key = sortKey(section);
    if (m_controller && !key.isEmpty())
        m_controller->clickSortColumn(key);
    else if (m_controller)
        // The header may have moved its indicator on its own: put it back.
        applySort(m_controller->sort());
}

// Column -1 makes the header show no indicator. It stands for no sort as well as for a key that no
// column has.
void TBResultsModel::applySort(const TBSort &sort) {
    const int column = sort ? columnForSortKey(sort->key) : -1;
    const Qt::SortOrder order = sort && !sort->ascending ? Qt::DescendingOrder : Qt::AscendingOrder;
    Q_EMIT sortIndicatorChanged(column, order);
}

int TBResultsModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TBResultsModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TBResultsModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size() || role != Qt::DisplayRole)
        return {};
    // The stored pointer is dereferenced unchecked, so the controller's list must not contain null
    // tracks.
    const TBAudioItem &item = *m_rows.at(index.row());
    const bool hovered = index.row() == m_hoverRow;
    switch (index.column()) {
    case ArtistColumn:
        return item.artist();
    case TitleColumn:
        return item.title();
    case DurationColumn:
        return TBPlaybackMath::stringFromDuration(item.duration());
    case KbpsColumn:
        return kbpsText(item.kbps(), hovered);
    case SizeColumn:
        return sizeText(item.size(), hovered);
    default:
        return {};
    }
}

QVariant TBResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    static const char *const kTitles[ColumnCount] = {nullptr,           "COLUMN_ARTIST", "COLUMN_TITLE",
                                                     "COLUMN_DURATION", "COLUMN_KBPS",   "COLUMN_SIZE"};
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= ColumnCount ||
        !kTitles[section])
        return {};
    return tbText(kTitles[section]);
}

void TBResultsModel::reload() {
    const QList<TBAudioItemPtr> next = m_controller ? m_controller->results() : QList<TBAudioItemPtr>();
    if (m_hoverRow >= next.size())
        m_hoverRow = -1;

    // Some of the same tracks, in the same or another order: the rows of the
    // others go, then the rest move (selection and persistent indexes follow
    // their tracks).
    if (!m_rows.isEmpty() && next.size() <= m_rows.size()) {
        // Maps each track to its new row. With rows A B C D and results C A, the map is C to 0 and
        // A to 1; both are found among the old rows, B and D are removed, and the remaining A C is
        // reordered to C A.
        QHash<const TBAudioItem *, int> position;
        position.reserve(next.size());
        for (int row = 0; row < next.size(); ++row)
            position.insert(next.at(row).get(), row);
        // A track listed twice in the results makes the hash smaller than the list. Rows could not
        // be matched one to one then, so the reset below is used.
        bool subset = position.size() == next.size();
        std::vector<bool> listed(subset ? size_t(next.size()) : 0);
        qsizetype kept = 0;
        for (int row = 0; subset && row < m_rows.size(); ++row) {
            const auto it = position.constFind(m_rows.at(row).get());
            if (it == position.cend())
                continue;
            // The same rule for the old rows: a second row with an already listed track ends the
            // loop and leads to the reset.
            subset = !listed[size_t(*it)];
            listed[size_t(*it)] = true;
            ++kept;
        }
        // Equal counts mean that no result is new to the table. An empty result list passes too,
        // so clearing a filled table goes through row removal.
        if (subset && kept == next.size()) {
            if (next == m_rows) {
                // The same list: its cells may have changed.
                Q_EMIT dataChanged(index(0, 0), index(int(next.size()) - 1, ColumnCount - 1));
                return;
            }
            removeRowsNotIn(position);
            if (m_rows != next) {
                Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
                // Taken after layoutAboutToBeChanged, because listeners such as selection models
                // may create persistent indexes in answer to it.
                const QModelIndexList before = persistentIndexList();
                QModelIndexList after;
                after.reserve(before.size());
                for (const QModelIndex &old : before)
                    after << index(position.value(m_rows.at(old.row()).get()), old.column());
                // Replaced after the loop, which needs the old rows to tell which track each index
                // pointed to.
                m_rows = next;
                changePersistentIndexList(before, after);
                Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
            }
            return;
        }
    }

    beginResetModel();
    m_rows = next;
    endResetModel();
}

void TBResultsModel::removeRowsNotIn(const QHash<const TBAudioItem *, int> &kept) {
    // From the bottom, a run of neighbouring rows at a time.
    for (int last = int(m_rows.size()) - 1; last >= 0;) {
        // With A B C D E and only A and D kept, row 4 goes first, then rows 1 and 2 together.
        // Working from the bottom leaves the numbers of the rows still to be checked unchanged.
        if (kept.contains(m_rows.at(last).get())) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && !kept.contains(m_rows.at(first - 1).get()))
            --first;
        beginRemoveRows(QModelIndex(), first, last);
        m_rows.remove(first, last - first + 1);
        if (m_hoverRow >= m_rows.size())
            m_hoverRow = -1;
        endRemoveRows();
        last = first - 1;
    }
}

// The controller's list must already contain the move when this runs: its track at the target row
// is compared with the one at the old row here, and a mismatch falls back to reload().
void TBResultsModel::moveResult(int from, int to) {
    const QList<TBAudioItemPtr> next = m_controller ? m_controller->results() : QList<TBAudioItemPtr>();
    const int count = int(m_rows.size());
    if (next.size() != count || from < 0 || to < 0 || from >= count || to >= count || from == to ||
        next.at(to) != m_rows.at(from)) {
        reload();
        return;
    }
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    const int low = qMin(from, to);
    const int high = qMax(from, to);
    // Moving 2 to 5 turns rows 3, 4 and 5 into 2, 3 and 4; moving 5 to 2 turns rows 2, 3 and 4
    // into 3, 4 and 5. QList::move() below shifts the tracks in the same way.
    const int shift = from < to ? -1 : 1;
    for (const QModelIndex &old : before) {
        int row = old.row();
        if (row == from)
            row = to;
        else if (row >= low && row <= high)
            row += shift;
        after << index(row, old.column());
    }
    m_rows.move(from, to);
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    // The layout signals announce new positions, not new values, so the two changed cells are
    // reported separately.
    Q_EMIT dataChanged(index(to, KbpsColumn), index(to, SizeColumn));
}

void TBResultsModel::refreshCell(int row, const QString &columnIdentifier) {
    const int column = columnForIdentifier(columnIdentifier);
    // An unknown identifier gives column -1 and is ignored like a row out of range. The signal
    // carries no value; the view fetches it through data().
    if (row < 0 || row >= m_rows.size() || column < 0)
        return;
    Q_EMIT dataChanged(index(row, column), index(row, column));
}
