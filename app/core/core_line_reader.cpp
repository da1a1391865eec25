/*
 * Cuts a byte stream into lines that stay in pieces until someone joins them. feedLines copies
 * each stretch of a chunk into the unfinished line and hands that line over when a terminator
 * arrives; what follows the last terminator waits for later chunks. The unfinished line and a flag
 * for a CR at the end of a chunk carry over between calls, so the chunks of one stream must go
 * through one reader in order.
 */
#include "core/core_line_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace corvanta::core {

namespace {

const char* findByte(const char* from, const char* end, char byte)
{
    const void* found = std::memchr(from, byte, static_cast<std::size_t>(end - from));
    return found ? static_cast<const char*>(found) : end;
}

bool isBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

}  // namespace

QByteArray CoreLine::joined() const
{
    if (pieces.size() == 1)
        return pieces.front();
    QByteArray text;
    text.reserve(size);
    for (const QByteArray& piece : pieces)
        text.append(piece);
    return text;
}

QByteArray CoreLine::takeJoined()
{
    QByteArray text;
    if (pieces.size() == 1) {
        text = std::move(pieces.front());
    } else {
        text.reserve(size);
        // Freeing each piece as it is copied keeps the line from being held twice in full.
        for (QByteArray& piece : pieces) {
            text.append(piece);
            piece = QByteArray();
        }
    }
    pieces.clear();
    size = 0;
    return text;
}

qsizetype CoreLine::trimmedSize() const
{
    qsizetype blanks = 0;
    for (const QByteArray& piece : pieces) {
        const auto it = std::find_if_not(piece.begin(), piece.end(), isBlank);
        blanks += it - piece.begin();
        if (it != piece.end())
            break;
    }
    // Without this exit a line of blanks would be counted from both ends, and the result would go
    // negative.
    if (blanks == size)
        return 0;
    for (auto piece = pieces.rbegin(); piece != pieces.rend(); ++piece) {
        const auto it = std::find_if_not(piece->rbegin(), piece->rend(), isBlank);
        blanks += it - piece->rbegin();
        if (it != piece->rend())
            break;
    }
    return size - blanks;
}

std::vector<CoreLine> CoreLineReader::feedLines(QByteArrayView chunk)
{
    std::vector<CoreLine> lines;
    const char* p = chunk.data();
    const char* const end = p + chunk.size();
    // Returns before the flag is read: an empty chunk between CR and LF must not clear it.
    if (p == end)
        return lines;
    if (std::exchange(afterCr_, false) && *p == '\n')
        ++p;  // the second half of a CRLF
    // Searched with memchr, each kind of terminator at most once per byte.
    const char* nextLf = findByte(p, end, '\n');
    const char* nextCr = findByte(p, end, '\r');
    while (p < end) {
        const char* stop = std::min(nextLf, nextCr);
        if (stop > p) {
            partial_.pieces.emplace_back(p, stop - p);
            partial_.size += stop - p;
        }
        if (stop == end)
            break;
        // For "a\n\nb" this gives "a" and an empty line without pieces, and b stays in partial_.
        lines.push_back(std::exchange(partial_, CoreLine{}));
        p = stop + 1;
        if (*stop == '\r') {
            if (p == end)
                afterCr_ = true;
            else if (*p == '\n')
                ++p;
        }
        if (nextLf < p)
            nextLf = findByte(p, end, '\n');
        if (nextCr < p)
            nextCr = findByte(p, end, '\r');
    }
    return lines;
}

std::vector<QByteArray> CoreLineReader::feed(QByteArrayView chunk)
{
    std::vector<QByteArray> lines;
    for (const CoreLine& line : feedLines(chunk))
        lines.push_back(line.joined());
    return lines;
}

// The bytes 61, C3 A9, F0 9F 98 80 are three characters and give 1 + 1 + 2 = 4 units.
qsizetype utf16Length(QByteArrayView utf8)
{
    qsizetype units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte & 0xC0) != 0x80)
            ++units;  // every lead or single byte starts a character
        if (byte >= 0xF0)
            ++units;  // four-byte characters take a surrogate pair
    }
    return units;
}

}  // namespace corvanta::core
