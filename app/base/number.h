#pragma once
// A JSON number that keeps its form: an exact 64-bit integer or a double.
// Equality is by value (3 equals 3.0), so the hash goes through the double.
//
//   Number n = parseJson("12").get<Number>();   // integer 12
//   n.toDouble();                               // 12.0

#include <cstdint>
#include <limits>
#include <type_traits>

#include "base/json.h"

namespace corvanta::base {

class Number {
public:
    constexpr Number() = default;
    template <typename I>
        requires(std::is_integral_v<I> && !std::is_same_v<I, bool>)
    constexpr Number(I value) : integer_(static_cast<std::int64_t>(value)) {}  // NOLINT: implicit
    constexpr Number(double value) : real_(value), isInteger_(false) {}      // NOLINT: implicit

    constexpr bool isInteger() const { return isInteger_; }
    constexpr std::int64_t toInt() const { return isInteger_ ? integer_ : static_cast<std::int64_t>(real_); }
    constexpr double toDouble() const { return isInteger_ ? static_cast<double>(integer_) : real_; }

    constexpr bool operator==(const Number& other) const
    {
        if (isInteger_ && other.isInteger_)
            return integer_ == other.integer_;
        return toDouble() == other.toDouble();
    }

private:
    std::int64_t integer_ = 0;
    double real_ = 0.0;
    bool isInteger_ = true;
};

inline void to_json(Json& j, const Number& n)
{
    if (n.isInteger())
        j = n.toInt();
    else
        j = n.toDouble();
}

// Throws nlohmann's type_error for a value that is not a number.
inline void from_json(const Json& j, Number& n)
{
    if (j.is_number_unsigned() && j.get<std::uint64_t>() > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        n = Number(j.get<double>());
    else if (j.is_number_integer())
        n = Number(j.get<std::int64_t>());
    else if (j.is_number())
        n = Number(j.get<double>());
    else
        throw Json::type_error::create(302, "type must be number, but is " + std::string(j.type_name()), &j);
}

}  // namespace corvanta::base
