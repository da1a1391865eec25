// The banner carousel: its height by screen width, the advance and the
// wrap, the dots, swipes by drag and trackpad, and what a tap on a banner
// may open.

#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "demo_panel.h"
#include "l10n/localized_messages.h"
#include "support/fake_url_opener.h"
#include "support/run_task.h"
#include "support/swipe_events.h"
#include "support/virtual_clock.h"
#include "widget_test_support.h"
#include "widgets/animation_controller.h"
#include "widgets/banner_carousel.h"
#include "widgets/navigator.h"
#include "widgets/remote_image.h"

namespace corvanta::widgets {
namespace {

using namespace std::chrono_literals;

// Drives the carousel on a virtual clock, with a loader of its own installed for the process. The
// member order matters: nav comes after clock, panel and loader, so it and the carousels it owns
// are destroyed before what they use.
class BannerCarouselTest : public ::testing::Test {
protected:
    // previous_ is declared last, so loader is already built when its address is handed over.
    // Jumping to the end lets the tests read a settled state without waiting for an animation.
    BannerCarouselTest() : previous_(setRemoteImageLoader(&loader)) { AnimationController::setJumpToEnd(true); }
    ~BannerCarouselTest() override
    {
        // Both settings outlive the fixture, so they are put back for the tests that follow.
        AnimationController::setJumpToEnd(false);
        setRemoteImageLoader(previous_);
    }

    BannerItem banner(int n, QString link = {}) const
    {
        return {panel.url(QStringLiteral("/images/banner-%1.png").arg(n)), std::move(link)};
    }

    // A navigator (for the snack bars) holding the carousel at the top.
    BannerCarousel* show(std::vector<BannerItem> items, int width = 680)
    {
        // The navigator owns the carousel as its child. A test that calls show() repeatedly
        // deletes the old one first, or both would lie in the same window.
        auto* carousel = new BannerCarousel(std::move(items), &nav);
        nav.resize(width, 500);
        carousel->setGeometry(0, 0, width, carousel->height());
        EXPECT_TRUE(test::showWindow(&nav, {width, 500}));
        // From the second call on the navigator is already visible, and Qt keeps a child added to
        // a visible parent hidden until it is shown.
        carousel->show();
        return carousel;
    }

    QString snackText() const
    {
        // Gives an empty string when there is no bar, so comparing with QString() checks that no
        // message is up.
        QWidget* bar = nav.findChild<QWidget*>(QStringLiteral("corvantaSnackBar"));
        if (!bar)
            return {};
        auto* label = bar->findChild<QLabel*>();
        return label ? label->text() : QString();
    }

    corvanta::test::VirtualClock clock;
    standins::DemoPanel panel;
    RemoteImageLoader loader;
    Navigator nav;

private:
    RemoteImageLoader* previous_;
};

TEST_F(BannerCarouselTest, HeightFollowsTheScreenWidth)
{
    EXPECT_EQ(BannerCarousel::heightFor(399), 130);
    EXPECT_EQ(BannerCarousel::heightFor(400), 180);
    // At 400 the layout's margins leave the carousel itself narrower than that, yet 180 is
    // expected: the width of the window decides, not the carousel's own.
    for (auto [width, height] : {std::pair{399, 130}, std::pair{400, 180}, std::pair{1200, 180}, std::pair{320, 130}}) {
        SCOPED_TRACE(width);
        QWidget window;
        auto* column = new QVBoxLayout(&window);
        auto* carousel = new BannerCarousel({banner(1)});
        column->addWidget(carousel);
        // Takes up the rest of the 500, so the layout has no reason to stretch the carousel.
        column->addStretch();
        ASSERT_TRUE(test::showWindow(&window, {width, 500}));
        EXPECT_EQ(carousel->height(), height);
    }
}

TEST_F(BannerCarouselTest, OneBannerNeitherAdvancesNorShowsDots)
{
    BannerCarousel* carousel = show({banner(1)});
    EXPECT_FALSE(carousel->showsDots());
    EXPECT_FALSE(carousel->isLooping());
    int changes = 0;
    QObject::connect(carousel, &BannerCarousel::currentIndexChanged, [&] { ++changes; });
    // Time for five advances. With one banner a wrap would end on index 0 again, so only the count
    // of changes could tell that it happened.
    clock.advance(20s);
    EXPECT_EQ(carousel->currentIndex(), 0);
    EXPECT_EQ(changes, 0);
}

TEST_F(BannerCarouselTest, ThreeBannersAdvanceEveryFourSecondsAndWrap)
{
    BannerCarousel* carousel = show({banner(1), banner(2), banner(1)});
    EXPECT_TRUE(carousel->showsDots());
    EXPECT_DOUBLE_EQ(carousel->dotSide(0), 10);
    EXPECT_DOUBLE_EQ(carousel->dotSide(1), 8);
    // 3999 ms and then 1 ms pin the interval from both sides: neither earlier nor later than 4 s.
    clock.advance(3999ms);
    EXPECT_EQ(carousel->currentIndex(), 0);
    clock.advance(1ms);
    EXPECT_EQ(carousel->currentIndex(), 1);
    EXPECT_DOUBLE_EQ(carousel->dotSide(1), 10);
    EXPECT_DOUBLE_EQ(carousel->dotSide(0), 8);
    clock.advance(4s);
    EXPECT_EQ(carousel->currentIndex(), 2);
    // The third advance goes from the last index, 2, back to 0, and the larger dot goes with it.
    clock.advance(4s);
    EXPECT_EQ(carousel->currentIndex(), 0);
    EXPECT_DOUBLE_EQ(carousel->dotSide(0), 10);
    EXPECT_DOUBLE_EQ(carousel->dotSide(2), 8);
}

TEST_F(BannerCarouselTest, APressPausesTheAdvance)
{
    BannerCarousel* carousel = show({banner(1), banner(2)});
    // Leaves 1 s of the interval, so the next advance would fall well inside the 10 s hold if the
    // press did not stop it.
    clock.advance(3s);
    QTest::mousePress(carousel, Qt::LeftButton, {}, QPoint(100, 50));
    clock.advance(10s);
    EXPECT_EQ(carousel->currentIndex(), 0);
    // Moved off the banner: no tap, and the advance starts over.
    QTest::mouseRelease(carousel, Qt::LeftButton, {}, QPoint(300, 50));
    clock.advance(3999ms);
    EXPECT_EQ(carousel->currentIndex(), 0);
    clock.advance(1ms);
    EXPECT_EQ(carousel->currentIndex(), 1);
}

TEST_F(BannerCarouselTest, ASwipeSettlesOnTheNearerBannerAndWraps)
{
    struct Case {
        const char* what;
        bool trackpad;
        int dx;  // in a carousel 680 wide
        int settles;
    };
    // Half of 680 is 340. A drag of -400 leaves the position at about 0.59, nearer to 1; -200
    // gives 0.29 and falls back to 0; +400 gives -0.59, nearer to -1, which wraps to index 2.
    const Case cases[] = {
        {"drag past half a banner to the left", false, -400, 1},
        {"drag short of half", false, -200, 0},
        {"drag to the right from the first", false, 400, 2},
        {"trackpad to the left, its glide dropped", true, -400, 1},
        {"trackpad short of half", true, -150, 0},
        {"trackpad to the right", true, 360, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BannerCarousel* carousel = show({banner(1), banner(2), banner(1)});
        int changes = 0;
        QObject::connect(carousel, &BannerCarousel::currentIndexChanged, [&] { ++changes; });
        if (c.trackpad) {
            // Integer division drops a remainder, which the last step makes up: -400 goes as -133,
            // -133 and -134.
            const int step = c.dx / 3;
            corvanta::test::trackpadSwipe(carousel, {300, 60}, {step, step, c.dx - 2 * step});
        } else {
            corvanta::test::dragBy(carousel, {340, 60}, c.dx);
        }
        EXPECT_FALSE(carousel->isSwiping());
        EXPECT_EQ(carousel->currentIndex(), c.settles);
        // After a wrap the position is given in the range of the indexes: 2 for a swipe to the
        // right from the first, not -1.
        EXPECT_DOUBLE_EQ(carousel->position(), c.settles);
        EXPECT_DOUBLE_EQ(carousel->dotSide(c.settles), 10);
        // Falling back to the same banner is no change; a wrap counts as one, not as a pass over
        // the banners between.
        EXPECT_EQ(changes, c.settles == 0 ? 0 : 1);
        delete carousel;
    }
}

TEST_F(BannerCarouselTest, TheBannersFollowADragAndTheAdvanceWaitsForIt)
{
    corvanta::test::FakeUrlOpener opener;
    // The first banner has a link so that a drag mistaken for a tap would show up in
    // opener.opened.
    BannerCarousel* carousel = show({banner(1, QStringLiteral("https://example.com/")), banner(2)});
    clock.advance(3s);
    // The last argument keeps the button down, so the held state can be looked at. 170 of 680 is a
    // quarter of a banner.
    corvanta::test::dragBy(carousel, {400, 60}, -170, 6, true);
    EXPECT_TRUE(carousel->isSwiping());
    EXPECT_DOUBLE_EQ(carousel->position(), 0.25);
    clock.advance(10s);
    EXPECT_EQ(carousel->currentIndex(), 0) << "no advance while held";
    EXPECT_DOUBLE_EQ(carousel->position(), 0.25);
    // Released where the drag ended, 400 - 170 = 230. A quarter is short of half, so the first
    // banner comes back.
    QTest::mouseRelease(carousel, Qt::LeftButton, {}, QPoint(230, 60));
    EXPECT_EQ(carousel->currentIndex(), 0);
    EXPECT_TRUE(opener.opened.empty()) << "a drag is no tap";
    // The advance starts over from the release.
    clock.advance(3999ms);
    EXPECT_EQ(carousel->currentIndex(), 0);
    clock.advance(1ms);
    EXPECT_EQ(carousel->currentIndex(), 1);
}

TEST_F(BannerCarouselTest, OneBannerStaysPutUnderASwipe)
{
    BannerCarousel* carousel = show({banner(1)});
    // As far as the drag that turns the page with three banners, but here the position does not
    // move even while held.
    corvanta::test::dragBy(carousel, {340, 60}, -400, 6, true);
    EXPECT_DOUBLE_EQ(carousel->position(), 0);
    QTest::mouseRelease(carousel, Qt::LeftButton, {}, QPoint(-60, 60));
    EXPECT_EQ(carousel->currentIndex(), 0);
}

TEST_F(BannerCarouselTest, ATapOpensOnlyWebLinks)
{
    const QString unable = l10n::LocalizedMessages().unableToOpenLink();
    struct Case {
        QString link;
        bool opens;
        QString message;
    };
    // A banner without a link ignores the tap silently. A link that is neither http nor https, or
    // has no scheme at all, is not passed to the opener and brings up the message.
    const Case cases[] = {
        {QString(), false, QString()},
        {QStringLiteral("https://example.com/offer"), true, QString()},
        {QStringLiteral("http://example.com/"), true, QString()},
        {QStringLiteral("javascript:alert(1)"), false, unable},
        {QStringLiteral("file:///etc/passwd"), false, unable},
        {QStringLiteral("/relative/path"), false, unable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        // A new opener for each case, so that opened counts this tap alone.
        corvanta::test::FakeUrlOpener opener;
        BannerCarousel* carousel = show({banner(1, c.link)});
        QTest::mouseClick(carousel, Qt::LeftButton, {}, QPoint(100, 50));
        // Stops here on a wrong count, so that opened[0] below is sure to exist.
        ASSERT_EQ(opener.opened.size(), c.opens ? 1u : 0u);
        if (c.opens) {
            EXPECT_EQ(opener.opened[0], QUrl(c.link));
        }
        EXPECT_EQ(snackText(), c.message);
        // The message has to be gone before the next case, or snackText() would find the old one.
        // The clock ends its time; the deferred delete is then sent by hand, as no event loop runs
        // here to do it.
        clock.advance(4s);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(snackText(), QString());
        delete carousel;
    }
}

TEST_F(BannerCarouselTest, ASystemThatRefusesShowsTheMessage)
{
    corvanta::test::FakeUrlOpener opener;
    // The link is a valid one, so the opener is asked once; its refusal leads to the same message
    // as a link that may not be opened.
    opener.succeeds = false;
    BannerCarousel* carousel = show({banner(1, QStringLiteral("https://example.com/"))});
    QTest::mouseClick(carousel, Qt::LeftButton, {}, QPoint(100, 50));
    EXPECT_EQ(opener.opened.size(), 1u);
    EXPECT_EQ(snackText(), l10n::LocalizedMessages().unableToOpenLink());
}

TEST_F(BannerCarouselTest, AnOversizedImageLeavesThePlainTile)
{
    BannerCarousel* carousel
        = show({{panel.url(QStringLiteral("/images/huge.png")), {}}, banner(2)});
    // Waits for the end of loading, not for success, since the first picture is expected to fail.
    // The second then shows that one failure leaves the other banners alone.
    ASSERT_TRUE(corvanta::test::processEventsUntil([&] { return !carousel->imageAt(0).isLoading() && !carousel->imageAt(1).isLoading(); }));
    EXPECT_TRUE(carousel->imageAt(0).isFailed());
    EXPECT_TRUE(carousel->imageAt(1).isLoaded());
    // Still paints: the failed banner shows as a plain tile.
    EXPECT_FALSE(carousel->grab().isNull());
}

}  // namespace
}  // namespace corvanta::widgets
