// From sign-in to the home frame end to end: the login page against the demo
// panel, the real controller over the stand-in core, the home frame with its
// subscription sync on the real panel service, download and validation, on
// the virtual clock.

#include <QLabel>
#include <gtest/gtest.h>

#include "account/home_shell.h"
#include "account/login_page.h"
#include "account/panel_api_service.h"
#include "account/panel_host_resolver.h"
#include "account/subscription_sync.h"
#include "core/profile_files.h"
#include "demo_panel.h"
#include "l10n/message_loader.h"
#include "shell/profile_download.h"
#include "storage/account_state.h"
#include "storage/navigation_state.h"
#include "widgets/page_view.h"
#include "window/controller_fixture.h"
#include "window/navigation_shell.h"
#include "window/page_registry.h"

namespace corvanta::account {
namespace {

using namespace std::chrono_literals;
using standins::DemoPanel;

class SignInToHome : public test::ControllerFixture {
protected:
    void SetUp() override
    {
        ControllerFixture::SetUp();
        l10n::loadLocalizedMessages(l10n::Locale{QStringLiteral("en"), {}, {}});
        shell::setCurrentApiBaseUrl(std::nullopt);
        setCurrentClientConfig(nullptr);
        DemoPanel::Account& a = demo.signUp(QStringLiteral("user@demo.test"), QStringLiteral("secret-pass"));
        a.planId = 1;
        a.transferEnable = 100LL << 30;
        panel = std::make_unique<PanelApiService>();
        panel->setPreferences(prefs.get());
        resolver = std::make_unique<PanelHostResolver>(std::vector<QString>{demo.configSourceUrl()},
                                                       DohResolvers{demo.base(), demo.base()});
        profileCore = std::make_unique<core::ControllerProfileCore>(*controller);
        state->set(storage::navigationSourceProvider, window::shellNavigation());
        // app/account cannot reach the views: a marked page stands for the dashboard.
        window::registerNavigationPage(core::PageLabel::dashboard, [](QWidget* parent) -> QWidget* {
            auto* page = new QLabel(QStringLiteral("dashboard"), parent);
            page->setObjectName(QStringLiteral("testDashboard"));
            return page;
        });
        nav->setRouteTable({{QStringLiteral("/home"), [this] {
                                 frame = new HomeFrame(*state, services());
                                 return static_cast<QWidget*>(frame);
                             }}});
    }
    void TearDown() override
    {
        window::clearPageRegistry();
        ControllerFixture::TearDown();
        shell::setCurrentApiBaseUrl(std::nullopt);
        setCurrentClientConfig(nullptr);
    }

    // The process's services with this test's panel, resolver, controller and core.
    HomeShellServices services()
    {
        HomeShellServices s;
        s.sync = SubscriptionSync::defaultServices();
        PanelApiService* p = panel.get();
        PanelHostResolver* r = resolver.get();
        window::AppController* c = app.get();
        core::ControllerProfileCore* validator = profileCore.get();
        s.sync.getSubscribeInfo = [p]() -> QCoro::Task<SubscribeInfo> {
            auto task = p->getSubscribeInfo();
            SubscribeResponse response = co_await std::move(task);
            co_return response.data;
        };
        s.sync.readAuthToken = [p] { return p->readAuthToken(); };
        s.sync.isOffline = [r] { return r->isOfflineMode(); };
        s.sync.applyProfile = [c] { return c->applyProfile(true); };
        s.sync.deleteProfile = [c](std::int64_t id) { return c->deleteProfile(id); };
        s.sync.storeProfile = [c](const core::Profile& profile) { c->updateProfileAndReapply(profile); };
        s.sync.fetchProfile = [validator](core::Profile profile) {
            return shell::fetchProfileFromUrl(std::move(profile), *validator);
        };
        s.sync.latencyTester = [] { return std::shared_ptr<LatencyTester>(); };
        s.sync.switchToSubscriptionProfile = [c](QPointer<QObject> page, core::Profile profile,
                                                 std::function<void(const window::SubscriptionNotice&)> post) {
            return c->switchToSubscriptionProfile(std::move(page), std::move(profile), std::move(post));
        };
        s.sync.updateProfile = [c](core::Profile profile) {
            return shell::updateProfile(std::move(profile), c->profileUpdateHost());
        };
        s.windowClose = [c] { return c->handleWindowClose(); };
        return s;
    }

    std::optional<core::Profile> subscriptionProfile() const
    {
        for (const core::Profile& p : state->read(storage::profilesProvider)) {
            if (p.id == SubscriptionSync::profileId)
                return p;
        }
        return std::nullopt;
    }
    int downloads()
    {
        return int(demo.server().requestsFor("/api/v1/client/subscribe").size());
    }

    // The app started (core connected, its first forced setup without a
    // profile), then the login page signs in and gives way to the home
    // frame, the overlay over it while the first sync runs; returns once
    // that sync has ended.
    void signIn()
    {
        connect();
        ASSERT_TRUE(finish(app->initStatus()));
        ASSERT_FALSE(subscriptionProfile());
        ASSERT_TRUE(storage::globalState().lastSetupState);

        base::detach(nav->push<int>(new widgets::PageRoute(
            [this] {
                login = new LoginPage(LoginEnvironment{panel.get(), resolver.get(), state, core::profilesDirectory()},
                                      true);
                return login.data();
            },
            widgets::PageTransition::fade)));
        ASSERT_TRUE(advanceUntil([&] {
            return login && !login->state().fields().isLoadingConfig && login->state().fields().autoLoginSettled;
        }));
        login->state().setEmail(QStringLiteral("user@demo.test"));
        login->state().setPassword(QStringLiteral("secret-pass"));
        base::detach(login->state().submitLogin());
        ASSERT_TRUE(advanceUntil([&] { return frame != nullptr; }));
        ASSERT_NE(frame->shell()->overlay(), nullptr);
        ASSERT_TRUE(advanceUntil([&] { return !frame->shell()->sync().isLoading() && !frame->shell()->overlay(); }));
    }
    int subscribeInfoRequests() { return int(demo.server().requestsFor("/api/v1/user/getSubscribe").size()); }

    DemoPanel demo;
    std::unique_ptr<PanelApiService> panel;
    std::unique_ptr<PanelHostResolver> resolver;
    std::unique_ptr<core::ControllerProfileCore> profileCore;
    QPointer<HomeFrame> frame;
    QPointer<LoginPage> login;
};

TEST_F(SignInToHome, SigningInImportsAndAppliesTheSubscription)
{
    ASSERT_NO_FATAL_FAILURE(signIn());
    const auto synced = [&] {
        return subscriptionProfile() && frame->shell()->overlay() == nullptr && !frame->shell()->sync().isLoading() &&
               !state->read(storage::groupsProvider).empty();
    };
    ASSERT_TRUE(advanceUntil(synced)) << "profile " << subscriptionProfile().has_value() << ", overlay "
                                      << (frame->shell()->overlay() != nullptr) << ", loading "
                                      << frame->shell()->sync().isLoading();
    EXPECT_EQ(login, nullptr);
    EXPECT_TRUE(test::runTask(panel->readAuthToken()));

    // The profile 999999 from the panel's subscription address, stored and current.
    const core::Profile p = *subscriptionProfile();
    EXPECT_TRUE(p.url.startsWith(demo.apiBase() + QStringLiteral("/client/subscribe?token=")));
    EXPECT_EQ(state->read(storage::currentProfileIdProvider), std::optional<std::int64_t>(SubscriptionSync::profileId));
    EXPECT_GE(downloads(), 1);
    ASSERT_TRUE(p.subscriptionInfo);
    EXPECT_EQ(p.subscriptionInfo->total, 100LL << 30);

    // The stand-in core runs it: its groups are the downloaded ones.
    QStringList groups;
    for (const core::Group& g : state->read(storage::groupsProvider))
        groups << g.name;
    EXPECT_TRUE(groups.contains(QStringLiteral("Proxy"))) << groups.join(',').toStdString();
    EXPECT_TRUE(groups.contains(QStringLiteral("Auto"))) << groups.join(',').toStdString();

    // The home frame shows the dashboard.
    EXPECT_EQ(state->read(storage::currentPageLabelProvider), core::PageLabel::dashboard);
    HomeShell* shell = frame->shell();
    QWidget* current = shell->pageAt(shell->currentIndex());
    ASSERT_NE(current, nullptr);
    auto* dashboard = current->findChild<QLabel*>(QStringLiteral("testDashboard"));
    ASSERT_NE(dashboard, nullptr);
    EXPECT_TRUE(dashboard->isVisible());

    // A later forced sync within the day downloads again and keeps one profile.
    const int before = downloads();
    ASSERT_TRUE(finish(shell->sync().refreshSubscription(true)));
    EXPECT_EQ(downloads(), before + 1);
    int subscriptionProfiles = 0;
    for (const core::Profile& q : state->read(storage::profilesProvider))
        subscriptionProfiles += q.id == SubscriptionSync::profileId;
    EXPECT_EQ(subscriptionProfiles, 1);
}

// A purchase's hand-over flips the account refresh signal: the shell's
// back-off asks again after 0, 2 and 4 s more, and the attempt that sees the
// new plan imports it and ends the series.
TEST_F(SignInToHome, AfterPaymentBackOffStopsAtTheNewPlan)
{
    demo.findAccount(QStringLiteral("user@demo.test"))->planId.reset();
    ASSERT_NO_FATAL_FAILURE(signIn());
    advanceUntil([] { return false; }, 100ms, 30);  // a follow-up sync of the sign-in ends too
    ASSERT_FALSE(subscriptionProfile());
    const int before = subscribeInfoRequests();

    state->notifier(storage::accountRefreshSignalProvider).toggleRefreshSignal();
    ASSERT_TRUE(advanceUntil([&] { return subscribeInfoRequests() == before + 2; }));
    EXPECT_FALSE(subscriptionProfile());
    // The panel's webhook lands: the plan is there for the third attempt.
    demo.findAccount(QStringLiteral("user@demo.test"))->planId = 1;
    ASSERT_TRUE(advanceUntil([&] { return subscriptionProfile() && !state->read(storage::groupsProvider).empty(); }));
    EXPECT_EQ(state->read(storage::currentProfileIdProvider), std::optional<std::int64_t>(SubscriptionSync::profileId));
    advanceUntil([] { return false; }, 1000ms, 40);
    EXPECT_EQ(subscribeInfoRequests(), before + 3);
    EXPECT_FALSE(frame->shell()->sync().paymentProtection());
    const bool stopped = std::any_of(logs.begin(), logs.end(), [](const auto& l) {
        return l.second.contains(QStringLiteral("支付后第 3 次刷新命中新订阅，停止重试"));
    });
    EXPECT_TRUE(stopped);
}

}  // namespace
}  // namespace corvanta::account
