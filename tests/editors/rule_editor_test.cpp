// The rule editor's fields and checks, and its dialog offscreen.

#include <gtest/gtest.h>

#include "editors/rules/rule_editor_dialog.h"
#include "editors/rules/rule_fields.h"
#include "l10n/localized_messages.h"
#include "widgets/text_field.h"

namespace corvanta::editors {
namespace {

using core::RuleAction;

// Checks a routing rule in both its shapes, one line of text and separate fields, and then the
// dialog built on them. ruleLineOf turns fields into a line and checkRuleFields tells which field
// is wrong. editableFields goes the other way and gives nothing for a line the fields can't hold;
// such a line is edited as text under checkRawRule. The dialog test drives both ways and reads the
// result from save.
TEST(RuleFields, FormatTheLineWithFlagsOnlyWhereTaken)
{
    const struct {
        // The two booleans are src and no-resolve, in that order. A flag the action doesn't take
        // is dropped, not refused: DOMAIN_SUFFIX has both set, yet its line ends at DIRECT and the
        // check still passes.
        RuleFields fields;
        const char* line;
    } cases[] = {
        {{RuleAction::DOMAIN_SUFFIX, "example.test", "DIRECT", true, true}, "DOMAIN-SUFFIX,example.test,DIRECT"},
        {{RuleAction::IP_CIDR, "10.0.0.0/8", "Proxy", false, true}, "IP-CIDR,10.0.0.0/8,Proxy,no-resolve"},
        {{RuleAction::GEOIP, "CN", "DIRECT", true, true}, "GEOIP,CN,DIRECT,src,no-resolve"},
        {{RuleAction::SRC_IP_ASN, "13335", "REJECT", true, false}, "SRC-IP-ASN,13335,REJECT,src"},
        {{RuleAction::AND, "((DOMAIN,a.test),(NETWORK,UDP))", "REJECT"}, "AND,((DOMAIN,a.test),(NETWORK,UDP)),REJECT"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ruleLineOf(c.fields), QString::fromUtf8(c.line));
        EXPECT_TRUE(checkRuleFields(c.fields).ok()) << c.line;
    }
}

TEST(RuleFields, PartsThatWouldSplitTheLineAreRefused)
{
    const l10n::LocalizedMessages msgs;
    const struct {
        RuleFields fields;
        // Each case tells which field carries the error, so a refusal on the wrong field fails
        // too. A target of one space is refused just like an empty content.
        bool contentRefused, targetRefused;
    } cases[] = {
        {{RuleAction::DOMAIN, "a.test,b.test", "DIRECT"}, true, false},
        {{RuleAction::DOMAIN, "a.test", "DIRECT,no-resolve"}, false, true},
        {{RuleAction::DOMAIN, "a.test\nMATCH", "DIRECT"}, true, false},
        {{RuleAction::DOMAIN, "a.test", QStringLiteral("DIR\u2028ECT")}, false, true},
        {{RuleAction::DOMAIN, QStringLiteral("a\u0007.test"), "DIRECT"}, true, false},
        {{RuleAction::DOMAIN, "", " "}, true, true},
        // A logical rule may hold commas, but none that reads as a flag.
        {{RuleAction::OR, "(DOMAIN,a.test),src,(NETWORK,UDP)", "DIRECT"}, true, false},
        {{RuleAction::NOT, "((DOMAIN,a.test))", "A,B"}, false, true},
    };
    for (const auto& c : cases) {
        const RuleFieldErrors e = checkRuleFields(c.fields);
        EXPECT_EQ(e.content.has_value(), c.contentRefused) << c.fields.content.toStdString();
        EXPECT_EQ(e.target.has_value(), c.targetRefused) << c.fields.target.toStdString();
    }
    EXPECT_EQ(checkRuleFields({RuleAction::DOMAIN, "", "DIRECT"}).content, msgs.emptyTip(msgs.content()));
    EXPECT_EQ(checkRuleFields({RuleAction::DOMAIN, "a", ""}).target, msgs.emptyTip(msgs.ruleTarget()));
}

TEST(RuleFields, LinesTheFieldsCannotHoldEditAsRawText)
{
    EXPECT_EQ(editableFields(QStringLiteral("GEOIP,CN,DIRECT,no-resolve")),
              (RuleFields{RuleAction::GEOIP, "CN", "DIRECT", false, true}));
    // Near misses fall back to raw text too: a lower-case action, a flag that DOMAIN doesn't take,
    // or flags in another order than the src,no-resolve that ruleLineOf writes.
    for (const char* raw : {"MATCH,Proxy", "RULE-SET,ads,REJECT", "SUB-RULE,(NETWORK,UDP),sub", "domain,a.test,DIRECT",
                            "DOMAIN,a.test,DIRECT,no-resolve", "GEOIP,CN,DIRECT,no-resolve,src", "single", ""})
        EXPECT_FALSE(editableFields(QString::fromUtf8(raw))) << raw;
    EXPECT_FALSE(checkRawRule(QStringLiteral("RULE-SET,ads,REJECT")));
    EXPECT_TRUE(checkRawRule(QStringLiteral("single")));  // would fail every setup
    EXPECT_TRUE(checkRawRule(QStringLiteral("DOMAIN,a,DIRECT\nMATCH,x")));
}

TEST(RuleEditorDialog, FieldsRawTextAndTheFlagSwitches)
{
    RuleEditorDialog raw(QStringLiteral("RULE-SET,ads,REJECT"), {});
    ASSERT_TRUE(raw.isRaw());
    EXPECT_EQ(raw.rawField()->text(), QStringLiteral("RULE-SET,ads,REJECT"));
    raw.rawField()->setText(QStringLiteral("RULE-SET"));
    EXPECT_FALSE(raw.save());
    EXPECT_TRUE(raw.rawField()->error());

    RuleEditorDialog dialog(QStringLiteral("DOMAIN,a.test,DIRECT"), {QStringLiteral("DIRECT")});
    ASSERT_FALSE(dialog.isRaw());
    // The dialog is never shown, so isVisible would be false for every tile; isVisibleTo tells
    // whether the tile would appear with it.
    EXPECT_FALSE(dialog.srcTile()->isVisibleTo(&dialog));
    dialog.setAction(RuleAction::IP_CIDR);
    EXPECT_TRUE(dialog.srcTile()->isVisibleTo(&dialog));
    EXPECT_TRUE(dialog.noResolveTile()->isVisibleTo(&dialog));
    dialog.contentField()->setText(QStringLiteral("10.0.0.0/8,DIRECT"));
    EXPECT_FALSE(dialog.save());
    EXPECT_TRUE(dialog.contentField()->error());
    dialog.contentField()->setText(QStringLiteral("10.0.0.0/8"));
    // A refused save leaves the dialog usable. The target is still DIRECT from the opening line,
    // and neither flag was switched on, so none is written.
    EXPECT_EQ(dialog.save(), QStringLiteral("IP-CIDR,10.0.0.0/8,DIRECT"));
}

}  // namespace
}  // namespace corvanta::editors
