/*
 * Picks notices by their JSON fields and keeps the run's shared notice memory. A field that is
 * missing or of another type makes a notice not match instead of throwing.
 */
#include "views/home/dashboard_notices.h"

#include <algorithm>

namespace corvanta::views {

bool isVisibleNotice(const base::Json& notice)
{
    if (!notice.is_object())
        return false;
    auto it = notice.find("show");
    if (it == notice.end())
        return false;
    if (it->is_boolean())
        return it->get<bool>();
    // A text "1" or a floating 1.0 does not count.
    return it->is_number_integer() && *it == 1;
}

bool isPopupNotice(const base::Json& notice)
{
    if (!isVisibleNotice(notice))
        return false;
    auto it = notice.find("tags");
    if (it == notice.end() || !it->is_array())
        return false;
    return std::any_of(it->begin(), it->end(),
                       [](const base::Json& tag) { return tag.is_string() && tag.get<std::string>() == popupNoticeTag; });
}

std::vector<base::Json> visibleNotices(const std::vector<base::Json>& notices)
{
    std::vector<base::Json> out;
    std::copy_if(notices.begin(), notices.end(), std::back_inserter(out), isVisibleNotice);
    return out;
}

DashboardNoticeMemory& dashboardNoticeMemory()
{
    static DashboardNoticeMemory memory;
    return memory;
}

void resetDashboardNoticeMemory()
{
    // Assigns into the same object, so references handed out earlier stay valid.
    dashboardNoticeMemory() = {};
}

}  // namespace corvanta::views
