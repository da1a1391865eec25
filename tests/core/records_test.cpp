/*
 * Checks the value behaviour of the core records: equality, hashing, text form and JSON form.
 * State records are built twice, or copied and changed in one place, to show that they compare by
 * content down to nested lists, while callbacks compare by identity. The JSON tests mix
 * whole-record comparisons with exact output strings, so key order, explicit nulls and number
 * spelling are pinned as well. Error wording is checked through a helper that turns an exception
 * into text.
 */
#include <gtest/gtest.h>

#include "base/record_hash.h"
#include "base/record_json.h"
#include "base/record_text.h"
#include "core/app_state.h"
#include "core/logs_state.h"
#include "core/navigation_item.h"
#include "core/result.h"
#include "core/rule.h"
#include "core/script.h"
#include "core/small_records.h"
#include "core/subscription_info.h"
#include "core/traffic_show.h"
#include "core/value_tuples.h"
#include "core/view_states.h"

using namespace corvanta;
using namespace corvanta::core;
using base::Json;
using base::parseJson;

namespace {
// Calls with the same arguments give equal groups that share no list, which the equality tests
// need to tell comparison by content from comparison by object.
Group group(const char* name, std::vector<const char*> members)
{
    Group g;
    g.name = QString::fromUtf8(name);
    for (const char* m : members)
        g.all.push_back(Proxy{QString::fromUtf8(m), QStringLiteral("ss"), std::nullopt});
    return g;
}

// Returns the message of whatever exception reading a Rule throws. If the text is accepted the
// result is "(read)", so a missing error shows up as a plain string mismatch in the caller.
std::string readError(const char* json)
{
    try {
        base::fromJson<Rule>(parseJson(json));
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(read)";
}
}  // namespace

// The start state's capped lists keep only their newest entries.
TEST(AppState, StartListsDropTheirOldestEntries)
{
    const AppState state = initialAppState(14, Brightness::dark);
    EXPECT_EQ(state.coreStatus, CoreStatus::connecting);
    EXPECT_EQ(state.brightness, Brightness::dark);
    // One more than the cap of 1000: id 0 falls out, leaving 1 to 1000. The state itself is const,
    // but its lists can still be added to. The traffic loop does the same with 31 entries and a
    // cap of 30.
    for (int i = 0; i < 1001; ++i) {
        TrackerInfo request;
        request.id = QString::number(i);
        state.requests.add(request);
    }
    for (int i = 0; i < 31; ++i)
        state.traffics.add(Traffic{i, i});
    // Asserted, not just expected, because the at() and last() calls below rely on the entries
    // being there.
    ASSERT_EQ(state.requests.size(), 1000u);
    EXPECT_EQ(state.requests.at(0).id, QStringLiteral("1"));
    EXPECT_EQ(state.requests.last().id, QStringLiteral("1000"));
    ASSERT_EQ(state.traffics.size(), 30u);
    EXPECT_EQ(state.traffics.at(0), (Traffic{1, 1}));
}

TEST(AppState, CappedListsCompareAndPrintByEntries)
{
    AppState a = initialAppState(14, Brightness::light);
    AppState b = initialAppState(14, Brightness::light);
    EXPECT_EQ(a, b);  // separate list objects, same (no) entries
    // Changing one list must break the equality, and the same change in the other must restore it,
    // so the comparison has to follow the current entries.
    a.traffics.add(Traffic{1, 2});
    EXPECT_NE(a, b);
    b.traffics.add(Traffic{1, 2});
    EXPECT_EQ(a, b);
    EXPECT_EQ(base::hashValue(a), base::hashValue(b));
    EXPECT_TRUE(base::textForm(a).contains(QStringLiteral("traffics: [Traffic(up: 1, down: 2)], totalTraffic:")));
    EXPECT_TRUE(base::textForm(a).startsWith(QStringLiteral("AppState(isInit: false, backBlock: false, "
                                                            "pageLabel: PageLabel.dashboard, packages: [], ")));
}

TEST(ViewStates, EqualSourcesGiveEqualValuesAndHashes)
{
    TrayState a;
    a.mode = Mode::global;
    a.port = 7890;
    a.groups = {group("Proxy", {"a", "b"}), group("Auto", {"c"})};
    a.selectedMap = {{QStringLiteral("Proxy"), QStringLiteral("a")}, {QStringLiteral("Auto"), QStringLiteral("c")}};
    TrayState b = a;
    b.groups = {group("Proxy", {"a", "b"}), group("Auto", {"c"})};  // a rebuilt, element-wise equal list
    // The same pairs in the opposite order. The order of the map does not count for equality, so
    // it must not influence the hash either; the order of the groups does count, as the reordered
    // copy shows.
    b.selectedMap = {{QStringLiteral("Auto"), QStringLiteral("c")}, {QStringLiteral("Proxy"), QStringLiteral("a")}};
    EXPECT_EQ(a, b);
    EXPECT_EQ(base::hashValue(a), base::hashValue(b));

    TrayState reordered = a;
    std::swap(reordered.groups[0], reordered.groups[1]);
    EXPECT_NE(a, reordered);
    TrayState nested = a;
    // Changes one proxy name two levels down. This also needs the copy to have its own groups: if
    // they were shared, a would change too and still compare equal.
    nested.groups[0].all[1].name = QStringLiteral("z");
    EXPECT_NE(a, nested);
    EXPECT_NE(base::hashValue(a), base::hashValue(nested));
}

TEST(Records, TextForms)
{
    NavigationItem item;
    item.icon = 0xE88A;
    item.label = PageLabel::logs;
    item.description = QStringLiteral("logsDesc");
    item.modes = {NavigationItemMode::desktop, NavigationItemMode::more};
    item.builder = [](QWidget*) -> QWidget* { return nullptr; };

    CommonMessage message;
    message.id = QStringLiteral("1");
    message.text = QStringLiteral("Saved");

    struct Case {
        QString text;
        QString expected;
    };
    // Type names in the text are not the C++ ones: QString prints as String, std::vector as List
    // and an optional int as int?. Unset values print as null, enum values carry their type name,
    // a callback prints as Function, and the whole width 320 prints as 320.0. An empty message
    // leaves nothing after its colon. The message duration was not set above, so the three seconds
    // are the record's default. 1536 bytes become 1536 / 1024 = 1.5 KB.
    const Case cases[] = {
        {base::textForm(VM2<QString, int>{QStringLiteral("x"), 1}), QStringLiteral("VM2<String, int>(a: x, b: 1)")},
        {base::textForm(VM3<bool, PageLabel, std::optional<int>>{true, PageLabel::proxies, std::nullopt}),
         QStringLiteral("VM3<bool, PageLabel, int?>(a: true, b: PageLabel.proxies, c: null)")},
        {base::textForm(ProxyState{true, false, {QStringLiteral("localhost"), QStringLiteral("*.local")}, 7890}),
         QStringLiteral("ProxyState(isStart: true, systemProxy: false, bassDomain: [localhost, *.local], port: 7890)")},
        {base::textForm(Result<QString>::error(QStringLiteral("bad config"))),
         QStringLiteral("Result<String>(data: null, type: ResultType.error, message: bad config)")},
        {base::textForm(Result<std::vector<Rule>>::success({Rule{1, QStringLiteral("MATCH,DIRECT"), std::nullopt}})),
         QStringLiteral("Result<List<Rule>>(data: [Rule(id: 1, value: MATCH,DIRECT, order: null)], "
                        "type: ResultType.success, message: )")},
        {base::textForm(SelectedProxyState{QStringLiteral("a b"), false, std::nullopt}),
         QStringLiteral("SelectedProxyState(proxyName: a b, group: false, testUrl: null)")},
        {base::textForm(DashboardState{{DashboardWidget::tunButton}, 320}),
         QStringLiteral("DashboardState(dashboardWidgets: [DashboardWidget.tunButton], contentWidth: 320.0)")},
        {base::textForm(item),
         QStringLiteral("NavigationItem(icon: U+E88A, label: PageLabel.logs, description: logsDesc, "
                        "builder: Function, keep: false, path: null, modes: [NavigationItemMode.desktop, "
                        "NavigationItemMode.more])")},
        {base::textForm(message),
         QStringLiteral("CommonMessage(id: 1, text: Saved, duration: 0:00:03.000000, actionState: null)")},
        {base::textForm(NetworkDetectionState{}), QStringLiteral("NetworkDetectionState(isLoading: true, ipInfo: null)")},
        {base::textForm(DelayState{120, true}), QStringLiteral("DelayState(delay: 120, group: true)")},
        {base::textForm(buildTrafficShow(1536)), QStringLiteral("TrafficShow(value: 1.5, unit: KB)")},
        {base::textForm(Field{QStringLiteral("k"), QStringLiteral("v"), {}}),
         QStringLiteral("Field(label: k, value: v, validator: null)")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, c.expected);
}

// Results travel with the core's type codes: 0 for success, -1 for an error.
TEST(Records, ResultTypeCodesOnTheWire)
{
    const auto failed = Result<int>::error(QStringLiteral("no"));
    EXPECT_FALSE(failed.isSuccess());
    EXPECT_EQ(base::dumpJson(base::toJson(failed)), R"({"data":null,"type":-1,"message":"no"})");
    const auto ok = base::fromJson<Result<int>>(parseJson(R"({"data": 3, "type": 0, "message": ""})"));
    EXPECT_TRUE(ok.isSuccess());
    EXPECT_EQ(ok, Result<int>::success(3));
}

TEST(Rule, ReadAndWrite)
{
    // An absent order is accepted, and is written back as an explicit null.
    const Rule plain = base::fromJson<Rule>(parseJson(R"({"id": 7, "value": "DOMAIN,a.com,DIRECT"})"));
    EXPECT_EQ(plain, (Rule{7, QStringLiteral("DOMAIN,a.com,DIRECT"), std::nullopt}));
    EXPECT_EQ(base::dumpJson(base::toJson(plain)), R"({"id":7,"value":"DOMAIN,a.com,DIRECT","order":null})");

    // This id is 2^58 + 1. Doubles of that size are 64 apart, so a detour through one would lose
    // the final 1; both reading and writing have to stay in integers.
    const Rule exact = base::fromJson<Rule>(parseJson(R"({"id": 288230376151711745, "value": "x", "order": "a0"})"));
    EXPECT_EQ(exact.id, (std::int64_t{1} << 58) + 1);
    EXPECT_EQ(base::dumpJson(base::toJson(exact)), R"({"id":288230376151711745,"value":"x","order":"a0"})");
    EXPECT_EQ(base::fromJson<Rule>(parseJson(R"({"id": 12.7, "value": "x"})")).id, 12);

    // The message names record and field. A missing key and a null value give different errors,
    // and a number in quotes is not converted.
    EXPECT_EQ(readError(R"({"value": "x"})"), "Rule.id: required value missing");
    EXPECT_EQ(readError(R"({"id": "7", "value": "x"})"), "Rule.id: expected number, got string");
    EXPECT_EQ(readError(R"({"id": 7, "value": null})"), "Rule.value: expected string, got null");

    EXPECT_EQ(newRule(RuleRow{5, QStringLiteral("MATCH,DIRECT")}, QStringLiteral("b1")),
              (Rule{5, QStringLiteral("MATCH,DIRECT"), QStringLiteral("b1")}));
}

TEST(Script, JsonWriter)
{
    // The date is built in local time and the expected text has no zone suffix, so the result is
    // the same on a machine in any time zone. The 42 ms must be padded to .042.
    const Script script{(std::int64_t{1} << 58) + 3, QStringLiteral("My script"),
                        QDateTime(QDate(2024, 5, 1), QTime(9, 5, 7, 42), Qt::LocalTime)};
    EXPECT_EQ(base::dumpJson(base::toJson(script)),
              R"({"id":288230376151711747,"label":"My script","lastUpdateTime":"2024-05-01T09:05:07.042"})");
    EXPECT_EQ(base::fromJson<Script>(base::toJson(script)), script);
}

TEST(SubscriptionInfo, ReadsFiguresAndCoreMap)
{
    // Fractions are cut, so 1.9 gives 1; null and absent figures both become 0.
    EXPECT_EQ(base::fromJson<SubscriptionInfo>(parseJson(R"({"upload": 1.9, "download": null, "total": 30})")),
              (SubscriptionInfo{1, 0, 30, 0}));
    // Text is refused here even when it holds digits, unlike in the header parser, which reads
    // figures out of text.
    EXPECT_THROW(base::fromJson<SubscriptionInfo>(parseJson(R"({"upload": "1"})")), base::RecordError);
    EXPECT_EQ(base::dumpJson(base::toJson(SubscriptionInfo{1, 2, 3, 4})),
              R"({"upload":1,"download":2,"total":3,"expire":4})");

    // The core's map uses capitalised keys. A null map gives no record at all, while a map with
    // gaps gives a record with zeros in them.
    EXPECT_EQ(subscriptionInfoFromCoreMap(Json()), std::nullopt);
    EXPECT_EQ(subscriptionInfoFromCoreMap(parseJson(R"({"Upload": 5, "Total": 9.9, "Expire": null})")),
              (SubscriptionInfo{5, 0, 9, 0}));
}

TEST(Records, CallbacksCompareByIdentity)
{
    int calls = 0;
    AppBarSearchState search;
    search.onSearch = [&](const QString&) { ++calls; };
    AppBarSearchState copy = search;
    EXPECT_EQ(copy, search);
    copy.onSearch(QStringLiteral("q"));
    EXPECT_EQ(calls, 1);
    // Starts as a copy, so the callback is the one difference. The new lambda has the same body as
    // the first, but it is a separate callback and makes the records unequal.
    AppBarSearchState other = search;
    other.onSearch = [&](const QString&) { ++calls; };
    EXPECT_NE(other, search);

    // A validator returns the error text, or nothing when the input is fine. toInt() gives 0 for
    // text that is not a number, so "x" fails the same test as "0" would.
    Field field{QStringLiteral("port"), QStringLiteral("x"),
                [](const QString& text) -> std::optional<QString> {
                    if (text.toInt() > 0)
                        return std::nullopt;
                    return QStringLiteral("not a port");
                }};
    EXPECT_EQ(field.validator(field.value), QStringLiteral("not a port"));
    EXPECT_EQ(field.validator(QStringLiteral("80")), std::nullopt);
}
