/*
 * Reads and writes JSON text under one nesting limit. Parsing feeds nlohmann's events through a
 * builder that counts open containers and stops the parser by returning false; parseJson then
 * turns the builder's flags into the matching exception. Writing measures the finished tree first,
 * and either refuses it or dumps a shortened copy. The walks over a tree stop at the limit they
 * are given, so their own recursion stays bounded too.
 */
#include "base/json.h"

namespace corvanta::base {

namespace {
// Turns a byte offset into "line L, column C" (column counted in bytes).
std::string position(std::string_view text, std::size_t offset)
{
    offset = std::min(offset, text.size());
    std::size_t line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    return "line " + std::to_string(line) + ", column " + std::to_string(offset - lineStart + 1);
}

// nlohmann's own tree builder, stopped at the depth cap. The parser itself
// keeps its nesting on the heap; only later walks of the tree recurse.
class CappedDomBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    // The false turns off exceptions in nlohmann's builder, so a syntax error comes back as a
    // false result and parseJson words the message itself.
    explicit CappedDomBuilder(Json& root) : dom_(root, false) {}

    bool null() { return dom_.null(); }
    bool boolean(bool v) { return dom_.boolean(v); }
    bool number_integer(number_integer_t v) { return dom_.number_integer(v); }
    bool number_unsigned(number_unsigned_t v) { return dom_.number_unsigned(v); }
    bool number_float(number_float_t v, const string_t& s) { return dom_.number_float(v, s); }
    bool string(string_t& v) { return dom_.string(v); }
    bool binary(binary_t& v) { return dom_.binary(v); }
    // The depth is counted before the container reaches the tree, so one that is too deep is never
    // added to it.
    bool start_object(std::size_t n) { return open() && dom_.start_object(n); }
    bool key(string_t& k) { return dom_.key(k); }
    bool end_object()
    {
        --depth_;
        return dom_.end_object();
    }
    bool start_array(std::size_t n) { return open() && dom_.start_array(n); }
    bool end_array()
    {
        --depth_;
        return dom_.end_array();
    }
    template <class Exception>
    bool parse_error(std::size_t position, const std::string& token, const Exception& ex)
    {
        errorByte = position;
        return dom_.parse_error(position, token, ex);
    }

    bool tooDeep = false;
    std::size_t errorByte = 0;  // one past the offending byte

private:
    bool open()
    {
        // With the limit at 128, the 128th open container passes and the 129th returns false,
        // which ends the parse. Closing a container gives its level back, so siblings do not add
        // up.
        if (++depth_ <= maxJsonDepth)
            return true;
        tooDeep = true;
        return false;
    }

    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    int depth_ = 0;
};

// Walks the containers themselves: Json's own iterators cost several times
// as much, and every dump pays for this walk.
bool deeperThan(const Json& value, int remaining)
{
    // Scalars are settled before the limit is looked at, so a scalar inside the deepest allowed
    // container is fine. With remaining 1, [1] gives false and [[1]] gives true, because the inner
    // array arrives with remaining 0.
    if (!value.is_structured())
        return false;
    if (remaining <= 0)
        return true;
    if (value.is_array()) {
        for (const Json& child : value.get_ref<const Json::array_t&>()) {
            if (child.is_structured() && deeperThan(child, remaining - 1))
                return true;
        }
        return false;
    }
    for (const auto& entry : value.get_ref<const Json::object_t&>()) {
        if (entry.second.is_structured() && deeperThan(entry.second, remaining - 1))
            return true;
    }
    return false;
}

// Copies the tree down to the limit and puts the string "..." in place of each container below it:
// [1, [2]] with remaining 1 becomes [1,"..."].
Json capped(const Json& value, int remaining)
{
    if (!value.is_structured())
        return value;
    if (remaining <= 0)
        return Json("...");
    if (value.is_array()) {
        Json out = Json::array();
        auto& items = out.get_ref<Json::array_t&>();
        items.reserve(value.size());
        for (const Json& child : value)
            items.push_back(capped(child, remaining - 1));
        return out;
    }
    // Keys are unique already: append without the ordered map's lookup.
    Json out = Json::object();
    // The ordered map derives from a vector of pairs; the reference to that base appends to the
    // same object. The map's own insertion searches linearly, which would make large objects
    // quadratic.
    auto& entries = static_cast<Json::object_t::Container&>(out.get_ref<Json::object_t&>());
    entries.reserve(value.size());
    for (const auto& [key, child] : value.items())
        entries.emplace_back(key, capped(child, remaining - 1));
    return out;
}
}  // namespace

JsonDepthError::JsonDepthError()
    : JsonError("JSON nested deeper than " + std::to_string(maxJsonDepth) + " levels")
{
}

Json parseJson(std::string_view text)
{
    Json root;
    CappedDomBuilder builder(root);
    const bool ok = Json::sax_parse(text.begin(), text.end(), &builder);
    if (builder.tooDeep)
        throw JsonDepthError();
    if (!ok) {
        // Turns the one-past position into a zero-based offset: errorByte 6 becomes 5, which is
        // column 6 on the first line. Zero is kept as it is, since subtracting would wrap.
        const std::size_t at = builder.errorByte > 0 ? builder.errorByte - 1 : 0;
        throw JsonError("invalid JSON at " + position(text, at));
    }
    return root;
}

Json parseJson(const QString& text)
{
    // A named variable, because the view passed on points into these bytes and they must outlive
    // the parse.
    const QByteArray bytes = text.toUtf8();
    return parseJson(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

std::string dumpJson(const Json& value)
{
    // Has to come before the dump, which would already have recursed through the whole tree.
    if (jsonDeeperThan(value))
        throw JsonDepthError();
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string dumpJsonTextForm(const Json& value)
{
    // The usual value fits and is dumped directly; only one that is too deep pays for a copy.
    if (!jsonDeeperThan(value))
        return value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return capped(value, maxJsonDepth).dump(-1, ' ', false, Json::error_handler_t::replace);
}

bool jsonDeeperThan(const Json& value, int limit)
{
    return deeperThan(value, limit);
}

Json cappedJson(const Json& value, int limit)
{
    return capped(value, limit);
}

QString dumpJsonText(const Json& value)
{
    return QString::fromStdString(dumpJson(value));
}

std::string jsonTypeName(const Json& value)
{
    return value.type_name();
}

}  // namespace corvanta::base
