#pragma once

// YAML reading and writing for configuration trees.
//
// parseYaml reads one YAML document into an ordered_json tree:
// - Plain scalars are typed by the YAML 1.2 core schema: null (~, null, Null,
//   NULL, empty), bool (true/True/TRUE, false/False/FALSE), int (decimal,
//   0o octal, 0x hex; 0123 is 123), float (decimal/exponent, .inf, .nan).
//   Everything else, including yes/on/1:30, is a string. Quoted and block
//   scalars are always strings.
// - Integers: a value that fits int64 is a signed integer, a larger
//   non-negative one that fits uint64 is unsigned, anything wider stays the
//   string it was written as (a double would silently drop digits). A float
//   outside the double range stays a string for the same reason.
// - Tags: !!str and the non-specific "!" force a string; every other tag is
//   ignored and the value is kept as read.
// - Keys: ordered_json keys are strings, so a non-string scalar key becomes
//   its text form (0x10 -> "16", true -> "true", ~ -> "null"). A mapping or
//   sequence used as a key is an error.
// - Anchors, aliases and << merge keys are resolved. Explicit keys win over
//   merged ones, within a merge list the earlier map wins, and every key keeps
//   the position where it first appeared. Several << keys in one map act as
//   one merge list.
// - Errors (YamlError): syntax, truncated input, duplicate keys, several
//   documents, invalid UTF-8, unknown or recursive aliases, an exceeded alias
//   budget or depth cap. An empty document or stream gives null.
//
// emitYaml writes block YAML that parseYaml reads back to the same tree:
// two-space indentation, keys in order, every string double-quoted, floats
// always with a decimal point. Invalid UTF-8 in a string is written as U+FFFD
// so the output stays valid UTF-8. A binary value throws std::invalid_argument,
// unless the options read it as a held sequence.

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/json.h"

namespace corvanta::base {

// The message names line and column but never quotes the input: a
// configuration line may hold a password.
class YamlError : public std::runtime_error {
public:
    // line and column are 1-based.
    YamlError(const std::string& reason, int line, int column);

    int line() const noexcept { return line_; }
    int column() const noexcept { return column_; }

private:
    int line_;
    int column_;
};

struct YamlLimits {
    // Cost that alias expansion may add, counted in copied nodes (a string
    // counts one more node per 64 bytes). 0 picks defaultAliasBudget().
    std::size_t aliasBudget = 0;
    // Deepest nesting of mappings and sequences: the JSON cap, since the tree
    // is dumped and read back as JSON.
    int maxDepth = maxJsonDepth;
};

// One node per input byte, at least 1,000,000: large profiles that share
// lists by alias still load, while a small alias bomb stops after copying
// some tens of megabytes.
std::size_t defaultAliasBudget(std::size_t inputSize);

nlohmann::ordered_json parseYaml(std::string_view text, const YamlLimits& limits = {});

std::string emitYaml(const nlohmann::ordered_json& value);

// A sequence kept outside the tree (a list held as text): a binary value
// that stands for a non-empty sequence whose items the reader hands out
// one at a time.
using YamlItemReader = std::function<void(const nlohmann::ordered_json& held,
                                          const std::function<void(const nlohmann::ordered_json&)>& item)>;

struct YamlEmitOptions {
    YamlItemReader heldSequence;  // none: a binary value throws
    // Set: the text goes there in pieces of about pieceBytes as it is
    // written, the rest at the end, and emitYaml returns "".
    std::function<void(std::string_view)> sink;
    std::size_t pieceBytes = 1024 * 1024;
};

std::string emitYaml(const nlohmann::ordered_json& value, const YamlEmitOptions& options);

} // namespace corvanta::base
