#pragma once

// UTF-8 decoding shared by the YAML reader and writer (internal).

#include <cstddef>
#include <string_view>

namespace corvanta::base::yaml_detail {

// Length of the well-formed UTF-8 sequence at the start of s (shortest form,
// no surrogates, at most U+10FFFF), or 0 if it is malformed or truncated.
inline std::size_t utf8SequenceLength(std::string_view s) noexcept
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const auto continuation = [&](std::size_t i) { return i < s.size() && (byte(i) & 0xC0) == 0x80; };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return 1;
    if (lead < 0xC2)
        return 0;
    if (lead < 0xE0)
        return continuation(1) ? 2 : 0;
    if (lead < 0xF0) {
        if (s.size() < 2)
            return 0;
        const unsigned char second = byte(1);
        const bool inRange = lead == 0xE0 ? second >= 0xA0 : lead == 0xED ? second < 0xA0 : true;
        return inRange && continuation(1) && continuation(2) ? 3 : 0;
    }
    if (lead < 0xF5) {
        if (s.size() < 2)
            return 0;
        const unsigned char second = byte(1);
        const bool inRange = lead == 0xF0 ? second >= 0x90 : lead == 0xF4 ? second < 0x90 : true;
        return inRange && continuation(1) && continuation(2) && continuation(3) ? 4 : 0;
    }
    return 0;
}

// Decodes a sequence already checked by utf8SequenceLength.
inline char32_t utf8Decode(std::string_view s, std::size_t length) noexcept
{
    const auto byte = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(s[i])); };
    switch (length) {
    case 1:
        return byte(0);
    case 2:
        return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
    case 3:
        return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
    default:
        return (byte(0) & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
    }
}

// YAML's printable set: tab, line breaks, and no other C0 or C1 control,
// surrogate or noncharacter U+FFFE/U+FFFF.
inline bool isYamlPrintable(char32_t c) noexcept
{
    if (c < 0x20)
        return c == '\t' || c == '\n' || c == '\r';
    if (c < 0x7F)
        return true;
    if (c < 0xA0)
        return c == 0x85;
    return (c < 0xD800 || c > 0xDFFF) && c != 0xFFFE && c != 0xFFFF && c <= 0x10FFFF;
}

} // namespace corvanta::base::yaml_detail
