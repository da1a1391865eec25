/*
 * Keeps two process-wide tables of card factories, one keyed by top-area slot and one by dashboard
 * widget. Setting a key again replaces its factory, and a lookup returns a copy, or an empty
 * function for an unknown key.
 */
#include "views/home/dashboard_slots.h"

#include <map>

namespace corvanta::views {

namespace {

std::map<TopAreaCard, CardFactory>& topAreaCards()
{
    // Created on first use, so a registration running during another unit's static initialisation
    // still finds a live map.
    static std::map<TopAreaCard, CardFactory> cards;
    return cards;
}

std::map<core::DashboardWidget, CardFactory>& featureCards()
{
    static std::map<core::DashboardWidget, CardFactory> cards;
    return cards;
}

}  // namespace

void setTopAreaCard(TopAreaCard slot, CardFactory factory)
{
    topAreaCards()[slot] = std::move(factory);
}

CardFactory topAreaCard(TopAreaCard slot)
{
    auto it = topAreaCards().find(slot);
    return it == topAreaCards().end() ? CardFactory{} : it->second;
}

void registerFeatureCard(core::DashboardWidget widget, CardFactory factory)
{
    featureCards()[widget] = std::move(factory);
}

CardFactory featureCard(core::DashboardWidget widget)
{
    auto it = featureCards().find(widget);
    return it == featureCards().end() ? CardFactory{} : it->second;
}

}  // namespace corvanta::views
