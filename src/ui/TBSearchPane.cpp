/*
 * Lays the search bar over the alternative panel and connects both to the application's search
 * requests and sign-in. Searches flow out from Return and the panel's buttons; progress and
 * phrases flow back into the bar. The sign-in signals decide whether the field can be used and
 * which placeholder it shows. Each placeholder set here also ends the bar's naming of a listed
 * playlist.
 */
#include "ui/TBSearchPane.h"

#include "account/TBSignIn.h"
#include "application/TBApplication.h"
#include "core/TBTranslations.h"
#include "search/TBSearchRequests.h"
#include "ui/TBAlternativeSearchView.h"
#include "ui/TBSearchBar.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

TBSearchPane::TBSearchPane(TBApplication *app, QWidget *parent) : QWidget(parent), m_app(app) {
    setObjectName(QStringLiteral("searchPane"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_bar = new TBSearchBar(this);
    m_alternatives = new TBAlternativeSearchView(this);
    // Attached before the panel's buttons are connected to the search below: slots run in the
    // order of connection, so the field is emptied and enabled before the search starts.
    m_bar->attachAlternativeView(m_alternatives);
    // Typing has to wait for the session; showSignedIn enables the field.
    m_bar->searchField()->setEnabled(false);

    auto *searchRow = new QWidget(this);
    m_row = new QHBoxLayout(searchRow);
    m_row->setContentsMargins(10, 6, 10, 6);
    m_row->addWidget(m_bar, 1);
    layout->addWidget(searchRow);
    layout->addWidget(m_alternatives);
    // Hidden explicitly, or the panel would appear together with the pane. The toggle's first
    // click then shows it.
    m_alternatives->hide();

    TBSearchRequests *search = app->searchRequests();
    connect(m_bar, &TBSearchBar::searchRequested, search, &TBSearchRequests::startSearchWithPhrase);
    connect(m_alternatives, &TBAlternativeSearchView::clickMyMusic, search,
            [search] { search->startSearchWithPhrase(QStringLiteral("%mymusic%")); });
    connect(m_alternatives, &TBAlternativeSearchView::clickRecommendations, search,
            [search] { search->startSearchWithPhrase(QStringLiteral("%recommend%")); });
    connect(search, &TBSearchRequests::searchProcessChanged, m_bar, &TBSearchBar::setSearchProcess);
    connect(search, &TBSearchRequests::phraseChanged, m_bar, &TBSearchBar::setSearchText);
    // Both are emptied, so soughtText returns an empty string until a text or placeholder is set
    // again.
    connect(search, &TBSearchRequests::phraseCleared, m_bar, [this] {
        m_bar->setSearchText(QString());
        m_bar->setPlaceholder(QString());
    });

    TBSignIn *signIn = app->signIn();
    connect(app, &TBApplication::signedIn, this, &TBSearchPane::showSignedIn);
    // Unlike showSignedIn this leaves the focus alone, so a session renewed in the background does
    // not pull the user out of another control.
    connect(app, &TBApplication::sessionRenewed, this, [this] {
        m_bar->searchField()->setEnabled(true);
        m_bar->setPlaceholder(tbText("SEARCHFIELD_PLACEHOLDER"));
    });
    connect(signIn, &TBSignIn::signInFailed, this, &TBSearchPane::showSignedOut);
    connect(app, &TBApplication::signedOut, this, &TBSearchPane::showSignedOut);
    connect(signIn, &TBSignIn::serviceUnreachable, this, [this] {
        // A signed-in user keeps the present placeholder, which may be naming a playlist that
        // Return can ask for again.
        if (!m_app->isUserLoggedIn())
            m_bar->setPlaceholder(tbText("SEARCHFIELD_PLACEHOLDER_UNREACHABLE"));
    });
    connect(app, &TBApplication::sessionExpired, this, [this] {
        // The typed text stays in the field, to be there when the session is renewed; only
        // showSignedOut clears it.
        m_bar->searchField()->setEnabled(false);
        m_bar->setPlaceholder(tbText("SEARCHFIELD_PLACEHOLDER_CONNECTING"));
    });
    connect(signIn, &TBSignIn::webViewShown, this, [this] {
        if (!m_app->isUserLoggedIn())
            m_bar->setPlaceholder(tbText("SEARCHFIELD_PLACEHOLDER_SIGN_IN"));
    });
    // Only the text is taken over here; this connection starts no search.
    connect(app, &TBApplication::outsideSearchStarted, m_bar, &TBSearchBar::setSearchText);
}

// Only lists the order and does not apply it. Controls added with addToSearchRow are not included.
QList<QWidget *> TBSearchPane::tabOrder() const {
    return {m_bar->searchField(), m_bar->altSearchButton(), m_alternatives->myMusicButton(),
            m_alternatives->recommendationsButton(), m_alternatives->linkInfoButton()};
}

void TBSearchPane::addToSearchRow(QWidget *widget) {
    // Added without stretch, while the bar has a stretch of 1: the bar takes the spare width and
    // later controls line up to its right.
    m_row->addWidget(widget);
}

QString TBSearchPane::soughtText() const {
    const QLineEdit *field = m_bar->searchField();
    // After showListed the field is empty, so the result is the placeholder naming the playlist.
    // Text of spaces alone is not empty and is returned as it is.
    return field->text().isEmpty() ? field->placeholderText() : field->text();
}

void TBSearchPane::focusSearchField() {
    QLineEdit *field = m_bar->searchField();
    field->setFocus(Qt::ShortcutFocusReason);
    field->selectAll();
}

void TBSearchPane::showConnecting() {
    // Changes the words only; the field is already disabled by the constructor.
    m_bar->setPlaceholder(tbText("SEARCHFIELD_PLACEHOLDER_CONNECTING"));
}

void TBSearchPane::showSignedIn() {
    // Enabled first, as the focus given below would not reach a disabled field.
    m_bar->searchField()->setEnabled(true);
    m_bar->setPlaceholder(tbText("SEARCHFIELD_PLACEHOLDER"));
    m_bar->searchField()->setFocus();
}

void TBSearchPane::showSignedOut() {
    m_bar->searchField()->setEnabled(false);
    m_bar->searchField()->clear();
    m_bar->setPlaceholder(tbText("SEARCHFIELD_PLACEHOLDER_SIGN_IN"));
}
