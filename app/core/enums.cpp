/*
 * Answers questions about enum values that need more than a name lookup: the layout for a width,
 * the platforms of a widget, and the conversion of rules and group types to and from text. Rule
 * words come from RuleAction's traits table, while group type names come from a separate array
 * indexed by the enumerator's value. The functions keep no mutable state, so they can be called in
 * any order. Compiling this file also checks the row order of the header's tables.
 */
#include "core/enums.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace corvanta::core {

namespace {
template <typename... E>
constexpr bool allInOrder()
{
    return (base::detail::entriesInDeclarationOrder<E>() && ...);
}
// A reordered row or enumerator stops the build here. The check reaches just the types named in
// this list, so a new enum has to be added to it.
static_assert(allInOrder<LogLevel, SupportPlatform,
                         GroupType,
                         Mode,
                         ViewMode,
                         TrafficUnit,
                         NavigationItemMode,
                         ProxiesSortType,
                         TunStack,
                         AccessControlMode,
                         AccessSortType,
                         ProfileType,
                         ResultType,
                         CoreEventType,
                         FindProcessMode,
                         ChipType,
                         CommonCardType,
                         ProxiesType,
                         ProxiesLayout,
                         ProxyCardType,
                         DnsMode,
                         ExternalControllerStatus,
                         ProxiesIconStyle,
                         RouteMode,
                         ActionMethod,
                         AuthorizeCode,
                         FunctionTag,
                         DashboardWidget,
                         GeodataLoader,
                         PageLabel,
                         RuleAction,
                         OverwriteType,
                         RuleTarget,
                         RestoreStrategy,
                         Language,
                         QueryTag,
                         LoadingTag,
                         CoreStatus,
                         RuleScene,
                         Brightness>(),
              "every enum table lists its values in declaration order");
}  // namespace

ViewMode viewModeForWidth(double width)
{
    // Both limits are inclusive and tested from narrow to wide: 600 gives mobile, 600.5 and 840
    // give laptop, 841 gives desktop. A NaN fails both tests and ends as desktop.
    if (width <= 600)
        return ViewMode::mobile;
    if (width <= 840)
        return ViewMode::laptop;
    return ViewMode::desktop;
}

std::vector<SupportPlatform> dashboardWidgetPlatforms(DashboardWidget widget)
{
    using enum SupportPlatform;
    switch (widget) {
    case DashboardWidget::tunButton:
    case DashboardWidget::systemProxyButton:
        return {Linux, MacOS, Windows};
    case DashboardWidget::vpnButton:
        return {Android};
    // A widget added to the enum without a case of its own lands here and is offered on all four
    // platforms.
    default:
        return {Windows, MacOS, Linux, Android};
    }
}

bool isDashboardWidgetOffered(DashboardWidget widget)
{
    const auto platforms = dashboardWidgetPlatforms(widget);
    return std::find(platforms.begin(), platforms.end(), currentPlatform) != platforms.end();
}

std::vector<DashboardWidget> defaultDashboardWidgets()
{
    using enum DashboardWidget;
    return {outboundMode, trafficUsage, systemProxyButton, tunButton};
}

QString ruleWord(RuleAction action)
{
    return base::enumWireText(action);
}

RuleAction ruleActionFromWord(QStringView word)
{
    for (const auto& entry : base::enumEntries<RuleAction>()) {
        const std::string_view text = entry.wire.text;
        // The match is exact and case-sensitive against the wire text: "DOMAIN-SUFFIX" is found,
        // while "DOMAIN_SUFFIX" and "domain-suffix" fall through to DOMAIN.
        if (word == QLatin1StringView(text.data(), static_cast<qsizetype>(text.size())))
            return entry.value;
    }
    return RuleAction::DOMAIN;
}

std::vector<RuleAction> editorRuleActions()
{
    std::vector<RuleAction> out;
    for (RuleAction action : base::enumValues<RuleAction>()) {
        // Of the 33 actions 30 remain, in declaration order.
        if (action != RuleAction::MATCH && action != RuleAction::RULE_SET && action != RuleAction::SUB_RULE)
            out.push_back(action);
    }
    return out;
}

namespace {
// In GroupType's declaration order.
constexpr std::array<QLatin1StringView, 5> groupTypeConfigNames = {
    QLatin1StringView("select"), QLatin1StringView("url-test"), QLatin1StringView("fallback"),
    QLatin1StringView("load-balance"), QLatin1StringView("relay"),
};
}  // namespace

QString groupTypeConfigName(GroupType type)
{
    // The enumerator's value is the index, with no range check: LoadBalance is 3 and gives
    // "load-balance". The static_assert above does not look at this array.
    return groupTypeConfigNames[static_cast<std::size_t>(type)];
}

GroupType groupTypeFromConfigName(QStringView name)
{
    // Compares case-sensitively with the configuration names, not the traits names, so "url-test"
    // gives index 1, URLTest, while "URLTest" throws.
    for (std::size_t i = 0; i < groupTypeConfigNames.size(); ++i) {
        if (name == groupTypeConfigNames[i])
            return static_cast<GroupType>(i);
    }
    throw std::invalid_argument("`" + name.toString().toStdString()
                                + "` is not one of the supported values: select, url-test, fallback, "
                                  "load-balance, relay");
}

bool coreChoosesMember(GroupType type)
{
    return type == GroupType::URLTest || type == GroupType::Fallback;
}

}  // namespace corvanta::core
