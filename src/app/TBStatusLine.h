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
// When VK holds more of the user's tracks than were fetched, how many of them
// are listed ("listed 300 of 2,000") and a link that fetches the rest.
//
// A new list, a finished search and the downloads are told at once; the
// probes' answers, thousands for a long list, are counted at most once in
// AnswersRefreshMs, as a screen shows them anyway.
class TBStatusLine : public QObject {
    Q_OBJECT
public:
    static constexpr int AnswersRefreshMs = 16;

    explicit TBStatusLine(TBMainWindow *window);

    QLabel *label() const { return m_label; }
    // The link "Fetch the rest", shown while VK holds more than is listed.
    QLabel *moreLink() const { return m_more; }
    // Recomputes the text from the search's lists and the downloads.
    void update();

private:
    // Updates the line once AnswersRefreshMs have passed, unless update() comes first.
    void updateSoon();
    // Also starts or stops the refresh as downloads run or not.
    QString downloadsText();

    TBMainWindow *m_window = nullptr;
    TBDownloadQueue *m_downloads = nullptr;
    QTimer m_refresh;
    QTimer m_answers;
    QLabel *m_label = nullptr;
    QLabel *m_more = nullptr;
};
