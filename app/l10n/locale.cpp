/*
 * Reads locale texts and picks the supported locale to show. parseLocale goes by the position of
 * the parts, while fromLanguageTag tells the system's subtags apart by their length. resolveLocale
 * then tries the wanted locales in turn through supportedMatch. Codes are compared with case, and
 * nothing here changes it. The order of supportedLocales matters: its first entry is the fallback
 * and its last the answer for Traditional Chinese.
 */
#include "l10n/locale.h"

#include <QLocale>
#include <QStringList>

namespace corvanta::l10n {

namespace {

QString orEmpty(const std::optional<QString>& code)
{
    return code.value_or(QString());
}

// An absent country equals an empty one, so "en_" matches en.
bool sameCountry(const Locale& a, const Locale& b)
{
    return orEmpty(a.countryCode) == orEmpty(b.countryCode);
}

bool isTraditionalChinese(const Locale& locale)
{
    return locale.languageCode == QLatin1String("zh")
           && (locale.scriptCode == QStringLiteral("Hant") || locale.countryCode == QStringLiteral("HK"));
}

// Goes from strict to loose. zh_CN matches exactly, even with the script Hant; zh_Hant_MO has no
// such country and becomes zh_TW; zh_SG falls to the first zh, which is zh_CN.
std::optional<Locale> supportedMatch(const Locale& wanted)
{
    const QList<Locale>& supported = supportedLocales();
    for (const Locale& locale : supported)
        if (locale.languageCode == wanted.languageCode && sameCountry(locale, wanted))
            return locale;
    // Relies on zh_TW staying the last entry of supportedLocales.
    if (isTraditionalChinese(wanted))
        return supported.last();
    for (const Locale& locale : supported)
        if (locale.languageCode == wanted.languageCode)
            return locale;
    return std::nullopt;
}

// A BCP 47 tag as the platform gives it ("zh-Hant-TW"): the first subtag is
// the language, a four-letter one the script, a two-letter or three-digit
// one the country; variants and extensions are dropped.
Locale fromLanguageTag(const QString& tag)
{
    const QStringList parts = QString(tag).replace(QLatin1Char('_'), QLatin1Char('-')).split(QLatin1Char('-'));
    Locale locale{parts.value(0), std::nullopt, std::nullopt};
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString& part = parts[i];
        // A script counts only before the country. "sr-Latn-RS" fills both, "es-419" gives the
        // country 419, and "en-US-posix" stops at posix.
        if (part.size() == 4 && !locale.scriptCode && !locale.countryCode)
            locale.scriptCode = part;
        else if ((part.size() == 2 || (part.size() == 3 && part[0].isDigit())) && !locale.countryCode)
            locale.countryCode = part;
        else
            break;
    }
    return locale;
}

}  // namespace

QString Locale::toString() const
{
    QString text = languageCode;
    if (scriptCode && !scriptCode->isEmpty())
        text += QLatin1Char('_') + *scriptCode;
    if (countryCode && !countryCode->isEmpty())
        text += QLatin1Char('_') + *countryCode;
    return text;
}

std::optional<Locale> parseLocale(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    // Empty parts are kept: "en_" gives an empty country, and an empty text gives one part, an
    // empty language.
    const QStringList parts = text->split(QLatin1Char('_'));
    switch (parts.size()) {
    case 1:
        return Locale{parts[0], std::nullopt, std::nullopt};
    case 2:
        return Locale{parts[0], std::nullopt, parts[1]};
    case 3:
        return Locale{parts[0], parts[1], parts[2]};
    default:
        return std::nullopt;
    }
}

const QList<Locale>& supportedLocales()
{
    static const QList<Locale> locales{
        {QStringLiteral("en"), std::nullopt, std::nullopt}, {QStringLiteral("ja"), std::nullopt, std::nullopt},
        {QStringLiteral("ko"), std::nullopt, std::nullopt}, {QStringLiteral("ru"), std::nullopt, std::nullopt},
        {QStringLiteral("vi"), std::nullopt, std::nullopt}, {QStringLiteral("zh"), std::nullopt, QStringLiteral("CN")},
        {QStringLiteral("zh"), std::nullopt, QStringLiteral("TW")}};
    return locales;
}

bool isSupportedLocale(const Locale& locale)
{
    for (const Locale& supported : supportedLocales())
        if (supported.languageCode == locale.languageCode)
            return true;
    return false;
}

Locale resolveLocale(const std::optional<Locale>& stored, const QList<Locale>& systemPreferred)
{
    // A stored locale replaces the system's list entirely: a stored fr gives en even if the system
    // prefers ja.
    const QList<Locale> wanted = stored ? QList<Locale>{*stored} : systemPreferred;
    for (const Locale& locale : wanted)
        if (const std::optional<Locale> match = supportedMatch(locale))
            return *match;
    return supportedLocales().first();
}

QList<Locale> systemPreferredLocales()
{
    QList<Locale> locales;
    for (const QString& tag : QLocale::system().uiLanguages())
        locales << fromLanguageTag(tag);
    // "und" matches no supported language, so resolveLocale ends at en.
    if (locales.isEmpty())
        locales << Locale{QStringLiteral("und"), std::nullopt, std::nullopt};
    return locales;
}

}  // namespace corvanta::l10n
