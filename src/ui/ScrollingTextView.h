#pragma once

#include <QPointF>
#include <QString>
#include <QWidget>

#include <chrono>

class QTimer;

// One line of small text (the current track's title). A text that fits is
// centred and stands still. A wider text waits, then runs to the left one
// pixel per step as a marquee, with a second copy following at a gap so that
// the line never goes empty; when the first copy has gone the second one
// takes its place without a jump.
class ScrollingTextView : public QWidget {
    Q_OBJECT
public:
    static constexpr double defaultSpeed = 0.1;
    static constexpr std::chrono::milliseconds defaultStartDelay{3000};
    static constexpr double copyGap = 50.0;

    explicit ScrollingTextView(QWidget *parent = nullptr);
    ~ScrollingTextView() override;

    const QString &text() const { return m_text; }
    // Shows a new line: centred when it fits, else still at the left edge
    // until the start delay has passed, then running.
    void setText(const QString &text);

    // Seconds between two steps of one pixel. A new speed restarts the steps
    // of a text that runs (or waits); 0 stops them.
    double speed() const { return m_speed; }
    void setSpeed(double speed);

    // The wait before a wide text starts to run (3 s; shorter in tests).
    std::chrono::milliseconds startDelay() const { return m_startDelay; }
    void setStartDelay(std::chrono::milliseconds delay) { m_startDelay = delay; }

    // Where the text is drawn (x falls while it runs), its width, and where
    // the second copy is drawn while the first has left the left edge.
    QPointF point() const { return m_point; }
    double stringWidth() const { return m_stringWidth; }
    double secondCopyX() const { return m_point.x() + m_stringWidth + copyGap; }
    bool isWaiting() const;
    bool isRunning() const;

    // The end of the wait, and one step of the marquee.
    void startMoveText();
    void moveText();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool isWiderThanView() const;
    void layoutText();
    void stopScroller();
    void startSteps();

    QTimer *m_waitTimer = nullptr;
    QTimer *m_stepTimer = nullptr;
    QPointF m_point;
    QString m_text;
    double m_speed = 0.0;
    double m_stringWidth = 0.0;
    std::chrono::milliseconds m_startDelay = defaultStartDelay;
    bool m_wide = false;
};
