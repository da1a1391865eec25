// The frame lays the title strip over the content only on macOS 11+ in the
// mobile view; the strip drags and toggles maximisation.

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include "shell/pre_release_banner.h"
#include "shell/window_frame.h"
#include "storage/global_state.h"
#include "storage/state_notifiers.h"
#include "support/fake_window_manager.h"

using namespace corvanta;

// Builds WindowFrame and PreReleaseBanner as real widgets and reads back their geometry. The frame
// takes the system version and the view size from providers in a container, which are set before
// it is built, and it acts on the window through FakeWindowManager, whose calls list records the
// requests. The banner depends on a process-wide flag instead.
TEST(WindowFrame, ShowsTheStripOnlyAboveTenInTheMobileView)
{
    // Both conditions must hold: version 11 at width 400 has the strip, version 10 at the same
    // width has none, and neither has 14 at 1200.
    struct Case {
        int version;
        double width;
        bool strip;
    } cases[] = {{14, 400, true}, {11, 400, true}, {10, 400, false}, {14, 1200, false}};
    for (const Case& c : cases) {
        base::rx::Container container;
        container.set(storage::versionProvider, c.version);
        container.set(storage::viewSizeProvider, QSizeF(c.width, 700));
        test::FakeWindowManager wm;
        auto* content = new QLabel(QStringLiteral("content"));
        shell::WindowFrame frame(container, wm, content);
        frame.resize(int(c.width), 700);
        frame.show();
        EXPECT_EQ(frame.showsStrip(), c.strip) << c.version << " at " << c.width;
        // The strip takes 28 pixels off the top, which leaves 700 - 28 = 672 for the content.
        EXPECT_EQ(content->geometry().top(), c.strip ? 28 : 0) << "the band keeps the content clear";
        EXPECT_EQ(content->height(), c.strip ? 672 : 700);
    }
}

TEST(WindowFrame, TheFrameFollowsTheViewAndTheStripDragsAndMaximises)
{
    base::rx::Container container;
    container.set(storage::versionProvider, 14);
    container.set(storage::viewSizeProvider, QSizeF(1200, 800));
    test::FakeWindowManager wm;
    wm.maximized = true;
    wm.alwaysOnTop = true;
    shell::WindowFrame frame(container, wm, new QLabel);
    frame.resize(400, 700);
    frame.show();
    EXPECT_FALSE(frame.showsStrip());
    // The widget itself has been 400 wide since the resize, so it is the provider's size that
    // brings the strip.
    container.set(storage::viewSizeProvider, QSizeF(400, 700));
    ASSERT_TRUE(frame.showsStrip());

    shell::WindowHeader* header = frame.header();
    EXPECT_TRUE(header->isMaximized()) << "read from the window at creation";
    EXPECT_TRUE(header->isAlwaysOnTop());
    EXPECT_EQ(header->geometry(), QRect(0, 0, 400, 28));
    // Drops the calls made during setup, so what is counted below comes from the mouse.
    wm.calls.clear();
    QTest::mousePress(header, Qt::LeftButton);
    QTest::mouseRelease(header, Qt::LeftButton);
    QTest::mouseDClick(header, Qt::LeftButton);
    EXPECT_FALSE(header->isMaximized());
    QTest::mouseDClick(header, Qt::LeftButton);
    EXPECT_TRUE(header->isMaximized());
    EXPECT_EQ(wm.calls.count(QStringLiteral("startDragging")), 1) << "the press drags, a double click does not";
    // The filter matches substrings, and "unmaximize" contains "maximize", so one filter returns
    // both calls in order.
    EXPECT_EQ(wm.calls.filter(QStringLiteral("maximize")),
              (QStringList{QStringLiteral("unmaximize"), QStringLiteral("maximize")}));
}

TEST(PreReleaseBanner, CoversTheChildOnlyWhileTheFlagIsOn)
{
    storage::GlobalState& global = storage::globalState();
    const bool saved = global.isPreRelease;
    for (bool pre : {true, false}) {
        global.isPreRelease = pre;
        auto* child = new QLabel;
        shell::PreReleaseBanner banner(child);
        banner.resize(400, 300);
        banner.show();
        EXPECT_EQ(banner.showsBanner(), pre);
        EXPECT_EQ(child->geometry(), QRect(0, 0, 400, 300)) << "the child is built unchanged";
    }
    // The loop leaves the process-wide flag off, so the saved value is put back for later tests.
    global.isPreRelease = saved;
}
