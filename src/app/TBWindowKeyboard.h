#pragma once

#include <QKeySequence>
#include <QList>
#include <QObject>
#include <QPointer>

class QAction;
class QWidget;
class TBMainWindow;

// The main window from the keyboard.
//
// Shortcuts (actions of the window or of one table):
// - Space: play / pause, the panel's button. Only while the focus is not
//   where Space already means something: a text field or a web page (typing),
//   a button (pressing it).
// - Ctrl+Right / Ctrl+Left: the panel's next / previous buttons, so their
//   enabled state decides; not while typing (word moves there).
// - Ctrl+F: the search field, its text selected.
// - Return / Enter on the results table: the selected row does what its
//   double click does (plays it or downloads it, by the setting and Alt).
// - Delete on the download table: the Remove button.
//
// Tab walks the search row, the results, the download table and its buttons,
// then the player's controls; buttons and sliders take the focus from Tab but
// not from a click, so the table keeps it while the mouse is used.
class TBWindowKeyboard : public QObject {
    Q_OBJECT
public:
    explicit TBWindowKeyboard(TBMainWindow *window);

    QAction *playPauseAction() const { return m_playPause; }
    QAction *nextAction() const { return m_next; }
    QAction *previousAction() const { return m_previous; }
    QAction *findAction() const { return m_find; }
    QAction *playResultAction() const { return m_playResult; }
    QAction *removeDownloadsAction() const { return m_removeDownloads; }

    // The widgets Tab walks through, in order (hidden and disabled ones are
    // skipped by Tab itself).
    QList<QWidget *> tabChain() const;

    // Whether the widget takes typed text: a text field, or a web page.
    static bool takesTyping(const QWidget *widget);
    // Whether Space already means something in the widget (typing or pressing).
    static bool keepsSpace(const QWidget *widget);

private:
    void buildActions();
    void setFocusPolicies();
    void setTabChain();
    void focusChanged(QWidget *now);
    void playSelectedResult();
    QAction *makeAction(QWidget *owner, const QList<QKeySequence> &keys, Qt::ShortcutContext context);

    TBMainWindow *m_window = nullptr;
    QAction *m_playPause = nullptr;
    QAction *m_next = nullptr;
    QAction *m_previous = nullptr;
    QAction *m_find = nullptr;
    QAction *m_playResult = nullptr;
    QAction *m_removeDownloads = nullptr;
    QList<QPointer<QWidget>> m_chain;
};
