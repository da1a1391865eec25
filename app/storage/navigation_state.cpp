/*
 * Derives the layout class, the widths and the navigation lists from the window size, settings and
 * client configuration. Width feeds the view mode, which feeds the mobile flag and the states
 * built on it. The shell's source supplies one full list of entries, and two providers filter it:
 * one for the main navigation, one for the "More" tools. Providers name each other only inside
 * their callbacks, so a change travels along the watches and the order of the definitions here
 * does not matter.
 */
#include "storage/navigation_state.h"

#include <algorithm>
#include <cmath>

#include "account/records/client_config.h"
#include "storage/account_state.h"
#include "storage/config_providers.h"
#include "storage/database_notifiers.h"
#include "storage/proxy_state.h"
#include "storage/state_notifiers.h"

namespace corvanta::storage {

namespace {

// An item may carry several modes at once; the filters below combine these tests.
bool hasMode(const core::NavigationItem& item, core::NavigationItemMode mode)
{
    return std::find(item.modes.begin(), item.modes.end(), mode) != item.modes.end();
}

}  // namespace

// Both bounds belong to the narrower class: 600 is mobile, 600.5 and 840 are laptop, 841 is
// desktop.
core::ViewMode viewModeOf(double width)
{
    // Comparisons with NaN are false, so it would reach the last return anyway; the check makes
    // that choice explicit.
    if (std::isnan(width))
        return core::ViewMode::desktop;
    if (width <= 600)
        return core::ViewMode::mobile;
    if (width <= 840)
        return core::ViewMode::laptop;
    return core::ViewMode::desktop;
}

const rx::Derived<double> viewWidthProvider{"viewWidthProvider",
                                            [](rx::Ref& ref) { return ref.watch(viewSizeProvider).width(); }};

// The width left beside the side bar: a view of 1000 with a side of 72 gives 928.
const rx::Derived<double> contentWidthProvider{
    "contentWidthProvider", [](rx::Ref& ref) { return ref.watch(viewWidthProvider) - ref.watch(sideWidthProvider); },
    rx::autoDispose};

const rx::Derived<core::ViewMode> viewModeProvider{
    "viewModeProvider", [](rx::Ref& ref) { return viewModeOf(ref.watch(viewWidthProvider)); }};

const rx::Derived<bool> isMobileViewProvider{
    "isMobileViewProvider", [](rx::Ref& ref) { return ref.watch(viewModeProvider) == core::ViewMode::mobile; }};

const rx::Derived<double> overlayTopOffsetProvider{"overlayTopOffsetProvider",
                                                   [](rx::Ref& ref) {
                                                       // The value is not used; the watch ties this offset
                                                       // to every size change, not just to a change of the
                                                       // mobile flag.
                                                       ref.watch(viewSizeProvider);
                                                       const bool mobile = ref.watch(isMobileViewProvider);
                                                       // Both conditions are needed for the larger offset:
                                                       // version 11 at width 500 gives 84, while version 11
                                                       // at width 700 or version 10 at any width gives 56.
                                                       return ref.watch(versionProvider) > 10 && mobile ? 84.0 : 56.0;
                                                   },
                                                   rx::autoDispose};

const rx::Derived<core::NavigationItemsState> navigationItemsStateProvider{
    "navigationItemsStateProvider",
    [](rx::Ref& ref) {
        // Selects the one field, so that other settings do not matter to this list.
        const bool openLogs = ref.select(appSettingProvider, [](const core::AppSettingProps& a) { return a.openLogs; });
        // Not used below: kept as recompute triggers for the shell's entries.
        ref.select(profilesProvider, [](const Profiles& p) { return !p.empty(); });
        ref.select(currentGroupsStateProvider, [](const core::GroupsState& g) { return !g.value.empty(); });
        ref.watch(initProvider);
        // A configuration arriving (or going on a reconnect) adds or drops the "More" entry.
        const auto& client = ref.watch(clientConfigProvider);
        const auto& source = ref.watch(navigationSourceProvider);
        // Checked after the watches above, so the empty result still depends on them and on the
        // source being seeded later.
        if (!source)
            return core::NavigationItemsState{};
        // True needs a client configuration with either a non-empty "more" or at least one
        // carousel item that has images. Carousel items without images do not count.
        const bool hasMore = client
            && (!client->more.isEmpty()
                || std::any_of(client->carousel.begin(), client->carousel.end(), [](const account::CarouselItem& item) {
                       return item.carouselImages && !item.carouselImages->isEmpty();
                   }));
        return core::NavigationItemsState{source->buildNavigationItems(openLogs, hasMore)};
    },
    rx::autoDispose | rx::byValue};

const rx::Derived<core::NavigationItemsState> currentNavigationItemsStateProvider{
    "currentNavigationItemsStateProvider",
    [](rx::Ref& ref) {
        // Laptop widths use the desktop entries. The bound must stay equal to the mobile bound in
        // viewModeOf, or the entries and the view mode would disagree.
        const auto mode = ref.watch(viewWidthProvider) <= 600 ? core::NavigationItemMode::mobile
                                                              : core::NavigationItemMode::desktop;
        core::NavigationItemsState out;
        // Keeps the order the source gave, on which the index in navigationStateProvider relies.
        for (const auto& item : ref.watch(navigationItemsStateProvider).value) {
            if (hasMode(item, mode))
                out.value.push_back(item);
        }
        return out;
    },
    rx::autoDispose | rx::byValue};

const rx::Derived<core::NavigationState> navigationStateProvider{
    "navigationStateProvider",
    [](rx::Ref& ref) {
        core::NavigationState state;
        state.pageLabel = ref.watch(currentPageLabelProvider);
        state.navigationItems = ref.watch(currentNavigationItemsStateProvider).value;
        state.viewMode = ref.watch(viewModeProvider);
        state.locale = ref.select(appSettingProvider, [](const core::AppSettingProps& a) { return a.locale; });
        // Searches from the end, so the last of several items with the same label wins. The signed
        // index lets an empty list start at -1 and skip the loop. Without a match currentIndex
        // keeps its default.
        for (int i = static_cast<int>(state.navigationItems.size()) - 1; i >= 0; --i) {
            if (state.navigationItems[static_cast<std::size_t>(i)].label == state.pageLabel) {
                state.currentIndex = i;
                break;
            }
        }
        return state;
    },
    rx::autoDispose | rx::byValue};

const rx::Derived<core::MoreToolsSelectorState> moreToolsSelectorStateProvider{
    "moreToolsSelectorStateProvider",
    [](rx::Ref& ref) {
        const bool mobile = ref.watch(viewModeProvider) == core::ViewMode::mobile;
        core::MoreToolsSelectorState out;
        // Starts from the full list, since the filtered one has already lost items that carry only
        // the "more" mode.
        for (const auto& item : ref.watch(navigationItemsStateProvider).value) {
            // An item with both desktop and "more" modes is listed here at width 500 but not at
            // 700, where the main navigation shows it. One without the desktop mode is listed at
            // either width.
            if (hasMode(item, core::NavigationItemMode::more) && (!hasMode(item, core::NavigationItemMode::desktop) || mobile))
                out.navigationItems.push_back(item);
        }
        return out;
    },
    rx::autoDispose | rx::byValue};

const rx::Derived<core::DashboardState> dashboardStateProvider{
    "dashboardStateProvider",
    [](rx::Ref& ref) {
        core::DashboardState state;
        state.dashboardWidgets =
            ref.select(appSettingProvider, [](const core::AppSettingProps& a) { return a.dashboardWidgets; });
        // Follows both the window and the side bar, so the dashboard's state changes when either
        // width does.
        state.contentWidth = ref.watch(contentWidthProvider);
        return state;
    },
    rx::autoDispose | rx::byValue};

bool readMobileView(rx::Container& container)
{
    // The answer holds for the moment of the call; a caller that stores it will not follow a later
    // resize.
    return container.read(isMobileViewProvider);
}

}  // namespace corvanta::storage
