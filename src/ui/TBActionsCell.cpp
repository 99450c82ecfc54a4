/*
 * Answers from a row's stored state which pictures its play and download buttons show, where they
 * sit and which of them a point hits. Both button rectangles derive from the cell's rectangle
 * alone, so painting and hit testing agree when they pass the same one.
 */
#include "ui/TBActionsCell.h"

#include "core/TBAudioItem.h"

TBActionsCell::TBActionsCell(const TBAudioItemPtr &audioItem, bool play, bool hovered, bool current,
                             std::optional<DownloadStatus> download)
    : m_audioItem(audioItem), m_play(play), m_hovered(hovered), m_current(current), m_download(download) {}

QString TBActionsCell::playImage() const {
    return m_play ? QStringLiteral("a_pause@gray") : QStringLiteral("a_play@gray");
}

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
    return downloadButtonHiddenFor(m_download);
}

// An empty optional yields false, so a track without an entry keeps its button; the dereference
// runs only when a status is present.
bool TBActionsCell::downloadButtonHiddenFor(std::optional<DownloadStatus> download) {
    return download && *download != DownloadStatusFileNotFound;
}

// In a cell at 0,0 that is 30 high, the top is (30 - 20) / 2 = 5 and the left edge 8.
QRect TBActionsCell::playButtonRect(const QRect &cell) {
    const int top = cell.top() + (cell.height() - kButtonSize) / 2;
    return QRect(cell.left() + kLeftMargin, top, kButtonSize, kButtonSize);
}

QRect TBActionsCell::downloadButtonRect(const QRect &cell) {
    return playButtonRect(cell).translated(kButtonSize + kSpacing, 0);
}

// The cell is tested first because in a cell lower than 20 pixels the button rectangles stick out
// above and below it. The 6 pixel gap between the buttons gives NoButton.
TBActionsCell::Button TBActionsCell::buttonAt(const QRect &cell, const QPoint &point) const {
    if (!cell.contains(point))
        return NoButton;
    if (playButtonRect(cell).contains(point))
        return PlayButton;
    if (!downloadButtonHidden() && downloadButtonRect(cell).contains(point))
        return DownloadButton;
    return NoButton;
}
