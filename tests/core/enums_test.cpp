/*
 * Pins down how the core enums are written to JSON, read back and named in text, so that a renamed
 * or reordered entry fails here. Two helpers feed the tables: one turns a decode into its error
 * text, the other lists an enum's wire names in table order. The tests keep apart the spellings a
 * value can have: its wire form, its value name and, for group types, the name used in a
 * configuration. No state is shared between the tests, so their order does not matter.
 */
#include <gtest/gtest.h>

#include "base/record_json.h"
#include "core/enums.h"

using namespace corvanta;
using namespace corvanta::core;
using base::Json;

namespace {
// Gives the message of the std::invalid_argument thrown by the decode, or "(decoded)" if the value
// was accepted, so an unwanted success shows up as a plain string mismatch. Another exception type
// is not caught and fails the test.
template <typename E>
std::string decodeError(const Json& value)
{
    try {
        base::decodeEnum<E>(value);
    } catch (const std::invalid_argument& e) {
        return e.what();
    }
    return "(decoded)";
}

// Keeps the order of enumEntries, so callers can check an entry's position as well as its
// spelling.
template <typename E>
std::vector<std::string> wireNames()
{
    std::vector<std::string> out;
    for (const auto& entry : base::enumEntries<E>())
        out.push_back(entry.wire.display());
    return out;
}
}  // namespace

TEST(Enums, WireNamesDifferingFromValueNames)
{
    // The text field only labels a failure and is not compared with anything, so a wrong label
    // here goes unnoticed.
    struct Case {
        Json wire;
        QString text;
        Json encoded;
    };
    const Case cases[] = {
        {Json("fake-ip"), QStringLiteral("DnsMode.fakeIp"), base::enumToJson(DnsMode::fakeIp)},
        {Json("redir-host"), QStringLiteral("DnsMode.redirHost"), base::enumToJson(DnsMode::redirHost)},
        {Json(""), QStringLiteral("ExternalControllerStatus.close"), base::enumToJson(ExternalControllerStatus::close)},
        {Json("127.0.0.1:9090"), QStringLiteral("ExternalControllerStatus.open"),
         base::enumToJson(ExternalControllerStatus::open)},
        {Json(0), QStringLiteral("ResultType.success"), base::enumToJson(ResultType::success)},
        {Json(-1), QStringLiteral("ResultType.error"), base::enumToJson(ResultType::error)},
        {Json("DOMAIN-SUFFIX"), QStringLiteral("RuleAction.DOMAIN_SUFFIX"), base::enumToJson(RuleAction::DOMAIN_SUFFIX)},
        {Json("delete"), QStringLiteral("ChipType.delete"), base::enumToJson(ChipType::delete_)},
    };
    // Both sides are Json, so the kind counts too: the number 0 would not equal the string "0".
    for (const auto& c : cases)
        EXPECT_EQ(c.encoded, c.wire) << c.text.toStdString();

    EXPECT_EQ(base::decodeEnum<DnsMode>(Json("fake-ip")), DnsMode::fakeIp);
    EXPECT_EQ(base::decodeEnum<ExternalControllerStatus>(Json("")), ExternalControllerStatus::close);
    EXPECT_EQ(base::decodeEnum<ResultType>(Json(0)), ResultType::success);
    // JSON numbers compare by value, so -1 and -1.0 are equal and the table above would accept a
    // floating-point encoding. Only this check insists on an integer.
    EXPECT_TRUE(base::enumToJson(ResultType::error).is_number_integer());
    // The enumerator ends in an underscore because delete is a C++ keyword; neither the text nor
    // the wire form shows it.
    EXPECT_EQ(base::enumText(ChipType::delete_), QStringLiteral("ChipType.delete"));
    EXPECT_EQ(base::decodeEnum<LogLevel>(Json("warning")), LogLevel::warning);
    EXPECT_EQ(base::decodeEnum<DashboardWidget>(Json("landingProxyButton")), DashboardWidget::landingProxyButton);
    EXPECT_EQ(base::decodeEnum<GroupType>(Json("URLTest")), GroupType::URLTest);
}

TEST(Enums, DecodeErrorsListTheWireNames)
{
    struct Case {
        std::string error;
        std::string expected;
    };
    // The rejected inputs are near misses: a value name (fakeIp), a shortened word (warn), a
    // configuration name (select) and a different case (Script). Json() is null and gets a message
    // of its own instead of the "not one of" form. Whole messages are compared, so the order of
    // the listed names matters as well.
    const Case cases[] = {
        {decodeError<DnsMode>(Json("fakeIp")),
         "`fakeIp` is not one of the supported values: normal, fake-ip, redir-host, hosts"},
        {decodeError<DnsMode>(Json()), "A value must be provided. Supported values: normal, fake-ip, redir-host, hosts"},
        {decodeError<LogLevel>(Json("warn")),
         "`warn` is not one of the supported values: debug, info, warning, error, silent"},
        {decodeError<ExternalControllerStatus>(Json("close")),
         "`close` is not one of the supported values: , 127.0.0.1:9090"},
        {decodeError<ResultType>(Json(1)), "`1` is not one of the supported values: 0, -1"},
        {decodeError<GroupType>(Json("select")),
         "`select` is not one of the supported values: Selector, URLTest, Fallback, LoadBalance, Relay"},
        {decodeError<OverwriteType>(Json("Script")), "`Script` is not one of the supported values: standard, script"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.error, c.expected);
}

TEST(Enums, ProtocolTablesInOrder)
{
    const std::vector<std::string> methods = wireNames<ActionMethod>();
    // Asserted rather than expected, because the indexing below would read past the end of a
    // shorter table.
    ASSERT_EQ(methods.size(), 41u);
    EXPECT_EQ(methods.front(), "message");
    EXPECT_EQ(methods[1], "initClash");
    EXPECT_EQ(methods[32], "setupConfig");
    EXPECT_EQ(methods.back(), "getCurrentProfileName");

    const std::vector<std::string> words = wireNames<RuleAction>();
    ASSERT_EQ(words.size(), 33u);
    EXPECT_EQ(words[3], "DOMAIN-REGEX");
    EXPECT_EQ(words[21], "PROCESS-PATH-REGEX");
    EXPECT_EQ(words[27], "RULE-SET");
    EXPECT_EQ(words[31], "SUB-RULE");
    EXPECT_EQ(words.back(), "MATCH");

    EXPECT_EQ(wireNames<CoreEventType>(), (std::vector<std::string>{"log", "delay", "request", "loaded", "crash"}));
    EXPECT_EQ(base::enumValues<FunctionTag>().size(), 12u);
    EXPECT_EQ(base::enumName(FunctionTag::loadedProvider), "loadedProvider");
}

TEST(Enums, RuleWords)
{
    EXPECT_EQ(ruleActionFromWord(u"IP-CIDR6"), RuleAction::IP_CIDR6);
    EXPECT_EQ(ruleActionFromWord(u"SRC-IP-ASN"), RuleAction::SRC_IP_ASN);
    // Value names and unknown words are no rule words.
    EXPECT_EQ(ruleActionFromWord(u"IP_CIDR6"), RuleAction::DOMAIN);
    // Matching is case-sensitive: the lower-case word falls back to DOMAIN, not to DOMAIN_SUFFIX.
    // A caller therefore cannot tell an unknown word from a real DOMAIN by the result alone.
    EXPECT_EQ(ruleActionFromWord(u"domain-suffix"), RuleAction::DOMAIN);
    EXPECT_EQ(ruleWord(RuleAction::PROCESS_NAME_REGEX), QStringLiteral("PROCESS-NAME-REGEX"));

    const auto offered = editorRuleActions();
    // The 33 rule words less the three checked below leave 30. An added action changes this count
    // unless it is left out of the editor too.
    EXPECT_EQ(offered.size(), 30u);
    for (RuleAction left : {RuleAction::MATCH, RuleAction::RULE_SET, RuleAction::SUB_RULE})
        EXPECT_EQ(std::count(offered.begin(), offered.end(), left), 0);
    EXPECT_EQ(offered.back(), RuleAction::NOT);
}

// A group type has two spellings that must not be mixed: url-test in a configuration, URLTest in
// JSON.
TEST(Enums, GroupTypeNameTables)
{
    struct Case {
        const char16_t* configName;
        GroupType type;
    };
    const Case cases[] = {
        {u"select", GroupType::Selector}, {u"url-test", GroupType::URLTest}, {u"fallback", GroupType::Fallback},
        {u"load-balance", GroupType::LoadBalance}, {u"relay", GroupType::Relay},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(groupTypeFromConfigName(c.configName), c.type);
        EXPECT_EQ(groupTypeConfigName(c.type), QString::fromUtf16(c.configName));
    }
    // The JSON spelling is refused as a configuration name, and with an exception, where an
    // unknown rule word quietly becomes DOMAIN.
    EXPECT_THROW(groupTypeFromConfigName(u"Selector"), std::invalid_argument);
    EXPECT_EQ(base::enumToJson(GroupType::Selector), Json("Selector"));
    EXPECT_TRUE(coreChoosesMember(GroupType::URLTest));
    EXPECT_TRUE(coreChoosesMember(GroupType::Fallback));
    EXPECT_FALSE(coreChoosesMember(GroupType::Selector));
}

TEST(Enums, DashboardWidgetsAndViewModes)
{
    EXPECT_FALSE(isDashboardWidgetOffered(DashboardWidget::vpnButton));
    int offered = 0;
    // Counts over the whole enum, so a newly added widget that is offered changes the total and
    // must be accounted for here.
    for (DashboardWidget w : base::enumValues<DashboardWidget>())
        offered += isDashboardWidgetOffered(w) ? 1 : 0;
    EXPECT_EQ(offered, 9);
    EXPECT_EQ(defaultDashboardWidgets(),
              (std::vector{DashboardWidget::outboundMode, DashboardWidget::trafficUsage,
                           DashboardWidget::systemProxyButton, DashboardWidget::tunButton}));

    EXPECT_EQ(viewModeForWidth(600), ViewMode::mobile);
    // The upper bounds are inclusive: 600 is still mobile and 840 still laptop. A width of 600.5
    // must already be laptop, which would fail if the width were cut to a whole number first.
    EXPECT_EQ(viewModeForWidth(600.5), ViewMode::laptop);
    EXPECT_EQ(viewModeForWidth(840), ViewMode::laptop);
    EXPECT_EQ(viewModeForWidth(841), ViewMode::desktop);
}

TEST(Enums, DecodeByValueName)
{
    EXPECT_EQ(base::decodeEnumByName<OverwriteType>(u"script"), OverwriteType::script);
    EXPECT_EQ(base::decodeEnumByName<RuleScene>(u"disabled"), RuleScene::disabled);
    EXPECT_EQ(base::enumFromName<DnsMode>(u"fakeIp"), DnsMode::fakeIp);
    // Lookup by name knows value names only; the wire form gives nullopt here instead of an
    // exception.
    EXPECT_EQ(base::enumFromName<DnsMode>(u"fake-ip"), std::nullopt);
}
