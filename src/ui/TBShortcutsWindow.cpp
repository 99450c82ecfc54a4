/*
 * Shows a read-only table of actions and their keys in a dialog with a Close button. The
 * constructor builds the empty table, and setEntries fills it, as often as needed.
 */
#include "ui/TBShortcutsWindow.h"

#include "core/TBTranslations.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

TBShortcutsWindow::TBShortcutsWindow(QWidget *parent) : QDialog(parent) {
    //% "Keyboard Shortcuts"
    setWindowTitle(qtTrId("SHORTCUTS_TITLE"));
    m_table = new QTableWidget(0, 2, this);
    m_table->setObjectName(QStringLiteral("shortcutsTable"));
    //% "Action"
    const QString action = qtTrId("SHORTCUTS_ACTION");
    //% "Keys"
    const QString keys = qtTrId("SHORTCUTS_KEYS");
    m_table->setHorizontalHeaderLabels({action, keys});
    m_table->verticalHeader()->hide();
    // The action column takes the spare width, while the keys column stays as wide as its longest
    // entry.
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // Close has the reject role, so the button box reports it as rejected, not accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_table);
    layout->addWidget(buttons);
    resize(520, 420);
}

// Replaces the whole list: surplus rows go with their items, and the table deletes an item that
// another replaces. An empty list leaves just the headers. Sorting has to stay off while filling,
// or a row could move between its two setItem calls.
void TBShortcutsWindow::setEntries(const QList<Entry> &entries) {
    m_table->setRowCount(int(entries.size()));
    for (int row = 0; row < entries.size(); ++row) {
        m_table->setItem(row, 0, new QTableWidgetItem(entries.at(row).what));
        m_table->setItem(row, 1, new QTableWidgetItem(entries.at(row).keys));
    }
}
