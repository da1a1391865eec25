#pragma once
// One language's message table: for each message key (by its index in the
// catalogue order of messageKeys()) either a fixed text, a template of literal
// pieces and argument slots, or no entry. The tables are constant data
// generated from app/l10n/data, so they cost nothing to build.

#include <optional>
#include <span>

#include <QLatin1StringView>
#include <QString>

namespace corvanta::l10n {

// A literal piece (slot < 0) or the argument slot {slot}.
struct MessagePiece {
    const char16_t* text = nullptr;
    int size = 0;
    int slot = -1;
};

class MessageTable {
public:
    // starts has one element more than the table has keys: the pieces of key i
    // are pieces[starts[i]] up to pieces[starts[i + 1]]; none means no entry.
    constexpr MessageTable(QLatin1StringView localeName, std::span<const MessagePiece> pieces,
                           std::span<const quint32> starts)
        : localeName_(localeName), pieces_(pieces), starts_(starts)
    {
    }

    // "en", "ja", "ko", "ru", "vi", "zh_CN" or "zh_TW".
    QString tableLocaleName() const { return localeName_; }

    bool hasEntry(int keyIndex) const;

    // Number of argument slots of the entry: 0 for a fixed text or no entry.
    int argumentCount(int keyIndex) const;

    // The entry applied to args: a fixed text as stored (no copy), a template
    // as its pieces and arguments joined in order. Arguments are inserted
    // unchanged, never scanned for slots; a missing one reads "null".
    // Nothing when the table has no entry for the key.
    std::optional<QString> message(int keyIndex, std::span<const QString> args = {}) const;

private:
    std::span<const MessagePiece> entry(int keyIndex) const;

    QLatin1StringView localeName_;
    std::span<const MessagePiece> pieces_;
    std::span<const quint32> starts_;
};

// The message keys in catalogue order (ascending character codes).
std::span<const QLatin1StringView> messageKeys();

// The key's index in messageKeys(), compared exactly (case included).
std::optional<int> messageKeyIndex(QStringView key);

// The seven built-in tables, English first.
std::span<const MessageTable> builtInMessageTables();

// The built-in table named exactly name ("en", ..., "zh_TW"), or null.
const MessageTable* findMessageTable(QStringView name);

// The English table: complete, and the fallback of every other table.
const MessageTable& englishMessageTable();

}  // namespace corvanta::l10n
