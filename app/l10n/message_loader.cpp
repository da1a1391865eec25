/*
 * Turns a locale into the active locale name and registers the table that serves it. Registration
 * comes first, then the name and the installed flag, then the signal, so slots called directly
 * already read the new language. When no table matches, the name still becomes active.
 */
#include "l10n/message_loader.h"

#include <stdexcept>

#include "l10n/locale_names.h"
#include "l10n/locale_notifier.h"
#include "l10n/message_lookup.h"
#include "l10n/message_table.h"

namespace corvanta::l10n {

namespace {

bool installed = false;

// The tables are compiled in, so a name has a loader exactly when it names a
// built-in table.
bool hasMessageTableLoader(const QString& name)
{
    return findMessageTable(name) != nullptr;
}

bool messageTableExists(const QString& name)
{
    return findMessageTable(name) != nullptr;
}

const MessageTable* findMessageTableForLocale(const QString& name)
{
    const std::optional<QString> resolved = resolveLocaleName(name, messageTableExists, std::nullopt);
    return resolved ? findMessageTable(*resolved) : nullptr;
}

// True when a table name matched and is now registered.
bool initMessageTables(const QString& name)
{
    const std::optional<QString> available = resolveLocaleName(name, hasMessageTableLoader, std::nullopt);
    if (!available)
        return false;
    // The table goes in under the matched candidate, not the requested name: en_US registers en,
    // and lookups repeat the same search to reach it.
    registerMessageTable(*available, findMessageTableForLocale);
    return true;
}

LocalizedMessages installLocalizedMessages(const QString& name)
{
    setActiveLocaleName(name);
    installed = true;
    emit localeNotifier().localeChanged();
    return LocalizedMessages();
}

}  // namespace

LocalizedMessages loadLocalizedMessages(const Locale& locale)
{
    const bool emptyCountry = locale.countryCode && locale.countryCode->isEmpty();
    const QString name = canonicalLocaleName(emptyCountry ? locale.languageCode : locale.toString());
    initMessageTables(name);
    return installLocalizedMessages(name);
}

const LocalizedMessages& localizedMessages()
{
    static const LocalizedMessages accessor;
    // The flag is set before localeChanged goes out, so slots may call this during the first load.
    if (!installed)
        throw std::logic_error("localizedMessages read before the first loadLocalizedMessages");
    return accessor;
}

}  // namespace corvanta::l10n
