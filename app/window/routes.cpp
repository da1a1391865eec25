/*
 * Builds the root navigator's table of page builders and the placeholders they fall back on. A
 * builder asks the page registry when it runs and uses its fallback only if nothing is registered.
 * The login placeholder leads on to "/home", whose fallback is the side navigation around a page
 * area.
 */
#include "window/routes.h"

#include <QVBoxLayout>

#include "base/coro.h"
#include "l10n/message_loader.h"
#include "widgets/button.h"
#include "widgets/empty_state_view.h"
#include "widgets/page_scaffold.h"
#include "window/navigation_shell.h"
#include "window/page_registry.h"

namespace corvanta::window {

namespace {

// The registered page for name, else fallback.
widgets::Navigator::PageBuilder routeBuilder(const QString& name, std::function<QWidget*()> fallback)
{
    // The lookup waits until a page is built, so registration may come after buildRoutes(). With
    // "/login" registered later, the next build of "/" gets the real page, while pages already
    // built stay as they are.
    return [name, fallback = std::move(fallback)]() -> QWidget* {
        // The factory gets a null parent, leaving the new page to whoever called the builder.
        if (std::optional<core::WidgetFactory> page = routePage(name))
            return (*page)(nullptr);
        return fallback();
    };
}

}  // namespace

// Written out by hand, not derived from the table: a route added to buildRoutes() must be added
// here too.
QStringList routeNames()
{
    return {QStringLiteral("/"),         QStringLiteral("/home"),           QStringLiteral("/login"),
            QStringLiteral("/register"), QStringLiteral("/reset_password"), QStringLiteral("/change_password")};
}

widgets::Navigator::RouteTable buildRoutes(base::rx::Container& container)
{
    using l10n::localizedMessages;
    widgets::Navigator::RouteTable table;
    // "/" and "/login" are one page: both ask the registry under "/login".
    const auto login = routeBuilder(QStringLiteral("/login"), [] { return loginPlaceholder(); });
    table.emplace(QStringLiteral("/"), login);
    table.emplace(QStringLiteral("/login"), login);
    // Captured by reference, so the container has to outlive the table and every copy of this
    // builder.
    table.emplace(QStringLiteral("/home"),
                  routeBuilder(QStringLiteral("/home"), [&container] { return homePlaceholder(container); }));
    table.emplace(QStringLiteral("/register"), routeBuilder(QStringLiteral("/register"), [] {
                      return placeholderPage([] { return localizedMessages().register_(); });
                  }));
    table.emplace(QStringLiteral("/reset_password"), routeBuilder(QStringLiteral("/reset_password"), [] {
                      return placeholderPage([] { return localizedMessages().resetPassword(); });
                  }));
    table.emplace(QStringLiteral("/change_password"), routeBuilder(QStringLiteral("/change_password"), [] {
                      return placeholderPage([] { return localizedMessages().changePassword(); });
                  }));
    return table;
}

// The layouts reparent extra into the page, which then owns it; callers pass it without a parent.
// title is a function, not a string, so that it can be read again when the locale changes.
QWidget* placeholderPage(std::function<QString()> title, QWidget* extra, QWidget* parent)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(widgets::spacing::l, widgets::spacing::l, widgets::spacing::l, widgets::spacing::l);
    // Equal stretches here and at the end keep the content vertically centred, with or without
    // extra.
    column->addStretch(1);
    // No file: the kit's own illustration.
    auto* empty = new widgets::EmptyStateView(QString(), l10n::localizedMessages().noData());
    column->addWidget(empty, 0, Qt::AlignHCenter);
    if (extra) {
        column->addSpacing(widgets::spacing::xl);
        column->addWidget(extra, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);

    widgets::PageScaffoldOptions options;
    options.title = l10n::Text::composed(std::move(title));
    options.body = body;
    return new widgets::PageScaffold(std::move(options), parent);
}

QWidget* loginPlaceholder(QWidget* parent)
{
    auto* button = new widgets::Button(l10n::localizedMessages().login());
    button->setObjectName(QStringLiteral("loginButton"));
    QWidget* page = placeholderPage([] { return l10n::localizedMessages().login(); }, button, parent);
    // With the button as context object, the connection ends when the button is destroyed.
    QObject::connect(button, &widgets::Button::clicked, button, [button] {
        // Looked up at click time, because the button is not yet inside a navigator while the page
        // is being built. Outside one, the click does nothing.
        if (widgets::Navigator* navigator = widgets::Navigator::of(button))
            base::detach(navigator->pushReplacementNamed(QStringLiteral("/home")), "open home");
    });
    return page;
}

QWidget* homePlaceholder(base::rx::Container& container, QWidget* parent)
{
    // The page area starts without a parent and is handed to the side navigation as its child.
    return new SideNavigation(container, new PageArea(container), parent);
}

}  // namespace corvanta::window
