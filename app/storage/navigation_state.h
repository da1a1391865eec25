#pragma once
// Layout classes, widths and navigation entries derived from the window
// size, the settings and the profiles.
//
//   bool mobile = c.read(isMobileViewProvider);
//   core::NavigationState nav = c.read(navigationStateProvider);

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QString>

#include "base/rx.h"
#include "core/enums.h"
#include "core/navigation_item.h"
#include "core/view_states.h"

namespace corvanta::storage {

namespace rx = base::rx;

// The layout class of a window width; a width that is not a number is the widest.
core::ViewMode viewModeOf(double width);

// What the navigation needs of the shell: the entries for the two
// switches. The "More" switch comes from clientConfigProvider.
class NavigationSource {
public:
    virtual ~NavigationSource() = default;
    virtual std::vector<core::NavigationItem> buildNavigationItems(bool openLogs, bool hasMore) const = 0;
};

// The shell seeds this with its source; without one there are no entries.
inline const rx::State<std::shared_ptr<const NavigationSource>> navigationSourceProvider{
    "navigationSourceProvider", std::shared_ptr<const NavigationSource>{}};

extern const rx::Derived<double> viewWidthProvider;
extern const rx::Derived<double> contentWidthProvider;
extern const rx::Derived<core::ViewMode> viewModeProvider;
extern const rx::Derived<bool> isMobileViewProvider;
extern const rx::Derived<double> overlayTopOffsetProvider;
extern const rx::Derived<core::NavigationItemsState> navigationItemsStateProvider;
extern const rx::Derived<core::NavigationItemsState> currentNavigationItemsStateProvider;
extern const rx::Derived<core::NavigationState> navigationStateProvider;
extern const rx::Derived<core::MoreToolsSelectorState> moreToolsSelectorStateProvider;
extern const rx::Derived<core::DashboardState> dashboardStateProvider;

// For page-opening code: one read, no watch.
bool readMobileView(rx::Container& container);

}  // namespace corvanta::storage

// These providers' node code is compiled once, in the node_instances files,
// instead of in every file that reads one of them.
namespace corvanta::base::rx {
CORVANTA_RX_EXTERN_NODE(Derived<bool>);
CORVANTA_RX_EXTERN_NODE(Derived<core::DashboardState>);
CORVANTA_RX_EXTERN_NODE(Derived<core::MoreToolsSelectorState>);
CORVANTA_RX_EXTERN_NODE(Derived<core::NavigationItemsState>);
CORVANTA_RX_EXTERN_NODE(Derived<core::NavigationState>);
CORVANTA_RX_EXTERN_NODE(Derived<core::ViewMode>);
CORVANTA_RX_EXTERN_NODE(Derived<double>);
CORVANTA_RX_EXTERN_NODE(State<std::shared_ptr<const storage::NavigationSource>>);
}  // namespace corvanta::base::rx
