#pragma once
// Loading a locale: makes the built-in table for it available to the message
// lookup, makes its name the active locale name and installs an accessor.
// Synchronous: all of it has happened when the call returns.
//
//   loadLocalizedMessages(resolveLocale(parseLocale(storedSetting), systemPreferredLocales()));
//   label->setText(localizedMessages().about());

#include "l10n/locale.h"
#include "l10n/localized_messages.h"

namespace corvanta::l10n {

// Load name: the language code alone when the country is present but empty,
// else the locale's text form; in canonical form it becomes the active
// locale name, also when no table serves it (lookups then give English).
// The table registered is the first of the name's candidate forms that
// names one ("en", "ja", "ko", "ru", "vi", "zh_CN", "zh_TW"). Emits
// localeNotifier().localeChanged() before returning.
LocalizedMessages loadLocalizedMessages(const Locale& locale);

// The global accessor. Reading it before the first load is a programming
// error and throws std::logic_error.
const LocalizedMessages& localizedMessages();

}  // namespace corvanta::l10n
