#pragma once
// An insertion-ordered map whose equality and hash ignore the order: two maps
// with the same entries are equal however they were built. Records use it for
// their map fields; iteration keeps the order the entries were added in.
//
//   OrderedMap<QString, int> m;
//   m.set("b", 2); m.set("a", 1);          // iterates b, a
//   m == OrderedMap<QString, int>{{"a", 1}, {"b", 2}};   // true

#include <algorithm>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include <QHash>
#include <QString>

#include "base/json.h"

namespace corvanta::base {

template <typename K>
struct OrderedMapHash {
    std::size_t operator()(const K& key) const
    {
        if constexpr (std::is_same_v<K, QString>)
            return qHash(key);
        else
            return std::hash<K>{}(key);
    }
};

template <typename K, typename V>
class OrderedMap {
public:
    using value_type = std::pair<K, V>;
    using const_iterator = typename std::vector<value_type>::const_iterator;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<value_type> entries)
    {
        for (const auto& [k, v] : entries)
            set(k, v);
    }

    // Replaces the value of an existing key in place, else appends.
    void set(const K& key, V value)
    {
        Data& d = mutableData();
        if (auto it = d.index.find(key); it != d.index.end()) {
            d.entries[it->second].second = std::move(value);
            return;
        }
        d.index.emplace(key, d.entries.size());
        d.entries.emplace_back(key, std::move(value));
    }

    // Appends or returns the existing value (a default one when new). The
    // reference is good until the next change of this map or of a copy made
    // after it.
    V& operator[](const K& key)
    {
        Data& d = mutableData();
        if (auto it = d.index.find(key); it != d.index.end())
            return d.entries[it->second].second;
        d.index.emplace(key, d.entries.size());
        d.entries.emplace_back(key, V{});
        return d.entries.back().second;
    }

    const V* find(const K& key) const
    {
        const Data& d = data();
        auto it = d.index.find(key);
        return it == d.index.end() ? nullptr : &d.entries[it->second].second;
    }
    const V& at(const K& key) const
    {
        if (const V* v = find(key))
            return *v;
        throw std::out_of_range("key not in map");
    }
    bool contains(const K& key) const { return data().index.count(key) != 0; }

    bool erase(const K& key)
    {
        if (!contains(key))
            return false;
        Data& d = mutableData();
        auto it = d.index.find(key);
        d.entries.erase(d.entries.begin() + static_cast<std::ptrdiff_t>(it->second));
        d.reindex();
        return true;
    }

    std::size_t size() const { return data().entries.size(); }
    bool empty() const { return data().entries.empty(); }
    const_iterator begin() const { return data().entries.begin(); }
    const_iterator end() const { return data().entries.end(); }
    const std::vector<value_type>& entries() const { return data().entries; }

    std::vector<K> keys() const
    {
        std::vector<K> out;
        out.reserve(size());
        for (const auto& e : entries())
            out.push_back(e.first);
        return out;
    }

    bool operator==(const OrderedMap& other) const
    {
        if (data_ == other.data_)
            return true;
        if (size() != other.size())
            return false;
        return std::all_of(begin(), end(), [&](const value_type& e) {
            const V* theirs = other.find(e.first);
            return theirs && *theirs == e.second;
        });
    }

private:
    struct Data {
        std::vector<value_type> entries;
        std::unordered_map<K, std::size_t, OrderedMapHash<K>> index;

        void reindex()
        {
            index.clear();
            for (std::size_t i = 0; i < entries.size(); ++i)
                index.emplace(entries[i].first, i);
        }
    };

    const Data& data() const
    {
        static const Data none;
        return data_ ? *data_ : none;
    }
    // Copies share their entries until one of them changes: a copy is cheap,
    // and a map nested in another is copied only when it is the one changed.
    Data& mutableData()
    {
        if (!data_)
            data_ = std::make_shared<Data>();
        else if (data_.use_count() > 1)
            data_ = std::make_shared<Data>(*data_);
        return *data_;
    }

    std::shared_ptr<Data> data_;
};

// Order-independent hash: a sum of per-entry hashes, given hashers for the
// key and the value.
template <typename K, typename V, typename KeyHash = OrderedMapHash<K>, typename ValueHash = std::hash<V>>
std::size_t hashOrderedMap(const OrderedMap<K, V>& map, KeyHash keyHash = {}, ValueHash valueHash = {})
{
    std::size_t sum = map.size();
    for (const auto& [k, v] : map) {
        std::size_t h = keyHash(k);
        h ^= valueHash(v) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
        sum += h;
    }
    return sum;
}

// JSON form: an object with the keys in order. Keys are QString or std::string.
template <typename K, typename V>
void to_json(Json& j, const OrderedMap<K, V>& map)
{
    j = Json::object();
    for (const auto& [k, v] : map) {
        if constexpr (std::is_same_v<K, QString>)
            j[k.toStdString()] = v;
        else
            j[k] = v;
    }
}

template <typename K, typename V>
void from_json(const Json& j, OrderedMap<K, V>& map)
{
    if (!j.is_object())
        throw Json::type_error::create(302, "type must be object, but is " + std::string(j.type_name()), &j);
    map = {};
    for (const auto& [k, v] : j.items()) {
        if constexpr (std::is_same_v<K, QString>)
            map.set(QString::fromStdString(k), v.template get<V>());
        else
            map.set(k, v.template get<V>());
    }
}

}  // namespace corvanta::base
