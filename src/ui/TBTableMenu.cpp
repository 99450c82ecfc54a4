/*
 * Opens the table's menu from two sources: context menu events caught on the viewport, and a key
 * action on the table. Both end in popup, which calls updateEntries first each time, so the
 * entries can match the selection just before the menu appears.
 */
#include "ui/TBTableMenu.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QItemSelectionModel>
#include <QKeySequence>
#include <QMenu>
#include <QTableView>

TBTableMenu::TBTableMenu(QTableView *table, const QString &objectName, QObject *parent)
    : QObject(parent), m_table(table), m_menu(new QMenu(table)) {
    m_menu->setObjectName(objectName);
    table->viewport()->installEventFilter(this);
    auto *keys = new QAction(table);
    keys->setShortcuts({QKeySequence(Qt::SHIFT | Qt::Key_F10), QKeySequence(Qt::Key_Menu)});
    keys->setShortcutContext(Qt::WidgetShortcut);
    table->addAction(keys);
    connect(keys, &QAction::triggered, this, &TBTableMenu::popupAtCursorRow);
}

bool TBTableMenu::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::ContextMenu)
        return QObject::eventFilter(watched, event);
    auto *request = static_cast<QContextMenuEvent *>(event);
    if (request->reason() != QContextMenuEvent::Mouse) {
        popupAtCursorRow();
        return true;
    }
    const QModelIndex at = m_table->indexAt(request->pos());
    // A click inside a selection of several rows leaves it whole, so the entries can apply to them
    // all.
    if (at.isValid() && !m_table->selectionModel()->isRowSelected(at.row(), at.parent())) {
        m_table->setCurrentIndex(at);
        m_table->selectRow(at.row());
    }
    popup(request->pos());
    return true;
}

void TBTableMenu::popupAtCursorRow() {
    const QModelIndex current = m_table->currentIndex();
    // visualRect is in viewport coordinates, as popup expects; without a current cell the menu
    // opens at the viewport's top left corner.
    popup(current.isValid() ? m_table->visualRect(current).center() : QPoint(0, 0));
}

void TBTableMenu::popup(const QPoint &viewportPoint) {
    updateEntries();
    m_menu->popup(m_table->viewport()->mapToGlobal(viewportPoint));
}
