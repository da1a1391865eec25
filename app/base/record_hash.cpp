/*
 * Hashes a Json tree by recursion, folding kind, keys and contents into one seed, so member order
 * counts.
 */
#include "base/record_hash.h"

namespace corvanta::base::detail {

std::size_t hashJson(const Json& value)
{
    // All number kinds share one tag; otherwise 1 and 1.0 would start from different seeds
    // although they compare equal.
    std::size_t seed = static_cast<std::size_t>(value.is_number() ? Json::value_t::number_float : value.type());
    if (value.is_number()) {
        seed = hashCombine(seed, hashDouble(value.get<double>()));
    } else if (value.is_string()) {
        seed = hashCombine(seed, std::hash<std::string>{}(value.get_ref<const std::string&>()));
    } else if (value.is_boolean()) {
        seed = hashCombine(seed, value.get<bool>() ? 1 : 0);
    } else if (value.is_object()) {
        for (const auto& [key, element] : value.items())
            seed = hashCombine(hashCombine(seed, std::hash<std::string>{}(key)), hashJson(element));
    } else if (value.is_array()) {
        for (const Json& element : value)
            seed = hashCombine(seed, hashJson(element));
    }
    // Null and empty containers end up with the kind tag alone.
    return seed;
}

}  // namespace corvanta::base::detail
