// Reopen of the hidden main window.

#include <gtest/gtest.h>

#include "host/main_window.h"

using corvanta::host::MainWindow;

// Puts a window into a hidden or minimised state, sends it a reopen request and checks whether it
// came to the screen. The caller's flag decides: when it says another window is visible, a hidden
// window stays hidden.
TEST(MainWindow, ReopenShowsTheWindowOnlyWhenNoneIsOnScreen)
{
    struct Case {
        const char* what;
        Qt::WindowStates state;
        bool shown;
        bool hasVisibleWindows;
        bool visibleAfter;
    };
    const Case cases[] = {
        {"hidden", Qt::WindowNoState, false, false, true},
        {"minimised", Qt::WindowMinimized, true, false, true},
        {"another window is on screen", Qt::WindowNoState, false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainWindow window;
        window.setWindowState(c.state);
        if (c.shown)
            window.show();
        // Holds for the minimised case too: a window that is shown but minimised does not count as
        // visible.
        EXPECT_EQ(MainWindow::hasVisibleWindows(), false);
        window.handleReopen(c.hasVisibleWindows);
        EXPECT_EQ(window.isVisible(), c.visibleAfter);
        EXPECT_FALSE(window.isMinimized());
        EXPECT_EQ(MainWindow::hasVisibleWindows(), c.visibleAfter);
    }
}
