#pragma once

#include <QStyledItemDelegate>

// Paints the progress cell of a download row (TBDownloadCell) inside the
// cell, a little inset so that neighbouring rows' bars stay apart.
class TBDownloadCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int kHorizontalInset = 6;
    static constexpr int kVerticalInset = 4;

    explicit TBDownloadCellDelegate(QObject *parent = nullptr);

    // The bar's rectangle in a cell's rectangle.
    static QRect barRect(const QRect &cell);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
