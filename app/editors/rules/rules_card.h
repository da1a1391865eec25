#pragma once
// The Feature sheet's added-rules card: the number of global rules, or
// overrideInvalidTip while the current profile runs a script (script
// profiles get no added rules); a tap opens the rules page. Registered by the
// composition root as DashboardWidget::addedRulesButton.
//
//   views::registerFeatureCard(core::DashboardWidget::addedRulesButton, &editors::createAddedRulesFeatureCard);

#include "base/rx.h"
#include "editors/scripts/editor_services.h"

class QWidget;

namespace corvanta::editors {

// Over the process-wide state and services.
QWidget* createAddedRulesFeatureCard(QWidget* parent);
QWidget* createAddedRulesFeatureCard(QWidget* parent, base::rx::Container& container, EditorServices services);

}  // namespace corvanta::editors
