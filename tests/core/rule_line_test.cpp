/*
 * Checks how a rule line is taken apart into a ParsedRule and put together again, which rule types
 * take options or are offered for editing, and how a rule is stored in a list by id. The table
 * runs each line through parseRule and then formatRule, so the second step works on what the first
 * produced. Formatting may normalise a line, so it need not give back the input.
 */
#include <gtest/gtest.h>

#include "base/record_text.h"
#include "core/rule.h"
#include "core/rule_line.h"

namespace corvanta::core {
namespace {

// Gives a present string even for "", which is not the same as the {} used for an absent part.
std::optional<QString> text(const char* s)
{
    return QString::fromUtf8(s);
}

struct ParseCase {
    const char* line;
    ParsedRule parsed;
    const char* formatted;
};

TEST(RuleLine, ParsesAndFormatsTable)
{
    using A = RuleAction;
    // The first part is the rule type and the last the target; what lies between is joined again
    // with its commas, so NOPE,x,y,DIRECT has the content x,y. RULE-SET puts its middle part in
    // the provider and leaves the content unset, and SUB-RULE puts its last part in subRule. MATCH
    // has an empty content, not an absent one, and is therefore written with two commas.
    const ParseCase cases[] = {
        { "IP-CIDR,10.0.0.0/8,DIRECT,no-resolve",
            { A::IP_CIDR, text("10.0.0.0/8"), text("DIRECT"), {}, {}, true, false },
            "IP-CIDR,10.0.0.0/8,DIRECT,no-resolve" },
        // Flags anywhere; written src first.
        { "GEOIP,CN,DIRECT,no-resolve,src", { A::GEOIP, text("CN"), text("DIRECT"), {}, {}, true, true },
            "GEOIP,CN,DIRECT,src,no-resolve" },
        { "GEOIP,src,CN,no-resolve,DIRECT", { A::GEOIP, text("CN"), text("DIRECT"), {}, {}, true, true },
            "GEOIP,CN,DIRECT,src,no-resolve" },
        // Read but not written for a type without flags.
        { "DOMAIN,a.test,Proxy,no-resolve", { A::DOMAIN, text("a.test"), text("Proxy"), {}, {}, true, false },
            "DOMAIN,a.test,Proxy" },
        { "RULE-SET,ads,REJECT", { A::RULE_SET, {}, text("REJECT"), text("ads"), {}, false, false },
            "RULE-SET,ads,REJECT" },
        { "SUB-RULE,(NETWORK,tcp),sub1", { A::SUB_RULE, text("(NETWORK,tcp)"), {}, {}, text("sub1"), false, false },
            "SUB-RULE,(NETWORK,tcp),sub1" },
        { "AND,((DOMAIN,a.test),(NETWORK,udp)),Proxy",
            { A::AND, text("((DOMAIN,a.test),(NETWORK,udp))"), text("Proxy"), {}, {}, false, false },
            "AND,((DOMAIN,a.test),(NETWORK,udp)),Proxy" },
        { "MATCH,Proxy", { A::MATCH, text(""), text("Proxy"), {}, {}, false, false }, "MATCH,,Proxy" },
        // Only exact flag words are flags.
        { "DOMAIN-KEYWORD,srcmap,no-resolver",
            { A::DOMAIN_KEYWORD, text("srcmap"), text("no-resolver"), {}, {}, false, false },
            "DOMAIN-KEYWORD,srcmap,no-resolver" },
        // Case-sensitive words: lower case and unknown words read as DOMAIN.
        { "domain,a.test,DIRECT", { A::DOMAIN, text("a.test"), text("DIRECT"), {}, {}, false, false },
            "DOMAIN,a.test,DIRECT" },
        { "domain-suffix,a.test,DIRECT", { A::DOMAIN, text("a.test"), text("DIRECT"), {}, {}, false, false },
            "DOMAIN,a.test,DIRECT" },
        { "NOPE,x,y,DIRECT", { A::DOMAIN, text("x,y"), text("DIRECT"), {}, {}, false, false }, "DOMAIN,x,y,DIRECT" },
        // Blanks belong to their part.
        { "DOMAIN, a.test ,DIRECT", { A::DOMAIN, text(" a.test "), text("DIRECT"), {}, {}, false, false },
            "DOMAIN, a.test ,DIRECT" },
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.line);
        const ParsedRule parsed = parseRule(QString::fromUtf8(c.line));
        EXPECT_EQ(parsed, c.parsed) << base::textForm(parsed).toStdString();
        EXPECT_EQ(formatRule(parsed), QString::fromUtf8(c.formatted));
    }
}

TEST(RuleLine, RejectsLinesWithoutTwoMainParts)
{
    // Flags are taken out before the parts are counted: DOMAIN,src has just DOMAIN left, and
    // src,no-resolve has nothing. Callers that take free text must expect std::out_of_range.
    for (const char* line : { "", "MATCH", "src,no-resolve", "DOMAIN,src" }) {
        SCOPED_TRACE(line);
        EXPECT_THROW(parseRule(QString::fromUtf8(line)), std::out_of_range);
    }
}

TEST(RuleLine, TextFormNamesEveryField)
{
    // Shows both cases side by side: the empty content prints as nothing, the absent provider as
    // null.
    const ParsedRule rule { RuleAction::MATCH, text(""), text("Proxy"), {}, {}, false, false };
    EXPECT_EQ(base::textForm(rule),
        QStringLiteral("ParsedRule(ruleAction: RuleAction.MATCH, content: , ruleTarget: Proxy, "
                       "ruleProvider: null, subRule: null, noResolve: false, src: false)"));
}

TEST(RuleLine, OptionTypesAndEditorTypes)
{
    std::vector<RuleAction> withOptions;
    // Walks the whole enumeration, so a new type that takes options fails here until it is listed
    // below, in enumeration order.
    for (RuleAction action : base::enumValues<RuleAction>()) {
        if (ruleActionTakesOptions(action))
            withOptions.push_back(action);
    }
    using A = RuleAction;
    EXPECT_EQ(withOptions,
        (std::vector<A> { A::IP_CIDR, A::IP_CIDR6, A::IP_SUFFIX, A::IP_ASN, A::GEOIP, A::SRC_IP_ASN, A::RULE_SET }));

    const std::vector<A> editable = editableRuleActions();
    // The size, together with the three zero counts below, shows that nothing besides those three
    // types is held back.
    EXPECT_EQ(editable.size(), base::enumValues<A>().size() - 3);
    EXPECT_EQ(editable.front(), A::DOMAIN);
    for (A hidden : { A::MATCH, A::RULE_SET, A::SUB_RULE })
        EXPECT_EQ(std::count(editable.begin(), editable.end(), hidden), 0);
}

TEST(RuleLine, UpsertByIdReplacesInPlaceOrInsertsInFront)
{
    const std::vector<Rule> list { { 1, QStringLiteral("a"), {} }, { 2, QStringLiteral("b"), {} } };
    const Rule c { 2, QStringLiteral("c"), {} };
    const Rule d { 3, QStringLiteral("d"), {} };
    EXPECT_EQ(upsertById(list, c), (std::vector<Rule> { list[0], c }));
    EXPECT_EQ(upsertById(list, d), (std::vector<Rule> { d, list[0], list[1] }));
    EXPECT_EQ(list[1].value, QStringLiteral("b"));

    // With a repeated id the first match is replaced and the second entry stays as it was.
    const std::vector<Rule> twice { { 2, QStringLiteral("x"), {} }, { 2, QStringLiteral("y"), {} } };
    EXPECT_EQ(upsertById(twice, c), (std::vector<Rule> { c, twice[1] }));
}

}  // namespace
}  // namespace corvanta::core
