/*
 * Lets a test drive the home page through fakes. Seeds fill a provider container, the fake
 * services note what the page asks for in a shared record, and the window class joins both with a
 * ViewsWindow whose virtual clock the test steps. Values that the page should show from the start
 * go into the container before open(). The throttle entry and the notice memory outlive a window,
 * so they are reset at both ends of its life.
 */
#pragma once
// The home page offscreen over a container of its own (initialised, one
// profile), with the controller's actions and the panel's answers faked
// unless a test gives its own.

#include <memory>
#include <vector>

#include <QCoreApplication>

#include "l10n/message_loader.h"
#include "shell/function_tags.h"
#include "storage/config_providers.h"
#include "storage/database_notifiers.h"
#include "storage/state_notifiers.h"
#include "views/home/dashboard_notices.h"
#include "views/home/dashboard_view.h"
#include "views/views_fixture.h"

namespace corvanta::views::test {

// Held through a shared_ptr by the services and the window alike, so an action that ends late
// still writes into live memory. The vectors keep the arguments in call order; the numbers only
// tell how often.
struct DashboardCalls {
    std::vector<bool> updateStatus;
    std::vector<core::Mode> changeMode;
    int restartCore = 0;
    int updateDialog = 0;
    int configReads = 0;
    int noticeFetches = 0;
    int networkSettingUpdates = 0;
};

// The defaults give an initialised container with one profile, id 1; passing false for either
// reaches the page's other starting states.
inline std::vector<base::rx::Override> dashboardSeeds(bool initialised = true, bool withProfile = true)
{
    std::vector<base::rx::Override> seeds = storage::buildConfigOverrides(core::Config{});
    seeds.push_back(base::rx::seed(storage::initProvider, initialised));
    storage::Profiles profiles;
    if (withProfile) {
        core::Profile p;
        p.id = 1;
        p.label = QStringLiteral("p1");
        profiles.push_back(p);
    }
    // Seeded even without a profile, so the page then sees an explicit empty list.
    seeds.push_back(base::rx::seed(storage::profilesProvider, profiles));
    seeds.push_back(base::rx::seed(storage::trafficsProvider, base::FixedList<core::Traffic>(30)));
    return seeds;
}

// Services that record what the page asks for; notices as given.
inline DashboardServices fakeServices(std::shared_ptr<DashboardCalls> calls, widgets::ValueNotifier<bool>* newVersion,
                                      int noticeFlag = 1, std::vector<base::Json> notices = {})
{
    // updateNetworkSetting stays unset here, and DashboardWindow::open() fills it in, because the
    // default action needs the container.
    DashboardServices s;
    s.getClientConfig = [calls, noticeFlag]() -> QCoro::Task<account::ClientConfig> {
        ++calls->configReads;
        account::ClientConfig config;
        config.notice = noticeFlag;
        co_return config;
    };
    // Each fetch returns the same list; the counter shows whether and how often the page asked.
    s.fetchNotices = [calls, notices]() -> QCoro::Task<std::vector<base::Json>> {
        ++calls->noticeFetches;
        co_return notices;
    };
    s.updateStatus = [calls](bool start) -> QCoro::Task<> {
        calls->updateStatus.push_back(start);
        co_return;
    };
    s.changeMode = [calls](core::Mode mode) { calls->changeMode.push_back(mode); };
    s.restartCore = [calls]() -> QCoro::Task<> {
        ++calls->restartCore;
        co_return;
    };
    s.showUpdateDialog = [calls]() -> QCoro::Task<> {
        ++calls->updateDialog;
        co_return;
    };
    // The page gets the caller's own notifier, so a test can announce a new version while the page
    // is open.
    s.hasNewVersion = newVersion;
    return s;
}

class DashboardWindow {
public:
    explicit DashboardWindow(QSize size = {680, 580}, std::vector<base::rx::Override> seeds = dashboardSeeds())
        : c(std::move(seeds)), window(size)
    {
        // Loaded for each window, so texts do not depend on the language an earlier test left.
        l10n::loadLocalizedMessages(l10n::Locale{QStringLiteral("en"), {}, {}});
        resetDashboardNoticeMemory();
        shell::throttler().cancel(core::FunctionTag::updateStatus);
        // Keeps the provider in step with the real window size, which the constructor receives
        // separately.
        c.set(storage::viewSizeProvider, QSizeF(size));
    }
    // Repeats the resets, so a later test that does not use this class starts fresh too.
    ~DashboardWindow()
    {
        shell::throttler().cancel(core::FunctionTag::updateStatus);
        resetDashboardNoticeMemory();
    }

    // An updateNetworkSetting given by the test wins; only an empty one is replaced by the
    // default.
    DashboardView* open(DashboardServices services)
    {
        base::rx::Container* cp = &c;
        // The controller's turn-over, on this container.
        if (!services.updateNetworkSetting) {
            // Counts the call and flips the system proxy, so two calls leave the setting as it was
            // with the counter at 2.
            services.updateNetworkSetting = [cp, counts = calls] {
                ++counts->networkSettingUpdates;
                cp->notifier(storage::networkSettingProvider).updateNetworkSettingState([](core::NetworkProps p) {
                    p.systemProxy = !p.systemProxy;
                    return p;
                });
            };
        }
        return window.open<DashboardView>([cp, services] { return new DashboardView(*cp, services); });
    }
    DashboardView* open() { return open(fakeServices(calls, &newVersion)); }

    // Virtual time in steps, with the event loop turning in between.
    void pass(base::Millis by, base::Millis step = base::Millis(50))
    {
        // Only whole steps are taken: 120 ms in steps of 50 advances three times, 150 ms in all.
        // The step must be above zero, or the loop never ends.
        for (base::Millis done{0}; done < by; done += step) {
            // The clock moves first, so events posted by the timers are delivered before the next
            // step.
            window.clock.advance(step);
            QCoreApplication::processEvents();
        }
        window.settle();
    }

    // Declared before the window and so destroyed after it, since the page is built over this
    // container.
    base::rx::Container c;
    ViewsWindow window;
    std::shared_ptr<DashboardCalls> calls = std::make_shared<DashboardCalls>();
    widgets::ValueNotifier<bool> newVersion{false};
};

}  // namespace corvanta::views::test
