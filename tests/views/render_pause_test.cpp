// The render pause and hiding cover every animation and ticker that only
// feeds the screen: shown, each ticks; paused or hidden, none does.

#include <functional>

#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "shell/render_pauser.h"
#include "support/virtual_clock.h"
#include "views/home/connect_power_button.h"
#include "widgets/animation_controller.h"
#include "widgets/banner_carousel.h"
#include "widgets/progress.h"
#include "widgets/remote_image.h"
#include "widgets/widget_test_support.h"

namespace corvanta::views {
namespace {

using namespace std::chrono_literals;
using widgets::AnimationController;

// The name goes into the failure trace. The factory builds a new widget for each round, so no
// round sees a widget that was already paused or hidden.
struct Animated {
    const char* name;
    std::function<QWidget*()> make;
};

std::vector<Animated> animatedWidgets()
{
    return {
        {"power button, started", [] { return new ConnectPowerButton(180, 72, true); }},
        {"circular progress", [] { return new widgets::CircularProgress; }},
        {"banner carousel", [] {
             // Two slides are the least with which the current index can change, and that change
             // is how ticks() sees the carousel move.
             return new widgets::BannerCarousel({{QString(), QString()}, {QString(), QString()}});
         }},
    };
}

class RenderPause : public ::testing::Test {
protected:
    void SetUp() override
    {
        // With the jump to the end left on, an animation would be over as soon as it started and
        // could not be counted as running. TearDown turns it on again for the tests that follow.
        AnimationController::setJumpToEnd(false);
        shell::renderPauser().setAnimations({&AnimationController::pauseAll, &AnimationController::resumeAll});
    }
    void TearDown() override
    {
        // Resuming comes before the callbacks are emptied, so that a pause still in force reaches
        // AnimationController::resumeAll.
        shell::renderPauser().resume();
        shell::renderPauser().setAnimations({});
        AnimationController::setJumpToEnd(true);
    }

    // Whether anything moved over four seconds of the clock: a running
    // animation, or a ticker that changed what is shown.
    bool ticks(QWidget* w)
    {
        if (AnimationController::runningCount() > 0)
            return true;
        auto* carousel = qobject_cast<widgets::BannerCarousel*>(w);
        const int before = carousel ? carousel->currentIndex() : 0;
        // Advancing by the carousel's own interval lets exactly the step that is due fall inside
        // the measurement.
        clock.advance(widgets::BannerCarousel::advanceInterval);
        QCoreApplication::processEvents();
        // The count is taken again because a carousel step may itself start an animation.
        return AnimationController::runningCount() > 0 || (carousel && carousel->currentIndex() != before);
    }

    corvanta::test::VirtualClock clock;
    widgets::RemoteImageLoader loader;
    widgets::RemoteImageLoader* previousLoader = widgets::setRemoteImageLoader(&loader);
    // The destructor body runs before the members are destroyed, so the earlier loader is back in
    // place while this one still exists.
    ~RenderPause() override { widgets::setRemoteImageLoader(previousLoader); }
};

TEST_F(RenderPause, PausedOrHiddenNothingTicks)
{
    for (const Animated& a : animatedWidgets()) {
        SCOPED_TRACE(a.name);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        QWidget* w = a.make();
        layout->addWidget(w);
        ASSERT_TRUE(widgets::test::showWindow(&window, {400, 400}));
        // This has to hold first: for a widget that never moved, the paused and hidden checks
        // below would pass without proving anything.
        ASSERT_TRUE(ticks(w)) << "shown, it moves";

        shell::renderPauser().pause();
        EXPECT_FALSE(ticks(w)) << "paused";
        shell::renderPauser().resume();
        EXPECT_TRUE(ticks(w)) << "resumed";

        window.hide();
        EXPECT_FALSE(ticks(w)) << "hidden";
        window.show();
        EXPECT_TRUE(ticks(w)) << "shown again";
    }
}

}  // namespace
}  // namespace corvanta::views
