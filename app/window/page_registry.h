#pragma once
// Pages that layers above the shell own, filled in by the composition root
// at start-up: the root's routes and the navigation's entries ask here and
// show a placeholder for what nobody registered.
//
//   registerRoutePage(QStringLiteral("/login"), [](QWidget* parent) { return new LoginPage(parent); });
//   registerNavigationPage(core::PageLabel::logs, [](QWidget* parent) { return new LogsView(parent); });

#include <functional>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "core/enums.h"
#include "core/widget_factory.h"

namespace corvanta::window {

// A later registration for the same route or label replaces the earlier one.
void registerRoutePage(const QString& route, core::WidgetFactory factory);
void registerNavigationPage(core::PageLabel label, core::WidgetFactory factory);

// None when nobody registered one.
std::optional<core::WidgetFactory> routePage(const QString& route);
std::optional<core::WidgetFactory> navigationPage(core::PageLabel label);

// Forgets every registration (tests).
void clearPageRegistry();

// The account service's configuration step (the panel host discovery);
// answers false until the composition root sets it.
using ApiConfigurer = std::function<QCoro::Task<bool>()>;
void setApiConfigurer(ApiConfigurer configurer);
QCoro::Task<bool> ensureApiConfigured();

}  // namespace corvanta::window
