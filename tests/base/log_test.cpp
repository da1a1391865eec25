/*
 * Checks that log text has its web addresses masked, and that the log sink receives prefixed lines
 * on the main thread even when a worker writes them. The second test needs a running application
 * object and event loop to receive the worker's line.
 */
#include <thread>

#include <QThread>
#include <gtest/gtest.h>

#include "base/log.h"
#include "support/run_task.h"

using namespace corvanta::base;

TEST(MaskLogText, MasksWebAddresses)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // A match ignores case and ends before white space, a double quote, a closing parenthesis or
    // an angle bracket, so the surrounding punctuation survives.
    const Case cases[] = {
        {"fetch https://panel.example/api?token=abc done", "fetch **** done"},
        {"two http://a.b/x and HTTPS://C.D/y", "two **** and ****"},
        {"quoted \"https://a.b/c\" (http://x.y/z)", "quoted \"****\" (****)"},
        {"<https://a.b/c>", "<****>"},
        {"only capitals HTTPS://A.B/C?token=t", "only capitals ****"},
        {"no address here", "no address here"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(maskLogText(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(AppLog, SinkGetsPrefixedMaskedLinesOnTheMainThread)
{
    std::vector<std::pair<LogLevel, QString>> lines;
    std::vector<bool> onMain;
    // The lambda writes to locals without a lock. This works because calls arrive on the main
    // thread, which onMain verifies.
    setLogSink([&](LogLevel level, const QString& line) {
        lines.emplace_back(level, line);
        onMain.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
    });
    appLog(QStringLiteral("get https://x.y/z failed"), LogLevel::warning);
    std::thread([] { appLog(QStringLiteral("from a worker")); }).join();
    EXPECT_TRUE(corvanta::test::processEventsUntil([&] { return lines.size() == 2; }));
    // Removed while the captured locals still exist. The line logged next must not be delivered,
    // so the count stays at 2.
    setLogSink({});
    appLog(QStringLiteral("after detach"));

    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], std::make_pair(LogLevel::warning, QStringLiteral("[APP] get **** failed")));
    EXPECT_EQ(lines[1], std::make_pair(LogLevel::info, QStringLiteral("[APP] from a worker")));
    EXPECT_EQ(onMain, (std::vector<bool>{true, true}));
}
