#pragma once
// The fields of the rule editor and the checks that keep a rule line whole:
// a content or target with a comma, a line break or a control character
// would add parts to the core's rule line, so it is refused (AND, OR and NOT
// hold commas in their content: theirs must only read back unchanged).
//
//   RuleFields f{core::RuleAction::DOMAIN_SUFFIX, "example.test", "DIRECT"};
//   if (checkRuleFields(f).ok()) save(ruleLineOf(f));   // "DOMAIN-SUFFIX,example.test,DIRECT"

#include <optional>

#include <QString>

#include "core/enums.h"
#include "core/rule_line.h"

namespace corvanta::editors {

struct RuleFields {
    core::RuleAction action = core::RuleAction::DOMAIN;
    QString content;
    QString target;
    bool src = false;
    bool noResolve = false;
    bool operator==(const RuleFields&) const = default;
};

// formatRule of the fields: the flags only where the type takes them.
QString ruleLineOf(const RuleFields& fields);

// The fields of a stored line; none when it edits as raw text: parseRule
// refuses it, its type is not offered, or the fields would not write it back
// as it stands.
std::optional<RuleFields> editableFields(const QString& line);

// AND, OR and NOT, whose content lists conditions with commas.
bool isLogicalRuleAction(core::RuleAction action);

struct RuleFieldErrors {
    std::optional<QString> content, target;
    bool ok() const { return !content && !target; }
};
RuleFieldErrors checkRuleFields(const RuleFields& fields);

// A raw line: not empty, one line without control characters, and a line
// parseRule reads (a refused one would fail every setup).
std::optional<QString> checkRawRule(const QString& line);

}  // namespace corvanta::editors
