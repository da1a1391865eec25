/*
 * Converts between a stored rule line and the editor's fields by way of parseRule and formatRule,
 * and checks both forms before they are stored. The guiding rule is the round trip: a line opens
 * as fields only if they write the identical line again, and a logical content passes only if it
 * reads back unchanged. Checks return the text to show under a field, or none when it passes;
 * checkPart serves both fields and raw lines.
 */
#include "editors/rules/rule_fields.h"

#include <algorithm>
#include <stdexcept>

#include "l10n/localized_messages.h"

namespace corvanta::editors {

namespace {

// The first character that would break the line apart, none when there is none.
std::optional<QChar> breakingChar(const QString& text, bool commaAllowed)
{
    for (QChar ch : text) {
        // A line feed or tab counts as Other_Control, but U+2028 and U+2029 have Unicode
        // categories of their own and must be named.
        if ((ch == QLatin1Char(',') && !commaAllowed) || ch.category() == QChar::Other_Control
            || ch == QChar::LineSeparator || ch == QChar::ParagraphSeparator)
            return ch;
    }
    return std::nullopt;
}

// Invisible characters are spelled out: a line feed shows as \n, and a tab (9) becomes four hex
// digits, U+0009.
QString refusal(const QString& label, QChar ch)
{
    const QString shown = ch == QLatin1Char(',') ? QStringLiteral(",")
                          : ch == QLatin1Char('\n') ? QStringLiteral("\\n")
                          : QStringLiteral("U+%1").arg(ch.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    return l10n::LocalizedMessages().charNotAllowedTip(label, QStringLiteral("\"%1\"").arg(shown));
}

// Blank text is refused, but surrounding spaces are neither refused nor removed here.
std::optional<QString> checkPart(const QString& text, const QString& label, bool commaAllowed)
{
    if (text.trimmed().isEmpty())
        return l10n::LocalizedMessages().emptyTip(label);
    if (const auto ch = breakingChar(text, commaAllowed))
        return refusal(label, *ch);
    return std::nullopt;
}

}  // namespace

// The flags are passed on as given, so editableFields and the dialog's save clear those the type
// does not take beforehand.
QString ruleLineOf(const RuleFields& fields)
{
    core::ParsedRule r;
    r.ruleAction = fields.action;
    r.content = fields.content;
    r.ruleTarget = fields.target;
    r.src = fields.src;
    r.noResolve = fields.noResolve;
    return core::formatRule(r);
}

bool isLogicalRuleAction(core::RuleAction action)
{
    return action == core::RuleAction::AND || action == core::RuleAction::OR || action == core::RuleAction::NOT;
}

std::optional<RuleFields> editableFields(const QString& line)
{
    core::ParsedRule parsed;
    try {
        parsed = core::parseRule(line);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const std::vector<core::RuleAction> offered = core::editableRuleActions();
    if (std::find(offered.begin(), offered.end(), parsed.ruleAction) == offered.end())
        return std::nullopt;
    const bool takes = core::ruleActionTakesOptions(parsed.ruleAction);
    // A missing content or target becomes empty text, and unsupported flags are dropped; the
    // comparison below then finds whether that lost anything.
    RuleFields fields{parsed.ruleAction, parsed.content.value_or(QString()), parsed.ruleTarget.value_or(QString()),
                      takes && parsed.src, takes && parsed.noResolve};
    // A lower-case type word or a flag the type does not take would be
    // rewritten silently; such a line is edited as it stands.
    if (ruleLineOf(fields) != line)
        return std::nullopt;
    return fields;
}

RuleFieldErrors checkRuleFields(const RuleFields& fields)
{
    const l10n::LocalizedMessages msgs;
    const bool logical = isLogicalRuleAction(fields.action);
    RuleFieldErrors errors{checkPart(fields.content, msgs.content(), logical),
                           checkPart(fields.target, msgs.ruleTarget(), false)};
    // Runs only when both parts passed, so the line being parsed has a content and a target.
    if (errors.ok() && logical) {
        // Its commas must not turn a part into a flag or move the target.
        const core::ParsedRule back = core::parseRule(ruleLineOf(fields));
        if (back.content != fields.content)
            errors.content = refusal(msgs.content(), QLatin1Char(','));
    }
    return errors;
}

// Commas are allowed because the text is a whole line. Whatever parseRule refuses is reported as
// an empty target.
std::optional<QString> checkRawRule(const QString& line)
{
    const l10n::LocalizedMessages msgs;
    if (auto refused = checkPart(line, msgs.content(), true))
        return refused;
    try {
        (void)core::parseRule(line);
    } catch (const std::exception&) {
        return msgs.emptyTip(msgs.ruleTarget());
    }
    return std::nullopt;
}

}  // namespace corvanta::editors
