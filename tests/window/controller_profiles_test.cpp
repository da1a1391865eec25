// The controller's profiles and actions: application, automatic updates,
// duplicate subscriptions, deletion, the subscription switch, the mode and
// proxy changes, the error wrapper, the run ticker and clearing all data.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include "controller_fixture.h"
#include "l10n/localized_messages.h"
#include "storage/profile_operations.h"
#include "storage/proxy_state.h"
#include "support/scoped_locale.h"
#include "widgets/button.h"
#include "window/safe_run.h"

namespace corvanta::test {
namespace {

using storage::globalState;

class ControllerProfilesTest : public ControllerFixture {
protected:
    std::size_t setups() const { return requestsFor("setupConfig").size(); }
    std::vector<std::int64_t> ids() const
    {
        std::vector<std::int64_t> out;
        for (const auto& p : state->read(storage::profilesProvider))
            out.push_back(p.id);
        return out;
    }
    void putProfile(std::int64_t id, QString url, bool autoUpdate = true, std::optional<QDateTime> last = {},
                    std::chrono::hours every = std::chrono::hours(24))
    {
        core::Profile p;
        p.id = id;
        p.label = QStringLiteral("p%1").arg(id);
        p.url = url;
        p.autoUpdate = autoUpdate;
        p.lastUpdateDate = last;
        p.autoUpdateDuration = every;
        state->notifier(storage::profilesProvider).putProfile(p);
    }
    QDateTime ago(std::chrono::minutes m) const
    {
        return QDateTime::fromMSecsSinceEpoch(base::scheduler().nowMs() - std::chrono::milliseconds(m).count());
    }
};

TEST_F(ControllerProfilesTest, ApplyProfileNeedsAForceOrAChange)
{
    connect();
    // No current profile: a plain application does nothing.
    ASSERT_TRUE(finish(app->applyProfile()));
    EXPECT_EQ(setups(), 0u);
    // Before the first forced one, nothing has changed.
    addProfile(1);
    ASSERT_TRUE(finish(app->applyProfile()));
    EXPECT_EQ(setups(), 0u);

    // Forced, not quiet: the proxies page shows its indicator meanwhile.
    auto& loading = state->notifier(storage::loadingProvider(core::LoadingTag::proxies));
    bool sawLoading = false;
    auto sub = state->listen(storage::loadingProvider(core::LoadingTag::proxies), [&](const bool& on) {
        sawLoading = sawLoading || on;
    });
    ASSERT_TRUE(finish(app->applyProfile(false, true)));
    EXPECT_EQ(setups(), 1u);
    EXPECT_TRUE(sawLoading);
    (void)loading;
    ASSERT_TRUE(advanceUntil([&] { return !state->read(storage::loadingProvider(core::LoadingTag::proxies)); }));
    EXPECT_TRUE(app->getGroupByName(QStringLiteral("Main")).has_value());

    // Unchanged: nothing; changed (a new update date): applied.
    ASSERT_TRUE(finish(app->applyProfile()));
    EXPECT_EQ(setups(), 1u);
    core::Profile p = *state->read(storage::currentProfileProvider);
    p.lastUpdateDate = ago(std::chrono::minutes(1));
    state->notifier(storage::profilesProvider).putProfile(p);
    ASSERT_TRUE(finish(app->applyProfile(true)));
    EXPECT_EQ(setups(), 2u);

    // A failing quiet application: no indicator, the error as a message.
    sawLoading = false;
    QFile::remove(core::profilePath(1));
    ASSERT_TRUE(finish(app->applyProfile(true, true)));
    EXPECT_FALSE(sawLoading);
    EXPECT_EQ(messages().size(), 1);
}

TEST_F(ControllerProfilesTest, SetupsAskedTogetherRunOneAfterAnother)
{
    connect();
    addProfile(1);
    ASSERT_TRUE(finish(app->applyProfile(false, true)));
    const std::size_t before = setups();
    logs.clear();
    auto first = go(app->applyProfile(true, true));
    auto second = go(app->applyProfile(true, true));
    ASSERT_TRUE(settle(second));
    ASSERT_TRUE(first->done);
    EXPECT_EQ(setups(), before + 2);
    // Each setup reaches its end before the next begins: two at once could
    // write the configuration file out of order.
    std::vector<QString> steps;
    for (const auto& [level, line] : logs)
        if (line.contains(QStringLiteral("setup ===>")) || line.contains(QStringLiteral("updateGroups")))
            steps.push_back(line.contains(QStringLiteral("setup")) ? QStringLiteral("setup") : QStringLiteral("groups"));
    EXPECT_EQ(steps, (std::vector<QString>{"setup", "groups", "setup", "groups"}));
}

TEST_F(ControllerProfilesTest, AutomaticUpdatesTakeTheDueSubscriptionsOneAtATime)
{
    using namespace std::chrono;
    putProfile(1, QStringLiteral("https://a.test/s"));                                  // never updated: due
    putProfile(2, QStringLiteral("https://a.test/s"), true, ago(minutes(10)));          // 24 h interval: not due
    putProfile(3, QString(), true);                                                     // local: never
    putProfile(4, QStringLiteral("https://a.test/s"), false);                           // off
    putProfile(5, QStringLiteral("https://a.test/s"), true, ago(minutes(120)), hours(1));  // due, fails
    putProfile(6, QStringLiteral("https://a.test/s"), true, ago(minutes(61)), hours(1));   // due after it
    failingUpdate = 5;
    ASSERT_TRUE(finish(app->autoUpdateProfiles()));
    EXPECT_EQ(updated, (std::vector<std::int64_t>{1, 5, 6}));
    EXPECT_TRUE(logged(base::LogLevel::warning, QStringLiteral("download failed")));

    // Single flight: the timer's run while the start-up's runs joins it.
    updated.clear();
    slowUpdates = true;
    auto first = go(app->autoUpdateProfiles());
    auto second = go(app->autoUpdateProfiles());
    ASSERT_TRUE(settle(first));
    ASSERT_TRUE(settle(second));
    EXPECT_EQ(updated, (std::vector<std::int64_t>{1, 5, 6}));
}

TEST_F(ControllerProfilesTest, DuplicateSubscriptionsOfTheSamePanelGo)
{
    connect();
    // Without a subscription profile nothing goes.
    putProfile(2, QStringLiteral("https://panel.test/api/v1/client/subscribe?token=old"));
    app->dedupeSubscriptionProfiles();
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{2}));

    putProfile(window::AppController::subscriptionProfileId,
               QStringLiteral("https://panel.test/api/v1/client/subscribe?token=new"));
    putProfile(3, QStringLiteral("https://panel.test:443/client/subscribe?token=older"));  // same panel
    putProfile(4, QStringLiteral("https://other.test/api/v1/client/subscribe?token=x"));   // another provider
    putProfile(5, QStringLiteral("https://panel.test:8443/subscribe"));                    // another port
    putProfile(6, QStringLiteral("https://panel.test/profile.yaml"));                      // not a subscription
    putProfile(7, QString());                                                              // local
    app->dedupeSubscriptionProfiles();
    EXPECT_EQ(ids(), (std::vector<std::int64_t>{window::AppController::subscriptionProfileId, 4, 5, 6, 7}));
    // The token never reaches the log.
    for (const auto& [level, line] : logs)
        EXPECT_FALSE(line.contains(QStringLiteral("token="))) << line.toStdString();

    // An empty subscription url removes nothing.
    putProfile(window::AppController::subscriptionProfileId, QString());
    putProfile(8, QStringLiteral("https://panel.test/subscribe"));
    app->dedupeSubscriptionProfiles();
    EXPECT_EQ(ids().size(), 6u);
}

TEST_F(ControllerProfilesTest, DeletingProfiles)
{
    connect();
    addProfile(1);
    addProfile(2, false);
    ASSERT_TRUE(finish(app->applyProfile(false, true)));
    ASSERT_TRUE(finish(app->updateStatus(true)));
    ASSERT_TRUE(running());
    shell::debouncer().cancel(core::FunctionTag::applyProfile);

    // The current one: the first remaining becomes current; its file goes,
    // the core deletes its providers.
    ASSERT_TRUE(finish(app->deleteProfile(1)));
    EXPECT_EQ(state->read(storage::currentProfileIdProvider), std::optional<std::int64_t>(2));
    ASSERT_TRUE(until([&] { return requestsFor("deleteFile").size() == 1; }));
    EXPECT_FALSE(QFile::exists(core::profilePath(1)));
    EXPECT_EQ(requestsFor("deleteFile")[0]["data"], (core::providersDirectory() + QStringLiteral("/1")).toStdString());
    EXPECT_TRUE(running());

    // The last one, its file already gone: the core is still asked; the run stops.
    QFile::remove(core::profilePath(2));
    ASSERT_TRUE(finish(app->deleteProfile(2)));
    EXPECT_EQ(state->read(storage::currentProfileIdProvider), std::nullopt);
    ASSERT_TRUE(until([&] { return requestsFor("deleteFile").size() == 2 && !running(); }));
    EXPECT_TRUE(ids().empty());
}

TEST_F(ControllerProfilesTest, SubscriptionSwitchPostsItsOutcome)
{
    connect();
    const std::int64_t sub = window::AppController::subscriptionProfileId;
    using window::SubscriptionNotice;
    const std::vector<std::pair<bool, SubscriptionNotice>> cases = {
        {true, {l10n::LocalizedMessages().updateNodeSubscriptionSuccess(), 1}},
        {false, {QStringLiteral("配置已更新，但未能加载代理节点，请重试"), 2}},
    };
    for (const auto& [withFile, expected] : cases) {
        core::Profile p;
        p.id = sub;
        p.label = QStringLiteral("sub");
        if (withFile)
            p = addProfile(sub, false);
        else
            QFile::remove(core::profilePath(sub));
        state->set(storage::groupsProvider, std::vector<core::Group>{});
        QObject page;
        std::vector<SubscriptionNotice> posted;
        ASSERT_TRUE(finish(app->switchToSubscriptionProfile(&page, p, [&](const SubscriptionNotice& n) {
            posted.push_back(n);
        })));
        EXPECT_EQ(state->read(storage::currentProfileIdProvider), std::optional<std::int64_t>(sub));
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0], expected);
    }
    // A page closed meanwhile gets nothing.
    std::vector<window::SubscriptionNotice> posted;
    auto page = std::make_unique<QObject>();
    auto run = go(app->switchToSubscriptionProfile(page.get(), *state->read(storage::currentProfileProvider),
                                                   [&](const window::SubscriptionNotice& n) { posted.push_back(n); }));
    page.reset();
    ASSERT_TRUE(settle(run));
    EXPECT_TRUE(posted.empty());
}

TEST_F(ControllerProfilesTest, ModeAndProxyChanges)
{
    connect();
    addProfile(1);
    ASSERT_TRUE(finish(app->applyProfile(false, true)));
    const int ipChecks = state->read(storage::checkIpNumProvider);

    app->changeMode(core::Mode::rule);
    EXPECT_EQ(state->read(storage::currentProfileProvider)->currentGroupName, std::nullopt);
    app->changeMode(core::Mode::global);
    EXPECT_EQ(state->read(storage::patchClashConfigProvider).mode, core::Mode::global);
    EXPECT_EQ(state->read(storage::currentProfileProvider)->currentGroupName, QStringLiteral("GLOBAL"));
    EXPECT_EQ(state->read(storage::checkIpNumProvider), ipChecks + 2);

    // closeConnections off: connections are reset instead.
    state->notifier(storage::appSettingProvider).updateAppSettingState([](core::AppSettingProps p) {
        p.closeConnections = false;
        return p;
    });
    ASSERT_TRUE(finish(app->switchProxy(QStringLiteral("Main"), QStringLiteral("JP 01"))));
    ASSERT_TRUE(until([&] { return requestsFor("resetConnections").size() == 1; }));
    EXPECT_TRUE(requestsFor("closeConnections").empty());
    EXPECT_EQ(state->read(storage::checkIpNumProvider), ipChecks + 3);

    // The debounced change: one tag for every group, the last call wins,
    // and the groups follow.
    app->debouncedChangeProxy(QStringLiteral("Main"), QStringLiteral("HK 01"));
    app->debouncedChangeProxy(QStringLiteral("GLOBAL"), QStringLiteral("Main"));
    ASSERT_TRUE(advanceUntil([&] { return requestsFor("changeProxy").size() == 2; }));
    EXPECT_EQ(base::parseJson(requestsFor("changeProxy")[1]["data"].get<std::string>())["group-name"], "GLOBAL");

    const bool systemProxy = state->read(storage::networkSettingProvider).systemProxy;
    app->updateNetworkSetting();
    EXPECT_EQ(state->read(storage::networkSettingProvider).systemProxy, !systemProxy);
}

TEST_F(ControllerProfilesTest, SafeRunWithoutTitleLogsNullAndBracketsOnce)
{
    int starts = 0, ends = 0;
    window::SafeRunOptions options{.onStart = [&] { ++starts; }, .onEnd = [&] { ++ends; }};
    auto failing = [] () -> QCoro::Task<int> { throw std::runtime_error("bad profile"); co_return 0; };
    const std::optional<int> value = runTask(window::safeRun(failing, options));
    EXPECT_EQ(value, std::nullopt);
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(ends, 1);
    bool found = false;
    for (const auto& [level, line] : logs)
        found = found || (level == base::LogLevel::warning && line.contains(QStringLiteral("null ===> bad profile")));
    EXPECT_TRUE(found);
}

TEST_F(ControllerProfilesTest, RunTicker)
{
    storage::GlobalState& g = globalState();
    std::vector<QString> ran;
    base::Completion<void> hold;
    auto task = [&](QString name, bool fails = false, bool holds = false) {
        return [&ran, &hold, name, fails, holds]() -> QCoro::Task<> {
            ran.push_back(name);
            if (holds) {
                auto waiting = hold.wait();
                co_await waiting;
            }
            if (fails)
                throw std::runtime_error("sample failed");
        };
    };

    // A failing task is logged; the pass goes on and the next is armed.
    g.startUpdateTasks(std::vector<storage::GlobalState::UpdateTask>{task("a", true), task("b")});
    EXPECT_EQ(ran, (std::vector<QString>{"a", "b"}));
    EXPECT_TRUE(g.timer && g.timer->isActive());
    EXPECT_TRUE(logged(base::LogLevel::warning, QStringLiteral("sample failed")));
    // A pending pass: a start only replaces the tasks.
    g.startUpdateTasks(std::vector<storage::GlobalState::UpdateTask>{task("c", false, true)});
    EXPECT_EQ(ran.size(), 2u);
    clock.advance(1000ms);
    EXPECT_EQ(ran.back(), "c");

    // A stop during a pass: that pass arms nothing; a start after it runs anew.
    g.stopUpdateTasks();
    EXPECT_FALSE(g.updateTasksRunning());
    g.startUpdateTasks(std::vector<storage::GlobalState::UpdateTask>{task("d")});
    EXPECT_EQ(ran.back(), "d");
    hold.set({});
    EXPECT_TRUE(g.timer && g.timer->isActive());
    EXPECT_EQ(clock.pendingTimers(), 1u);
    g.stopUpdateTasks();
    clock.advance(3000ms);
    EXPECT_EQ(ran.back(), "d");
    EXPECT_EQ(clock.pendingTimers(), 0u);
}

TEST_F(ControllerProfilesTest, ClearAllDataRunsEveryStepReportsAndExits)
{
    connect();
    addProfile(1);
    runTask(prefs->setStringValue(QStringLiteral("k"), QStringLiteral("v")));
    runTask(db->read([](storage::Connection&) { return 0; }));  // the file exists
    // The preferences cannot be written and the core is gone: every step
    // still runs, the app deletes the profile file itself.
    store->failFlush = true;
    runTask(service->killCoreProcess(true));

    const ScopedLocale japanese(QStringLiteral("ja"));
    auto run = go(app->clearAllData());
    ASSERT_TRUE(advanceUntil([&] { return nav->depth() == 2 || run->done; }));
    ASSERT_EQ(nav->depth(), 2);  // the tip dialog with what failed
    EXPECT_EQ(exits, 0);
    EXPECT_FALSE(QFile::exists(core::profilePath(1)));
    EXPECT_FALSE(QFile::exists(storage::databasePath()));
    EXPECT_TRUE(store->keys().empty());
    // The failure in the user's language, the system's detail after it.
    const QString preferences = l10n::LocalizedMessages().clearDataPreferencesFailed(QString());
    bool named = false;
    for (auto* w : nav->top()->widget()->findChildren<QWidget*>()) {
        const QString text = w->property("text").toString();
        named = named || (text.contains(preferences) && text.contains(QStringLiteral("cannot be written")));
    }
    EXPECT_TRUE(named);
    for (auto* b : nav->top()->widget()->findChildren<widgets::Button*>()) {
        if (b->text() == l10n::LocalizedMessages().confirm()) {
            QTest::mouseClick(b, Qt::LeftButton);
            break;
        }
    }
    ASSERT_TRUE(settle(run));
    ASSERT_TRUE(until([&] { return exits == 1; }));
}

}  // namespace
}  // namespace corvanta::test
