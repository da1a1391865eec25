/*
 * Holds the page factories and the API configurer in one process-wide object. Registration
 * overwrites by key, and lookups return a copy of the factory, so a caller can go on using it
 * after the entry is replaced or cleared.
 */
#include "window/page_registry.h"

#include <map>

namespace corvanta::window {

namespace {

struct Registry {
    std::map<QString, core::WidgetFactory> routes;
    std::map<core::PageLabel, core::WidgetFactory> navigation;
    ApiConfigurer apiConfigurer;
};

Registry& registry()
{
    // Built on the first call, so registering from another file's static initialiser works
    // whatever the initialisation order.
    static Registry r;
    return r;
}

}  // namespace

void registerRoutePage(const QString& route, core::WidgetFactory factory)
{
    registry().routes.insert_or_assign(route, std::move(factory));
}

void registerNavigationPage(core::PageLabel label, core::WidgetFactory factory)
{
    registry().navigation.insert_or_assign(label, std::move(factory));
}

std::optional<core::WidgetFactory> routePage(const QString& route)
{
    auto it = registry().routes.find(route);
    if (it == registry().routes.end())
        return std::nullopt;
    return it->second;
}

std::optional<core::WidgetFactory> navigationPage(core::PageLabel label)
{
    auto it = registry().navigation.find(label);
    if (it == registry().navigation.end())
        return std::nullopt;
    return it->second;
}

// Empties the two page maps; the API configurer stays set.
void clearPageRegistry()
{
    registry().routes.clear();
    registry().navigation.clear();
}

void setApiConfigurer(ApiConfigurer configurer)
{
    registry().apiConfigurer = std::move(configurer);
}

QCoro::Task<bool> ensureApiConfigured()
{
    // The copy lives in the coroutine frame, so replacing the configurer during the await leaves
    // the running one's captures alive.
    ApiConfigurer configurer = registry().apiConfigurer;
    if (!configurer)
        co_return false;
    auto task = configurer();
    bool configured = co_await task;
    co_return configured;
}

}  // namespace corvanta::window
