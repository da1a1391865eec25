/*
 * Builds a text key that sorts between two others, treating a key as an integer part followed by
 * an optional fraction. generateOrderKeyBetween checks and splits both bounds, then prefers a
 * whole integer from increment or decrement, which keeps keys short; midpoint lengthens the
 * fraction when no integer fits. The functions share no state but the digit table.
 */
#include "storage/order_key.h"

#include <string_view>

namespace corvanta::storage {

namespace {

// The digits stand in ascending character order, so comparing keys as plain strings agrees with
// comparing digit values.
constexpr std::string_view digits = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
constexpr std::string_view smallestInteger = "A00000000000000000000000000";

int digitValue(char c)
{
    const auto at = digits.find(c);
    return at == std::string_view::npos ? 0 : static_cast<int>(at);
}

std::string text(const std::optional<std::string>& s)
{
    return s ? *s : std::string("null");
}

// The head letter fixes the length of the integer part, head included: 'a' gives 2 and 'z' 27,
// while 'Z' gives 2 and 'A' 27. Longer lowercase integers are larger, longer uppercase ones
// smaller, which keeps the text order.
std::size_t integerLength(char head)
{
    if (head >= 'a' && head <= 'z')
        return static_cast<std::size_t>(head - 'a') + 2;
    if (head >= 'A' && head <= 'Z')
        return static_cast<std::size_t>('Z' - head) + 2;
    throw OrderKeyError("Invalid order key head: " + std::string(1, head));
}

std::string integerPart(const std::string& key)
{
    if (key.empty())
        throw OrderKeyError("Invalid order key head: ");
    const std::size_t length = integerLength(key[0]);
    if (length > key.size())
        throw OrderKeyError("Invalid order key: " + key);
    return key.substr(0, length);
}

void validateKey(const std::string& key)
{
    if (key == smallestInteger)
        throw OrderKeyError("Invalid order key: " + key);
    const std::string integer = integerPart(key);
    const std::string fraction = key.substr(integer.size());
    // A trailing zero would leave no room: nothing sorts between "a0" and "a00".
    if (!fraction.empty() && fraction.back() == '0')
        throw OrderKeyError("Invalid order key: " + key);
}

void checkIntegerPart(const std::string& x)
{
    if (x.empty() || integerLength(x[0]) != x.size())
        throw OrderKeyError("Invalid integer part of order key: " + x);
}

std::optional<std::string> increment(const std::string& x)
{
    checkIntegerPart(x);
    const char head = x[0];
    std::string rest = x.substr(1);
    for (std::size_t i = rest.size(); i-- > 0;) {
        if (rest[i] != 'z') {
            rest[i] = digits[static_cast<std::size_t>(digitValue(rest[i]) + 1)];
            return head + rest;
        }
        rest[i] = '0';
    }
    if (head == 'Z')
        return std::string("a0");
    if (head == 'z')
        return std::nullopt;
    // Each digit wrapped, so the head moves on and the length follows it: "az" becomes "b00",
    // while "Yzz" becomes "Z0". decrement mirrors this.
    const char next = static_cast<char>(head + 1);
    if (next > 'a')
        rest.push_back('0');
    else
        rest.pop_back();
    return next + rest;
}

std::optional<std::string> decrement(const std::string& x)
{
    checkIntegerPart(x);
    const char head = x[0];
    std::string rest = x.substr(1);
    for (std::size_t i = rest.size(); i-- > 0;) {
        if (rest[i] != '0') {
            rest[i] = digits[static_cast<std::size_t>(digitValue(rest[i]) - 1)];
            return head + rest;
        }
        rest[i] = 'z';
    }
    if (head == 'a')
        return std::string("Zz");
    if (head == 'A')
        return std::nullopt;
    const char previous = static_cast<char>(head - 1);
    if (previous < 'Z')
        rest.push_back('z');
    else
        rest.pop_back();
    return previous + rest;
}

// A digit string strictly between a and b (b absent: open end), never ending
// in "0".
std::string midpoint(const std::string& a, const std::optional<std::string>& b)
{
    if (b && a >= *b)
        throw OrderKeyError("Second order key must be greater than the first: " + a + ", " + *b);
    if ((!a.empty() && a.back() == '0') || (b && !b->empty() && b->back() == '0'))
        throw OrderKeyError("Trailing zeros are not allowed: " + a + ", " + text(b));
    if (b) {
        std::size_t n = 0;
        // a is padded with zeros while matching, so "" and "01" share the prefix "0" and give
        // "00V"; unpadded, the code below would return "0", which ends in zero.
        while (n < b->size() && (n < a.size() ? a[n] : '0') == (*b)[n])
            ++n;
        if (n > 0)
            return b->substr(0, n) + midpoint(n < a.size() ? a.substr(n) : std::string(), b->substr(n));
    }
    const int dA = a.empty() ? 0 : digitValue(a[0]);
    // An open end counts as 62, one past the last digit, so an empty a gives (0 + 62 + 1) / 2 =
    // 31, the digit V.
    const int dB = (!b || b->empty()) ? 62 : digitValue((*b)[0]);
    if (dB - dA > 1)
        return std::string(1, digits[static_cast<std::size_t>((dA + dB + 1) / 2)]);
    // The first digits are neighbours. If b goes on, its first digit alone fits, as "W" between
    // "V" and "W5"; otherwise a's digit is kept and its tail extended, as "VV" between "V" and
    // "W".
    if (b && b->size() > 1)
        return b->substr(0, 1);
    return digits[static_cast<std::size_t>(dA)] + midpoint(a.empty() ? std::string() : a.substr(1), std::nullopt);
}

}  // namespace

std::string generateOrderKeyBetween(const std::optional<std::string>& lower, const std::optional<std::string>& upper)
{
    if (lower)
        validateKey(*lower);
    if (upper)
        validateKey(*upper);
    if (lower && upper && *lower >= *upper)
        throw OrderKeyError("Second order key must be greater than the first: " + *lower + ", " + *upper);
    if (!lower && !upper)
        return "a0";
    if (!lower) {
        const std::string ib = integerPart(*upper);
        const std::string fb = upper->substr(ib.size());
        // validateKey refuses the bare smallest integer, so fb is not empty here; with this case
        // gone, decrement below has a value to give.
        if (ib == smallestInteger)
            return ib + midpoint("", fb);
        if (ib.size() < upper->size())
            return ib;
        return *decrement(ib);
    }
    const std::string ia = integerPart(*lower);
    const std::string fa = lower->substr(ia.size());
    if (!upper) {
        if (auto next = increment(ia))
            return *next;
        return ia + midpoint(fa, std::nullopt);
    }
    const std::string ib = integerPart(*upper);
    const std::string fb = upper->substr(ib.size());
    if (ia == ib)
        return ia + midpoint(fa, fb);
    // "a0V" and "a2" give "a1". With "a1" as upper that does not fit, and a longer fraction on
    // "a0" still sorts below upper.
    const auto next = increment(ia);
    if (next && *next < *upper)
        return *next;
    return ia + midpoint(fa, std::nullopt);
}

}  // namespace corvanta::storage
