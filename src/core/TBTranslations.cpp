/*
 * Manages the application's text translators and formats printf-style texts from QVariant
 * arguments. Installing starts by clearing earlier state, loads English as the base and may then
 * put one other language over it; the translators and the current language code live in one shared
 * static record. Formatting uses none of that record: it scans the text once from left to right,
 * parses each conversion, picks its argument, converts it through the helpers below and pads the
 * result.
 */
#include "core/TBTranslations.h"

#include <QCoreApplication>
#include <QTranslator>

#include <cmath>
#include <memory>

namespace {

// Owns the translators, because QCoreApplication keeps only plain pointers to them. A translator
// stored here must stay alive for as long as it is installed.
struct Installed {
    std::unique_ptr<QTranslator> base;
    std::unique_ptr<QTranslator> localized;
    QString language;
};

Installed &installed() {
    static Installed state;
    return state;
}

// Bool and the char types count as integers too, so a char argument prints as its numeric code and
// not as a letter.
bool isIntegerType(const QVariant &v) {
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isUnsignedType(const QVariant &v) {
    switch (v.typeId()) {
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

double toReal(const QVariant &v) {
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? d : 0.0;
}

// Unsigned values go first, since one above the qint64 maximum would turn negative through
// toLongLong(). Doubles are cut toward zero (2.9 gives 2), and anything else is parsed as decimal
// text: " 42 " gives 42, "12abc" gives 0.
QString integerText(const QVariant &v, bool unsignedConversion) {
    if (isUnsignedType(v))
        return QString::number(v.toULongLong());
    if (isIntegerType(v)) {
        const qint64 i = v.toLongLong();
        // Like printf, %lu shows a negative number as its two's complement.
        return unsignedConversion && i < 0 ? QString::number(quint64(i)) : QString::number(i);
    }
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            return QString::number(d);
        // The bound is 2^63. Casting a double outside the qint64 range is undefined behaviour, so
        // such values are printed as whole numbers without the cast.
        if (d >= 9.2233720368547758e18 || d <= -9.2233720368547758e18)
            return QString::number(d, 'f', 0);
        return QString::number(qint64(d));
    }
    bool ok = false;
    const qint64 i = v.toString().trimmed().toLongLong(&ok);
    return QString::number(ok ? i : 0);
}

QString objectText(const QVariant &v) {
    if (!v.isValid())
        return QStringLiteral("(null)");
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    if (isIntegerType(v))
        return integerText(v, false);
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        const double d = v.toDouble();
        // Whole numbers below 1e15 print as integers, so 3.0 shows as "3"; 2.5 takes the general
        // format below with up to 15 significant digits.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    return v.toString();
}

} // namespace

bool TBTranslations::install(const QLocale &locale) {
    uninstall();
    Installed &state = installed();
    auto base = std::make_unique<QTranslator>();
    // On this early return nothing is installed and the language stays empty, as uninstall() left
    // it.
    if (!base->load(QStringLiteral(":/i18n/tunebox_en.qm")))
        return false;
    // Qt asks the most recently installed translator first, so English must go in before the
    // localized table to act as its fallback.
    QCoreApplication::installTranslator(base.get());
    state.base = std::move(base);
    state.language = QStringLiteral("en");

    for (const QString &tag : locale.uiLanguages()) {
        // Reduces a tag to its bare language: "ru-RU" becomes the name "ru_RU" and then "ru".
        const QString language = QLocale(tag).name().section(QLatin1Char('_'), 0, 0);
        // The user's order decides: with English ahead of Russian, the base table alone is enough.
        // A language with no table is passed over, so German followed by Russian ends up as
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
        // The first language listed as available ends the search, even if its table failed to
        // load; English then stays the reported language.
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
    // install() builds the resource name from these codes, so a new entry needs a matching
    // compiled table.
    return {QStringLiteral("en"), QStringLiteral("ru")};
}

QString TBTranslations::format(const QString &format, const QVariantList &arguments) {
    QString out;
    out.reserve(format.size() + 16);
    qsizetype next = 0; // the next argument for non-positional conversions
    const qsizetype n = format.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar ch = format.at(i);
        if (ch != QLatin1Char('%')) {
            out.append(ch);
            ++i;
            continue;
        }
        const qsizetype start = i++;
        if (i < n && format.at(i) == QLatin1Char('%')) {
            out.append(QLatin1Char('%'));
            ++i;
            continue;
        }
        // %[n$][flags][width][.precision][length]conversion
        auto readNumber = [&](int *value) {
            bool any = false;
            *value = 0;
            // isDigit() also accepts digits of other scripts, for which subtracting '0' would give
            // nonsense, hence the ASCII check. The cap of 1000 prevents int overflow and bounds
            // padding: "12345" reads as 1000.
            while (i < n && format.at(i).isDigit() && format.at(i).unicode() < 128) {
                *value = qMin(*value * 10 + (format.at(i).unicode() - '0'), 1000);
                any = true;
                ++i;
            }
            return any;
        };
        int position = -1;
        {
            // Leading digits may be a position or a width. In "%2$@" the dollar sign settles it
            // and index 1 is used; in "%5d" the scan goes back so that 5 is read again as the
            // width.
            const qsizetype save = i;
            int number = 0;
            if (readNumber(&number) && i < n && format.at(i) == QLatin1Char('$') && number > 0) {
                position = number - 1;
                ++i;
            } else {
                i = save;
            }
        }
        bool zeroPad = false;
        bool leftAlign = false;
        // Plus, space and hash are accepted but have no effect. As space is a flag, a literal
        // percent sign must be doubled: "100% sure" would take "% s" as a conversion.
        while (i < n && QStringLiteral("0-+ #").contains(format.at(i))) {
            zeroPad = zeroPad || format.at(i) == QLatin1Char('0');
            leftAlign = leftAlign || format.at(i) == QLatin1Char('-');
            ++i;
        }
        int width = 0;
        readNumber(&width);
        // -1 means no precision was given, while a dot without digits sets 0. Only the
        // floating-point conversions use it.
        int precision = -1;
        if (i < n && format.at(i) == QLatin1Char('.')) {
            ++i;
            readNumber(&precision);
        }
        // Length modifiers can be skipped because the QVariant carries its own type.
        while (i < n && QStringLiteral("hlqLzjt").contains(format.at(i)))
            ++i;
        // The text ended inside a conversion, as in "50%", so the unfinished piece is copied as
        // written.
        if (i >= n) {
            out.append(QStringView(format).mid(start));
            break;
        }
        const QChar conversion = format.at(i++);
        if (!QStringLiteral("@sdiufFgGeE").contains(conversion)) {
            // Not a conversion we know: keep it as written, take no argument.
            out.append(QStringView(format).mid(start, i - start));
            continue;
        }
        // A positional conversion does not advance the counter: "%2$@ %@" with a and b gives "b
        // a".
        const qsizetype index = position >= 0 ? position : next++;
        const QVariant arg = index < arguments.size() ? arguments.at(index) : QVariant();
        QString text;
        switch (conversion.unicode()) {
        case '@':
        case 's':
            // The index is checked again because a missing argument must give empty text, whereas
            // an invalid QVariant that was really passed shows as "(null)".
            text = index < arguments.size() ? objectText(arg) : QString();
            break;
        case 'd':
        case 'i':
            text = index < arguments.size() ? integerText(arg, false) : QString();
            break;
        case 'u':
            text = index < arguments.size() ? integerText(arg, true) : QString();
            break;
        case 'f':
        case 'F':
            text = index < arguments.size() ? QString::number(toReal(arg), 'f', precision < 0 ? 6 : precision)
                                            : QString();
            break;
        case 'g':
        case 'G':
            text = index < arguments.size()
                       ? QString::number(toReal(arg), 'g', precision < 0 ? 6 : qMax(precision, 1))
                       : QString();
            break;
        case 'e':
        case 'E':
            text = index < arguments.size() ? QString::number(toReal(arg), 'e', precision < 0 ? 6 : precision)
                                            : QString();
            break;
        default:
            break;
        }
        // Width is a minimum and never cuts text. Zeros go after a minus sign: -42 with "%05d"
        // becomes "-0042". Left alignment overrides zero padding, and "%@" and "%s" are padded
        // with spaces only.
        if (text.size() < width) {
            const bool numeric = QStringLiteral("diufFgGeE").contains(conversion);
            if (leftAlign)
                text = text.leftJustified(width, QLatin1Char(' '));
            else if (zeroPad && numeric && text.startsWith(QLatin1Char('-')))
                text = QLatin1Char('-') + text.mid(1).rightJustified(width - 1, QLatin1Char('0'));
            else
                text = text.rightJustified(width, zeroPad && numeric ? QLatin1Char('0') : QLatin1Char(' '));
        }
        out.append(text);
    }
    return out;
}
