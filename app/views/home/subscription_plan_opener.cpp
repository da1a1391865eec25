/*
 * Holds one process-wide function that opens a plan page, and hands out a switch to the plans page
 * while none is set.
 */
#include "views/home/subscription_plan_opener.h"

#include "window/navigation_shell.h"

namespace corvanta::views {

namespace {

PlanPageOpener& installed()
{
    static PlanPageOpener opener;
    return opener;
}

void openPlansEntry(const PlanPageRequest& request)
{
    // Without a container there is no navigation to switch, so nothing happens.
    if (request.container)
        window::switchToPage(*request.container, core::PageLabel::plans);
}

}  // namespace

void setPlanPageOpener(PlanPageOpener opener)
{
    installed() = std::move(opener);
}

PlanPageOpener planPageOpener()
{
    return installed() ? installed() : PlanPageOpener(&openPlansEntry);
}

}  // namespace corvanta::views
