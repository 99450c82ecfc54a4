#pragma once

#include <QObject>
#include <QString>

class QLabel;
class TBDownloadsModel;
class TBMainWindow;

// The window's status bar: how many tracks the results show, how many the
// bitrate filter hides and the rights holders withhold, and while sizes are
// being probed how many are known ("Sizes: 1,200 of 5,648"), and the downloads
// that run with their speed and time left, numbers in the window's language.
class TBStatusLine : public QObject {
    Q_OBJECT
public:
    explicit TBStatusLine(TBMainWindow *window);

    QLabel *label() const { return m_label; }
    // Recomputes the text from the search's lists and the downloads.
    void update();

private:
    QString downloadsText() const;

    TBMainWindow *m_window = nullptr;
    TBDownloadsModel *m_downloads = nullptr;
    QLabel *m_label = nullptr;
};
