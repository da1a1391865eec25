#pragma once
// The proxies view and the node card offscreen: a window on the virtual
// clock, and a state container of their own with a temporary database, so
// the current profile can be stored and changed.

#include <memory>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/config.h"
#include "storage/account_state.h"
#include "storage/app_database.h"
#include "storage/config_providers.h"
#include "storage/database_notifiers.h"
#include "storage/proxy_state.h"
#include "storage/state_notifiers.h"
#include "support/run_task.h"
#include "views/views_fixture.h"

namespace corvanta::views::test {

inline core::Proxy proxy(const char* name, const char* type = "Shadowsocks")
{
    return core::Proxy{QString::fromUtf8(name), QString::fromUtf8(type), std::nullopt};
}

inline core::Group group(const char* name, core::GroupType type, std::vector<core::Proxy> all,
                         std::optional<QString> now = std::nullopt)
{
    core::Group g;
    g.name = QString::fromUtf8(name);
    g.type = type;
    g.all = std::move(all);
    g.now = std::move(now);
    return g;
}

// count proxies named <prefix> 1 ... <prefix> count.
inline std::vector<core::Proxy> proxies(const QString& prefix, int count)
{
    std::vector<core::Proxy> out;
    for (int i = 1; i <= count; ++i)
        out.push_back(core::Proxy{QStringLiteral("%1 %2").arg(prefix).arg(i), QStringLiteral("Shadowsocks"), std::nullopt});
    return out;
}

struct ProxiesState {
    explicit ProxiesState(QSize size = {680, 580}) : window(size)
    {
        db = std::make_unique<storage::AppDatabase>(dir.filePath(QStringLiteral("database.sqlite")));
        std::vector<base::rx::Override> seeds = storage::buildConfigOverrides(core::Config{});
        seeds.push_back(base::rx::seed(storage::appDatabaseProvider, db.get()));
        state = std::make_shared<base::rx::Container>(std::move(seeds));
        // Kept alive as the configuration's auto-save keeps them in the app.
        keep.push_back(state->listen(storage::currentProfileIdProvider, [](const auto&) {}));
        keep.push_back(state->listen(storage::profilesProvider, [](const auto&) {}));
        keep.push_back(state->listen(storage::proxiesStyleSettingProvider, [](const auto&) {}));
        // The stored list first, so it does not land over a profile put later.
        EXPECT_TRUE(corvanta::test::processEventsUntil(
            [this] { return state->read(storage::profilesStreamProvider).hasValue(); }));
    }

    void setGroups(std::vector<core::Group> groups) { state->set(storage::groupsProvider, std::move(groups)); }
    void setMode(core::Mode mode)
    {
        state->notifier(storage::patchClashConfigProvider).updatePatchClashConfigState([mode](core::ClashConfig c) {
            c.mode = mode;
            return c;
        });
    }
    // A stored profile, made current.
    void useProfile(std::int64_t id, std::optional<QString> currentGroup = std::nullopt, QString url = {})
    {
        core::Profile p;
        p.id = id;
        p.label = QStringLiteral("p%1").arg(id);
        p.url = std::move(url);
        p.currentGroupName = std::move(currentGroup);
        state->notifier(storage::profilesProvider).putProfile(p);
        state->set(storage::currentProfileIdProvider, std::optional<std::int64_t>(id));
    }
    std::optional<QString> currentGroupName()
    {
        const auto p = state->read(storage::currentProfileProvider);
        return p ? p->currentGroupName : std::nullopt;
    }
    void setAccount(bool ok, std::optional<QString> message = std::nullopt)
    {
        state->notifier(storage::accountStatusProvider).setStatus({ok, std::move(message)});
    }
    void settle() { window.settle(); }

    // The window goes first: its widgets hold bindings into the state.
    QTemporaryDir dir;
    std::unique_ptr<storage::AppDatabase> db;
    std::shared_ptr<base::rx::Container> state;
    std::vector<base::rx::Subscription> keep;
    test::ViewsWindow window;
};

}  // namespace corvanta::views::test
