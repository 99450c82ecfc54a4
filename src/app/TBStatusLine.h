#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QLabel;
class TBDownloadQueue;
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
    // Also starts or stops the refresh as downloads run or not.
    QString downloadsText();

    TBMainWindow *m_window = nullptr;
    TBDownloadQueue *m_downloads = nullptr;
    QTimer m_refresh;
    QLabel *m_label = nullptr;
};
