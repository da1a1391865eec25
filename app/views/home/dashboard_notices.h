#pragma once
// The panel's notices as the home page keeps them: the visible ones for the
// banner and whether the pop-up decision was taken, both for the whole run
// of the application (every dashboard page shares them).
//
//   if (isPopupNotice(n)) ...;
//   dashboardNoticeMemory().notices;     // what the banner shows

#include <vector>

#include <QString>

#include "base/json.h"

namespace corvanta::views {

// The tag the panel operator puts in "tags" of the notice to pop up (the
// panel stand-in's demo notices use it too).
inline constexpr const char* popupNoticeTag = "popup";

// "show" is true or the integer 1.
bool isVisibleNotice(const base::Json& notice);
// Visible, and "tags" is a list holding the pop-up tag.
bool isPopupNotice(const base::Json& notice);
std::vector<base::Json> visibleNotices(const std::vector<base::Json>& notices);

struct DashboardNoticeMemory {
    std::vector<base::Json> notices;  // dashboardNotices
    bool popupNoticeShown = false;
};
DashboardNoticeMemory& dashboardNoticeMemory();
// Back to the start of a run (tests).
void resetDashboardNoticeMemory();

}  // namespace corvanta::views
