#pragma once

#include <QObject>

class QEvent;
class QMenu;
class QPoint;
class QTableView;

// A table's context menu: opened by a right click (a row outside the
// selection is selected first), the Menu key or Shift+F10 (at the cursor
// row, the selection as it is). Subclasses add the entries and enable them
// for the selection in updateEntries().
class TBTableMenu : public QObject {
    Q_OBJECT
public:
    TBTableMenu(QTableView *table, const QString &objectName, QObject *parent);

    QMenu *menu() const { return m_menu; }

    // Sets the entries for the selection and shows the menu at a point of the viewport.
    void popup(const QPoint &viewportPoint);
    // The same at the row with the cursor.
    void popupAtCursorRow();

protected:
    virtual void updateEntries() = 0;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QTableView *m_table = nullptr;
    QMenu *m_menu = nullptr;
};
