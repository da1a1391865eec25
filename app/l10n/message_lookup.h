#pragma once
// The message lookup: the process-wide active locale name, the registry of
// message tables by locale name, and the lookup of a message in the table
// that serves the active locale, with the caller's English text as fallback.
// UI thread only.

#include <functional>
#include <initializer_list>

#include <QString>
#include <QStringList>

namespace corvanta::l10n {

class MessageTable;

// The name every lookup uses; "en_US" (stored on first read) until a load
// sets it.
QString activeLocaleName();
void setActiveLocaleName(const QString& name);

// Registers the table that finder gives for name's canonical form, under the
// name and under that form. A name already registered is left alone. The
// first registration replaces the empty placeholder registry.
void registerMessageTable(const QString& name, const std::function<const MessageTable*(const QString&)>& finder);

// The table serving the active locale name: the one registered under its
// first candidate form that is registered (see resolveLocaleName), or null.
// The answer is cached until the name or the registrations change.
const MessageTable* messageTableForLookup();

// The message in table for key (or, when key is empty, for englishText used
// as the key), applied to args; englishText when table is null or has no
// such entry.
QString lookupMessage(const MessageTable* table, const QString& englishText, const QString& key,
                      const QStringList& args);

// lookupMessage in the table serving the active locale. A text formed at run
// time (a locale name, a page name) is looked up by passing it as englishText
// without a key: a text that is no key comes back unchanged.
QString localizedText(const QString& englishText, const QString& key = {}, const QStringList& args = {});

// The getters' lookup by key index, falling back to the English table.
QString messageText(int keyIndex, std::initializer_list<QString> args = {});
QString messageText(int keyIndex, const QStringList& args);

}  // namespace corvanta::l10n
