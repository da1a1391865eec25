// The window manager over a real (offscreen) main window, and the OS version
// the app runs as.

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMainWindow>
#include <gtest/gtest.h>

#include "platform/device_info.h"
#include "platform/window_manager.h"
#include "support/virtual_clock.h"

using namespace std::chrono_literals;
using namespace corvanta;

namespace {

// Keeps the event names in order and with repeats, so tests can compare sequences as well as
// counts.
struct Recorder final : platform::WindowListener {
    QStringList events;
    void onWindowEvent(const QString& name) override { events << name; }
};

// Member order matters: the window must exist before wm takes its address, and it is destroyed
// after wm. The recorder is destroyed before wm, so TearDown takes it off the listener list first.
struct QtWindow : ::testing::Test {
    test::VirtualClock clock;
    QMainWindow window;
    platform::QtWindowManager wm{&window};
    Recorder recorder;

    void SetUp() override { wm.addListener(&recorder); }
    void TearDown() override { wm.removeListener(&recorder); }
    // Sends the close event directly, which reports the verdict without hiding the window as
    // close() would. A new event counts as accepted, so false means that a handler ignored it.
    bool closeAccepted()
    {
        QCloseEvent event;
        QCoreApplication::sendEvent(&window, &event);
        return event.isAccepted();
    }
};

}  // namespace

TEST_F(QtWindow, PreventCloseTurnsTheCloseButtonIntoTheEvent)
{
    wm.setPreventClose(true);
    EXPECT_FALSE(closeAccepted());
    EXPECT_EQ(recorder.events, QStringList{QStringLiteral("close")});
    wm.setPreventClose(false);
    recorder.events.clear();
    EXPECT_TRUE(closeAccepted());
    EXPECT_TRUE(recorder.events.isEmpty());
}

TEST_F(QtWindow, ReadyToShowAppliesTheSizesAndResizedFollowsTheLastResize)
{
    bool ready = false;
    wm.waitUntilReadyToShow({{700, 600}, {380, 400}}, [&] { ready = true; });
    // The callback has already run when the call returns; no event loop turn is needed.
    EXPECT_TRUE(ready);
    EXPECT_EQ(window.minimumSize(), QSize(380, 400));
    EXPECT_EQ(wm.getSize(), QSizeF(700, 600));
    EXPECT_FALSE(window.isVisible()) << "sizing does not show";

    window.show();
    // Showing the window can raise events of its own, which would spoil the counts below.
    recorder.events.clear();
    wm.setSize({800, 500});
    QCoreApplication::processEvents();
    clock.advance(150ms);
    wm.setSize({820, 510});
    QCoreApplication::processEvents();
    // The resizes come at 0 and 150 ms, so this is 349 ms: past 200 ms from the first, but 199 ms
    // from the second. Nothing may be reported yet, because every resize restarts the wait. The
    // next millisecond completes it.
    clock.advance(199ms);
    EXPECT_FALSE(recorder.events.contains(QStringLiteral("resized")));
    clock.advance(1ms);
    EXPECT_EQ(recorder.events.count(QStringLiteral("resize")), 2);
    EXPECT_EQ(recorder.events.count(QStringLiteral("resized")), 1);
    EXPECT_EQ(wm.getSize(), QSizeF(820, 510));
}

TEST_F(QtWindow, StateChangesBecomeTheirEvents)
{
    window.show();
    QCoreApplication::processEvents();
    recorder.events.clear();
    wm.maximize();
    QCoreApplication::processEvents();
    EXPECT_TRUE(wm.isMaximized());
    wm.unmaximize();
    QCoreApplication::processEvents();
    window.setWindowState(Qt::WindowMinimized);
    window.setWindowState(Qt::WindowNoState);
    QStringList states;
    // Maximizing also changes the geometry, so resize and move events may be mixed in and are left
    // out of the comparison.
    for (const QString& e : recorder.events)
        if (e != QLatin1String("resize") && e != QLatin1String("move"))
            states << e;
    // Both returns end in the normal state, but the event depends on where the window came from:
    // unmaximize after maximized, restore after minimized.
    EXPECT_EQ(states, (QStringList{"maximize", "unmaximize", "minimize", "restore"}));
    wm.setMaximizable(false);
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(wm.isAlwaysOnTop());
}

TEST(DeviceInfo, RunsAsFourteenUnlessOverridden)
{
    // The variable belongs to the whole process, so it is cleared before the default is checked
    // and again at the end, to keep other tests unaffected.
    qunsetenv("CORVANTA_OS_MAJOR_VERSION");
    EXPECT_EQ(platform::macOsInfo().majorVersion, 14);
    qputenv("CORVANTA_OS_MAJOR_VERSION", "10");
    EXPECT_EQ(platform::macOsInfo().majorVersion, 10);
    // A value that is not a number raises an error and does not fall back to 14.
    qputenv("CORVANTA_OS_MAJOR_VERSION", "ten");
    EXPECT_THROW(platform::macOsInfo(), std::runtime_error);
    qunsetenv("CORVANTA_OS_MAJOR_VERSION");
    EXPECT_FALSE(platform::dynamicAccentColor().has_value());
}
