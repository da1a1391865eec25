#pragma once
// Rule lines of the core ("DOMAIN-SUFFIX,example.test,Proxy,no-resolve") and
// their structured form, as the rule editors and the configuration assembly
// read and write them.
//
//   ParsedRule r = parseRule(QStringLiteral("IP-CIDR,10.0.0.0/8,DIRECT,no-resolve"));
//   r.ruleTarget = QStringLiteral("Proxy");
//   QString line = formatRule(r);   // "IP-CIDR,10.0.0.0/8,Proxy,no-resolve"

#include <algorithm>
#include <optional>
#include <vector>

#include <QString>

#include "base/record.h"
#include "core/enums.h"

namespace corvanta::core {

struct ParsedRule {
    RuleAction ruleAction = RuleAction::DOMAIN;
    std::optional<QString> content;  // none for RULE-SET
    std::optional<QString> ruleTarget;  // none for SUB-RULE
    std::optional<QString> ruleProvider;  // RULE-SET only
    std::optional<QString> subRule;  // SUB-RULE only
    bool noResolve = false;
    bool src = false;

    static constexpr std::string_view typeName = "ParsedRule";
    static constexpr auto fields = std::tuple {
        base::field("ruleAction", &ParsedRule::ruleAction),
        base::field("content", &ParsedRule::content),
        base::field("ruleTarget", &ParsedRule::ruleTarget),
        base::field("ruleProvider", &ParsedRule::ruleProvider),
        base::field("subRule", &ParsedRule::subRule),
        base::field("noResolve", &ParsedRule::noResolve),
        base::field("src", &ParsedRule::src),
    };
    bool operator==(const ParsedRule&) const = default;
};

// Flags may stand anywhere; a type word that is no rule word (also one in
// lower case) reads as DOMAIN. Throws std::out_of_range for a line with fewer
// than two parts besides the flags.
ParsedRule parseRule(const QString& line);

// Flags are written, "src" before "no-resolve", only for the types that take
// them.
QString formatRule(const ParsedRule& rule);

// GEOIP, IP-ASN, SRC-IP-ASN, IP-CIDR, IP-CIDR6, IP-SUFFIX and RULE-SET.
bool ruleActionTakesOptions(RuleAction action);

// Every type but MATCH, RULE-SET and SUB-RULE, in declaration order.
std::vector<RuleAction> editableRuleActions();

// True when the line's first comma-separated part is exactly a rule word.
bool startsWithRuleWord(const QString& line);

// The line with its last part that is not a flag replaced by target; every
// other part stays as written.
QString replaceLastMainPart(const QString& line, const QString& target);

// A copy of list with the first element of record's id replaced in place, or
// with record in front when no element has that id.
template <typename T> std::vector<T> upsertById(const std::vector<T>& list, const T& record)
{
    std::vector<T> out = list;
    auto it = std::find_if(out.begin(), out.end(), [&](const T& item) { return item.id == record.id; });
    if (it != out.end())
        *it = record;
    else
        out.insert(out.begin(), record);
    return out;
}

}  // namespace corvanta::core
