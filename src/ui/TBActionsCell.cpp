/*
 * Chooses the pictures and places of a row's play and download buttons from a few flags and the
 * audio item. The same rectangle functions serve placement and buttonAt(), and the download
 * button's visibility comes from the item's download at the time of the call.
 */
#include "ui/TBActionsCell.h"

#include "core/TBAudioItem.h"
#include "downloads/TBDownloadItem.h"

TBActionsCell::TBActionsCell(const TBAudioItemPtr &audioItem, bool play, bool hovered, bool current)
    : m_audioItem(audioItem), m_play(play), m_hovered(hovered), m_current(current) {}

QString TBActionsCell::playImage() const {
    return m_play ? QStringLiteral("a_pause@gray") : QStringLiteral("a_play@gray");
}

// The playing state picks the symbol, pause while playing, and the caller's choice of method picks
// the shade.
QString TBActionsCell::playAlternateImage() const {
    return m_play ? QStringLiteral("a_pause@black") : QStringLiteral("a_play@black");
}

QString TBActionsCell::shownPlayImage() const {
    return m_hovered || m_current ? playAlternateImage() : playImage();
}

QString TBActionsCell::shownDownloadImage() const {
    return m_hovered ? QStringLiteral("a_download@black") : QStringLiteral("a_download@gray");
}

bool TBActionsCell::downloadButtonHidden() const {
    return downloadButtonHiddenFor(m_audioItem.get());
}

bool TBActionsCell::downloadButtonHiddenFor(const TBAudioItem *audioItem) {
    const TBDownloadItem *download = audioItem ? audioItem->downloadItem() : nullptr;
    // Without an item or a download the button is shown; a download whose file was not found shows
    // it again.
    return download && download->status() != DownloadStatusFileNotFound;
}

QRect TBActionsCell::playButtonRect(const QRect &cell) {
    // Integer division puts an odd spare pixel below: 7 spare pixels give 3 above.
    const int top = cell.top() + (cell.height() - kButtonSize) / 2;
    return QRect(cell.left() + kLeftMargin, top, kButtonSize, kButtonSize);
}

QRect TBActionsCell::downloadButtonRect(const QRect &cell) {
    return playButtonRect(cell).translated(kButtonSize + kSpacing, 0);
}

TBActionsCell::Button TBActionsCell::buttonAt(const QRect &cell, const QPoint &point) const {
    if (!cell.contains(point))
        return NoButton;
    if (playButtonRect(cell).contains(point))
        return PlayButton;
    // A hidden download button takes no hits, so its area counts as empty cell.
    if (!downloadButtonHidden() && downloadButtonRect(cell).contains(point))
        return DownloadButton;
    return NoButton;
}
