/*
 * Keeps up to two string tables installed in the application, English below and the user's
 * language above, and fills the marks of format texts. One static state owns both translators and
 * names the upper language; install() empties it through uninstall() before loading anew. Qt asks
 * the translator installed last first, so English has to go in before the other. format() touches
 * none of that state.
 */
#include "core/TBTranslations.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTranslator>

#include <memory>

namespace {

struct Installed {
    std::unique_ptr<QTranslator> base;
    std::unique_ptr<QTranslator> localized;
    QString language;
};

Installed &installed() {
    static Installed state;
    return state;
}

// A value for "%@": numbers as the shortest text that keeps them, a bool as
// 1 or 0, a missing value as "(null)".
QString objectText(const QVariant &v) {
    if (!v.isValid())
        return QStringLiteral("(null)");
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return v.toString();
}

// A value for "%li": a real loses its fraction, text that is no number is 0.
QString integerText(const QVariant &v) {
    // Reals are converted directly, since the text "3.9" would not parse as an integer and would
    // give 0 instead of 3.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return QString::number(qint64(v.toDouble()));
    return QString::number(v.toString().trimmed().toLongLong());
}

} // namespace

bool TBTranslations::install(const QLocale &locale) {
    uninstall();
    Installed &state = installed();
    auto base = std::make_unique<QTranslator>();
    // On failure the earlier tables are already gone and the language stays empty.
    if (!base->load(QStringLiteral(":/i18n/tunebox_en.qm")))
        return false;
    QCoreApplication::installTranslator(base.get());
    state.base = std::move(base);
    state.language = QStringLiteral("en");

    for (const QString &tag : locale.uiLanguages()) {
        // Only the language part counts: "ru-RU" becomes "ru_RU", then "ru".
        const QString language = QLocale(tag).name().section(QLatin1Char('_'), 0, 0);
        // The list runs by preference, so English ahead of Russian ends the search with English
        // alone, while a language without a table is passed over: German, then Russian gives
        // Russian.
        if (language == QLatin1String("en"))
            break;
        if (!availableLanguages().contains(language))
            continue;
        auto localized = std::make_unique<QTranslator>();
        if (localized->load(QStringLiteral(":/i18n/tunebox_%1.qm").arg(language))) {
            QCoreApplication::installTranslator(localized.get());
            state.localized = std::move(localized);
            state.language = language;
        }
        // The first language with a table settles it; if that table fails to load, English stays
        // on top.
        break;
    }
    return true;
}

void TBTranslations::uninstall() {
    Installed &state = installed();
    if (state.localized)
        QCoreApplication::removeTranslator(state.localized.get());
    if (state.base)
        QCoreApplication::removeTranslator(state.base.get());
    state.localized.reset();
    state.base.reset();
    state.language.clear();
}

QString TBTranslations::installedLanguage() {
    return installed().language;
}

QStringList TBTranslations::availableLanguages() {
    return {QStringLiteral("en"), QStringLiteral("ru")};
}

QString TBTranslations::format(const QString &format, const QVariantList &arguments) {
    // Marks match left to right, so "%%li" is a percent sign followed by the plain text "li". "%@:
    // %li%%" with "A" and 3.9 gives "A: 3%".
    static const QRegularExpression mark(QStringLiteral(R"(%(%|@|li|\.(\d)f))"));
    QString out;
    qsizetype from = 0;
    qsizetype next = 0;
    for (QRegularExpressionMatchIterator it = mark.globalMatch(format); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(format).mid(from, match.capturedStart() - from);
        from = match.capturedEnd();
        const QStringView what = match.capturedView(1);
        if (what == u"%") {
            out += u'%';
            continue;
        }
        if (next >= arguments.size())
            continue; // a missing argument writes nothing
        // Only marks that take a value advance next; "%%" uses up no argument.
        const QVariant &argument = arguments.at(next++);
        if (what == u"@")
            out += objectText(argument);
        else if (what == u"li")
            out += integerText(argument);
        else
            out += QString::number(argument.toDouble(), 'f', match.capturedView(2).toInt());
    }
    // The text after the last mark, or the whole format when it has none.
    out += QStringView(format).mid(from);
    return out;
}
