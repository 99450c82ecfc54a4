#pragma once

#include "core/TBLiveSetting.h"
#include "core/TBSettings.h"

#include <type_traits>

// One live setting read as its type: `value()` is TBSettings' typed reading
// of the key, `changed` says when the stored value changed.
template <typename T> class TBSettingValue : public TBLiveSetting {
public:
    explicit TBSettingValue(const QString &key, QObject *parent = nullptr)
        : TBLiveSetting({key}, parent), m_key(key) {}

    const QString &key() const { return m_key; }
    T value() const {
        if constexpr (std::is_same_v<T, bool>)
            return TBSettings::boolValue(m_key);
        else if constexpr (std::is_integral_v<T>)
            return T(TBSettings::integerValue(m_key));
        else if constexpr (std::is_floating_point_v<T>)
            return T(TBSettings::doubleValue(m_key));
        else
            return TBSettings::stringValue(m_key);
    }
    void setValue(const T &value) const { TBSettings::setValue(m_key, value); }

private:
    QString m_key;
};
