#pragma once
// The text form of config.yaml: the UTF-8 bytes in standard base64, every
// alphabet character then swapped for the one at the same position in our own
// alphabet. The core executable undoes it with this same header, so the two
// alphabets must never change independently.
//
//   std::string stored = scrambleConfigText(yamlText);
//   std::string yaml = unscrambleConfigText(stored);   // ConfigScrambleError on foreign text

#include <array>
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace corvanta::core {

inline constexpr std::string_view base64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
inline constexpr std::string_view scrambleAlphabet =
    "pkceEK+8jbCiYudR9ISqnNoZ42g0fGl6hyPAUM1vLF5xWaDHmT/sOBV73wtXJzQr";

class ConfigScrambleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

namespace detail {

inline constexpr int noSextet = -1;

// Byte -> position in an alphabet, noSextet for bytes outside it.
struct SextetTable {
    std::array<int, 256> sextet{};
};

constexpr SextetTable makeSextetTable(std::string_view alphabet)
{
    SextetTable table;
    for (int& s : table.sextet)
        s = noSextet;
    for (std::size_t i = 0; i < alphabet.size(); ++i)
        table.sextet[static_cast<unsigned char>(alphabet[i])] = static_cast<int>(i);
    return table;
}

inline constexpr SextetTable scrambledSextets = makeSextetTable(scrambleAlphabet);

constexpr bool isPermutationOfBase64(std::string_view alphabet)
{
    if (alphabet.size() != 64)
        return false;
    const SextetTable table = makeSextetTable(alphabet);
    for (char c : base64Alphabet) {
        if (table.sextet[static_cast<unsigned char>(c)] == noSextet)
            return false;
    }
    return true;
}
static_assert(isPermutationOfBase64(scrambleAlphabet), "the scramble alphabet must permute the base64 alphabet");

// Standard base64 with "=" padding, already written in alphabet.
inline std::string encodeBase64(std::string_view bytes, std::string_view alphabet)
{
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    auto byteAt = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k])); };
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v = byteAt(i) << 16 | byteAt(i + 1) << 8 | byteAt(i + 2);
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += alphabet[v >> 6 & 63];
        out += alphabet[v & 63];
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        const std::uint32_t v = byteAt(i) << 16 | (rest == 2 ? byteAt(i + 1) << 8 : 0);
        out += alphabet[v >> 18 & 63];
        out += alphabet[v >> 12 & 63];
        out += rest == 2 ? alphabet[v >> 6 & 63] : '=';
        out += '=';
    }
    return out;
}

// Strict: whole groups of four, padding only at the very end.
inline std::string decodeBase64(std::string_view text, const SextetTable& table)
{
    if (text.size() % 4 != 0)
        throw ConfigScrambleError("config text is not scrambled: bad length");
    std::size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=')
        ++padding;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    std::uint32_t acc = 0;
    int bits = 0;
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        const int s = table.sextet[static_cast<unsigned char>(text[i])];
        if (s == noSextet)
            throw ConfigScrambleError("config text is not scrambled: unexpected character at " + std::to_string(i));
        acc = acc << 6 | static_cast<std::uint32_t>(s);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>(acc >> bits & 0xFF);
        }
    }
    return out;
}

}  // namespace detail

// Never fails: on any error the text is returned as it is.
inline std::string scrambleConfigText(std::string_view text)
{
    if (text.empty())
        return {};
    try {
        return detail::encodeBase64(text, scrambleAlphabet);
    } catch (...) {
        return std::string(text);
    }
}

// Throws ConfigScrambleError when text is not the scrambled form.
inline std::string unscrambleConfigText(std::string_view text)
{
    return detail::decodeBase64(text, detail::scrambledSextets);
}

}  // namespace corvanta::core
