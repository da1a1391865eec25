#pragma once
// The view-state records: small values the state layer derives from several
// state holders at once, so that a view, the tray or a background step can
// watch one value. None has a JSON form; each has value equality, a hash
// (base/record_hash.h) and a text form (base/record_text.h).
//
//   TrayState a = ..., b = a;
//   b.groups = rebuiltButEqualGroups;
//   a == b && base::hashValue(a) == base::hashValue(b);   // true

#include <chrono>
#include <optional>
#include <vector>

#include <QString>

#include "base/callback.h"
#include "base/ordered_map.h"
#include "base/record.h"
#include "core/enums.h"
#include "core/navigation_item.h"
#include "core/reported_records.h"
#include "core/widget_factory.h"

namespace corvanta::core {

// Test URL -> proxy name -> latency in milliseconds (absent: not known).
using DelayMap = base::OrderedMap<QString, base::OrderedMap<QString, std::optional<int>>>;
// Group name -> the proxy name selected in it.
using SelectedMap = base::OrderedMap<QString, QString>;

struct NavigationState {
    PageLabel pageLabel = PageLabel::dashboard;
    std::vector<NavigationItem> navigationItems;
    ViewMode viewMode = ViewMode::mobile;
    std::optional<QString> locale;
    int currentIndex = 0;  // position of the current page among the items

    static constexpr std::string_view typeName = "NavigationState";
    static constexpr auto fields = std::tuple{
        base::field("pageLabel", &NavigationState::pageLabel),
        base::field("navigationItems", &NavigationState::navigationItems),
        base::field("viewMode", &NavigationState::viewMode),
        base::field("locale", &NavigationState::locale),
        base::field("currentIndex", &NavigationState::currentIndex),
    };
    bool operator==(const NavigationState&) const = default;
};

struct NavigationItemsState {
    std::vector<NavigationItem> value;

    static constexpr std::string_view typeName = "NavigationItemsState";
    static constexpr auto fields = std::tuple{base::field("value", &NavigationItemsState::value)};
    bool operator==(const NavigationItemsState&) const = default;
};

// The entries offered on the page labelled more.
struct MoreToolsSelectorState {
    std::vector<NavigationItem> navigationItems;

    static constexpr std::string_view typeName = "MoreToolsSelectorState";
    static constexpr auto fields = std::tuple{
        base::field("navigationItems", &MoreToolsSelectorState::navigationItems),
    };
    bool operator==(const MoreToolsSelectorState&) const = default;
};

struct GroupsState {
    std::vector<Group> value;

    static constexpr std::string_view typeName = "GroupsState";
    static constexpr auto fields = std::tuple{base::field("value", &GroupsState::value)};
    bool operator==(const GroupsState&) const = default;
};

struct ProxiesTabState {
    std::vector<Group> groups;  // filtered by the proxies view's query
    std::optional<QString> currentGroupName;
    ProxyCardType proxyCardType = ProxyCardType::expand;
    int columns = 0;

    static constexpr std::string_view typeName = "ProxiesTabState";
    static constexpr auto fields = std::tuple{
        base::field("groups", &ProxiesTabState::groups),
        base::field("currentGroupName", &ProxiesTabState::currentGroupName),
        base::field("proxyCardType", &ProxiesTabState::proxyCardType),
        base::field("columns", &ProxiesTabState::columns),
    };
    bool operator==(const ProxiesTabState&) const = default;
};

// What the system proxy follows. The bypass list keeps its historical
// spelling, which the text form shows.
struct ProxyState {
    bool isStart = false;
    bool systemProxy = false;
    std::vector<QString> bassDomain;
    int port = 0;

    static constexpr std::string_view typeName = "ProxyState";
    static constexpr auto fields = std::tuple{
        base::field("isStart", &ProxyState::isStart),
        base::field("systemProxy", &ProxyState::systemProxy),
        base::field("bassDomain", &ProxyState::bassDomain),
        base::field("port", &ProxyState::port),
    };
    bool operator==(const ProxyState&) const = default;
};

struct DashboardState {
    std::vector<DashboardWidget> dashboardWidgets;
    double contentWidth = 0.0;

    static constexpr std::string_view typeName = "DashboardState";
    static constexpr auto fields = std::tuple{
        base::field("dashboardWidgets", &DashboardState::dashboardWidgets),
        base::field("contentWidth", &DashboardState::contentWidth),
    };
    bool operator==(const DashboardState&) const = default;
};

// Where a proxy name leads through nested group selections.
struct SelectedProxyState {
    QString proxyName;
    bool group = false;
    std::optional<QString> testUrl;

    static constexpr std::string_view typeName = "SelectedProxyState";
    static constexpr auto fields = std::tuple{
        base::field("proxyName", &SelectedProxyState::proxyName),
        base::field("group", &SelectedProxyState::group),
        base::field("testUrl", &SelectedProxyState::testUrl),
    };
    bool operator==(const SelectedProxyState&) const = default;
};

// The input of the proxy group computation.
struct ComputeGroupsState {
    ProxiesData proxiesData;
    ProxiesSortType sortType = ProxiesSortType::none;
    DelayMap delayMap;
    SelectedMap selectedMap;
    QString defaultTestUrl;

    static constexpr std::string_view typeName = "ComputeGroupsState";
    static constexpr auto fields = std::tuple{
        base::field("proxiesData", &ComputeGroupsState::proxiesData),
        base::field("sortType", &ComputeGroupsState::sortType),
        base::field("delayMap", &ComputeGroupsState::delayMap),
        base::field("selectedMap", &ComputeGroupsState::selectedMap),
        base::field("defaultTestUrl", &ComputeGroupsState::defaultTestUrl),
    };
    bool operator==(const ComputeGroupsState&) const = default;
};

// Everything the tray menu and its title depend on.
struct TrayState {
    Mode mode = Mode::rule;
    int port = 0;  // mixed port
    bool autoLaunch = false;
    bool systemProxy = false;
    bool tunEnable = false;
    bool isStart = false;
    std::optional<QString> locale;
    std::optional<Brightness> brightness;
    std::vector<Group> groups;
    SelectedMap selectedMap;
    bool showTrayTitle = false;

    static constexpr std::string_view typeName = "TrayState";
    static constexpr auto fields = std::tuple{
        base::field("mode", &TrayState::mode),
        base::field("port", &TrayState::port),
        base::field("autoLaunch", &TrayState::autoLaunch),
        base::field("systemProxy", &TrayState::systemProxy),
        base::field("tunEnable", &TrayState::tunEnable),
        base::field("isStart", &TrayState::isStart),
        base::field("locale", &TrayState::locale),
        base::field("brightness", &TrayState::brightness),
        base::field("groups", &TrayState::groups),
        base::field("selectedMap", &TrayState::selectedMap),
        base::field("showTrayTitle", &TrayState::showTrayTitle),
    };
    bool operator==(const TrayState&) const = default;
};

struct TrayTitleState {
    Traffic traffic;  // the newest sample, or zero when there is none
    bool showTrayTitle = false;

    static constexpr std::string_view typeName = "TrayTitleState";
    static constexpr auto fields = std::tuple{
        base::field("traffic", &TrayTitleState::traffic),
        base::field("showTrayTitle", &TrayTitleState::showTrayTitle),
    };
    bool operator==(const TrayTitleState&) const = default;
};

// The answer of the public-address look-up.
struct IpInfo {
    QString ip;
    QString countryCode;

    static constexpr std::string_view typeName = "IpInfo";
    static constexpr auto fields = std::tuple{
        base::field("ip", &IpInfo::ip),
        base::field("countryCode", &IpInfo::countryCode),
    };
    bool operator==(const IpInfo&) const = default;
};

// Starts as loading with no result.
struct NetworkDetectionState {
    bool isLoading = true;
    std::optional<IpInfo> ipInfo;

    static constexpr std::string_view typeName = "NetworkDetectionState";
    static constexpr auto fields = std::tuple{
        base::field("isLoading", &NetworkDetectionState::isLoading),
        base::field("ipInfo", &NetworkDetectionState::ipInfo),
    };
    bool operator==(const NetworkDetectionState&) const = default;
};

struct AppBarSearchState {
    base::Callback<void(const QString& query)> onSearch;
    bool autoAddSearch = true;  // the page frame adds the search action itself
    std::optional<QString> query;  // none: search closed; empty: open, no text

    static constexpr std::string_view typeName = "AppBarSearchState";
    static constexpr auto fields = std::tuple{
        base::field("onSearch", &AppBarSearchState::onSearch),
        base::field("autoAddSearch", &AppBarSearchState::autoAddSearch),
        base::field("query", &AppBarSearchState::query),
    };
    bool operator==(const AppBarSearchState&) const = default;
};

// A page's edit mode, as far as its title bar shows it.
struct AppBarEditState {
    bool isEdit = false;
    base::Callback<void()> onExit;

    static constexpr std::string_view typeName = "AppBarEditState";
    static constexpr auto fields = std::tuple{
        base::field("isEdit", &AppBarEditState::isEdit),
        base::field("onExit", &AppBarEditState::onExit),
    };
    bool operator==(const AppBarEditState&) const = default;
};

struct AppBarState {
    std::vector<WidgetFactory> actions;  // title-bar actions, built by the frame
    std::optional<AppBarSearchState> searchState;
    std::optional<AppBarEditState> editState;

    static constexpr std::string_view typeName = "AppBarState";
    static constexpr auto fields = std::tuple{
        base::field("actions", &AppBarState::actions),
        base::field("searchState", &AppBarState::searchState),
        base::field("editState", &AppBarState::editState),
    };
    bool operator==(const AppBarState&) const = default;
};

// The button of a transient message.
struct MessageActionState {
    QString label;
    base::Callback<void()> action;

    static constexpr std::string_view typeName = "MessageActionState";
    static constexpr auto fields = std::tuple{
        base::field("label", &MessageActionState::label),
        base::field("action", &MessageActionState::action),
    };
    bool operator==(const MessageActionState&) const = default;
};

struct CommonMessage {
    QString id;
    QString text;
    std::chrono::milliseconds duration = std::chrono::seconds(3);
    std::optional<MessageActionState> actionState;

    static constexpr std::string_view typeName = "CommonMessage";
    static constexpr auto fields = std::tuple{
        base::field("id", &CommonMessage::id),
        base::field("text", &CommonMessage::text),
        base::field("duration", &CommonMessage::duration),
        base::field("actionState", &CommonMessage::actionState),
    };
    bool operator==(const CommonMessage&) const = default;
};

}  // namespace corvanta::core
