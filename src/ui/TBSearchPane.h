#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class TBAlternativeSearchView;
class TBApplication;
class TBSearchBar;

// The search pane: the search row (the search bar, TBSearchBar, and what the
// window adds beside it) over the alternative search panel
// (TBAlternativeSearchView), which is hidden until the bar's toggle shows it.
// It wires them to the application itself: Return and the panel's buttons
// start searches, the bar turns while a search runs and shows the phrase the
// search took, and the field is enabled and says what to do as the sign-in
// goes (connecting, signed in, signed out, the service out of reach, the
// sign-in page shown, the session expired or renewed).
class TBSearchPane : public QWidget {
    Q_OBJECT
public:
    explicit TBSearchPane(TBApplication *app, QWidget *parent = nullptr);

    TBSearchBar *searchBar() const { return m_bar; }
    TBAlternativeSearchView *alternativeView() const { return m_alternatives; }
    // Its controls in the order Tab visits them.
    QList<QWidget *> tabOrder() const;

    // Puts a control at the right end of the search row.
    void addToSearchRow(QWidget *widget);
    // What the last search looked for as the field says it: its text, else its placeholder.
    QString soughtText() const;
    // The Find key: the field takes the focus with its text selected.
    void focusSearchField();
    // Start-up: the field waits for the connection.
    void showConnecting();

private:
    void showSignedIn();
    void showSignedOut();

    TBApplication *m_app;
    TBSearchBar *m_bar = nullptr;
    TBAlternativeSearchView *m_alternatives = nullptr;
    QHBoxLayout *m_row = nullptr;
};
