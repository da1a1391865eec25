/*
 * Checks the function that makes a text key sorting strictly between two others, where an absent
 * bound means an open end. Exact tables fix the chosen keys and the error texts, and a long run of
 * insertions checks the ordering alone.
 */
#include <gtest/gtest.h>

#include "storage/order_key.h"

using corvanta::storage::generateOrderKeyBetween;
using corvanta::storage::OrderKeyError;
using Key = std::optional<std::string>;

// Digits run 0-9, A-Z, a-z, so V is digit 31 of 62. Between "a0" and "a1" no whole step is left
// and V, the middle, is appended. Between "a0" and "a0V" the middle of 0 and 31 rounds up to 16,
// which is G. The head letter sets the length, so "az" is followed by the longer "b00".
TEST(OrderKey, BetweenTable)
{
    // No longer head follows z, so a key after this one can only gain a further digit.
    const std::string largest = "z" + std::string(26, 'z');
    struct Case {
        Key lower, upper;
        std::string expected;
    };
    const Case cases[] = {
        {{}, {}, "a0"},
        {"a0", {}, "a1"},
        {{}, "a0", "Zz"},
        {{}, "Zz", "Zy"},
        {"a0", "a1", "a0V"},
        {"a1", "a2", "a1V"},
        {"a0", "a0V", "a0G"},
        {"a0V", "a1", "a0l"},
        {"a0V", "a0W", "a0VV"},
        {{}, "a0V", "a0"},
        {"az", {}, "b00"},
        {"Zz", {}, "a0"},
        {largest, {}, largest + "V"},
        {{}, "A00000000000000000000000000V", "A00000000000000000000000000G"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(generateOrderKeyBetween(c.lower, c.upper), c.expected)
            << c.lower.value_or("none") << " .. " << c.upper.value_or("none");
}

TEST(OrderKey, RepeatedAppendPrependAndInsert)
{
    std::vector<std::string> appended{generateOrderKeyBetween({}, {})};
    std::vector<std::string> prepended{appended[0]};
    for (int i = 0; i < 4; ++i) {
        appended.push_back(generateOrderKeyBetween(appended.back(), {}));
        prepended.push_back(generateOrderKeyBetween({}, prepended.back()));
    }
    EXPECT_EQ(appended, (std::vector<std::string>{"a0", "a1", "a2", "a3", "a4"}));
    EXPECT_EQ(prepended, (std::vector<std::string>{"a0", "Zz", "Zy", "Zx", "Zw"}));

    std::vector<std::string> inserted;
    // Each new key becomes the next upper bound, so the gap above "a0" halves: digits 31, 16, 8,
    // 4, 2, 1.
    std::string upper = "a1";
    for (int i = 0; i < 6; ++i) {
        upper = generateOrderKeyBetween("a0", upper);
        inserted.push_back(upper);
    }
    EXPECT_EQ(inserted, (std::vector<std::string>{"a0V", "a0G", "a08", "a04", "a02", "a01"}));
}

TEST(OrderKey, KeysStaySortedUnderManyInsertions)
{
    std::vector<std::string> keys{generateOrderKeyBetween({}, {})};
    for (int i = 0; i < 300; ++i) {
        // A repeatable scatter over positions 0 to size, both ends included. With i = 1 there are
        // two keys and 7919 % 3 is 2, so the key is appended.
        const std::size_t at = (static_cast<std::size_t>(i) * 7919) % (keys.size() + 1);
        const Key lower = at == 0 ? Key{} : Key{keys[at - 1]};
        const Key upper = at == keys.size() ? Key{} : Key{keys[at]};
        const std::string k = generateOrderKeyBetween(lower, upper);
        // Comparing with the neighbours is enough: a key strictly between them keeps the whole
        // list sorted and free of duplicates.
        if (lower) {
            ASSERT_LT(*lower, k);
        }
        if (upper) {
            ASSERT_LT(k, *upper);
        }
        keys.insert(keys.begin() + static_cast<std::ptrdiff_t>(at), k);
    }
}

// Equal bounds are refused like reversed ones, as nothing fits between them. "a00" ends in a zero
// digit, and "b0" is too short for its head, which takes two digits.
TEST(OrderKey, ErrorTexts)
{
    struct Case {
        Key lower, upper;
        std::string message;
    };
    const Case cases[] = {
        {"a1", "a0", "Second order key must be greater than the first: a1, a0"},
        {"a0", "a0", "Second order key must be greater than the first: a0, a0"},
        {"a00", {}, "Invalid order key: a00"},
        {{}, "b0", "Invalid order key: b0"},
        {"!0", {}, "Invalid order key head: !"},
        {"A00000000000000000000000000", {}, "Invalid order key: A00000000000000000000000000"},
    };
    for (const auto& c : cases) {
        try {
            generateOrderKeyBetween(c.lower, c.upper);
            // Records the failure and goes on, so one accepted pair does not hide the cases after
            // it.
            ADD_FAILURE() << "accepted " << c.lower.value_or("none") << ", " << c.upper.value_or("none");
        } catch (const OrderKeyError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}
