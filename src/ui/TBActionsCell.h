#pragma once

#include "core/TBAudioItemFwd.h"
#include "downloads/TBDownloadItem.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>

class TBAudioItem;

// What the actions cell of one results row shows: the play button (a pause
// button while the row's track plays) and the download button, the pictures
// they show and where they sit. Made on demand for a row; holds no widget.
//
// Pictures: a row at rest shows gray buttons, the row under the pointer black
// ones, and the current track's row a black play (or pause) button. The
// download button is hidden while the track has a download entry that has not
// lost its file.
class TBActionsCell {
public:
    enum Button { NoButton, PlayButton, DownloadButton };

    // Side of the square button pictures, and the cell's layout around them.
    static constexpr int kButtonSize = 20;
    static constexpr int kLeftMargin = 8;
    static constexpr int kSpacing = 6;
    // The width that shows both buttons with even margins.
    static constexpr int kPreferredWidth = kLeftMargin + kButtonSize + kSpacing + kButtonSize + kLeftMargin;

    TBActionsCell() = default;
    // The cell of a track. play: the track is the current one and the player
    // runs; hovered: the pointer is over the row; current: the row holds the
    // current track; download: the state of the track's download entry, none
    // when it has none.
    TBActionsCell(const TBAudioItemPtr &audioItem, bool play, bool hovered, bool current,
                  std::optional<DownloadStatus> download = std::nullopt);

    const TBAudioItemPtr &audioItem() const { return m_audioItem; }
    bool play() const { return m_play; }
    // Sets play and, with it, the play button's pictures.
    void setPlay(bool flag) { m_play = flag; }
    bool hovered() const { return m_hovered; }
    bool current() const { return m_current; }

    // The play button's normal and alternate pictures ("a_play@gray", ...).
    QString playImage() const;
    QString playAlternateImage() const;
    // The picture the play button shows: the alternate one on the hovered row
    // and on the current track's row.
    QString shownPlayImage() const;
    // The picture the download button shows: the alternate one on the hovered row.
    QString shownDownloadImage() const;
    bool downloadButtonHidden() const;
    // Hidden while the track has a download entry in any state but File not
    // found; shown when it has none.
    static bool downloadButtonHiddenFor(std::optional<DownloadStatus> download);

    // Where the buttons sit in a cell's rectangle: vertically centred, the
    // play button first.
    static QRect playButtonRect(const QRect &cell);
    static QRect downloadButtonRect(const QRect &cell);
    // The button under a point of the cell (a hidden download button is not
    // there).
    Button buttonAt(const QRect &cell, const QPoint &point) const;

private:
    TBAudioItemPtr m_audioItem;
    bool m_play = false;
    bool m_hovered = false;
    bool m_current = false;
    std::optional<DownloadStatus> m_download;
};
