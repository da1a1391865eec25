#pragma once
// The Feature sheet's override-scripts card: the current profile's mode
// (standardModeDesc or the script's label); a tap opens the scripts page.
// Registered by the composition root as DashboardWidget::scriptsButton.
//
//   views::registerFeatureCard(core::DashboardWidget::scriptsButton, &editors::createScriptsFeatureCard);

#include "base/rx.h"
#include "editors/scripts/editor_services.h"

class QWidget;

namespace corvanta::editors {

// Over the process-wide state and services.
QWidget* createScriptsFeatureCard(QWidget* parent);
QWidget* createScriptsFeatureCard(QWidget* parent, base::rx::Container& container, EditorServices services);

}  // namespace corvanta::editors
