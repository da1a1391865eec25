/*
 * Splits a rule line at its commas into a ParsedRule and joins one back, while two helpers test or
 * edit a line as plain text. Parsing takes flags from any position and formatting puts them last,
 * so a round trip can move them, or drop them for types that take none.
 */
#include "core/rule_line.h"

#include <stdexcept>

#include <QStringList>

namespace corvanta::core {

namespace {

const QString srcFlag = QStringLiteral("src");
const QString noResolveFlag = QStringLiteral("no-resolve");

// The match is exact and untrimmed: " src" or "SRC" counts as an ordinary part.
bool isFlag(const QString& part)
{
    return part == srcFlag || part == noResolveFlag;
}

}  // namespace

ParsedRule parseRule(const QString& line)
{
    // Empty parts are kept, so an empty line yields one part and fails the size check below.
    const QStringList parts = line.split(QLatin1Char(','));
    QStringList main;
    ParsedRule rule;
    for (const QString& part : parts) {
        if (part == srcFlag)
            rule.src = true;
        else if (part == noResolveFlag)
            rule.noResolve = true;
        else
            main.append(part);
    }
    if (main.isEmpty())
        throw std::out_of_range("Rule line holds only flags");
    if (main.size() < 2)
        throw std::out_of_range("Rule line needs a type and a target");

    rule.ruleAction = ruleActionFromWord(main.first());
    if (rule.ruleAction == RuleAction::SUB_RULE)
        rule.subRule = main.last();
    else
        rule.ruleTarget = main.last();

    // Re-joining keeps the commas inside a logical rule's condition list.
    QString middle = main.mid(1, main.size() - 2).join(QLatin1Char(','));
    // For "AND,((NETWORK,udp),(DST-PORT,443)),REJECT" the split gives six parts, and the middle
    // four are joined again here.
    if (rule.ruleAction == RuleAction::RULE_SET)
        rule.ruleProvider = std::move(middle);
    else
        rule.content = std::move(middle);
    return rule;
}

QString formatRule(const ParsedRule& rule)
{
    QStringList items { ruleWord(rule.ruleAction) };
    // A missing optional still adds an empty part, so the target stays in third place.
    if (rule.ruleAction == RuleAction::RULE_SET)
        items.append(rule.ruleProvider.value_or(QString()));
    else
        items.append(rule.content.value_or(QString()));
    if (rule.ruleAction == RuleAction::SUB_RULE)
        items.append(rule.subRule.value_or(QString()));
    else
        items.append(rule.ruleTarget.value_or(QString()));
    if (ruleActionTakesOptions(rule.ruleAction)) {
        if (rule.src)
            items.append(srcFlag);
        if (rule.noResolve)
            items.append(noResolveFlag);
    }
    return items.join(QLatin1Char(','));
}

bool ruleActionTakesOptions(RuleAction action)
{
    switch (action) {
    case RuleAction::GEOIP:
    case RuleAction::IP_ASN:
    case RuleAction::SRC_IP_ASN:
    case RuleAction::IP_CIDR:
    case RuleAction::IP_CIDR6:
    case RuleAction::IP_SUFFIX:
    case RuleAction::RULE_SET:
        return true;
    default:
        return false;
    }
}

std::vector<RuleAction> editableRuleActions()
{
    return editorRuleActions();
}

bool startsWithRuleWord(const QString& line)
{
    // Without a comma this is the whole line, so a bare "DOMAIN" passes here although parseRule
    // would throw on it.
    const QString first = line.section(QLatin1Char(','), 0, 0);
    for (RuleAction action : base::enumValues<RuleAction>()) {
        if (ruleWord(action) == first)
            return true;
    }
    return false;
}

QString replaceLastMainPart(const QString& line, const QString& target)
{
    QStringList parts = line.split(QLatin1Char(','));
    for (qsizetype i = parts.size() - 1; i >= 0; --i) {
        if (!isFlag(parts[i])) {
            parts[i] = target;
            break;
        }
    }
    return parts.join(QLatin1Char(','));
}

}  // namespace corvanta::core
