/*
 * Finds the table for the active locale name and takes messages from it, with English text as the
 * last resort. Loading fills the registry and sets the name; lookups then resolve that name
 * against the registered names, not the built-in ones, and cache the answer. Name, registry and
 * cache are process-wide and unlocked, so calls must stay on one thread.
 */
#include "l10n/message_lookup.h"

#include <optional>

#include <QHash>

#include "l10n/locale_names.h"
#include "l10n/message_table.h"

namespace corvanta::l10n {

namespace {

struct Registry {
    QHash<QString, const MessageTable*> tables;
    // The last name resolved and its table (null for none).
    std::optional<QString> cachedName;
    // Null is a cached answer too, so a locale without a table is not searched again on each
    // lookup.
    const MessageTable* cachedTable = nullptr;
};

std::optional<QString>& activeName()
{
    static std::optional<QString> name;
    return name;
}

// Empty until the first registration: the placeholder that knows no table.
std::optional<Registry>& registry()
{
    static std::optional<Registry> instance;
    return instance;
}

}  // namespace

QString activeLocaleName()
{
    std::optional<QString>& name = activeName();
    if (!name)
        name = QStringLiteral("en_US");
    return *name;
}

void setActiveLocaleName(const QString& name)
{
    activeName() = name;
}

void registerMessageTable(const QString& name, const std::function<const MessageTable*(const QString&)>& finder)
{
    if (!registry())
        registry().emplace();
    Registry& r = *registry();
    // Loading the same language again stops here and keeps the cached answer.
    if (r.tables.contains(name))
        return;
    const QString canonical = canonicalLocaleName(name);
    const MessageTable* table = finder(canonical);
    if (!table)
        return;
    r.tables.insert(name, table);
    r.tables.insert(canonical, table);
    // A new table can change what any cached name resolves to.
    r.cachedName.reset();
}

const MessageTable* messageTableForLookup()
{
    if (!registry())
        return nullptr;
    Registry& r = *registry();
    const QString name = activeLocaleName();
    // An empty cachedName equals no string, so a reset cache resolves anew; a changed active name
    // fails this comparison by itself.
    if (r.cachedName == name)
        return r.cachedTable;
    const auto registered = [&r](const QString& candidate) { return r.tables.contains(candidate); };
    // With name as the failure value the optional is never empty, and as that name is then
    // unregistered, value() yields null.
    r.cachedTable = r.tables.value(*resolveLocaleName(name, registered, name), nullptr);
    r.cachedName = name;
    return r.cachedTable;
}

QString lookupMessage(const MessageTable* table, const QString& englishText, const QString& key,
                      const QStringList& args)
{
    if (!table)
        return englishText;
    const std::optional<int> index = messageKeyIndex(key.isEmpty() ? englishText : key);
    if (!index)
        return englishText;
    return table->message(*index, std::span<const QString>(args.constData(), size_t(args.size()))).value_or(englishText);
}

QString localizedText(const QString& englishText, const QString& key, const QStringList& args)
{
    return lookupMessage(messageTableForLookup(), englishText, key, args);
}

namespace {

QString messageTextOf(int keyIndex, std::span<const QString> values)
{
    if (const MessageTable* table = messageTableForLookup())
        if (std::optional<QString> text = table->message(keyIndex, values))
            return *std::move(text);
    // The generator refuses a fallback table with gaps, so any valid catalogue index has English
    // text; the result is dereferenced unchecked, so keyIndex must be one.
    return *englishMessageTable().message(keyIndex, values);
}

}  // namespace

QString messageText(int keyIndex, std::initializer_list<QString> args)
{
    return messageTextOf(keyIndex, std::span<const QString>(args.begin(), args.size()));
}

QString messageText(int keyIndex, const QStringList& args)
{
    return messageTextOf(keyIndex, std::span<const QString>(args.constData(), std::size_t(args.size())));
}

}  // namespace corvanta::l10n
