/*
 * Hands a hidden main window to startApplication and checks that the call itself shows it, titles
 * it, sizes it and fills its centre.
 */
#include <QMainWindow>
#include <gtest/gtest.h>

#include "shell/start_app.h"

TEST(StartApplication, ShowsTheHostWindowWithItsSizesAndTitle)
{
    QMainWindow window;
    ASSERT_FALSE(window.isVisible());
    corvanta::shell::startApplication(&window);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Corvanta"));
    EXPECT_EQ(window.minimumSize(), QSize(380, 400));
    EXPECT_EQ(window.size(), QSize(680, 580));
    EXPECT_NE(window.centralWidget(), nullptr);
}
