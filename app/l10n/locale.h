#pragma once
// Locales: the stored setting's text form, the seven supported locales, and
// the choice of one of them from the stored setting or the system's
// preferred locales.

#include <optional>

#include <QList>
#include <QString>

namespace corvanta::l10n {

// A language code with an optional script and an optional country. A code
// may be present but empty (the text "en_" has an empty country).
struct Locale {
    QString languageCode;
    std::optional<QString> scriptCode;
    std::optional<QString> countryCode;

    bool operator==(const Locale&) const = default;

    // The language code, then "_" and the script and "_" and the country,
    // each when present and not empty: "zh_Hant_TW", "en".
    QString toString() const;
};

// Splits text at every "_": one part is a language, two are language and
// country, three language, script and country; any other count, or an
// absent text, gives nothing. No part is validated, trimmed or case-changed.
std::optional<Locale> parseLocale(const std::optional<QString>& text);

// en, ja, ko, ru, vi, zh_CN, zh_TW, in this order (the order of the
// language menus).
const QList<Locale>& supportedLocales();

// True when the language code is that of a supported locale.
bool isSupportedLocale(const Locale& locale);

// The supported locale to show: for the stored locale when there is one,
// else for the system's preferred locales in order, the first of them that
// matches decides: the same language and country, else zh_TW for Chinese
// of Hong Kong or in the Hant script, else the first supported locale of the
// same language. Without any match, en.
Locale resolveLocale(const std::optional<Locale>& stored, const QList<Locale>& systemPreferred);

// The platform's preferred locales, most preferred first; a single locale of
// language "und" when the platform lists none.
QList<Locale> systemPreferredLocales();

}  // namespace corvanta::l10n
