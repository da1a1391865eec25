// The account records and the lenient value readers, as tables of answers.

#include <optional>
#include <unordered_set>

#include <gtest/gtest.h>

#include "account/records/account_records.h"
#include "account/records/json_coerce.h"
#include "base/json.h"
#include "base/record_hash.h"

namespace corvanta::account {
namespace {

using base::Json;
using base::parseJson;

// The typed constant lets a row say "no value" in its integer columns. The text column is an
// optional QString, so it takes std::nullopt itself.
constexpr std::optional<std::int64_t> none = std::nullopt;

// Six integer readers and two text readers run over the same rows, so a changed rule shows up as a
// wrong column. Where there is no usable integer, the first two readers give no value and the
// other four give 0. Fractions are cut towards zero, so -2.9 gives -2; the flag reader gives 0 for
// them instead.
TEST(JsonCoerce, EachReaderAgainstEveryKindOfValue)
{
    // The columns differ in the kinds they accept. coerce and loose read true as 1, while
    // intOrNull and intOr do not count it as a number. numeric takes numbers and booleans but no
    // strings, so "7" gives 0. flag takes strings and whole numbers, but 3.0 gives 0 because it is
    // written as a fraction.
    struct Row {
        const char* json;
        std::optional<std::int64_t> coerce, intOrNull;
        std::int64_t intOr, loose, numeric, flag;
        std::optional<QString> text;
    };
    // Strings may have spaces around them, a sign and a 0x prefix: "-0x1f" gives -31, while "12.5"
    // gives no value. Both 64-bit limits are read exactly, and numbers beyond them are refused
    // rather than wrapped, so 18446744073709551615 does not turn into -1.
    const Row rows[] = {
        {"null", none, none, 0, 0, 0, 0, std::nullopt},
        {"2", 2, 2, 2, 2, 2, 2, "2"},
        {"2.9", 2, 2, 2, 2, 2, 0, "2.9"},
        {"-2.9", -2, -2, -2, -2, -2, 0, "-2.9"},
        {"3.0", 3, 3, 3, 3, 3, 0, "3.0"},
        {"true", 1, none, 0, 1, 1, 1, "true"},
        {"false", 0, none, 0, 0, 0, 0, "false"},
        {R"(" 12 ")", 12, 12, 12, 12, 0, 12, " 12 "},
        {R"("12.5")", none, none, 0, 0, 0, 0, "12.5"},
        {R"("0x1F")", 31, 31, 31, 31, 0, 31, "0x1F"},
        {R"("-0x1f")", -31, -31, -31, -31, 0, -31, "-0x1f"},
        {R"("abc")", none, none, 0, 0, 0, 0, "abc"},
        {R"("")", none, none, 0, 0, 0, 0, ""},
        {R"("7")", 7, 7, 7, 7, 0, 7, "7"},
        {"[1]", none, none, 0, 0, 0, 0, "[1]"},
        {R"({"a":1})", none, none, 0, 0, 0, 0, R"({"a":1})"},
        {"9223372036854775807", INT64_MAX, INT64_MAX, INT64_MAX, INT64_MAX, INT64_MAX, INT64_MAX,
         "9223372036854775807"},
        {R"("-9223372036854775808")", INT64_MIN, INT64_MIN, INT64_MIN, INT64_MIN, 0, INT64_MIN,
         "-9223372036854775808"},
        {R"("9223372036854775808")", none, none, 0, 0, 0, 0, "9223372036854775808"},
        {"18446744073709551615", none, none, 0, 0, 0, 0, "18446744073709551615"},
        {"1e300", none, none, 0, 0, 0, 0, std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.json);
        const Json v = parseJson(r.json);
        EXPECT_EQ(coerceJsonInt(v), r.coerce);
        EXPECT_EQ(readJsonIntOrNull(v), r.intOrNull);
        EXPECT_EQ(readJsonIntOr(v), r.intOr);
        EXPECT_EQ(readJsonIntLoose(v), r.loose);
        EXPECT_EQ(readJsonNumericInt(v), r.numeric);
        EXPECT_EQ(readJsonFlagInt(v), r.flag);
        // A row with no text whose value is not null skips both text checks. That is the 1e300
        // row, whose printed form is left open. For null, one reader must give no value and the
        // other an empty string.
        if (r.text || v.is_null()) {
            EXPECT_EQ(readJsonStringOrNull(v), r.text);
            EXPECT_EQ(readJsonString(v), r.text.value_or(QString()));
        }
    }
}

// These answers are read more strictly than by the lenient readers: a quoted number or a data
// member that is missing, null or a list throws RecordError. Absent and null balances keep the
// default, and 1234.9 is cut to 1234.
TEST(AccountRecords, UserInfoAnswers)
{
    struct Row {
        const char* json;
        std::optional<UserInfo> expected;  // none: a type error
    };
    const Row rows[] = {
        {R"({"data": {}})", UserInfo{}},
        {R"({"data": {"email": "a@b", "balance": 1234.9, "commission_balance": -5.5}})", UserInfo{"a@b", 1234, -5}},
        {R"({"data": {"balance": null}})", UserInfo{}},
        {R"({"data": {"balance": "1234"}})", std::nullopt},
        {R"({"data": {"email": 5}})", std::nullopt},
        {R"({"data": null})", std::nullopt},
        {R"({"data": []})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.json);
        if (r.expected)
            EXPECT_EQ(userInfoResponseFromJson(parseJson(r.json)).data, *r.expected);
        else
            EXPECT_THROW(userInfoResponseFromJson(parseJson(r.json)), base::RecordError);
    }
    const UserInfo info{"a@b", 150, 7};
    // The text is compared exactly, so key order counts as well as the values.
    EXPECT_EQ(base::dumpJson(userInfoToJson(info)), R"({"email":"a@b","balance":150,"commission_balance":7})");
    EXPECT_EQ(base::dumpJson(userInfoResponseToJson({info})),
        R"({"data":{"email":"a@b","balance":150,"commission_balance":7}})");
    EXPECT_EQ(userInfoFromJson(userInfoToJson(info)), info);
    EXPECT_EQ(textForm(UserInfoResponse{info}),
        "UserInfoResponse(data: UserInfo(email: a@b, balance: 150, commissionBalance: 7))");
}

// A data member that is missing or not an object gives the empty record, and so does a plan that
// is not an object. Tolerance ends there: a field of the wrong type inside still throws.
TEST(AccountRecords, SubscriptionAnswersAreTolerantOfDataAndPlan)
{
    const SubscriptionPlan unknown = unknownSubscriptionPlan();
    EXPECT_EQ(textForm(unknown), "SubscriptionPlan(id: 0, name: Unknown plan, monthPrice: null)");

    struct Row {
        const char* json;
        SubscribeInfo expected;
    };
    SubscribeInfo full = emptySubscribeInfo();
    full.expiredAt = 0;
    full.u = 1;
    full.d = 2;
    full.transferEnable = 3;
    full.plan = {7, "Basic", 1500};
    full.subscribeUrl = "https://x/s?token=t";
    full.resetDay = 4;
    SubscribeInfo emptyPlan = emptySubscribeInfo();
    // An empty plan object is read as a default plan, which must stay distinct from the unknown
    // plan.
    emptyPlan.plan = {};
    // Negative amounts count as absent: d, transfer_enable and reset_day stay as in the empty
    // record and the price has no value. Zero is a real value, so expired_at 0 is kept.
    SubscribeInfo belowZero = emptySubscribeInfo();
    belowZero.expiredAt = 0;
    belowZero.u = 1;
    belowZero.plan = {7, "Basic", none};
    const Row rows[] = {
        {R"({})", emptySubscribeInfo()},
        {R"({"data": []})", emptySubscribeInfo()},
        {R"({"data": "x"})", emptySubscribeInfo()},
        {R"({"data": {}})", emptySubscribeInfo()},
        {R"({"data": {"plan": null}})", emptySubscribeInfo()},
        {R"({"data": {"plan": 5}})", emptySubscribeInfo()},
        {R"({"data": {"plan": [1]}})", emptySubscribeInfo()},
        {R"({"data": {"plan": {}}})", emptyPlan},
        {R"({"data": {"expired_at": 0, "u": 1, "d": 2.7, "transfer_enable": 3, "reset_day": 4,
             "subscribe_url": "https://x/s?token=t",
             "plan": {"id": 7, "name": "Basic", "month_price": 1500}}})",
         full},
        {R"({"data": {"expired_at": 0, "u": 1, "d": -2, "transfer_enable": -9223372036854775808, "reset_day": -4,
             "plan": {"id": 7, "name": "Basic", "month_price": -1500}}})",
         belowZero},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.json);
        EXPECT_EQ(subscribeResponseFromJson(parseJson(r.json)).data, r.expected);
    }
    EXPECT_FALSE(emptyPlan.plan == unknown);
    EXPECT_FALSE(subscribeResponseFromJson(parseJson(R"({"data": {}})")).data.expiredAt.has_value());

    // The first offending key in reading order names the failure.
    try {
        // Both u and plan.id are wrongly quoted. The message must name plan.id, which shows that
        // the plan is read before u although u comes first in the text.
        subscribeInfoFromJson(parseJson(R"({"u": "1", "plan": {"id": "7"}})"));
        ADD_FAILURE();
    } catch (const base::RecordError& e) {
        EXPECT_NE(std::string(e.what()).find("plan.id"), std::string::npos) << e.what();
    }
    EXPECT_THROW(subscribeInfoFromJson(parseJson(R"({"reset_day": "4"})")), base::RecordError);

    // The URL here carries a token, and the text form must print *** in its place.
    EXPECT_EQ(textForm(SubscribeResponse{full}),
        "SubscribeResponse(data: SubscribeInfo(expiredAt: 0, u: 1, d: 2, transferEnable: 3, plan: "
        "SubscriptionPlan(id: 7, name: Basic, monthPrice: 1500), subscribeUrl: ***, resetDay: 4))");
    EXPECT_EQ(base::dumpJson(subscriptionPlanToJson(unknown)), R"({"id":0,"name":"Unknown plan","month_price":null})");
}

TEST(AccountRecords, EqualAnswersGiveEqualRecordsAndOneChangedFieldDoesNot)
{
    const char* answer = R"({"expired_at": 10, "u": 1, "d": 2, "transfer_enable": 3, "reset_day": 4,
        "subscribe_url": "s", "plan": {"id": 7, "name": "Basic", "month_price": 1500}})";
    const SubscribeInfo a = subscribeInfoFromJson(parseJson(answer));
    const SubscribeInfo b = subscribeInfoFromJson(parseJson(answer));
    EXPECT_EQ(a, b);
    EXPECT_EQ(hashValue(a), hashValue(b));
    std::unordered_set<std::size_t> hashes{hashValue(a)};
    // Each pair is a key and the JSON text of its new value. The last one drops only the price, so
    // the nested plan has to take part in the comparison.
    const char* changes[][2] = {{"expired_at", "null"}, {"u", "9"}, {"d", "9"}, {"transfer_enable", "9"},
        {"reset_day", "null"}, {"subscribe_url", R"("t")"}, {"plan", R"({"id": 7, "name": "Basic"})"}};
    for (const auto& [key, value] : changes) {
        SCOPED_TRACE(key);
        // A fresh parse for each key keeps the changes from piling up.
        Json changed = parseJson(answer);
        changed[key] = parseJson(value);
        const SubscribeInfo c = subscribeInfoFromJson(changed);
        EXPECT_NE(a, c);
        hashes.insert(hashValue(c));
    }
    // The set holds the original hash and seven changed ones, eight if none collide. Requiring at
    // least seven tolerates one collision, since unequal records may share a hash.
    EXPECT_GT(hashes.size(), 6u);
}

}  // namespace
}  // namespace corvanta::account
