/*
 * Gives the main window its shortcuts and its Tab order. The constructor builds the actions, links
 * the panes' widgets into one chain, and then follows the application's focus to switch the
 * playback shortcuts on and off. takesTyping() and keepsSpace() decide which keys the focused
 * widget needs for itself. The actions do little of their own: they click existing buttons or call
 * the panes, so keyboard and mouse share one path.
 */
#include "app/TBWindowKeyboard.h"

#include "app/TBMainWindow.h"
#include "ui/HoverButtonView.h"
#include "ui/ImageSlider.h"
#include "ui/TBDownloadsPane.h"
#include "ui/TBDownloadsTableView.h"
#include "ui/TBPlayQueuePane.h"
#include "ui/TBPlayQueueView.h"
#include "ui/TBPlayerPanel.h"
#include "ui/TBResultsPane.h"
#include "ui/TBResultsTableView.h"
#include "ui/TBSearchPane.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QToolButton>

TBWindowKeyboard::TBWindowKeyboard(TBMainWindow *window) : QObject(window), m_window(window) {
    setObjectName(QStringLiteral("windowKeyboard"));
    buildActions();
    setTabChain();
    // Connected after buildActions(), since focusChanged() uses the actions without checking them.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { focusChanged(now); });
    // The signal reports changes only, so the focus of this moment is applied by hand. It may be
    // null, which leaves the playback shortcuts on.
    focusChanged(QApplication::focusWidget());
}

QAction *TBWindowKeyboard::makeAction(QWidget *owner, const QList<QKeySequence> &keys,
                                      Qt::ShortcutContext context) {
    auto *action = new QAction(owner);
    action->setShortcuts(keys);
    action->setShortcutContext(context);
    // A shortcut works only once its action belongs to a widget, and the context is judged from
    // that widget; being the parent alone is not enough.
    owner->addAction(action);
    return action;
}

void TBWindowKeyboard::buildActions() {
    TBPlayerPanel *panel = m_window->playerPanel();
    // Through the panel's buttons: a disabled button does nothing.
    m_playPause = makeAction(m_window, {QKeySequence(Qt::Key_Space)}, Qt::WindowShortcut);
    m_playPause->setObjectName(QStringLiteral("playPauseAction"));
    connect(m_playPause, &QAction::triggered, panel->playerPlayPauseButton(), &QAbstractButton::click);
    m_next = makeAction(m_window, {QKeySequence(Qt::CTRL | Qt::Key_Right)}, Qt::WindowShortcut);
    m_next->setObjectName(QStringLiteral("nextAction"));
    connect(m_next, &QAction::triggered, panel->playerNextButton(), &QAbstractButton::click);
    m_previous = makeAction(m_window, {QKeySequence(Qt::CTRL | Qt::Key_Left)}, Qt::WindowShortcut);
    m_previous->setObjectName(QStringLiteral("previousAction"));
    connect(m_previous, &QAction::triggered, panel->playerPrevButton(), &QAbstractButton::click);

    m_find = makeAction(m_window, {QKeySequence(QKeySequence::Find)}, Qt::WindowShortcut);
    m_find->setObjectName(QStringLiteral("findAction"));
    connect(m_find, &QAction::triggered, m_window->searchPane(), &TBSearchPane::focusSearchField);

    // Alt with Return downloads, as Alt with a double click does.
    m_playResult = makeAction(m_window->resultsPane()->table(),
                              {QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter),
                               QKeySequence(Qt::ALT | Qt::Key_Return), QKeySequence(Qt::ALT | Qt::Key_Enter)},
                              Qt::WidgetShortcut);
    // With Qt::WidgetShortcut the keys act only while the table itself has the focus, so Return in
    // the search field is not taken. Key_Return is the main key, Key_Enter the one on the keypad.
    m_playResult->setObjectName(QStringLiteral("playResultAction"));
    connect(m_playResult, &QAction::triggered, this, &TBWindowKeyboard::playSelectedResult);

    m_removeDownloads = makeAction(m_window->downloadsPane()->table(), {QKeySequence(QKeySequence::Delete)},
                                   Qt::WidgetShortcut);
    m_removeDownloads->setObjectName(QStringLiteral("removeDownloadsAction"));
    // Clicking the button instead of removing rows here keeps its enabled state in charge.
    connect(m_removeDownloads, &QAction::triggered, m_window->downloadsPane()->removeButton(),
            &QAbstractButton::click);
}

void TBWindowKeyboard::setFocusPolicies() {
    // Tab cycles through the window instead of through the cells.
    m_window->resultsPane()->table()->setTabKeyNavigation(false);
    m_window->downloadsPane()->table()->setTabKeyNavigation(false);
    for (QWidget *widget : tabChain()) {
        // Qt::TabFocus leaves out focus by click. Fields and tables in the chain keep the policy
        // they have.
        if (qobject_cast<QAbstractButton *>(widget) || qobject_cast<QAbstractSlider *>(widget)) {
            widget->setFocusPolicy(Qt::TabFocus);
        }
    }
}

QList<QWidget *> TBWindowKeyboard::tabChain() const {
    QList<QWidget *> chain;
    // The chain holds QPointers, so a widget deleted since then reads as null and is left out.
    for (const QPointer<QWidget> &widget : m_chain) {
        if (widget) {
            chain.append(widget);
        }
    }
    return chain;
}

void TBWindowKeyboard::setTabChain() {
    // The panes from the top down, each in its own order.
    const QList<QWidget *> chain = m_window->searchPane()->tabOrder() + m_window->resultsPane()->tabOrder() +
                                   m_window->downloadsPane()->tabOrder() +
                                   m_window->playQueuePane()->tabOrder() +
                                   m_window->playerPanel()->tabOrder();
    m_chain.clear();
    for (QWidget *widget : chain) {
        // Nulls are dropped before linking, so the neighbours on both sides of a gap are joined:
        // A, null, C links A to C.
        if (widget) {
            m_chain.append(widget);
        }
    }
    // Widgets without a focus policy are left out of a tab order: the
    // policies come first.
    setFocusPolicies();
    // Links neighbours pair by pair: A, B, C gives A to B, then B to C. An empty chain or a single
    // widget links nothing.
    for (qsizetype i = 1; i < m_chain.size(); ++i) {
        QWidget::setTabOrder(m_chain.at(i - 1), m_chain.at(i));
    }
}

bool TBWindowKeyboard::takesTyping(const QWidget *widget) {
    if (!widget) {
        return false;
    }
    // The focus may sit in a child of the web view, so the parents are searched too. The class is
    // compared by name, which needs no WebEngine header here.
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        // The sign-in page: its fields, check boxes and scrolling are its own.
        if (w->inherits("QWebEngineView")) {
            return true;
        }
    }
    // A read-only field takes no text, so the shortcuts stay on there; the same goes for the two
    // text editors below.
    if (const auto *line = qobject_cast<const QLineEdit *>(widget)) {
        return !line->isReadOnly();
    }
    if (const auto *text = qobject_cast<const QTextEdit *>(widget)) {
        return !text->isReadOnly();
    }
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget)) {
        return !plain->isReadOnly();
    }
    if (qobject_cast<const QAbstractSpinBox *>(widget)) {
        return true;
    }
    if (const auto *combo = qobject_cast<const QComboBox *>(widget)) {
        return combo->isEditable();
    }
    // Catches other widgets that accept text through an input method. The types handled above have
    // returned by now.
    return widget->testAttribute(Qt::WA_InputMethodEnabled);
}

// Wider than takesTyping(): on a focused button Space presses it, so play / pause is off, yet
// Ctrl+Right still skips to the next track.
bool TBWindowKeyboard::keepsSpace(const QWidget *widget) {
    return takesTyping(widget) || qobject_cast<const QAbstractButton *>(widget) ||
           qobject_cast<const QComboBox *>(widget);
}

void TBWindowKeyboard::focusChanged(QWidget *now) {
    // Only the main window's focus matters; its shortcuts are off elsewhere.
    if (now && now->window() != m_window) {
        return;
    }
    // A disabled action gives up its shortcut, so the key reaches the focused widget. When the
    // focus is in another window the early return leaves the states as they were; a null focus
    // turns all three on.
    m_playPause->setEnabled(!keepsSpace(now));
    m_next->setEnabled(!takesTyping(now));
    m_previous->setEnabled(!takesTyping(now));
}

void TBWindowKeyboard::playSelectedResult() {
    TBResultsPane *results = m_window->resultsPane();
    // A negative row means there is nothing to play, and the key does nothing.
    if (const int row = results->playRow(); row >= 0) {
        results->activateRow(row);
    }
}
