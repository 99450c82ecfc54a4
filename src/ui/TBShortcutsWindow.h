#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QTableWidget;

// Help → Keyboard shortcuts: a two-column list of what a key does and the key.
class TBShortcutsWindow : public QDialog {
    Q_OBJECT
public:
    struct Entry {
        QString what;
        QString keys;
    };

    explicit TBShortcutsWindow(QWidget *parent = nullptr);

    void setEntries(const QList<Entry> &entries);
    QTableWidget *table() const { return m_table; }

private:
    QTableWidget *m_table = nullptr;
};
