/*
 * Turns one progress cell of the download model into a drawn bar. fromIndex copies the model's
 * values into a plain object, and draw paints three layers from it: the empty bar, the filled
 * share and the text. Roles the index does not supply leave progress 0, invalid colours and no
 * text.
 */
#include "ui/TBDownloadCell.h"

#include "ui/TBDownloadsModel.h"

#include <QFont>
#include <QFontMetricsF>
#include <QModelIndex>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

TBDownloadCell TBDownloadCell::fromIndex(const QModelIndex &index) {
    TBDownloadCell cell;
    cell.setProgress(index.data(TBDownloadsModel::ProgressRole).toFloat());
    cell.setEmptyColor(index.data(TBDownloadsModel::EmptyColorRole).value<QColor>());
    cell.setBarColor(index.data(TBDownloadsModel::BarColorRole).value<QColor>());
    cell.setText(index.data(Qt::DisplayRole).toString());
    return cell;
}

void TBDownloadCell::setProgress(float progress) {
    // A transfer may report more bytes than the size it announced, and an
    // unknown size may leave no number at all.
    if (std::isnan(progress) || progress < 0.0f)
        progress = 0.0f;
    m_progress = progress > 1.0f ? 1.0f : progress;
}

QRectF TBDownloadCell::filledRect(const QRectF &bounds) const {
    QRectF filled = bounds;
    // A bar 200 wide at progress 0.25 is filled over 50, measured from the left edge.
    filled.setWidth(bounds.width() * qreal(m_progress));
    return filled;
}

void TBDownloadCell::draw(QPainter *painter, const QRectF &bounds, const QFont &font) const {
    if (!painter || bounds.isEmpty())
        return;
    // The painter is shared with the other cells, so its pen, brush, font and hints are put back
    // at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(Qt::NoPen);

    QPainterPath bar;
    bar.addRoundedRect(bounds, kRadius, kRadius);
    painter->setBrush(m_emptyColor.isValid() ? m_emptyColor : QColor(Qt::transparent));
    painter->drawPath(bar);

    const QRectF filled = filledRect(bounds);
    if (m_barColor.isValid() && filled.width() > 0.0) {
        QPainterPath part;
        part.addRoundedRect(filled, kRadius, kRadius);
        painter->setBrush(m_barColor);
        // A narrow filled part gets smaller corners than the bar: at 2 wide its horizontal radius
        // is 1, not 4, and it would stick out at the bar's rounded left end. The intersection cuts
        // that off.
        painter->drawPath(bar.intersected(part));
    }

    if (!m_text.isEmpty()) {
        painter->setFont(font);
        // Keeps the text 6 away from both ends; TBDownloadCellDelegate::sizeHint counts the same
        // 6.
        const QRectF textRect = bounds.adjusted(6, 0, -6, 0);
        const QString shown =
            QFontMetricsF(font).elidedText(m_text, Qt::ElideRight, textRect.width(), Qt::TextSingleLine);
        const int flags = Qt::AlignCenter | Qt::TextSingleLine;
        // A faint shadow keeps the white text legible on the light colours.
        painter->setPen(QColor(0, 0, 0, 60));
        painter->drawText(textRect.translated(0, 1), flags, shown);
        painter->setPen(Qt::white);
        painter->drawText(textRect, flags, shown);
    }
    painter->restore();
}
