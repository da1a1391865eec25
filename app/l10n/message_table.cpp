/*
 * Reads messages out of constant arrays: a key becomes an index by binary search, the index
 * selects a run of pieces, and the run is joined with the arguments. hasEntry, argumentCount and
 * message all go through entry(), whose empty span means either no entry or an index out of range.
 * Tables are found by comparing names in turn.
 */
#include "l10n/message_table.h"

#include <algorithm>

namespace corvanta::l10n {

std::span<const MessagePiece> MessageTable::entry(int keyIndex) const
{
    if (keyIndex < 0 || size_t(keyIndex) + 1 >= starts_.size())
        return {};
    // With starts {0, 1, 1, 4}, key 1 has no pieces, key 2 has pieces 1 to 3, and index 3 is
    // refused above.
    return pieces_.subspan(starts_[keyIndex], starts_[keyIndex + 1] - starts_[keyIndex]);
}

bool MessageTable::hasEntry(int keyIndex) const
{
    return !entry(keyIndex).empty();
}

int MessageTable::argumentCount(int keyIndex) const
{
    const auto pieces = entry(keyIndex);
    return int(std::count_if(pieces.begin(), pieces.end(), [](const MessagePiece& p) { return p.slot >= 0; }));
}

std::optional<QString> MessageTable::message(int keyIndex, std::span<const QString> args) const
{
    const auto pieces = entry(keyIndex);
    if (pieces.empty())
        return std::nullopt;
    // The string points into the table's data, which must outlive it; a lone slot is joined below
    // instead.
    if (pieces.size() == 1 && pieces[0].slot < 0)
        return QString::fromRawData(reinterpret_cast<const QChar*>(pieces[0].text), pieces[0].size);
    static const QString absent = QStringLiteral("null");
    QString text;
    for (const MessagePiece& piece : pieces) {
        if (piece.slot < 0)
            text.append(QStringView(piece.text, piece.size));
        else
            text.append(size_t(piece.slot) < args.size() ? args[piece.slot] : absent);
    }
    return text;
}

std::optional<int> messageKeyIndex(QStringView key)
{
    const auto keys = messageKeys();
    const auto found = std::lower_bound(keys.begin(), keys.end(), key,
                                        [](QLatin1StringView a, QStringView b) { return b.compare(a) > 0; });
    // lower_bound gives an insertion point, so an absent key lands on a neighbour or the end.
    if (found == keys.end() || key.compare(*found) != 0)
        return std::nullopt;
    return int(found - keys.begin());
}

const MessageTable* findMessageTable(QStringView name)
{
    for (const MessageTable& table : builtInMessageTables())
        if (table.tableLocaleName() == name)
            return &table;
    return nullptr;
}

const MessageTable& englishMessageTable()
{
    return builtInMessageTables().front();
}

}  // namespace corvanta::l10n
