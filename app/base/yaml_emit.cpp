/*
 * Writes a JSON tree as block YAML by recursive descent, appending to one buffer that is returned
 * whole or handed to a sink in pieces. The root picks the first form, then maps and sequences call
 * each other for non-empty children and leave the rest to the scalar writer. The scalar writer
 * adds no line break; its caller does, so each finished entry ends its own line. Strings, and keys
 * that could be misread, pass through one escaping routine.
 */
#include "base/yaml.h"

#include "base/yaml_utf8.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace corvanta::base {
namespace {

using Json = nlohmann::ordered_json;
using Object = Json::object_t;
using Array = Json::array_t;

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Bytes copied into a double-quoted scalar as they are.
constexpr std::array<bool, 256> kVerbatimAscii = [] {
    // The entries from 0x7F up stay false, so DEL is escaped and multi-byte characters go through
    // the UTF-8 decoder.
    std::array<bool, 256> table{};
    for (int c = 0x20; c < 0x7F; ++c)
        table[c] = c != '"' && c != '\\';
    return table;
}();

bool isNonEmptyMap(const Json& value)
{
    return value.is_object() && !value.empty();
}

// Outside YAML's printable set, or a line break to YAML 1.1 readers, or a
// byte order mark that a reader might strip.
bool needsEscape(char32_t c)
{
    return !yaml_detail::isYamlPrintable(c) || c == 0x85 || c == 0x2028 || c == 0x2029 || c == 0xFEFF;
}

// lower must be in lower case. Setting bit 0x20 turns 'N' (0x4E) into 'n' (0x6E), and no character
// but a letter lands on a lower-case letter this way.
bool equalsIgnoringCase(std::string_view text, std::string_view lower)
{
    if (text.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        if ((text[i] | 0x20) != lower[i])
            return false;
    return true;
}

// Words that YAML 1.1 readers take as booleans or null must be quoted.
bool isReservedWord(std::string_view key)
{
    for (std::string_view word : {"y", "n", "yes", "no", "on", "off", "true", "false", "null"})
        if (equalsIgnoringCase(key, word))
            return true;
    return false;
}

// Keys like "mixed-port" or "proxy_groups" read back as the same string in
// every YAML version, so they stay unquoted for readability.
bool isPlainKey(std::string_view key)
{
    // The first character must be a letter or underscore, so "123", "-a" and "~" are quoted and
    // stay strings. "<<" is quoted too, which makes parseYaml read it as an ordinary key and not
    // as a merge.
    const auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    const auto isBodyChar = [&](char c) {
        return isLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '/';
    };
    if (key.empty() || !isLetter(key[0]))
        return false;
    for (char c : key.substr(1))
        if (!isBodyChar(c))
            return false;
    return !isReservedWord(key);
}

// Good for one document: document() moves the buffer out, which is why it can be called only on an
// rvalue.
class Emitter {
public:
    explicit Emitter(YamlEmitOptions options = {}) : options_(std::move(options))
    {
        // A piece is handed over after it has passed pieceBytes, so the reserve leaves 64 KiB for
        // the entry that crosses the limit.
        out_.reserve(options_.sink ? options_.pieceBytes + 64 * 1024 : 16 * 1024);
    }

    std::string document(const Json& value) &&
    {
        if (isNonEmptyMap(value)) {
            map(value, 0, false);
        } else if (isNonEmptySequence(value)) {
            sequence(value, 0, false);
        } else {
            scalar(value);
            out_ += '\n';
        }
        // The sink gets whatever is left, which is an empty piece when the last entry was just
        // flushed.
        if (options_.sink) {
            options_.sink(out_);
            return {};
        }
        return std::move(out_);
    }

private:
    // Without a reader a binary value is no sequence and falls through to scalar(), which throws.
    bool isHeldSequence(const Json& value) const { return value.is_binary() && options_.heldSequence; }

    bool isNonEmptySequence(const Json& value) const
    {
        // A held sequence is taken as non-empty without asking the reader. One that delivered no
        // items would leave its key with no value, which reads back as null.
        return (value.is_array() && !value.empty()) || isHeldSequence(value);
    }

    // Hands a full piece to the sink.
    void flush()
    {
        // Runs after a complete entry, so a piece ends at a line break. One long string can make a
        // piece much larger than pieceBytes.
        if (options_.sink && out_.size() >= options_.pieceBytes) {
            options_.sink(out_);
            out_.clear();
        }
    }

    // firstInline: the first entry continues a "- " already written.
    void map(const Json& value, int indent, bool firstInline)
    {
        bool first = true;
        for (const auto& [key, child] : value.get_ref<const Object&>()) {
            // In {"a": [{"b": 1, "c": 2}]} the key b follows "- " on the same line, while c gets
            // four spaces to stand under b.
            if (!(first && firstInline))
                out_.append(static_cast<std::size_t>(indent), ' ');
            first = false;
            if (isPlainKey(key))
                out_ += key;
            else
                quoted(key);
            out_ += ':';
            mapValue(child, indent + 2);
            flush();
        }
    }

    void mapValue(const Json& value, int indent)
    {
        // A non-empty container starts on the next line, two columns deeper than its key; anything
        // else stays on the key's line.
        if (isNonEmptyMap(value)) {
            out_ += '\n';
            map(value, indent, false);
        } else if (isNonEmptySequence(value)) {
            out_ += '\n';
            sequence(value, indent, false);
        } else {
            out_ += ' ';
            scalar(value);
            out_ += '\n';
        }
    }

    void sequence(const Json& value, int indent, bool firstInline)
    {
        bool first = true;
        // Shared by arrays and held sequences so both get the same layout. [[1, 2]] gives "- - 1"
        // and then "  - 2", because the inner sequence continues the outer dash.
        const auto item = [&](const Json& entry) {
            if (!(first && firstInline))
                out_.append(static_cast<std::size_t>(indent), ' ');
            first = false;
            out_ += "- ";
            if (isNonEmptyMap(entry)) {
                map(entry, indent + 2, true);
            } else if (isNonEmptySequence(entry)) {
                sequence(entry, indent + 2, true);
            } else {
                scalar(entry);
                out_ += '\n';
            }
            flush();
        };
        if (isHeldSequence(value)) {
            // The callback refers to local variables here, so the reader must call it before
            // returning and must not keep it.
            options_.heldSequence(value, item);
            return;
        }
        for (const Json& entry : value.get_ref<const Array&>())
            item(entry);
    }

    // Also writes the empty containers, which have no block form.
    void scalar(const Json& value)
    {
        switch (value.type()) {
        case Json::value_t::null:
            out_ += "null";
            break;
        case Json::value_t::boolean:
            out_ += value.get<bool>() ? "true" : "false";
            break;
        case Json::value_t::number_integer:
            integer(value.get<std::int64_t>());
            break;
        case Json::value_t::number_unsigned:
            integer(value.get<std::uint64_t>());
            break;
        case Json::value_t::number_float:
            floating(value.get<double>());
            break;
        case Json::value_t::string:
            quoted(value.get_ref<const std::string&>());
            break;
        case Json::value_t::object:
            out_ += "{}";
            break;
        case Json::value_t::array:
            out_ += "[]";
            break;
        default:
            throw std::invalid_argument("emitYaml: binary and discarded values have no YAML form");
        }
    }

    template <typename Integer>
    void integer(Integer value)
    {
        // The longest 64-bit values take 20 characters, so the conversion cannot run out of room.
        // to_chars writes no terminator; result.ptr marks the end.
        char buffer[24];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        out_.append(buffer, result.ptr);
    }

    // Shortest round-trip form, with a decimal point so 1.0 is not read
    // back as the integer 1 (YAML 1.1 readers also need it before "e").
    void floating(double value)
    {
        // NaN and infinity are handled first because to_chars would spell them without YAML's
        // leading dot.
        if (std::isnan(value)) {
            out_ += ".nan";
            return;
        }
        if (std::isinf(value)) {
            out_ += value < 0 ? "-.inf" : ".inf";
            return;
        }
        char buffer[40];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        const std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
        if (text.find('.') != std::string_view::npos) {
            out_ += text;
            return;
        }
        // The point goes before the exponent, or at the end when there is none: "1" becomes "1.0"
        // and "1e+30" becomes "1.0e+30".
        const std::size_t exponent = std::min(text.find('e'), text.size());
        out_ += text.substr(0, exponent);
        out_ += ".0";
        out_ += text.substr(exponent);
    }

    void quoted(std::string_view text)
    {
        out_ += '"';
        std::size_t i = 0;
        while (i < text.size()) {
            // Runs of ordinary characters are copied in one append; the loop then deals with the
            // single character that stopped the run.
            const std::size_t start = i;
            while (i < text.size() && kVerbatimAscii[static_cast<unsigned char>(text[i])])
                ++i;
            out_.append(text.data() + start, i - start);
            if (i == text.size())
                break;
            const auto c = static_cast<unsigned char>(text[i]);
            if (c < 0x80) {
                escapeAscii(c);
                ++i;
                continue;
            }
            const std::size_t length = yaml_detail::utf8SequenceLength(text.substr(i));
            // Skipping just one byte lets the next valid character be found again, so a broken
            // sequence may give several replacement characters.
            if (length == 0) {
                out_ += kReplacementCharacter;
                ++i;
                continue;
            }
            const char32_t codePoint = yaml_detail::utf8Decode(text.substr(i), length);
            if (needsEscape(codePoint))
                escapeCodePoint(codePoint);
            else
                out_.append(text.data() + i, length);
            i += length;
        }
        out_ += '"';
    }

    void escapeAscii(unsigned char c)
    {
        switch (c) {
        case '"': out_ += "\\\""; break;
        case '\\': out_ += "\\\\"; break;
        case '\0': out_ += "\\0"; break;
        case '\a': out_ += "\\a"; break;
        case '\b': out_ += "\\b"; break;
        case '\t': out_ += "\\t"; break;
        case '\n': out_ += "\\n"; break;
        case '\v': out_ += "\\v"; break;
        case '\f': out_ += "\\f"; break;
        case '\r': out_ += "\\r"; break;
        case 0x1B: out_ += "\\e"; break;
        // Remaining control characters and DEL, such as 0x01 written as \x01.
        default: hexEscape('x', c, 2); break;
        }
    }

    void escapeCodePoint(char32_t c)
    {
        if (c == 0x85)
            out_ += "\\N";
        else if (c == 0x2028)
            out_ += "\\L";
        else if (c == 0x2029)
            out_ += "\\P";
        else if (c < 0x100)
            hexEscape('x', c, 2);
        else
            hexEscape('u', c, 4);
    }

    void hexEscape(char kind, char32_t c, int digits)
    {
        static constexpr char kHex[] = "0123456789ABCDEF";
        out_ += '\\';
        out_ += kind;
        // Takes four bits at a time from the top: 0x1F with two digits shifts by 4 and then 0,
        // giving "1F".
        for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4)
            out_ += kHex[(c >> shift) & 0xF];
    }

    YamlEmitOptions options_;
    std::string out_;
};

} // namespace

std::string emitYaml(const nlohmann::ordered_json& value)
{
    return Emitter().document(value);
}

std::string emitYaml(const nlohmann::ordered_json& value, const YamlEmitOptions& options)
{
    return Emitter(options).document(value);
}

} // namespace corvanta::base
