#pragma once

#include "ui/TBAlternativeSearchView.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QToolButton;
class QVariantAnimation;

// The search row of the main window: the search field, the button that shows
// or hides the alternative search panel, and the progress icon that turns
// while a search runs (one turn every 1.5 s).
//
// The progress state is the visible state of these three controls: while
// searching the field is disabled, the toggle hidden and the icon shown.
class TBSearchBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTurnMilliseconds = 1500;

    explicit TBSearchBar(QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_searchField; }
    QToolButton *altSearchButton() const { return m_altSearchButton; }
    QLabel *searchProcessAnimatedIcon() const { return m_icon; }

    // Connects the panel's buttons: each hides the panel and enables and
    // empties the field; the link button then shows the link help. The search
    // of the my-music and recommendations buttons is not started here: connect
    // the panel's clickMyMusic / clickRecommendations to the search (after
    // this call, so that the field is prepared first).
    void attachAlternativeView(TBAlternativeSearchView *view);

    // Shows (true) or ends (false) the progress state. Ending it gives the
    // field the focus and the "SEARCHFIELD_PLACEHOLDER" text.
    void setSearchProcess(bool flag);
    // One turn of the icon; at its end the next starts while the icon shows.
    void startRefreshAnimation();

    // The time of one turn; tests shorten it.
    void setTurnDuration(int milliseconds);
    bool isTurning() const;
    int turnsCompleted() const { return m_turns; }
    double rotation() const { return m_angle; }

    void setSearchText(const QString &text);
    void setPlaceholder(const QString &text);
    // A list that no phrase stands for (a playlist) is shown: the field is
    // emptied and its placeholder names the list; Return in the empty field
    // then asks for the list again (relistRequested) instead of a search.
    // Until the placeholder changes (the next search, a sign-in or -out).
    void showListed(const QString &name);
    QString listedName() const { return m_listedName; }

public Q_SLOTS:
    // Flips the panel; the field is enabled exactly while the panel is hidden.
    void clickAltSearchButton();

Q_SIGNALS:
    // Return in the field, with the field's text.
    void searchRequested(const QString &phrase);
    // Return in the empty field while it names a list (showListed).
    void relistRequested();

private:
    void searchFieldEnterPressed();
    void prepareForPanelAction();
    void animationDidStop();
    void paintIcon();

    QLineEdit *m_searchField = nullptr;
    QToolButton *m_altSearchButton = nullptr;
    QLabel *m_icon = nullptr;
    QVariantAnimation *m_animation = nullptr;
    QPointer<TBAlternativeSearchView> m_altView;
    QString m_listedName;
    QPixmap m_iconPixmap;
    double m_angle = 0;
    int m_turns = 0;
};
