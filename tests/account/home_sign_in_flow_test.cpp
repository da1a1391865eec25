// From sign-in to the home frame end to end: the login page against the demo
// panel, the real controller over the stand-in core, the home frame with its
// subscription sync on the real panel service, download and validation, on
// the virtual clock.

#include <QLabel>
#include <gtest/gtest.h>

#include "account/sign_in_fixture.h"

namespace corvanta::account {
namespace {

using namespace std::chrono_literals;
using standins::DemoPanel;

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
