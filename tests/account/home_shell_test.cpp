// The home frame offscreen over a plain state container, the sync's panel
// and controller calls faked; and its screenshots in both themes.

#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

#include "account/home_shell.h"
#include "l10n/message_loader.h"
#include "storage/config_providers.h"
#include "storage/navigation_state.h"
#include "storage/state_notifiers.h"
#include "support/virtual_clock.h"
#include "widgets/animation_controller.h"
#include "widgets/navigator.h"
#include "widgets/page_route.h"
#include "widgets/page_view.h"
#include "widgets/theme_scope.h"
#include "widgets/widget_test_support.h"
#include "window/navigation_shell.h"

namespace corvanta::account {
namespace {

using namespace std::chrono_literals;
using core::PageLabel;

// Each test here drives a HomeFrame through the state container and reads back what the shell, its
// pages and its overlay became. show() stores the view size before it builds and shows the frame.
// run() then alternates Qt events with small steps of the virtual clock. The fakes report through
// two members: releaseInfo holds the panel's answer back, and windowCloses counts close requests.
struct Home : ::testing::Test {
    test::VirtualClock clock;
    base::rx::Container c;
    // The empty listener keeps the config provider subscribed for the whole test. Declared after
    // c, it is released before the container is destroyed.
    base::rx::Subscription keep = c.listen(storage::configProvider, [](const core::Config&) {});
    bool releaseInfo = false;
    int windowCloses = 0;

    void SetUp() override
    {
        // This switch is static and so outlives the fixture, which is why TearDown puts it back.
        // Tests that measure motion turn it off again themselves.
        widgets::AnimationController::setJumpToEnd(true);
        l10n::loadLocalizedMessages(l10n::Locale{QStringLiteral("en"), {}, {}});
        c.set(storage::navigationSourceProvider, window::shellNavigation());
    }
    void TearDown() override { widgets::AnimationController::setJumpToEnd(false); }

    // Signed in; the panel answers once released, with no plan.
    HomeShellServices services()
    {
        HomeShellServices s;
        // A test that wants a sync starts it itself, so the moment it begins is under the test's
        // control.
        s.requestOnFirstFrame = false;
        s.sync.isOffline = [] { return false; };
        s.sync.readAuthToken = []() -> QCoro::Task<std::optional<QString>> {
            std::optional<QString> t = QStringLiteral("t");
            co_return t;
        };
        // A lambda's captures live in the lambda object, not in the coroutine frame, so the stored
        // callback has to outlive a call that is still suspended in the loop.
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
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(widgets::test::showWindow(frame.get(), QSize(int(width), int(height))));
        clock.advance(0ms);
        return frame;
    }
    // Events go first, then 10ms of virtual time, so the default 20 steps cover 200ms without
    // waiting for it.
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
    // Detached rather than awaited: the panel fake finishes only after releaseInfo is set further
    // down, so waiting here would never end.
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
    // With no position given, the click lands in the centre of the card.
    QTest::mouseClick(overlay->card(), Qt::LeftButton);
    EXPECT_NE(second->shell()->overlay(), nullptr) << "the card takes its own taps";
    QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(second->shell()->overlay(), nullptr);
}

TEST_F(Home, PagesFollowTheLabelAnimatedOnlyOnMobile)
{
    for (double width : {400.0, 1200.0}) {
        SCOPED_TRACE(width);
        // Both passes share one container. Without this reset the second would start on plans,
        // where the first ended, and the switch would change nothing.
        c.set(storage::currentPageLabelProvider, PageLabel::dashboard);
        auto frame = show(width);
        HomeShell* shell = frame->shell();
        ASSERT_GE(shell->pageCount(), 2);
        window::switchToPage(c, PageLabel::plans);
        EXPECT_EQ(shell->currentIndex(), 1);
        // Only the 400 wide pass is below 600 and expects an animated switch; the 1200 pass
        // expects a jump and no visible bottom bar.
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
    // 40 steps give the pop 400ms of virtual time.
    run(40);
    EXPECT_FALSE(nested->canPop());
    // The first back is used up by the nested pop; the second finds nothing to pop and reaches
    // windowClose.
    EXPECT_EQ(windowCloses, 0);
    base::detach(shell->handleBack());
    run(2);
    EXPECT_EQ(windowCloses, 1);
}

// Showing the logs item puts a page ahead of the current one, so the index must shift while the
// page stays. If before is 2, it becomes 3 with logs shown and 2 again once they are hidden.
TEST_F(Home, HidingAnItemKeepsItsNeighboursPageInView)
{
    c.set(storage::currentPageLabelProvider, PageLabel::profile);
    auto frame = show(1200, 800);
    HomeShell* shell = frame->shell();
    const int before = shell->currentIndex();
    QWidget* page = shell->pageAt(before);
    ASSERT_NE(page, nullptr);
    auto setLogs = [&](bool on) {
        c.notifier(storage::appSettingProvider).updateAppSettingState([on](core::AppSettingProps a) {
            a.openLogs = on;
            return a;
        });
    };
    // The order matters: the second pass undoes the first, so before is valid again as the
    // expected index.
    for (bool logs : {true, false}) {
        SCOPED_TRACE(logs);
        setLogs(logs);
        run(2);
        EXPECT_EQ(shell->pageCount(), logs ? 4 : 3);
        EXPECT_EQ(shell->currentIndex(), logs ? before + 1 : before);
        // Compares pointers, so a rebuilt page with the same content would fail.
        EXPECT_EQ(shell->pageAt(shell->currentIndex()), page) << "the same page, its state kept";
        EXPECT_TRUE(page->isVisible());
        EXPECT_FALSE(shell->lastSwitchAnimated()) << "a jump";
        EXPECT_EQ(c.read(storage::currentPageLabelProvider), PageLabel::profile);
    }
}

TEST_F(Home, TheMobileSlideTakes300msOnTheEaseOutCurve)
{
    widgets::AnimationController::setJumpToEnd(false);
    c.set(storage::currentPageLabelProvider, PageLabel::dashboard);
    auto frame = show(400, 700);
    widgets::PageView* view = frame->shell()->pageView();
    window::switchToPage(c, PageLabel::plans);
    ASSERT_TRUE(view->isAnimating());
    EXPECT_EQ(view->controller()->duration(), 300ms);
    // Sets the animation's time directly, so no real waiting is involved: 150 of 300ms is progress
    // 0.5, and the way from page 0 to page 1 makes the position equal to the curve's value there.
    view->controller()->setCurrentTime(150);
    EXPECT_NEAR(view->position(), widgets::curves::easeOut(0.5), 0.02);
    EXPECT_TRUE(view->page(0)->isVisible() && view->page(1)->isVisible()) << "both pages show while sliding";
    EXPECT_LT(view->page(1)->x(), 400);
    view->controller()->setCurrentTime(300);
    EXPECT_FALSE(view->isAnimating());
    EXPECT_EQ(view->position(), 1.0);
    EXPECT_FALSE(view->page(0)->isVisible());
    EXPECT_EQ(view->page(1)->geometry(), view->rect());

    // Wide: at once, even with motion on.
    auto wide = show(1200, 800);
    // The label is still plans from the narrow half, so going to dashboard is a real change of
    // page.
    window::switchToPage(c, PageLabel::dashboard);
    EXPECT_FALSE(wide->shell()->pageView()->isAnimating());
    EXPECT_EQ(wide->shell()->pageView()->position(), 0.0);
}

TEST_F(Home, TheOverlayCoversTheRailAndTheBar)
{
    for (QSize size : {QSize(1200, 800), QSize(400, 700)}) {
        SCOPED_TRACE(size.width());
        auto frame = show(size.width(), size.height());
        run(2);
        CheckingSubscriptionOverlay* overlay = frame->shell()->overlay();
        ASSERT_NE(overlay, nullptr);
        // The overlay is a child of the frame, not of the shell, which lets it lie over the rail
        // and the bar as well.
        EXPECT_EQ(overlay->parentWidget(), frame.get());
        EXPECT_EQ(overlay->geometry(), frame->rect());
        QWidget* covered = size.width() > 600 ? frame->findChild<window::SideNavigation*>()->sideColumn()
                                              : static_cast<QWidget*>(frame->bottomBar());
        ASSERT_NE(covered, nullptr);
        // The overlay fills the frame from its origin, so this point in frame coordinates also
        // serves as the click position on the overlay.
        const QPoint centre = covered->mapTo(frame.get(), covered->rect().center());
        // mouseClick sends straight to the widget it is given, so only this lookup shows that the
        // overlay is topmost at that point.
        EXPECT_EQ(frame->childAt(centre), overlay) << "a tap there reaches the overlay";
        // A tap on the rail or bar is a tap beside the card.
        QTest::mouseClick(overlay, Qt::LeftButton, {}, centre);
        EXPECT_EQ(frame->shell()->overlay(), nullptr);
    }
}

TEST_F(Home, TheSurfaceColourMovesOver200msWithTheTheme)
{
    widgets::AnimationController::setJumpToEnd(false);
    // The window is the Qt parent of the scope and the frame and deletes both when it leaves
    // scope, while the container is still alive.
    QWidget window;
    auto* scope = new widgets::ThemeScope(&window);
    scope->setMode(core::ThemeMode::light);
    c.set(storage::viewSizeProvider, QSizeF(680, 580));
    auto* frame = new HomeFrame(c, services(), &window);
    window.resize(680, 580);
    frame->resize(680, 580);
    ASSERT_TRUE(widgets::test::showWindow(&window, QSize(680, 580)));
    frame->repaint();
    const QColor light = scope->light().colors.surface;
    const QColor dark = scope->dark().colors.surface;
    // If the two themes shared a surface colour, the checks below could not tell a moving colour
    // from a still one.
    ASSERT_NE(light, dark);
    EXPECT_EQ(frame->surfaceColor(), light);
    scope->setMode(core::ThemeMode::dark);
    // repaint() paints at once instead of queuing, so the colour is read after a paint under the
    // new theme.
    frame->repaint();
    EXPECT_EQ(frame->surfaceColor(), light) << "starts where it was";
    EXPECT_EQ(frame->surfaceAnimation()->duration(), 200ms);
    // Halfway through the 200ms the colour must equal neither end.
    frame->surfaceAnimation()->setCurrentTime(100);
    EXPECT_NE(frame->surfaceColor(), light);
    EXPECT_NE(frame->surfaceColor(), dark);
    frame->surfaceAnimation()->setCurrentTime(200);
    // Compared as 8-bit rgba, since QColor's own equality also looks at the colour spec and at
    // finer component values.
    EXPECT_EQ(frame->surfaceColor().rgba(), dark.rgba());
}

// Inherits the whole fixture under its own suite name, so the screenshots can be filtered in or
// out separately.
struct Screenshots : Home {};

// Artefacts to look at, not assertions.
TEST_F(Screenshots, HomeFrame)
{
    const QString dir = QStringLiteral(CORVANTA_SCREENSHOT_DIR);
    ASSERT_TRUE(QDir().mkpath(dir));
    // Two overlay states, two themes and three sizes give 12 images, each from a fresh window.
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
                // No sync is started here, so the overlay is taken away by hand for the ready
                // images.
                if (!overlay)
                    frame->shell()->sync().dismissLoading();
                // Real time, unlike run(): Qt handles pending events for 30ms before the grab.
                QTest::qWait(30);
                // The first pass, for example, writes home-syncing-light-400.png; the width keeps
                // the three sizes from overwriting each other.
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
