#pragma once
// The root navigator's named routes. A route's page is the one registered
// for it; until its owner registers one, a placeholder shows where it goes.
//
//   navigator->setRouteTable(buildRoutes(container));
//   navigator->pushNamed(QStringLiteral("/"));

#include <functional>

#include <QString>
#include <QStringList>
#include <QWidget>

#include "base/rx.h"
#include "widgets/navigator.h"

namespace corvanta::window {

inline constexpr const char* initialRoute = "/";

// "/", "/home", "/login", "/register", "/reset_password", "/change_password".
QStringList routeNames();

widgets::Navigator::RouteTable buildRoutes(base::rx::Container& container);

// The frame of a page nobody registered: titled with title(), "no data" in
// the body, and below it extra when given. Its texts follow the locale.
QWidget* placeholderPage(std::function<QString()> title, QWidget* extra = nullptr, QWidget* parent = nullptr);

// "/" and "/login": one button that replaces the route with "/home".
QWidget* loginPlaceholder(QWidget* parent = nullptr);

// "/home": the side navigation around the page of the current label.
QWidget* homePlaceholder(base::rx::Container& container, QWidget* parent = nullptr);

}  // namespace corvanta::window
