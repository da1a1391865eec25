// The home frame offscreen over a plain state container, the sync's panel
// and controller calls faked; and its screenshots in both themes.

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

#include "account/home_shell.h"
#include "l10n/message_loader.h"
#include "shell/ui/navigation_shell.h"
#include "storage/config_providers.h"
#include "storage/navigation_state.h"
#include "storage/state_notifiers.h"
#include "support/virtual_clock.h"
#include "widgets/animation_controller.h"
#include "widgets/navigator.h"
#include "widgets/page_route.h"
#include "widgets/theme_scope.h"
#include "widgets/widget_test_support.h"

namespace corvanta::account {
namespace {

using namespace std::chrono_literals;
using core::PageLabel;

struct Home : ::testing::Test {
    test::VirtualClock clock;
    base::rx::Container c;
    base::rx::Subscription keep = c.listen(storage::configProvider, [](const core::Config&) {});
    bool releaseInfo = false;
    int windowCloses = 0;

    void SetUp() override
    {
        widgets::AnimationController::setJumpToEnd(true);
        l10n::loadLocalizedMessages(l10n::Locale{QStringLiteral("en"), {}, {}});
        c.set(storage::navigationSourceProvider, shell::shellNavigation());
    }
    void TearDown() override { widgets::AnimationController::setJumpToEnd(false); }

    // Signed in; the panel answers once released, with no plan.
    HomeShellServices services()
    {
        HomeShellServices s;
        s.requestOnFirstFrame = false;
        s.sync.isOffline = [] { return false; };
        s.sync.readAuthToken = []() -> QCoro::Task<std::optional<QString>> {
            std::optional<QString> t = QStringLiteral("t");
            co_return t;
        };
        s.sync.getSubscribeInfo = [this]() -> QCoro::Task<SubscribeInfo> {
            while (!releaseInfo)
                co_await base::sleepFor(10ms);
            co_return SubscribeInfo{};
        };
        s.windowClose = [this]() -> QCoro::Task<> {
            ++windowCloses;
            co_return;
        };
        return s;
    }

    std::unique_ptr<HomeFrame> show(double width, double height = 700)
    {
        c.set(storage::viewSizeProvider, QSizeF(width, height));
        auto frame = std::make_unique<HomeFrame>(c, services());
        EXPECT_TRUE(widgets::test::showWindow(frame.get(), QSize(int(width), int(height))));
        clock.advance(0ms);
        return frame;
    }
    void run(int steps = 20)
    {
        for (int i = 0; i < steps; ++i) {
            QCoreApplication::processEvents();
            clock.advance(10ms);
        }
    }
};

TEST_F(Home, OverlayCoversUntilTheFirstSyncEnds)
{
    auto frame = show(1200, 800);
    HomeShell* shell = frame->shell();
    ASSERT_NE(shell->overlay(), nullptr) << "shown from creation";
    base::detach(shell->sync().refreshSubscription(false));
    run();
    EXPECT_NE(shell->overlay(), nullptr) << "while the panel has not answered";
    releaseInfo = true;
    run();
    EXPECT_EQ(shell->overlay(), nullptr);

    // A tap beside the card hides it; the sync goes on.
    auto second = show(1200, 800);
    CheckingSubscriptionOverlay* overlay = second->shell()->overlay();
    ASSERT_NE(overlay, nullptr);
    QTest::mouseClick(overlay->card(), Qt::LeftButton);
    EXPECT_NE(second->shell()->overlay(), nullptr) << "the card takes its own taps";
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(second->shell()->overlay(), nullptr);
}

TEST_F(Home, PagesFollowTheLabelAnimatedOnlyOnMobile)
{
    for (double width : {400.0, 1200.0}) {
        SCOPED_TRACE(width);
        c.set(storage::currentPageLabelProvider, PageLabel::dashboard);
        auto frame = show(width);
        HomeShell* shell = frame->shell();
        ASSERT_GE(shell->pageCount(), 2);
        shell::switchToPage(c, PageLabel::plans);
        EXPECT_EQ(shell->currentIndex(), 1);
        EXPECT_EQ(shell->lastSwitchAnimated(), width < 600);
        EXPECT_EQ(frame->bottomBar()->isVisible(), width < 600);
        // A label that is not shown leaves the view.
        shell->jumpToPage(PageLabel::logs);
        EXPECT_EQ(shell->currentIndex(), 1);
    }
}

TEST_F(Home, BackPopsASubPageElseClosesTheWindow)
{
    auto frame = show(1200, 800);
    HomeShell* shell = frame->shell();
    run(2);
    auto* nested = shell->pageAt(shell->currentIndex())->findChild<widgets::Navigator*>();
    ASSERT_NE(nested, nullptr) << "outside the mobile view each page has its own navigator";
    base::detach(nested->push<int>(new widgets::PageRoute([] { return new QWidget; }, widgets::PageTransition::fade)));
    run(2);
    ASSERT_TRUE(nested->canPop());
    base::detach(shell->handleBack());
    run(40);
    EXPECT_FALSE(nested->canPop());
    EXPECT_EQ(windowCloses, 0);
    base::detach(shell->handleBack());
    run(2);
    EXPECT_EQ(windowCloses, 1);
}

struct Screenshots : Home {};

// Artefacts to look at, not assertions.
TEST_F(Screenshots, HomeFrame)
{
    const QString dir = QStringLiteral(CORVANTA_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    for (bool overlay : {true, false}) {
        for (core::ThemeMode mode : {core::ThemeMode::light, core::ThemeMode::dark}) {
            for (QSize size : {QSize(400, 700), QSize(680, 580), QSize(1200, 800)}) {
                c.set(storage::viewSizeProvider, QSizeF(size));
                QWidget window;
                auto* scope = new widgets::ThemeScope(&window);
                scope->setMode(mode);
                auto* frame = new HomeFrame(c, services(), &window);
                window.resize(size);
                frame->resize(size);
                window.show();
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
                clock.advance(0ms);
                if (!overlay)
                    frame->shell()->sync().dismissLoading();
                QTest::qWait(30);
                const QString file =
                    QStringLiteral("%1/home-%2-%3-%4.png")
                        .arg(dir, overlay ? QStringLiteral("syncing") : QStringLiteral("ready"),
                             mode == core::ThemeMode::light ? QStringLiteral("light") : QStringLiteral("dark"))
                        .arg(size.width());
                EXPECT_TRUE(window.grab().save(file));
            }
        }
    }
}

}  // namespace
}  // namespace corvanta::account
