#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QFont;
class QModelIndex;
class QPainter;

// The progress cell of the download table: a rounded bar (radius 4) in the
// empty colour, its filled share in the bar colour, and the status text in
// white on top. Holds no widget; the delegate draws it into the cell.
class TBDownloadCell {
public:
    static constexpr qreal kRadius = 4.0;

    TBDownloadCell() = default;
    // The values of a download model's progress cell (its display text,
    // ProgressRole, EmptyColorRole and BarColorRole).
    static TBDownloadCell fromIndex(const QModelIndex &index);

    // Filled share of the bar, 0 to 1 (anything else is kept within).
    float progress() const { return m_progress; }
    void setProgress(float progress);
    QColor emptyColor() const { return m_emptyColor; }
    void setEmptyColor(const QColor &color) { m_emptyColor = color; }
    // Invalid: nothing is filled.
    QColor barColor() const { return m_barColor; }
    void setBarColor(const QColor &color) { m_barColor = color; }
    QString text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }

    // The filled part of a bar drawn in bounds: the bounds with the width
    // multiplied by progress.
    QRectF filledRect(const QRectF &bounds) const;
    // Draws the bar and its text into bounds.
    void draw(QPainter *painter, const QRectF &bounds, const QFont &font) const;

private:
    float m_progress = 0.0f;
    QColor m_emptyColor;
    QColor m_barColor;
    QString m_text;
};
