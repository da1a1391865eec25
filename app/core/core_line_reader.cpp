#include "core/core_line_reader.h"

namespace corvanta::core {

std::vector<QByteArray> CoreLineReader::feed(QByteArrayView chunk)
{
    std::vector<QByteArray> lines;
    qsizetype start = 0;
    const qsizetype size = chunk.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = chunk[i];
        if (c == '\n' && afterCr_ && i == start) {
            afterCr_ = false;  // the second half of a CRLF
            start = i + 1;
            continue;
        }
        afterCr_ = false;
        if (c != '\n' && c != '\r')
            continue;
        partial_.append(chunk.sliced(start, i - start));
        lines.push_back(std::move(partial_));
        partial_ = QByteArray();
        start = i + 1;
        afterCr_ = c == '\r';
    }
    if (start < size)
        partial_.append(chunk.sliced(start));
    return lines;
}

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
