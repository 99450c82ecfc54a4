#pragma once

#include "core/TBAudioItemFwd.h"
#include "search/TBResultOrdering.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QPointer>

class QHeaderView;
class TBSearchController;

// The results table's data: one row per track of the controller's `results`,
// the columns "Actions", "Artist", "Title", "Duration", "Kbps" and "Size".
// The model follows the controller's signals; the sort goes through the
// controller (three-step cycle, stored in the settings).
class TBResultsModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        ActionsColumn,
        ArtistColumn,
        TitleColumn,
        DurationColumn,
        KbpsColumn,
        SizeColumn,
        ColumnCount
    };

    explicit TBResultsModel(TBSearchController *controller, QObject *parent = nullptr);

    // Column identifiers ("Actions", "Artist", ...), -1 / empty for others.
    static QString columnIdentifier(int column);
    static int columnForIdentifier(const QString &identifier);
    // The TBAudioItem field a column sorts by; empty for "Actions".
    static QString sortKey(int column);
    static int columnForSortKey(const QString &key);

    // The cell texts.
    static QString kbpsText(qint64 kbps, bool hovered);
    static QString sizeText(qint64 size, bool hovered);

    TBAudioItemPtr audioItem(int row) const;
    const QList<TBAudioItemPtr> &rows() const { return m_rows; }

    // The row under the pointer, -1 for none: its unknown sizes and bitrates
    // read "?". Changing it refreshes the hover cells of both rows.
    int hoverRow() const { return m_hoverRow; }
    void setHoverRow(int row);

    // Makes the header show and change the controller's sort: clicks go to
    // clickSortColumn, the indicator follows sortChanged.
    void attachHeader(QHeaderView *header);
    // A click on a header section.
    void headerClicked(int section);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Takes the controller's results: some or all of the same tracks remove
    // the rows of the others and move the rest (selection and persistent
    // indexes follow their tracks), anything else resets the table.
    void reload();
    // Refreshes one cell of a row.
    void refreshCell(int row, const QString &columnIdentifier);
    // One track moved from row `from` to row `to` with a new size and
    // bitrate: the rows move as in reload(), touching only those in between.
    void moveResult(int from, int to);

Q_SIGNALS:
    // The sort the header should show: a column and order, or -1 for none.
    void sortIndicatorChanged(int column, Qt::SortOrder order);

private:
    void applySort(const TBSort &sort);
    // Removes the rows whose tracks are not among these.
    void removeRowsNotIn(const QHash<const TBAudioItem *, int> &kept);

    QPointer<TBSearchController> m_controller;
    QList<TBAudioItemPtr> m_rows;
    int m_hoverRow = -1;
};
