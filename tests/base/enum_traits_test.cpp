/*
 * Checks how enum values map to names, display text and wire values, and how each of these is
 * decoded again. Two local enums get EnumTraits tables, one with wire strings and one with wire
 * numbers, and the tests drive the generic functions through those tables. Wire decoding and
 * decoding by value name are separate paths that accept different spellings.
 */
#include <gtest/gtest.h>

#include "base/enum_traits.h"

using namespace corvanta::base;

namespace {
enum class Shade { plain, darkGrey, off };
enum class Outcome { ok, failed };
}  // namespace

// The unnamed namespace is closed first because a specialization must sit in a scope that encloses
// the primary template.
template <>
struct corvanta::base::EnumTraits<Shade> {
    static constexpr std::string_view typeName = "Shade";
    // An entry without a third member uses its name on the wire too, so plain is sent as "plain"
    // while darkGrey is sent as "dark-grey".
    static constexpr EnumEntry<Shade> entries[] = {
        {Shade::plain, "plain"},
        {Shade::darkGrey, "darkGrey", "dark-grey"},
        {Shade::off, "off", ""},
    };
};

template <>
struct corvanta::base::EnumTraits<Outcome> {
    static constexpr std::string_view typeName = "Outcome";
    static constexpr EnumEntry<Outcome> entries[] = {
        {Outcome::ok, "ok", WireNumber{0}},
        {Outcome::failed, "failed", WireNumber{-1}},
    };
};

namespace {
// Returns the error text, or a marker when the value was accepted, so a wrong acceptance shows up
// as a plain string mismatch. Exceptions of other types escape and fail the test.
template <typename E>
std::string decodeError(const Json& value)
{
    try {
        decodeEnum<E>(value);
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "(decoded)";
}
}  // namespace

TEST(EnumTraits, NamesTextAndWireNames)
{
    EXPECT_EQ(enumName(Shade::darkGrey), "darkGrey");
    EXPECT_EQ(enumText(Shade::darkGrey), QStringLiteral("Shade.darkGrey"));
    EXPECT_EQ(enumToJson(Shade::darkGrey), Json("dark-grey"));
    EXPECT_EQ(enumToJson(Shade::off), Json(""));
    EXPECT_EQ(enumToJson(Outcome::failed), Json(-1));
    EXPECT_TRUE(enumToJson(Outcome::ok).is_number_integer());
    EXPECT_EQ(enumWireText(Outcome::failed), QStringLiteral("-1"));
    EXPECT_EQ(enumValues<Shade>(), (std::vector{Shade::plain, Shade::darkGrey, Shade::off}));
}

TEST(EnumTraits, DecodesByWireNameOnly)
{
    EXPECT_EQ(decodeEnum<Shade>(Json("dark-grey")), Shade::darkGrey);
    EXPECT_EQ(decodeEnum<Shade>(Json("")), Shade::off);
    EXPECT_EQ(decodeEnum<Outcome>(Json(0)), Outcome::ok);
    // Wire numbers match by value, so the float -1.0 finds the integer entry -1.
    EXPECT_EQ(decodeEnum<Outcome>(Json(-1.0)), Outcome::failed);
    EXPECT_EQ(decodeEnumOptional<Shade>(Json()), std::nullopt);

    // The error text lists wire names in table order, not value names.
    const std::string shades = "plain, dark-grey, ";
    struct Case {
        Json value;
        std::string error;
    };
    const Case cases[] = {
        {Json("darkGrey"), "`darkGrey` is not one of the supported values: " + shades},
        {Json("Plain"), "`Plain` is not one of the supported values: " + shades},
        {Json(1), "`1` is not one of the supported values: " + shades},
        {Json(), "A value must be provided. Supported values: " + shades},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeError<Shade>(c.value), c.error) << c.value.dump();

    EXPECT_EQ(decodeError<Outcome>(Json(1)), "`1` is not one of the supported values: 0, -1");
    // The text "0" does not match the number 0, though the message prints both alike.
    EXPECT_EQ(decodeError<Outcome>(Json("0")), "`0` is not one of the supported values: 0, -1");
}

TEST(EnumTraits, DecodesByValueName)
{
    EXPECT_EQ(decodeEnumByName<Shade>(u"darkGrey"), Shade::darkGrey);
    EXPECT_EQ(enumFromName<Shade>(u"dark-grey"), std::nullopt);
    EXPECT_THROW(decodeEnumByName<Shade>(u"dark-grey"), std::invalid_argument);
}
