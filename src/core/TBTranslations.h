#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

#include <type_traits>
#include <utility>

class QCoreApplication;

// The string table: id-based translations in resources/translations
// (tunebox_en.ts and tunebox_ru.ts, written by hand in Qt's TS format and
// compiled to ":/i18n/tunebox_<lang>.qm"). Texts are looked up by key with
// qtTrId("KEY"); the English table is always installed underneath, so a key
// missing from the user's language still shows English, never the key.
//
// Format keys keep the marks of their stored texts, filled in the order the
// callers pass the arguments: "%@" (any value as text), "%li" (an integer),
// "%.2f" (a real with that many decimals) and "%%" for a percent sign. A
// missing argument writes nothing; one too many is left out. Texts made in
// code use QString::arg instead.
class TBTranslations {
public:
    // Installs the English table and, when the locale's preferred language has
    // a table of its own (Russian), that one on top. Replaces what an earlier
    // call installed. Returns false when even the English table is missing.
    static bool install(const QLocale &locale = QLocale::system());
    static void uninstall();
    // The language whose table is on top after install(): "en" or "ru".
    static QString installedLanguage();
    // The languages that have a table.
    static QStringList availableLanguages();

    // Fills the marks of a (translated) format text, see above.
    static QString format(const QString &format, const QVariantList &arguments);
};

// The localised text of a key.
inline QString tbText(const char *key) {
    return qtTrId(key);
}

// The localised text of a key that counts something ("%n tracks"), in the
// plural form the language takes for the count (numerus forms of the table).
inline QString tbCount(const char *key, qsizetype count) {
    return qtTrId(key, int(count));
}

namespace tbdetail {
template <typename T> QVariant toFormatArgument(T &&value) {
    using D = std::decay_t<T>;
    if constexpr (std::is_same_v<D, const char *> || std::is_same_v<D, char *>)
        return QString::fromUtf8(value);
    else if constexpr (std::is_same_v<D, QVariant>)
        return value;
    else
        return QVariant::fromValue(D(std::forward<T>(value)));
}
} // namespace tbdetail

// The localised text of a format key, formatted with the arguments in order:
// tbFormat("API Error Code", tbText("ALERT_CONNECTION_OFF_UNKNOWN"), -1001L).
template <typename... Args> QString tbFormat(const char *key, Args &&...args) {
    return TBTranslations::format(qtTrId(key),
                                  QVariantList{tbdetail::toFormatArgument(std::forward<Args>(args))...});
}
