/*
 * Reads YAML by checking the raw bytes, then feeding libfyaml's events one by one to a builder
 * that keeps a stack of open containers. In a mapping, one event sets the pending key and the next
 * value uses it up. Finished values move into the container below them on the stack, or become the
 * root. Anchored nodes are also copied into a table, from which aliases are copied or merged under
 * a cost budget and a depth cap. Failures in the input leave as YamlError with a position.
 */
#include "base/yaml.h"

#include "base/yaml_utf8.h"

#include <libfyaml.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace corvanta::base {

YamlError::YamlError(const std::string& reason, int line, int column)
    : std::runtime_error("YAML error at line " + std::to_string(line) + ", column "
                         + std::to_string(column) + ": " + reason)
    , line_(line)
    , column_(column)
{
}

std::size_t defaultAliasBudget(std::size_t inputSize)
{
    constexpr std::size_t floor = 1'000'000;
    return std::max(floor, inputSize);
}

namespace {

using Json = nlohmann::ordered_json;
using Object = Json::object_t;
using Entries = Object::Container;
using Array = Json::array_t;

constexpr std::size_t kNotFound = static_cast<std::size_t>(-1);
constexpr std::size_t kBytesPerCostUnit = 64;
// Below this a linear scan over a map's keys beats hashing them.
constexpr std::size_t kIndexThreshold = 16;
// The full names that !!str and !!merge stand for under YAML's default tag prefix.
constexpr std::string_view kStrTag = "tag:yaml.org,2002:str";
constexpr std::string_view kMergeTag = "tag:yaml.org,2002:merge";

struct Position {
    int line = 0;
    int column = 0;
};

[[noreturn]] void fail(const std::string& reason, Position at)
{
    throw YamlError(reason, at.line, at.column);
}

Position positionOf(const fy_mark* mark)
{
    // libfyaml counts lines and columns from zero, messages from one. Without a mark the position
    // stays 0, 0.
    return mark ? Position{mark->line + 1, mark->column + 1} : Position{};
}

Position positionOf(fy_event* event)
{
    return positionOf(fy_event_start_mark(event));
}

// libfyaml marks the alias name; report the '*' that always directly
// precedes it.
Position aliasPosition(fy_event* event)
{
    Position at = positionOf(event);
    // With the name at column 6 this reports 5. The lower bound keeps the column at 1 or more.
    at.column = std::max(at.column - 1, 1);
    return at;
}

// The view points into memory held by the token, so callers copy what must outlive the event. A
// null token gives an empty view.
std::string_view textOf(fy_token* token)
{
    std::size_t length = 0;
    const char* text = token ? fy_token_get_text(token, &length) : nullptr;
    return text ? std::string_view(text, length) : std::string_view();
}

// ---- input checks -------------------------------------------------------

// Columns count characters, as libfyaml's positions do.
Position positionOfOffset(std::string_view text, std::size_t offset)
{
    const std::string_view before = text.substr(0, offset);
    const std::size_t lineStart = before.rfind('\n') + 1; // npos + 1 == 0
    const auto line = std::count(before.begin(), before.end(), '\n');
    const auto column = std::count_if(before.begin() + lineStart, before.end(),
                                      [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    return {static_cast<int>(line + 1), static_cast<int>(column + 1)};
}

// libfyaml lets malformed UTF-8 through in plain scalars and silently stops
// at a NUL byte, so the whole input is checked first.
void requirePrintableUtf8(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Quick path for printable ASCII; tabs, line breaks and non-ASCII text take the full check
        // below.
        if (c >= 0x20 && c < 0x7F) {
            ++i;
            continue;
        }
        const std::size_t length = yaml_detail::utf8SequenceLength(text.substr(i));
        if (length == 0)
            fail("invalid UTF-8", positionOfOffset(text, i));
        if (!yaml_detail::isYamlPrintable(yaml_detail::utf8Decode(text.substr(i), length)))
            fail("control character in the input", positionOfOffset(text, i));
        i += length;
    }
}

// libfyaml's messages may quote a fragment of the input; drop '...' and (...)
// fragments so nothing of a line that may hold a secret reaches the message.
std::string withoutQuotedFragments(std::string_view message)
{
    std::string out;
    char closing = 0;
    for (char c : message) {
        // "could not find 'abc' here (x)" becomes "could not find here": the fragments go, and so
        // do the doubled and trailing spaces they leave. An unclosed quote or parenthesis drops
        // the rest of the message, erring towards saying less.
        if (closing) {
            if (c == closing)
                closing = 0;
        } else if (c == '\'' || c == '(') {
            closing = c == '(' ? ')' : '\'';
        } else if (c != ' ' || (!out.empty() && out.back() != ' ')) {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out.empty() ? std::string("syntax error") : out;
}

// ---- scalar typing (YAML 1.2 core schema) -------------------------------

bool isDigits(std::string_view s, int base)
{
    const auto digit = [base](char c) {
        if (base == 16)
            return std::isxdigit(static_cast<unsigned char>(c)) != 0;
        // Works for bases up to 10: base 8 accepts '0' to '7'.
        return c >= '0' && c < '0' + base;
    };
    return !s.empty() && std::all_of(s.begin(), s.end(), digit);
}

// Signed when it fits int64, unsigned when it fits uint64, else nothing.
std::optional<Json> integer(std::string_view digits, int base, bool negative)
{
    // The digits come without a sign and are read as a magnitude, so both ends of the int64 range
    // can be tested without signed overflow.
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    constexpr auto maxSigned = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (!negative)
        return magnitude <= maxSigned ? Json(static_cast<std::int64_t>(magnitude)) : Json(magnitude);
    if (magnitude <= maxSigned)
        return Json(-static_cast<std::int64_t>(magnitude));
    // The lowest int64 has a magnitude one above the highest, so it cannot be made by negating a
    // positive int64. -9223372036854775808 is accepted here, and one lower gives nothing.
    if (magnitude == maxSigned + 1)
        return Json(std::numeric_limits<std::int64_t>::min());
    return std::nullopt;
}

// [0-9]+(\.[0-9]*)? or \.[0-9]+, then an optional exponent.
bool isFloatSyntax(std::string_view s)
{
    // The syntax is checked by hand because from_chars also accepts words such as "inf" and "nan".
    // "1.", ".5" and "1e3" pass; ".", "1e" and "1.2.3" do not.
    std::size_t i = 0;
    const auto digitsFrom = [&](std::size_t start) {
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
        return i - start;
    };
    const std::size_t whole = digitsFrom(i);
    std::size_t fraction = 0;
    if (i < s.size() && s[i] == '.') {
        ++i;
        fraction = digitsFrom(i);
    }
    if (whole == 0 && fraction == 0)
        return false;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        if (digitsFrom(i) == 0)
            return false;
    }
    return i == s.size();
}

// text must not be empty, which plainScalar ensures. Nothing returned means the scalar stays a
// string.
std::optional<Json> number(std::string_view text)
{
    const bool negative = text[0] == '-';
    const std::string_view body = (negative || text[0] == '+') ? text.substr(1) : text;
    if (body == ".inf" || body == ".Inf" || body == ".INF")
        return Json(negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity());
    // Compared with the sign still attached, so "-.nan" is a string while "-.inf" is a number.
    if (text == ".nan" || text == ".NaN" || text == ".NAN")
        return Json(std::numeric_limits<double>::quiet_NaN());
    // The prefix must open the text, so "0x10" is 16 but "-0x10" matches no form and stays a
    // string.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'o')) {
        const int base = text[1] == 'x' ? 16 : 8;
        return isDigits(text.substr(2), base) ? integer(text.substr(2), base, false) : std::nullopt;
    }
    // Returns even when integer() finds the value too wide, so that 18446744073709551616 does not
    // go on to be read as a double.
    if (isDigits(body, 10))
        return integer(body, 10, negative);
    if (!isFloatSyntax(body))
        return std::nullopt;
    double value = 0;
    const std::string_view digits = negative ? text : body; // from_chars takes '-' but not '+'
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    return Json(value);
}

Json plainScalar(std::string_view text)
{
    if (text.empty())
        return nullptr;
    // The first character rules out most words at once, so ordinary strings skip the comparisons
    // and the number parser.
    switch (text[0]) {
    case '~':
        if (text.size() == 1)
            return nullptr;
        break;
    case 'n':
    case 'N':
        if (text == "null" || text == "Null" || text == "NULL")
            return nullptr;
        break;
    case 't':
    case 'T':
        if (text == "true" || text == "True" || text == "TRUE")
            return true;
        break;
    case 'f':
    case 'F':
        if (text == "false" || text == "False" || text == "FALSE")
            return false;
        break;
    default:
        if (const char c = text[0]; (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.') {
            if (auto value = number(text))
                return std::move(*value);
        }
        break;
    }
    return std::string(text);
}

Json scalarValue(const fy_event_scalar_data& scalar)
{
    const std::string_view text = textOf(scalar.value);
    // Tested before the tag, so a quoted scalar stays a string even with a tag such as !!int.
    if (fy_token_scalar_style(scalar.value) != FYSS_PLAIN)
        return std::string(text);
    if (scalar.tag) {
        const std::string_view tag = textOf(scalar.tag);
        if (tag == kStrTag || tag == "!")
            return std::string(text);
    }
    return plainScalar(text);
}

std::string keyText(Json&& key)
{
    switch (key.type()) {
    case Json::value_t::string:
        return std::move(key.get_ref<std::string&>());
    // dump() would write NaN and infinity as null, making them clash with a null key, so they are
    // spelled out here.
    case Json::value_t::number_float: {
        const double value = key.get<double>();
        if (std::isnan(value))
            return ".nan";
        if (std::isinf(value))
            return value < 0 ? "-.inf" : ".inf";
        return key.dump();
    }
    case Json::value_t::object:
    case Json::value_t::array:
        return {};
    default:
        return key.dump(); // null, bool and integers
    }
}

std::size_t stringCost(std::size_t bytes)
{
    // A 200-byte string costs 1 + 3 = 4, so repeating a long text by alias is not as cheap as
    // repeating a number.
    return 1 + bytes / kBytesPerCostUnit;
}

std::size_t scalarCost(const Json& value)
{
    return value.is_string() ? stringCost(value.get_ref<const std::string&>().size()) : 1;
}

// ---- mapping keys -------------------------------------------------------

// Hash set of entry indices that hashes the keys stored in the map itself, so
// no key is stored twice. The map's storage lives on the heap behind the
// Json, so the pointer stays valid while the frame moves.
class KeyIndex {
public:
    // Scans until the map has 16 entries, then builds the set on the next lookup and keeps it. The
    // same entries must be passed on each call, because the set holds a pointer to them.
    std::size_t find(const Entries& entries, std::string_view key)
    {
        if (!set_) {
            if (entries.size() < kIndexThreshold) {
                for (std::size_t i = 0; i < entries.size(); ++i)
                    if (entries[i].first == key)
                        return i;
                return kNotFound;
            }
            build(entries);
        }
        const auto found = set_->find(key);
        return found == set_->end() ? kNotFound : *found;
    }

    void added(const Entries& entries)
    {
        // Call after each append, while the new entry is still last. Before the set exists nothing
        // is needed, as build() takes in all entries.
        if (set_)
            set_->insert(entries.size() - 1);
    }

private:
    struct Hash {
        using is_transparent = void;
        const Entries* entries;
        // A key being looked up and a stored index hash the same text in the same way, which lets
        // find() search by string_view without creating a string.
        std::size_t operator()(std::string_view key) const { return std::hash<std::string_view>{}(key); }
        std::size_t operator()(std::size_t index) const { return (*this)((*entries)[index].first); }
    };
    struct Equal {
        using is_transparent = void;
        const Entries* entries;
        std::string_view key(std::size_t index) const { return (*entries)[index].first; }
        bool operator()(std::size_t a, std::size_t b) const { return key(a) == key(b); }
        bool operator()(std::string_view a, std::size_t b) const { return a == key(b); }
        bool operator()(std::size_t a, std::string_view b) const { return key(a) == b; }
    };
    using Set = std::unordered_set<std::size_t, Hash, Equal>;

    void build(const Entries& entries)
    {
        // The set stores positions, not pointers to keys, so it stays valid when the entries are
        // reallocated as they grow.
        set_ = std::make_unique<Set>(entries.size() * 2, Hash{&entries}, Equal{&entries});
        for (std::size_t i = 0; i < entries.size(); ++i)
            set_->insert(i);
    }

    std::unique_ptr<Set> set_;
};

// A mapping or sequence that has started but not ended. The frame on top of the stack receives the
// next value.
struct Frame {
    Json node;
    bool isMap = false;
    std::string anchor;
    // What an alias to this node would be charged: 1 for the container itself, plus its keys and
    // values as they arrive.
    std::size_t cost = 1;
    // Levels of arrays and objects in node, aliased copies included.
    std::size_t height = 1;
    // Mapping state: the key waiting for its value.
    bool hasKey = false;
    bool keyIsMerge = false;
    std::string key;
    // Kept so that a duplicate key, noticed when its value arrives, is reported at the key.
    Position keyAt;
    KeyIndex index;
    // One flag per entry once a merge happened: merged entries give way to
    // explicit keys instead of being duplicates.
    std::vector<bool> merged;

    // For mapping frames; on an array get_ref would throw.
    Entries& entries() { return node.get_ref<Object&>(); }
};

// A finished copy of an anchored node, with the cost and height an alias to it adds. Scalars have
// height 0.
struct Anchor {
    Json value;
    std::size_t cost = 0;
    std::size_t height = 0;
    bool open = false; // its node is still being read
};

// ---- the builder --------------------------------------------------------

class Builder {
public:
    Builder(std::size_t inputSize, const YamlLimits& limits)
        : budget_(limits.aliasBudget ? limits.aliasBudget : defaultAliasBudget(inputSize))
        , maxDepth_(static_cast<std::size_t>(std::max(limits.maxDepth, 1)))
    {
    }

    void handle(fy_event* event)
    {
        switch (event->type) {
        case FYET_DOCUMENT_START:
            // An empty stream has no document at all, which is allowed and leaves the root null.
            if (++documents_ > 1)
                fail("several documents in one stream", positionOf(event));
            break;
        case FYET_STREAM_END:
            // Tells a stream that was read to its end from one where the parser stopped early;
            // parseYaml checks it.
            ended_ = true;
            break;
        case FYET_MAPPING_START:
            open(true, event->mapping_start.anchor, positionOf(event));
            break;
        case FYET_SEQUENCE_START:
            open(false, event->sequence_start.anchor, positionOf(event));
            break;
        case FYET_MAPPING_END:
        case FYET_SEQUENCE_END:
            close();
            break;
        case FYET_SCALAR:
            scalar(event->scalar, positionOf(event));
            break;
        case FYET_ALIAS:
            alias(event->alias.anchor, aliasPosition(event));
            break;
        default:
            break;
        }
    }

    bool ended() const { return ended_; }
    Json result() { return std::move(root_); }

private:
    void open(bool isMap, fy_token* anchor, Position at)
    {
        if (awaitingKey())
            fail("a mapping or sequence cannot be a key", at);
        // Tested before the push: with a cap of 2 and two containers open, a third one fails.
        if (stack_.size() >= maxDepth_)
            fail("nesting deeper than " + std::to_string(maxDepth_) + " levels", at);
        Frame& frame = stack_.emplace_back();
        frame.isMap = isMap;
        frame.node = isMap ? Json::object() : Json::array();
        if (anchor) {
            frame.anchor = textOf(anchor);
            // Registered before any child is read, so an alias inside the node is reported as
            // recursive and not as unknown. Reusing a name replaces the earlier anchor for the
            // aliases that follow.
            Anchor& entry = anchors_[frame.anchor];
            entry = Anchor{};
            entry.open = true;
        }
    }

    void close()
    {
        // The frame leaves the stack first, so that deliver() finds the parent on top. The anchor
        // gets its copy before the node is moved away.
        Frame frame = std::move(stack_.back());
        stack_.pop_back();
        if (!frame.anchor.empty())
            anchors_[frame.anchor] = Anchor{frame.node, frame.cost, frame.height, false};
        deliver(std::move(frame.node), frame.cost, frame.height);
    }

    void scalar(const fy_event_scalar_data& scalar, Position at)
    {
        Json value = scalarValue(scalar);
        // Stored before the key test, so an anchor on a mapping key can be used by later aliases
        // as well.
        if (scalar.anchor)
            anchors_[std::string(textOf(scalar.anchor))] = Anchor{value, scalarCost(value), 0, false};
        if (awaitingKey()) {
            const std::string_view text = textOf(scalar.value);
            // A quoted "<<", or one tagged !!str, is an ordinary key.
            const bool merge = fy_token_scalar_style(scalar.value) == FYSS_PLAIN && text == "<<"
                && (!scalar.tag || textOf(scalar.tag) == kMergeTag);
            setKey(std::move(value), merge, at);
            return;
        }
        const std::size_t cost = scalarCost(value);
        deliver(std::move(value), cost, 0);
    }

    void alias(fy_token* token, Position at)
    {
        const auto found = anchors_.find(std::string(textOf(token)));
        if (found == anchors_.end())
            fail("alias to an unknown anchor", at);
        const Anchor& anchor = found->second;
        if (anchor.open)
            fail("alias refers to its own node", at);
        // Charged over the whole input and before anything is copied. An anchor's cost already
        // includes the aliases expanded inside it, so nested aliases that multiply each other hit
        // the budget early: a node of cost 1000 used three times adds 3000.
        spent_ += anchor.cost;
        if (spent_ > budget_)
            fail("alias expansion exceeds the budget of " + std::to_string(budget_) + " nodes", at);
        // The key takes the text of the anchored scalar. It is never a merge key, even if that
        // text is "<<".
        if (awaitingKey())
            return setKey(Json(anchor.value), false, at);
        Frame* top = stack_.empty() ? nullptr : &stack_.back();
        if (top && top->isMap && top->keyIsMerge) {
            // Merge straight from the anchor instead of copying it first.
            // The merged values sit one level (a merge list: two) below it.
            const std::size_t below = anchor.value.is_array() ? 2 : 1;
            // A map holding a list has height 2; merging it adds just the list, of height 1, below
            // the open map. A list of flat maps also has height 2 but adds 0.
            const std::size_t mergedHeight = anchor.height > below ? anchor.height - below : 0;
            checkDepth(mergedHeight, at);
            top->height = std::max(top->height, mergedHeight + 1);
            top->cost += anchor.cost;
            // This path bypasses deliver(), so the pending key has to be cleared here.
            top->hasKey = false;
            return merge(*top, anchor.value, at);
        }
        // A copy placed deep inside the tree nests deeper than its anchor did;
        // in a merge list its entries land one level up, in the merging map.
        const bool inMergeList = top && !top->isMap && stack_.size() >= 2 && stack_[stack_.size() - 2].isMap
            && stack_[stack_.size() - 2].hasKey && stack_[stack_.size() - 2].keyIsMerge;
        // With a map and its merge list open, an anchored map of height 3 is tested as 2 + 1 = 3
        // levels: the open map is one, and the merged values below it have height 2.
        checkDepth(inMergeList ? (anchor.height > 2 ? anchor.height - 2 : 0) : anchor.height, at);
        deliver(Json(anchor.value), anchor.cost, anchor.height);
    }

    // Keys and values alternate in a mapping, and hasKey tells which comes next. At the top level
    // and in sequences it is always a value.
    bool awaitingKey() const { return !stack_.empty() && stack_.back().isMap && !stack_.back().hasKey; }

    // Call only while awaitingKey() holds, since the key goes to the frame on top of the stack.
    void setKey(Json&& key, bool merge, Position at)
    {
        // Catches containers that arrive through an alias; those written in place are refused in
        // open().
        if (key.is_structured())
            fail("a mapping or sequence cannot be a key", at);
        Frame& frame = stack_.back();
        frame.key = keyText(std::move(key));
        frame.cost += stringCost(frame.key.size());
        frame.hasKey = true;
        frame.keyIsMerge = merge;
        frame.keyAt = at;
    }

    // Fails when a value of that height would end deeper than the cap as a
    // child of the open node.
    void checkDepth(std::size_t height, Position at)
    {
        // With a cap of 3 and two containers open, a value of height 1 fits and one of height 2
        // fails.
        if (stack_.size() + height > maxDepth_)
            fail("nesting deeper than " + std::to_string(maxDepth_) + " levels", at);
    }

    // Every value except one merged straight from an alias comes through here, so cost and height
    // are added up in one place.
    void deliver(Json&& value, std::size_t cost, std::size_t height)
    {
        if (stack_.empty()) {
            root_ = std::move(value);
            return;
        }
        Frame& frame = stack_.back();
        frame.cost += cost;
        if (!frame.isMap || !frame.keyIsMerge)
            frame.height = std::max(frame.height, height + 1);
        else  // merged values sit one level below value (a merge list: two)
            frame.height = std::max(frame.height, value.is_array() && height > 0 ? height - 1 : height);
        if (!frame.isMap) {
            frame.node.get_ref<Array&>().push_back(std::move(value));
            return;
        }
        // Cleared before the value is stored, so the next event in this mapping is read as a key.
        frame.hasKey = false;
        if (frame.keyIsMerge)
            merge(frame, value, frame.keyAt);
        else
            insert(frame, std::move(value));
    }

    void insert(Frame& frame, Json&& value)
    {
        Entries& entries = frame.entries();
        const std::size_t existing = frame.index.find(entries, frame.key);
        if (existing != kNotFound) {
            // Positions beyond the flags are explicit entries, as the flags stay empty until a
            // merge adds something to track.
            if (existing >= frame.merged.size() || !frame.merged[existing])
                fail("duplicate key", frame.keyAt);
            // Replaced in place, so the key keeps the position the merge gave it. After a merged
            // a: 1, an explicit a: 5 takes over and clears the flag, and a further a: 6 is then a
            // duplicate.
            entries[existing].second = std::move(value);
            frame.merged[existing] = false;
            return;
        }
        entries.emplace_back(std::move(frame.key), std::move(value));
        frame.index.added(entries);
        // Once flags exist they must stay parallel to the entries.
        if (!frame.merged.empty())
            frame.merged.push_back(false);
    }

    void merge(Frame& frame, const Json& source, Position at)
    {
        if (source.is_object())
            return mergeMap(frame, source);
        if (!source.is_array())
            fail("a merge key needs a mapping or a list of mappings", at);
        // Goes in list order. Since mergeMap skips keys already present, the earlier map wins.
        for (const Json& item : source) {
            if (!item.is_object())
                fail("a merge key needs a mapping or a list of mappings", at);
            mergeMap(frame, item);
        }
    }

    // Keys already present win: explicit ones always, merged ones because
    // the earlier merge source wins.
    void mergeMap(Frame& frame, const Json& source)
    {
        Entries& entries = frame.entries();
        // Entries added before the first merge get the explicit flag, so the flags line up with
        // the entries before merged ones are appended.
        frame.merged.resize(entries.size(), false);
        for (const auto& [key, value] : source.get_ref<const Object&>()) {
            if (frame.index.find(entries, key) != kNotFound)
                continue;
            entries.emplace_back(key, value);
            frame.index.added(entries);
            frame.merged.push_back(true);
        }
    }

    std::size_t budget_;
    std::size_t maxDepth_;
    std::size_t spent_ = 0;
    int documents_ = 0;
    bool ended_ = false;
    // Growing the vector moves the frames, so a reference to one must not be used after open()
    // adds another.
    std::vector<Frame> stack_;
    std::unordered_map<std::string, Anchor> anchors_;
    // Stays null when no value arrives, which is the result for an empty document.
    Json root_;
};

// ---- libfyaml plumbing --------------------------------------------------

struct DiagDeleter {
    void operator()(fy_diag* diag) const { fy_diag_destroy(diag); }
};
struct ParserDeleter {
    void operator()(fy_parser* parser) const { fy_parser_destroy(parser); }
};
using DiagPtr = std::unique_ptr<fy_diag, DiagDeleter>;
using ParserPtr = std::unique_ptr<fy_parser, ParserDeleter>;

// Returns the event to the parser it came from, also when the builder throws while handling it.
class EventGuard {
public:
    EventGuard(fy_parser* parser, fy_event* event) : parser_(parser), event_(event) {}
    ~EventGuard() { fy_parser_event_free(parser_, event_); }
    EventGuard(const EventGuard&) = delete;
    EventGuard& operator=(const EventGuard&) = delete;

private:
    fy_parser* parser_;
    fy_event* event_;
};

void discardDiagnostic(fy_diag*, void*, const char*, size_t) {}

// Diagnostics are collected, never printed: stderr is not ours to write.
DiagPtr createDiag()
{
    fy_diag_cfg config;
    fy_diag_cfg_default(&config);
    // With no file and an output function that does nothing, libfyaml has nowhere to print.
    config.fp = nullptr;
    config.output_fn = discardDiagnostic;
    config.colorize = false;
    DiagPtr diag(fy_diag_create(&config));
    if (!diag)
        throw std::bad_alloc();
    // Keeps the errors in the diag object, where failFromDiag reads them after parsing stops.
    fy_diag_set_collect_errors(diag.get(), true);
    return diag;
}

ParserPtr createParser(fy_diag* diag, std::string_view text)
{
    fy_parse_cfg config{};
    // Our own depth cap applies; libfyaml's would stop at a lower level.
    config.flags = static_cast<fy_parse_cfg_flags>(FYPCF_QUIET | FYPCF_DEFAULT_VERSION_1_2 | FYPCF_DISABLE_DEPTH_LIMIT);
    config.diag = diag;
    ParserPtr parser(fy_parser_create(&config));
    // libfyaml reads the text in place, so it must stay alive as long as the parser. A failed
    // setup is reported as lack of memory.
    if (!parser || fy_parser_set_string(parser.get(), text.data(), text.size()) != 0)
        throw std::bad_alloc();
    return parser;
}

[[noreturn]] void failFromDiag(fy_diag* diag, std::string_view text)
{
    void* iterator = nullptr;
    while (const fy_diag_error* error = fy_diag_errors_iterate(diag, &iterator)) {
        // Takes the first real error that has a position, passing over warnings and notices. These
        // positions are used as they are, without the shift that marks need.
        if (error->type >= FYET_ERROR && error->line > 0 && error->column > 0)
            fail(withoutQuotedFragments(error->msg ? error->msg : ""), {error->line, error->column});
    }
    // With no usable diagnostic the end of the text is reported, the furthest point parsing could
    // have reached.
    fail("syntax error", positionOfOffset(text, text.size()));
}

} // namespace

nlohmann::ordered_json parseYaml(std::string_view text, const YamlLimits& limits)
{
    // Must come first: the builder relies on the whole text being checked, and libfyaml would not
    // report these cases itself.
    requirePrintableUtf8(text);
    // Declared before the parser that uses it, so it is destroyed after the parser.
    DiagPtr diag = createDiag();
    ParserPtr parser = createParser(diag.get(), text);
    Builder builder(text.size(), limits);
    // A null event means either the end or an error, which is why both are told apart after the
    // loop.
    while (fy_event* event = fy_parser_parse(parser.get())) {
        EventGuard guard(parser.get(), event);
        builder.handle(event);
    }
    if (fy_parser_get_stream_error(parser.get()) || !builder.ended())
        failFromDiag(diag.get(), text);
    return builder.result();
}

} // namespace corvanta::base
