// The channel codec: values, calls and replies round trip exactly; damaged
// bytes are an error, never a crash.

#include <limits>

#include <gtest/gtest.h>

#include "base/method_codec.h"

using namespace corvanta::base;

TEST(MethodCodec, ValuesRoundTripExactly)
{
    const std::pair<const char*, Json> cases[] = {
        {"null", nullptr},
        {"bools", Json::array({true, false})},
        {"largest 64-bit integer", std::numeric_limits<std::int64_t>::max()},
        {"smallest 64-bit integer", std::numeric_limits<std::int64_t>::min()},
        {"3 against 3.0", Json::array({3, 3.0, -0.5, 1e300})},
        {"text with U+2028 and an emoji", "line\u2028break \U0001F600"},
        {"bytes", Json::binary({0x00, 0xff, 0x10})},
        {"nested maps keep key order",
         Json::parse(R"({"zeta": {"b": 1, "a": [{"y": null, "x": "t"}]}, "alpha": {}, "mid": []})")},
    };
    for (const auto& [what, value] : cases) {
        SCOPED_TRACE(what);
        // Encoding and decoding are checked as a pair, so the test fixes what survives the trip
        // and not the bytes in between.
        const MethodCall call = decodeMethodCall(encodeMethodCall({"m", value}));
        EXPECT_EQ(call.arguments, value);
        // Key order and number kinds are not part of Json's ==.
        EXPECT_EQ(call.arguments.dump(), value.dump());
        const MethodReply reply = decodeMethodReply(encodeMethodReply(MethodReply::success(value)));
        EXPECT_EQ(reply, MethodReply::success(value));
        EXPECT_EQ(reply.value.dump(), value.dump());
    }
}

TEST(MethodCodec, RepliesOfEveryKindRoundTrip)
{
    const MethodReply cases[] = {
        MethodReply::success(),
        MethodReply::success(true),
        MethodReply::error("login_item_failed", "cannot write", {{"path", "/x"}}),
        MethodReply::notImplemented(),
    };
    for (const MethodReply& reply : cases)
        EXPECT_EQ(decodeMethodReply(encodeMethodReply(reply)), reply);
    // The empty message is how "not implemented" is told apart from a success without a value,
    // which needs at least one byte.
    EXPECT_TRUE(encodeMethodReply(MethodReply::notImplemented()).isEmpty());
}

TEST(MethodCodec, DamagedBytesAreAnError)
{
    // A valid message is the base for the first two cases: cutting its last three bytes leaves it
    // incomplete, and one extra byte shows that the decoder must account for the whole input.
    const QByteArray call = encodeMethodCall({"launchAtStartupSetEnabled", {{"setEnabledValue", true}}});
    const std::pair<const char*, QByteArray> cases[] = {
        {"truncated", call.left(call.size() - 3)},
        {"trailing bytes", call + '\0'},
        {"garbage", QByteArray::fromHex("ff00fe01")},
        {"empty", QByteArray()},
        {"a map, not a call", QByteArray::fromHex("a161616162")},
        {"method not text", QByteArray::fromHex("820102")},
        {"map key not text", QByteArray::fromHex("826161a10102")},
        {"undefined value", QByteArray::fromHex("826161f7")},
        {"tagged value", QByteArray::fromHex("826161c11a00000001")},
        {"deep nesting", QByteArray(100000, '\x81')},
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        EXPECT_THROW(decodeMethodCall(bytes), MethodCodecError);
        // Empty bytes are left out here because they are a valid reply, the one for "not
        // implemented", although they are not a valid call.
        if (!bytes.isEmpty()) {
            EXPECT_THROW(decodeMethodReply(bytes), MethodCodecError);
        }
    }
    EXPECT_THROW(decodeMethodReply(QByteArray::fromHex("820102")), MethodCodecError);
}

// Integers travel as signed 64-bit values. The largest unsigned value, 18446744073709551615, is
// above the signed maximum of 9223372036854775807 and is refused, not wrapped to a negative
// number.
TEST(MethodCodec, AnUnsignedIntegerBeyondTheSignedRangeIsRefused)
{
    EXPECT_THROW(encodeMethodCall({"m", std::numeric_limits<std::uint64_t>::max()}), MethodCodecError);
    // The value decides, not its type: an unsigned integer equal to the signed maximum still fits.
    EXPECT_NO_THROW(encodeMethodCall({"m", std::uint64_t(std::numeric_limits<std::int64_t>::max())}));
}
