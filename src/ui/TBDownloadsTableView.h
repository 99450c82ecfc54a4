#pragma once

#include <QTableView>

class TBDownloadCellDelegate;
class TBTextCellDelegate;

// The download table: one row per download entry over a TBDownloadsModel,
// painted by delegates (no widget per row). The progress column shows each
// entry's rounded bar with its status text in white; the other columns are
// black text, in selected rows too; selected rows have the colour "c8e6f4".
//
//     auto *table = new TBDownloadsTableView(pane);
//     table->setModel(downloadsModel);
class TBDownloadsTableView : public QTableView {
    Q_OBJECT
public:
    explicit TBDownloadsTableView(QWidget *parent = nullptr);

    // Sets the columns' delegates and widths for a TBDownloadsModel.
    void setModel(QAbstractItemModel *model) override;
    // What the table says while it has no rows.
    void setEmptyText(const QString &text);
    QString emptyText() const { return m_emptyText; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_emptyText;
    TBDownloadCellDelegate *m_barDelegate = nullptr;
    TBTextCellDelegate *m_textDelegate = nullptr;
};
