#pragma once

#include "core/TBAudioItemFwd.h"

#include <QList>
#include <QWidget>

class QPushButton;
class TBApplication;
class TBResultsMenu;
class TBResultsModel;
class TBResultsTableView;

// The results pane: the table of the search's result list (TBResultsTableView
// over a TBResultsModel) and the Download Selected button, which the window
// places in the search row. It wires them to the application's subsystems
// itself: the rows' play, pause and download buttons, the rows on screen
// probed first, a new list shown from its first row, what the empty table
// says, the play state of the rows, and the button enabled while the selection
// holds tracks to download; and the table's context menu (TBResultsMenu).
//
// Its typed actions are what the window, the keyboard and the context menus
// call: activateRow (a double click or Return), playRow and selectedTracks
// (what the selection plays or acts on), downloadSelected (the button).
class TBResultsPane : public QWidget {
    Q_OBJECT
public:
    explicit TBResultsPane(TBApplication *app, QWidget *parent = nullptr);

    TBResultsTableView *table() const { return m_table; }
    TBResultsModel *model() const { return m_model; }
    // Download Selected, beside the search field.
    QPushButton *addListButton() const { return m_addListButton; }
    TBResultsMenu *menu() const { return m_menu; }
    // Its controls in the order Tab visits them: Download Selected (in the search row), the table.
    QList<QWidget *> tabOrder() const;

    // A double click or Return on a row: plays or downloads by the setting and the Alt key.
    void activateRow(int row);
    // The row the selection plays: the one with the cursor when it is selected, else the first
    // selected one; -1 while none is selected.
    int playRow() const;
    // The first selected row as the selection lists it, -1 for none.
    int firstSelectedRow() const;
    // The selected rows' tracks, top to bottom.
    QList<TBAudioItemPtr> selectedTracks() const;
    // Download Selected: queues the selected tracks in the order of the list.
    void downloadSelected();
    // A search ended: a new list shows from its first row; an empty one says what was looked for
    // (`sought`) or, without it, that nothing was typed.
    void showSearchFinished(const QString &sought);

private:
    void updateAddListButton();

    TBApplication *m_app;
    TBResultsModel *m_model = nullptr;
    TBResultsTableView *m_table = nullptr;
    QPushButton *m_addListButton = nullptr;
    TBResultsMenu *m_menu = nullptr;
};
