/*
 * Sets up the look of the download table: delegates per column, column widths, and a paint routine
 * that layers row backgrounds, cells and overlays.
 */
#include "ui/TBDownloadsTableView.h"

#include "ui/TBDownloadCellDelegate.h"
#include "ui/TBDownloadsModel.h"
#include "ui/TBTableLook.h"
#include "ui/TBTextCellDelegate.h"

#include <QHeaderView>
#include <QPaintEvent>
#include <QPainter>

TBDownloadsTableView::TBDownloadsTableView(QWidget *parent) : QTableView(parent) {
    setObjectName(QStringLiteral("downloadsTableView"));
    TBTableLook::apply(this);
    m_textDelegate = new TBTextCellDelegate(this);
    m_barDelegate = new TBDownloadCellDelegate(this);
    setItemDelegate(m_textDelegate);
    // A column's delegate takes precedence over the view's general one, so the text delegate
    // serves the other columns.
    setItemDelegateForColumn(TBDownloadsModel::DownloadBarColumn, m_barDelegate);
}

void TBDownloadsTableView::setModel(QAbstractItemModel *model) {
    QTableView::setModel(model);
    QHeaderView *header = horizontalHeader();
    // The sections set below exist only with the full set of columns, so no model, or one of
    // another shape, keeps the header's defaults.
    if (!model || header->count() != TBDownloadsModel::ColumnCount)
        return;
    header->setStretchLastSection(false);
    header->setSectionResizeMode(TBDownloadsModel::FileColumn, QHeaderView::Stretch);
    // Wider where the header's text needs it (Russian titles are longer).
    TBTableLook::setColumnWidth(this, TBDownloadsModel::DownloadBarColumn, 200);
    TBTableLook::setColumnWidth(this, TBDownloadsModel::DurationColumn, 76);
    TBTableLook::setColumnWidth(this, TBDownloadsModel::KbpsColumn, 84);
    TBTableLook::setColumnWidth(this, TBDownloadsModel::SizeColumn, 84);
}

// Paints from back to front: row backgrounds, then the cells, then the empty text and focus frame
// on top. The inner block ends its painter before the base class opens its own, as a widget takes
// one active painter at a time.
void TBDownloadsTableView::paintEvent(QPaintEvent *event) {
    {
        // Download rows never carry the current track's band.
        QPainter painter(viewport());
        TBTableLook::paintRows(this, &painter, event->rect(), {});
    }
    QTableView::paintEvent(event);
    QPainter painter(viewport());
    TBTableLook::paintEmptyText(this, &painter, m_emptyText);
    TBTableLook::paintFocusFrame(this, &painter);
}

void TBDownloadsTableView::setEmptyText(const QString &text) {
    if (text == m_emptyText)
        return;
    m_emptyText = text;
    viewport()->update();
}
