#include "core/core_json.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace corvanta::core {

using base::Json;

namespace {

// Objects this small are searched; larger ones get an index.
constexpr std::size_t indexFrom = 16;

class Builder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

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
        auto& entries = static_cast<Json::object_t::Container&>(frame.value->get_ref<Json::object_t&>());
        if (const auto found = find(frame, entries, k); found != npos) {
            pendingKey_ = &entries[found].second;
            return true;
        }
        if (frame.index)
            frame.index->emplace(k, entries.size());
        entries.emplace_back(std::move(k), Json());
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
    Json* pendingKey_ = nullptr;
};

}  // namespace

Json parseCoreJson(std::string_view text)
{
    Builder builder;
    const bool ok = Json::sax_parse(text.begin(), text.end(), &builder, nlohmann::detail::input_format_t::json, true);
    if (builder.tooDeep)
        throw base::JsonDepthError();
    if (!ok)
        throw base::JsonError("invalid JSON at byte " + std::to_string(builder.errorAt));
    return std::move(builder.root);
}

}  // namespace corvanta::core
