#pragma once

#include "core/TBNotice.h"

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QString>
#include <QWidget>

class QPropertyAnimation;
class QPushButton;
class QTimer;
class TBServices;

// The notification banner at the top of the main window: a coloured message
// that fades in, optionally hides itself after a while, and a delayed
// "connection is slow" message for long requests.
//
// Its transparency (alpha) is what shows and hides it: 1 shown, 0 hidden.
// One timer serves both the auto-hide and the delayed message, so arming one
// cancels the other.
//
// Logic never calls the banner: it posts notices (TBServices), and the banner
// that follows them shows each in the colour of its kind.
class TBAlertView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(qreal alpha READ alpha WRITE setAlpha NOTIFY alphaChanged)
public:
    // The message with the font and colour it is drawn in.
    struct AttributedText {
        QString string;
        QFont font;
        QColor foreground;
    };

    // Animation and timer lengths in milliseconds; tests make them short.
    struct Timings {
        int fadeInMs = 200;
        int fadeOutMs = 1000;
        int autoHideMs = 3000;
        int connectionLagMs = 1000;
        int lagFadeInMs = 1000;
        // A notice with a button stays longer, so that there is time to press it.
        int actionHideMs = 8000;
    };

    explicit TBAlertView(QWidget *parent = nullptr);
    ~TBAlertView() override;

    // Shows every notice these services post, hides on their noticeHidden
    // and arms the connection-lag message on their connectionLagExpected.
    void follow(TBServices *services);
    // The colour a notice of this kind is shown in: information and success
    // "0099DC", warnings "FF9900", errors "E83425", unexpected errors pure red.
    static QColor colorOf(TBNotice::Kind kind);
    // Shows the notice in its kind's colour; one with an action shows its button at the right end,
    // which hands the action to the followed services and hides the banner. Only then does the
    // banner take clicks: otherwise they pass through to what lies below it.
    void showNotice(const TBNotice &notice);
    // The button of a notice's action (hidden when the notice has none).
    QPushButton *actionButton() const { return m_actionButton; }

    // Shows a message at once, replacing the current one; with autoHide it
    // hides itself after Timings::autoHideMs.
    void showAlert(const QString &text, const QColor &color, bool autoHide);
    // Fades the banner out and cancels whatever is pending.
    void hideAlert();
    // Arms the connection-lag message: shown after Timings::connectionLagMs
    // unless something is shown or hidden before.
    void showAlert_ConnectionLag();
    // Shows the connection-lag message now (what the armed timer runs).
    void connectionLag();
    // Sets the message without showing it or redrawing.
    void setText(const QString &text);

    QString text() const { return m_text; }
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    const AttributedText &atrStr() const { return m_atrStr; }
    // The pending auto-hide or connection-lag timer, or null.
    QTimer *timer() const { return m_timer; }
    qreal alpha() const { return m_alpha; }
    void setAlpha(qreal alpha);
    // True from a show until the next hide (also while fading in).
    bool isShown() const { return m_shown; }

    const Timings &timings() const { return m_timings; }
    void setTimings(const Timings &timings) { m_timings = timings; }

Q_SIGNALS:
    void alphaChanged(qreal alpha);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void cancelTimer();
    void armTimer(int ms, void (TBAlertView::*slot)());
    void animateAlpha(qreal to, int ms);
    void setAction(const QString &action, const QString &text);

    QString m_text;
    QColor m_color;
    AttributedText m_atrStr;
    QTimer *m_timer = nullptr;
    qreal m_alpha = 0.0;
    bool m_shown = false;
    Timings m_timings;
    QPropertyAnimation *m_animation = nullptr;
    QPointer<TBServices> m_services;
    QPushButton *m_actionButton = nullptr;
    QString m_action;
};
