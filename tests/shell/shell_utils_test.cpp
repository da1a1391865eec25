/*
 * Checks helpers for the proxy export line, random strings, colour darkening and insets by
 * comparing their results with fixed values or ranges. The copy helper is a task, so it is run to
 * its end before the clipboard is read back. The inset checks also cover values kept from the
 * first call, which makes the order of those calls matter.
 */
#include <QClipboard>
#include <QGuiApplication>
#include <gtest/gtest.h>

#include "shell/shell_utils.h"
#include "support/run_task.h"

using namespace corvanta;

TEST(ProxyEnvironment, TextPointsAtTheMixedPort)
{
    EXPECT_EQ(shell::proxyEnvironmentText(7890), QStringLiteral("export all_proxy=http://127.0.0.1:7890"));
    test::runTask(shell::copyProxyEnvironment(7890));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("export all_proxy=http://127.0.0.1:7890"));
}

TEST(RandomString, LengthAndAlphabet)
{
    for (int round = 0; round < 200; ++round) {
        const QString s = shell::randomString();
        ASSERT_GE(s.size(), 10);
        ASSERT_LE(s.size(), 190);
        for (QChar c : s) {
            const char16_t u = c.unicode();
            const bool ascii = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9');
            ASSERT_TRUE(ascii || (u >= 0x4E00 && u <= 0x9FA5)) << int(u);
        }
    }
}

TEST(Darken, AmountRules)
{
    const QColor base = QColor::fromHslF(0.5f, 0.6f, 0.3f, 0.8f);
    EXPECT_EQ(shell::darken(base, 0), base);
    EXPECT_EQ(shell::darken(base, -5), base);
    EXPECT_EQ(shell::darken(base, 101), QColor(0, 0, 0));
    // The amount is taken off as points of lightness, not as a share: 0.3 less 0.5 stops at 0, and
    // below 0.6 less 0.1 gives 0.5.
    EXPECT_NEAR(shell::darken(base, 50).toHsl().lightnessF(), 0.0, 1e-3);

    const QColor lighter = shell::darken(QColor::fromHslF(0.25f, 0.5f, 0.6f), 10).toHsl();
    EXPECT_NEAR(lighter.lightnessF(), 0.5, 1e-3);
    EXPECT_NEAR(lighter.hslHueF(), 0.25, 1e-3);
    EXPECT_NEAR(lighter.hslSaturationF(), 0.5, 1e-3);
    EXPECT_NEAR(shell::darken(QColor(128, 128, 128)).toHsl().lightnessF(), 128.0 / 255 - 0.1, 2e-3);  // a grey
    EXPECT_NEAR(shell::darken(base, 10).alphaF(), 0.8, 1e-3);
}

TEST(Insets, ScaledOnceByTheTextScale)
{
    EXPECT_EQ(shell::contentInsetsFor(0.8), QMarginsF(16, 24, 8, 8));  // never smaller than the base
    // Half of the text scale's growth reaches the insets: 1.4 gives a factor of 1.2, so 16 becomes
    // 19.2.
    EXPECT_EQ(shell::contentInsetsFor(1.4), QMarginsF(19.2, 28.8, 9.6, 9.6));
    EXPECT_EQ(shell::cardInsetsFor(1.2), QMarginsF(17.6, 17.6, 17.6, 17.6));

    // This has to be the process's first cardInsets call, because the first scale passed is the
    // one that sticks.
    const QMarginsF first = shell::cardInsets(1.4);
    EXPECT_EQ(first, shell::cardInsetsFor(1.4));
    EXPECT_EQ(shell::cardInsets(1.0), first);  // a later scale change does not move them
    EXPECT_EQ(shell::contentInsets(1.0), shell::contentInsetsFor(1.0));
    EXPECT_EQ(shell::contentInsets(1.4), shell::contentInsetsFor(1.0));
}
