#pragma once
// What the dashboard shows that is built elsewhere: the cards of its top area
// and the Feature sheet's cards of other layers. Filled at start-up (the
// views' own registration and the composition root), before the root is
// built; an empty slot leaves the card out, an unregistered Feature card
// shows disabled with its title.
//
//   views::setTopAreaCard(views::TopAreaCard::node, [](QWidget* p) { return new NodeCard(p); });
//   views::registerFeatureCard(core::DashboardWidget::scriptsButton, &editors::createScriptsCard);

#include <functional>

#include "core/enums.h"

class QWidget;

namespace corvanta::views {

using CardFactory = std::function<QWidget*(QWidget* parent)>;

enum class TopAreaCard { subscription, node };

void setTopAreaCard(TopAreaCard slot, CardFactory factory);
// Empty when nothing was set.
CardFactory topAreaCard(TopAreaCard slot);

void registerFeatureCard(core::DashboardWidget widget, CardFactory factory);
// Empty when nothing was registered.
CardFactory featureCard(core::DashboardWidget widget);

}  // namespace corvanta::views
