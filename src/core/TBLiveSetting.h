#pragma once

#include <QObject>
#include <QStringList>

// Stored settings that take effect at once. A live setting names one key or a
// few that act together (the sound filters, say) and emits `changed` whenever
// a stored value of one of them changes, once for a whole TBSettings::Batch of
// writes. A subsystem makes the live settings it follows and connects to them,
// so nothing has to tell it that the options were stored.
class TBLiveSetting : public QObject {
    Q_OBJECT
public:
    explicit TBLiveSetting(const QStringList &keys, QObject *parent = nullptr);
    ~TBLiveSetting() override;

    const QStringList &keys() const { return m_keys; }

    // Whether some live setting follows the key (TBSettings compares the value
    // before and after a write only for these).
    static bool isFollowed(const QString &key);
    // The key's stored value changed: emitted now, or at the end of the batch.
    static void noteChanged(const QString &key);
    static void beginBatch();
    static void endBatch();

Q_SIGNALS:
    void changed();

private:
    QStringList m_keys;
};
