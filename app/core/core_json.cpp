/*
 * Reads JSON text into ordered trees, checks it without a tree, or walks it as raw text.
 * parseCoreJson and checkCoreJson drive nlohmann's SAX parser through one shared function, with
 * Builder or Checker as the handler, and a refusal becomes an exception. The scanning functions
 * only find where values end, so they rely on text that has passed checkCoreJson.
 * parseCoreJsonKeepingLists combines both: it splits the object by scanning, parses small members
 * and stores large lists as marked binary values, which the held-list functions recognise, walk or
 * expand.
 */
#include "core/core_json.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvanta::core {

using base::Json;

namespace {

// Objects this small are searched; larger ones get an index.
constexpr std::size_t indexFrom = 16;

// The value types nlohmann's SAX parser asks a handler for.
struct SaxTypes {
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;
};

// An opening callback places an empty container in the tree and pushes a frame pointing at it; the
// matching end callback pops the frame. Values go through slot, which reads the top frame to find
// their place.
class Builder : public SaxTypes {
public:

    Json root;
    std::size_t errorAt = 0;
    bool tooDeep = false;

    bool null() { return put(Json()); }
    bool boolean(bool v) { return put(Json(v)); }
    bool number_integer(number_integer_t v) { return put(Json(v)); }
    bool number_unsigned(number_unsigned_t v) { return put(Json(v)); }
    bool number_float(number_float_t v, const string_t&) { return put(Json(v)); }
    bool string(string_t& v) { return put(Json(std::move(v))); }
    bool binary(binary_t&) { return false; }

    bool start_object(std::size_t)
    {
        if (!mayOpen())
            return false;
        Json* value = slot(Json::object());
        stack_.push_back({value, nullptr});
        return true;
    }
    bool key(string_t& k)
    {
        Frame& frame = stack_.back();
        // The cast to the underlying vector skips ordered_map's own emplace, which compares a new
        // key with the earlier ones.
        auto& entries = static_cast<Json::object_t::Container&>(frame.value->get_ref<Json::object_t&>());
        // For {"a":1,"b":2,"a":3} the third key finds entry 0, so the 3 overwrites the 1 and the
        // order stays a, b.
        if (const auto found = find(frame, entries, k); found != npos) {
            pendingKey_ = &entries[found].second;
            return true;
        }
        // Runs before the append, while entries.size() is still the new entry's position and k has
        // not been moved from.
        if (frame.index)
            frame.index->emplace(k, entries.size());
        entries.emplace_back(std::move(k), Json());
        // The sixteenth distinct key builds the index over all entries so far; later keys are
        // added to it above.
        if (!frame.index && entries.size() >= indexFrom) {
            frame.index = std::make_unique<std::unordered_map<std::string, std::size_t>>();
            for (std::size_t i = 0; i < entries.size(); ++i)
                frame.index->emplace(entries[i].first, i);
        }
        pendingKey_ = &entries.back().second;
        return true;
    }
    bool end_object()
    {
        stack_.pop_back();
        return true;
    }
    bool start_array(std::size_t)
    {
        if (!mayOpen())
            return false;
        Json* value = slot(Json::array());
        stack_.push_back({value, nullptr});
        return true;
    }
    bool end_array()
    {
        stack_.pop_back();
        return true;
    }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&)
    {
        errorAt = position;
        return false;
    }

private:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    struct Frame {
        Json* value;
        std::unique_ptr<std::unordered_map<std::string, std::size_t>> index;
    };

    bool mayOpen()
    {
        // The stack holds the containers already open, so exactly maxJsonDepth of them may nest
        // and the next one is refused. Returning false makes the parser stop.
        tooDeep = stack_.size() >= static_cast<std::size_t>(base::maxJsonDepth);
        return !tooDeep;
    }

    static std::size_t find(const Frame& frame, const Json::object_t::Container& entries, const std::string& k)
    {
        if (frame.index) {
            const auto it = frame.index->find(k);
            return it == frame.index->end() ? npos : it->second;
        }
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].first == k)
                return i;
        }
        return npos;
    }

    // Where the next value goes: the root, an array's end or a key's value.
    // Parents never grow while a child is open, so the pointers hold.
    Json* slot(Json value)
    {
        if (stack_.empty()) {
            root = std::move(value);
            return &root;
        }
        Json* container = stack_.back().value;
        if (container->is_array()) {
            auto& items = container->get_ref<Json::array_t&>();
            items.push_back(std::move(value));
            return &items.back();
        }
        *pendingKey_ = std::move(value);
        return pendingKey_;
    }
    bool put(Json value)
    {
        slot(std::move(value));
        return true;
    }

    std::vector<Frame> stack_;
    // Set by key() and used by the very next value, before a nested object can set it again, so
    // one pointer serves all depths.
    Json* pendingKey_ = nullptr;
};

// Builder's checks without the tree.
class Checker : public SaxTypes {
public:

    std::size_t errorAt = 0;
    bool tooDeep = false;

    bool null() { return true; }
    bool boolean(bool) { return true; }
    bool number_integer(number_integer_t) { return true; }
    bool number_unsigned(number_unsigned_t) { return true; }
    bool number_float(number_float_t, const string_t&) { return true; }
    bool string(string_t&) { return true; }
    bool binary(binary_t&) { return false; }
    bool start_object(std::size_t) { return open(); }
    bool key(string_t&) { return true; }
    bool end_object() { return close(); }
    bool start_array(std::size_t) { return open(); }
    bool end_array() { return close(); }
    bool parse_error(std::size_t position, const std::string&, const nlohmann::detail::exception&)
    {
        errorAt = position;
        return false;
    }

private:
    bool open()
    {
        // Same test as Builder::mayOpen, with a counter in place of the stack, so both refuse the
        // same nesting. The extra increment on refusal does not matter because parsing ends there.
        tooDeep = depth_ >= static_cast<std::size_t>(base::maxJsonDepth);
        ++depth_;
        return !tooDeep;
    }
    bool close()
    {
        --depth_;
        return true;
    }
    std::size_t depth_ = 0;
};

// A held list is marked by this subtype of a binary value.
constexpr std::uint64_t heldListSubtype = 0x4C;

// Scanning text that is known to be valid JSON.
bool isJsonBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::size_t skipBlanks(std::string_view t, std::size_t i)
{
    while (i < t.size() && isJsonBlank(t[i]))
        ++i;
    return i;
}

std::size_t skipString(std::string_view t, std::size_t i)
{
    for (++i; i < t.size(); ++i) {
        if (t[i] == '\\')
            ++i;
        else if (t[i] == '"')
            return i + 1;
    }
    throw base::JsonError("core line: unterminated text");
}

// The end of the value that starts at i.
std::size_t skipValue(std::string_view t, std::size_t i)
{
    if (i >= t.size())
        throw base::JsonError("core line: value expected");
    if (t[i] == '"')
        return skipString(t, i);
    if (t[i] != '{' && t[i] != '[') {
        while (i < t.size() && t[i] != ',' && t[i] != '}' && t[i] != ']' && !isJsonBlank(t[i]))
            ++i;
        return i;
    }
    // One counter serves both bracket kinds since valid JSON pairs them. For [1,{"a":2}],3 it goes
    // 1, 2, 1, 0 and the result is 11. Strings are skipped whole so that brackets inside them are
    // not counted.
    std::size_t depth = 0;
    while (i < t.size()) {
        const char c = t[i];
        if (c == '"') {
            i = skipString(t, i);
            continue;
        }
        if (c == '{' || c == '[') {
            ++depth;
        } else if (c == '}' || c == ']') {
            if (--depth == 0)
                return i + 1;
        }
        ++i;
    }
    throw base::JsonError("core line: unterminated value");
}

// Calls visit with the text of each item (list) or each key and value text
// (object) of the container that starts at text[0].
template <typename Visit>
void forEachEntry(std::string_view t, char open, char close, bool keyed, const Visit& visit)
{
    std::size_t i = skipBlanks(t, 0);
    if (i >= t.size() || t[i] != open)
        throw base::JsonError(std::string("core line: expected ") + open);
    i = skipBlanks(t, i + 1);
    if (i < t.size() && t[i] == close)
        return;
    while (i < t.size()) {
        std::string_view key;
        if (keyed) {
            const std::size_t end = skipString(t, i);
            // The key keeps its quotes and escapes, which makes it a JSON text that can be parsed
            // by itself.
            key = t.substr(i, end - i);
            i = skipBlanks(t, end);
            if (i >= t.size() || t[i] != ':')
                throw base::JsonError("core line: expected :");
            i = skipBlanks(t, i + 1);
        }
        const std::size_t end = skipValue(t, i);
        visit(key, t.substr(i, end - i));
        i = skipBlanks(t, end);
        if (i < t.size() && t[i] == close)
            return;
        if (i >= t.size() || t[i] != ',')
            throw base::JsonError("core line: expected ,");
        i = skipBlanks(t, i + 1);
    }
    throw base::JsonError("core line: unterminated container");
}

bool isNonEmptyList(std::string_view value)
{
    if (value.empty() || value.front() != '[')
        return false;
    const std::size_t first = skipBlanks(value, 1);
    return first < value.size() && value[first] != ']';
}

// Runs handler over text; a nesting past the cap or invalid JSON throws.
template <typename Handler>
void saxParseCapped(std::string_view text, Handler& handler)
{
    const bool ok = Json::sax_parse(text.begin(), text.end(), &handler, nlohmann::detail::input_format_t::json, true);
    // Tested before ok: a depth refusal also makes sax_parse return false, and would otherwise be
    // reported as invalid JSON at byte 0.
    if (handler.tooDeep)
        throw base::JsonDepthError();
    if (!ok)
        throw base::JsonError("invalid JSON at byte " + std::to_string(handler.errorAt));
}

}  // namespace

void checkCoreJson(std::string_view text)
{
    Checker checker;
    saxParseCapped(text, checker);
}

void forEachJsonMember(std::string_view object, const std::function<void(std::string key, std::string_view value)>& visit)
{
    forEachEntry(object, '{', '}', true, [&visit](std::string_view key, std::string_view value) {
        visit(parseCoreJson(key).get<std::string>(), value);
    });
}

Json parseCoreJsonKeepingLists(std::string_view object, std::size_t from)
{
    Json result = Json::object();
    auto& entries = static_cast<Json::object_t::Container&>(result.get_ref<Json::object_t&>());
    // A repeated key keeps its first position and its last value, as in parseCoreJson.
    std::unordered_map<std::string, std::size_t> index;
    forEachJsonMember(object, [&](std::string key, std::string_view value) {
        Json parsed;
        // The size counts the brackets and inner blanks: with from at 65536, a list of 65536 bytes
        // is held and one of 65535 is parsed. Lists deeper inside a member are parsed with it.
        if (value.size() >= from && isNonEmptyList(value))
            parsed = Json::binary(Json::binary_t::container_type(value.begin(), value.end()), heldListSubtype);
        else
            parsed = parseCoreJson(value);
        if (const auto it = index.find(key); it != index.end()) {
            entries[it->second].second = std::move(parsed);
            return;
        }
        index.emplace(key, entries.size());
        entries.emplace_back(std::move(key), std::move(parsed));
    });
    return result;
}

bool isHeldList(const Json& value)
{
    // Parsing JSON text never yields a binary value, so the mark cannot clash with parsed data.
    return value.is_binary() && value.get_binary().has_subtype() && value.get_binary().subtype() == heldListSubtype;
}

// The view points into held's own bytes and is valid only while held lives unchanged. get_binary
// throws for a value that is not binary.
std::string_view heldListText(const Json& held)
{
    const auto& bytes = held.get_binary();
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Each item's tree is a temporary that ends when visit returns, so a visitor must copy what it
// keeps.
void forEachHeldItem(const Json& held, const std::function<void(const Json&)>& visit)
{
    forEachEntry(heldListText(held), '[', ']', false,
                 [&visit](std::string_view, std::string_view item) { visit(parseCoreJson(item)); });
}

void expandHeldList(Json& value)
{
    // The new tree is complete before the assignment releases the bytes it was read from; if
    // parsing throws, value keeps its held text.
    if (isHeldList(value))
        value = parseCoreJson(heldListText(value));
}

void expandHeldLists(Json& object)
{
    if (!object.is_object())
        return;
    // parseCoreJsonKeepingLists holds only direct members, so no descent into nested values is
    // needed.
    for (Json& value : object)
        expandHeldList(value);
}

bool hasHeldLists(const Json& object)
{
    return object.is_object() && std::any_of(object.begin(), object.end(), isHeldList);
}

Json parseCoreJson(std::string_view text)
{
    Builder builder;
    saxParseCapped(text, builder);
    // The root is a member, so without std::move the return would copy the whole tree.
    return std::move(builder.root);
}

}  // namespace corvanta::core
