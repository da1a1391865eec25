/*
 * Checks that app log lines are stored between attaching and detaching the sink, and not before or
 * after, with web addresses masked.
 */
#include <vector>

#include <QDateTime>
#include <gtest/gtest.h>

#include "base/log.h"
#include "shell/app_log_sink.h"
#include "support/virtual_clock.h"

using namespace corvanta;
using corvanta::test::VirtualClock;

TEST(AppLogSink, StoresMaskedLinesOnlyWhileAttached)
{
    VirtualClock clock;
    std::vector<core::Log> stored;
    base::appLog(QStringLiteral("before the controller"));

    shell::attachAppLogSink([&](const core::Log& log) { stored.push_back(log); });
    // The whole address goes, its query included, and the upper-case scheme does not keep it from
    // being recognised.
    base::appLog(QStringLiteral("load HTTPS://panel.example/sub?token=t1 failed"), base::LogLevel::warning);
    shell::detachAppLogSink();
    base::appLog(QStringLiteral("after detach"));

    // The expected stamp is read from the virtual clock, so a passing second cannot make the two
    // differ.
    const QString time = QDateTime::fromMSecsSinceEpoch(clock.nowMs(), Qt::LocalTime)
                             .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0], (core::Log{base::LogLevel::warning, QStringLiteral("[APP] load **** failed"), time}));
}
