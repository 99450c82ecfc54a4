/*
 * Keeps one registry for the whole process and turns changed keys into signals of the settings
 * that name them. Constructor and destructor keep the list and the per-key counts in step.
 * noteChanged() emits at once or, inside a batch, collects keys for the outermost endBatch().
 */
#include "core/TBLiveSetting.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>

#include <utility>

namespace {

struct Registry {
    QList<TBLiveSetting *> settings;
    QHash<QString, int> followers;
    int batchDepth = 0;
    QSet<QString> changedInBatch;
};

Registry &registry() {
    static Registry instance;
    return instance;
}

void emitFor(const QSet<QString> &changedKeys) {
    // A follower may make or delete live settings as it runs.
    QList<QPointer<TBLiveSetting>> concerned;
    for (TBLiveSetting *setting : std::as_const(registry().settings)) {
        for (const QString &key : setting->keys()) {
            if (changedKeys.contains(key)) {
                concerned.append(setting);
                // One match is enough: a setting with several changed keys signals once.
                break;
            }
        }
    }
    for (const QPointer<TBLiveSetting> &setting : std::as_const(concerned)) {
        if (setting)
            Q_EMIT setting->changed();
    }
}

} // namespace

TBLiveSetting::TBLiveSetting(const QStringList &keys, QObject *parent) : QObject(parent), m_keys(keys) {
    m_keys.removeDuplicates();
    registry().settings.append(this);
    for (const QString &key : std::as_const(m_keys))
        ++registry().followers[key];
}

TBLiveSetting::~TBLiveSetting() {
    registry().settings.removeOne(this);
    for (const QString &key : std::as_const(m_keys)) {
        auto it = registry().followers.find(key);
        // The entry goes with its last follower, since isFollowed() tests only for presence.
        if (it != registry().followers.end() && --*it == 0)
            registry().followers.erase(it);
    }
}

bool TBLiveSetting::isFollowed(const QString &key) {
    return registry().followers.contains(key);
}

void TBLiveSetting::noteChanged(const QString &key) {
    if (registry().batchDepth > 0) {
        registry().changedInBatch.insert(key);
        return;
    }
    emitFor({key});
}

void TBLiveSetting::beginBatch() {
    ++registry().batchDepth;
}

void TBLiveSetting::endBatch() {
    // Two nested batches take the depth from 2 to 1 to 0, and only the last step emits.
    if (--registry().batchDepth > 0)
        return;
    // Emptied before emitting, so a batch opened by a follower starts without these keys.
    const QSet<QString> changedKeys = std::exchange(registry().changedInBatch, {});
    if (!changedKeys.isEmpty())
        emitFor(changedKeys);
}
