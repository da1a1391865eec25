#pragma once
// Fractional order keys: text keys over a base-62 alphabet that sort as plain
// text, so moving one item rewrites one row. Between any two different keys
// another one can always be made.
//
//   generateOrderKeyBetween(std::nullopt, std::nullopt) == "a0"
//   generateOrderKeyBetween("a0", "a1") == "a0V"

#include <optional>
#include <stdexcept>
#include <string>

namespace corvanta::storage {

class OrderKeyError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// A valid key strictly between lower and upper (an absent bound is an open
// end). Throws OrderKeyError for an invalid key or lower >= upper.
std::string generateOrderKeyBetween(const std::optional<std::string>& lower, const std::optional<std::string>& upper);

}  // namespace corvanta::storage
