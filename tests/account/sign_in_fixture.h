/*
 * Takes a test from an empty application to a home frame whose first subscription sync has ended.
 * SetUp() creates the demo account, the panel service and the resolver, and sets a route for /home
 * that builds the frame from services(). signIn() then pushes the login page, submits the same
 * account's credentials and waits on the virtual clock for the frame and its sync. Subclasses
 * change the pages or the panel service through the two virtual methods; the login page and the
 * sync both go through panelService(). Afterwards tests read the stored profile and the demo
 * server's request counts.
 */
#pragma once
// Signed in against the demo panel: the login page, the real controller over
// the stand-in core, the home frame with its subscription sync on the real
// panel service, on the virtual clock. The pages the home frame shows are
// registered by registerPages().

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

class SignInToHome : public test::ControllerFixture {
protected:
    void SetUp() override
    {
        // Goes first: prefs, controller, state and nav used below belong to the base fixture.
        ControllerFixture::SetUp();
        l10n::loadLocalizedMessages(l10n::Locale{QStringLiteral("en"), {}, {}});
        // The base URL and the client config live outside the fixture object, so they are cleared
        // here and again in TearDown(); otherwise one test's panel address would reach the next
        // test.
        shell::setCurrentApiBaseUrl(std::nullopt);
        setCurrentClientConfig(nullptr);
        // signIn() types this same address and password, so the two places must change together.
        standins::DemoPanel::Account& a =
            demo.signUp(QStringLiteral("user@demo.test"), QStringLiteral("secret-pass"));
        a.planId = 1;
        // 100 * 2^30 = 107374182400, which does not fit in 32 bits; the LL suffix makes the shift
        // 64-bit.
        a.transferEnable = 100LL << 30;
        panel = std::make_unique<PanelApiService>();
        panel->setPreferences(prefs.get());
        // The config source and both DoH entries point at the demo panel, so the addresses given
        // here lead to no outside host.
        resolver = std::make_unique<PanelHostResolver>(std::vector<QString>{demo.configSourceUrl()},
                                                       DohResolvers{demo.base(), demo.base()});
        profileCore = std::make_unique<core::ControllerProfileCore>(*controller);
        state->set(storage::navigationSourceProvider, window::shellNavigation());
        registerPages();
        // The builder runs when /home is opened, not here, so services() then finds the panel,
        // resolver and core created above.
        nav->setRouteTable({{QStringLiteral("/home"), [this] {
                                 frame = new HomeFrame(*state, services());
                                 return static_cast<QWidget*>(frame);
                             }}});
    }
    // app/account cannot reach the views: a marked page stands for the dashboard.
    virtual void registerPages()
    {
        window::registerNavigationPage(core::PageLabel::dashboard, [](QWidget* parent) -> QWidget* {
            auto* page = new QLabel(QStringLiteral("dashboard"), parent);
            page->setObjectName(QStringLiteral("testDashboard"));
            return page;
        });
    }

    void TearDown() override
    {
        window::clearPageRegistry();
        ControllerFixture::TearDown();
        shell::setCurrentApiBaseUrl(std::nullopt);
        setCurrentClientConfig(nullptr);
    }

    // The panel service the sign-in and the sync use.
    virtual PanelApiService& panelService() { return *panel; }

    // The process's services with this test's panel, resolver, controller and core.
    HomeShellServices services()
    {
        // Starts from the process's defaults, so a sync service not replaced below keeps its
        // default behaviour.
        HomeShellServices s;
        s.sync = SubscriptionSync::defaultServices();
        // The lambdas copy these raw pointers and keep nothing alive: the fixture's objects must
        // outlive every use of the returned services.
        PanelApiService* p = &panelService();
        PanelHostResolver* r = resolver.get();
        window::AppController* c = app.get();
        core::ControllerProfileCore* validator = profileCore.get();
        // p is read before the first suspension; after it the coroutine touches its own locals
        // alone, not the lambda's capture.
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
        // A null tester, so the sync gets no object to measure nodes with.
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

    // Returns a copy, so a profile fetched before a sync does not show what that sync changed;
    // call it again to see the new state.
    std::optional<core::Profile> subscriptionProfile() const
    {
        for (const core::Profile& p : state->read(storage::profilesProvider)) {
            if (p.id == SubscriptionSync::profileId)
                return p;
        }
        return std::nullopt;
    }
    // Counts requests that reached the server, whether or not the profile was then stored.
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
        // A failed ASSERT leaves signIn() alone, not the calling test, so a caller that goes on to
        // use frame should check for a fatal failure first.
        connect();
        ASSERT_TRUE(finish(app->initStatus()));
        ASSERT_FALSE(subscriptionProfile());
        ASSERT_TRUE(storage::globalState().lastSetupState);

        base::detach(nav->push<int>(new widgets::PageRoute(
            [this] {
                login = new LoginPage(LoginEnvironment{&panelService(), resolver.get(), state, core::profilesDirectory()},
                                      true);
                return login.data();
            },
            widgets::PageTransition::fade)));
        // login stays null until the route's builder has run, hence the null test first. Filling
        // in the form waits for both the config load and the automatic sign-in to settle.
        ASSERT_TRUE(advanceUntil([&] {
            return login && !login->state().fields().isLoadingConfig && login->state().fields().autoLoginSettled;
        }));
        login->state().setEmail(QStringLiteral("user@demo.test"));
        login->state().setPassword(QStringLiteral("secret-pass"));
        base::detach(login->state().submitLogin());
        // submitLogin() is detached, so success shows through the /home route having built its
        // frame.
        ASSERT_TRUE(advanceUntil([&] { return frame != nullptr; }));
        // Checked before the clock moves on, because the next wait ends once the overlay is gone.
        ASSERT_NE(frame->shell()->overlay(), nullptr);
        ASSERT_TRUE(advanceUntil([&] { return !frame->shell()->sync().isLoading() && !frame->shell()->overlay(); }));
    }
    int subscribeInfoRequests() { return int(demo.server().requestsFor("/api/v1/user/getSubscribe").size()); }

    // Members are destroyed in reverse order, so the demo server outlives the panel service and
    // the resolver that talk to it.
    standins::DemoPanel demo;
    std::unique_ptr<PanelApiService> panel;
    std::unique_ptr<PanelHostResolver> resolver;
    std::unique_ptr<core::ControllerProfileCore> profileCore;
    // Neither pointer owns its widget; both turn null when the widget is deleted.
    QPointer<HomeFrame> frame;
    QPointer<LoginPage> login;
};

}  // namespace corvanta::account
