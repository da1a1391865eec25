/*
 * Tests how byte counts become a short value with a unit, and how log entries are filtered,
 * compared and exported. The traffic tables fix the rounding for the normal and the tray form,
 * which differ. The log tests build entries through one helper and check results by content and
 * order.
 */
#include <gtest/gtest.h>

#include "core/logs_state.h"
#include "core/traffic_show.h"
#include "support/run_task.h"

using namespace corvanta;
using namespace corvanta::core;

namespace {
// The time is the same for each entry, so entries differ only in level and payload, and the export
// test can spell out its text in full.
Log log(LogLevel level, const char* payload)
{
    return Log{level, QString::fromUtf8(payload), QStringLiteral("2024-05-01 10:00:00")};
}
}  // namespace

TEST(TrafficShow, BuildTable)
{
    const double kb = 1024;
    struct Case {
        double bytes;
        const char* value;
        const char* unit;
    };
    // A unit is left only at a full 1024, so 1023 stays in B. The value is rounded to one decimal:
    // 1100 / 1024 is about 1.074 and gives 1.1.
    const Case cases[] = {
        {0, "0", "B"},
        {1023, "1023", "B"},
        {1024, "1", "KB"},
        {1536, "1.5", "KB"},
        {1100, "1.1", "KB"},
        {1075, "1", "KB"},  // 1.0498 is written 1.0, then the zero and the point go
        {2.5 * kb, "2.5", "KB"},
        {1048576, "1", "MB"},
        {10.25 * kb * kb * kb, "10.3", "GB"},  // an exact tie rounds up
        {kb * kb * kb * kb * kb, "1024", "TB"},  // nothing above TB
    };
    for (const auto& c : cases) {
        EXPECT_EQ(buildTrafficShow(c.bytes), (TrafficShow{QString::fromUtf8(c.value), QString::fromUtf8(c.unit)}))
            << c.bytes;
    }
    EXPECT_EQ(buildTrafficShow(base::Number(std::int64_t{1536})).value, QStringLiteral("1.5"));
}

TEST(TrafficShow, TrayTable)
{
    struct Case {
        double bytes;
        const char* value;
        const char* unit;
    };
    // The tray form has no decimals and its unit starts with a space. 1500 / 1024 is about 1.46
    // and gives 1, while 1536 / 1024 is exactly 1.5 and gives 2.
    const Case cases[] = {
        {0, "0", " B"},
        {1536, "2", " KB"},  // halves away from zero
        {1500, "1", " KB"},
        {1023, "1023", " B"},
        {3.4 * 1024 * 1024, "3", " MB"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(buildTrayTrafficShow(c.bytes),
                  (TrafficShow{QString::fromUtf8(c.value), QString::fromUtf8(c.unit)}))
            << c.bytes;
    }
}

TEST(LogsState, FilterTable)
{
    // The cases refer to these entries by index. The last one has WARNING in its payload but the
    // level error, which separates a match on the level from a match on the text.
    const std::vector<Log> logs = {
        log(LogLevel::info, "[DNS] resolved example.org"),
        log(LogLevel::warning, "dns timeout"),
        log(LogLevel::warning, "Rule set loaded"),
        log(LogLevel::info, "started"),
        log(LogLevel::error, "WARNING: DNS down"),
    };
    struct Case {
        std::vector<QString> keywords;
        const char* query;
        std::vector<int> kept;
    };
    // An entry must satisfy each keyword, so warning together with info keeps nothing, while a
    // repeated keyword changes nothing. Keywords are case-sensitive; the query is not, and it
    // looks at both the level name and the payload.
    const Case cases[] = {
        {{}, "", {0, 1, 2, 3, 4}},
        {{QStringLiteral("warning")}, "", {1, 2}},
        {{QStringLiteral("warning")}, "DNS", {1}},  // the level name holds no dns
        {{}, "inf", {0, 3}},  // the level name matches without the payload
        {{}, "warn", {1, 2, 4}},  // level names, and a payload in capitals
        {{QStringLiteral("warning"), QStringLiteral("info")}, "", {}},
        {{QStringLiteral("warning"), QStringLiteral("warning")}, "", {1, 2}},
        {{QStringLiteral("Warning")}, "", {}},
    };
    for (const auto& c : cases) {
        std::vector<Log> expected;
        for (int i : c.kept)
            expected.push_back(logs[static_cast<std::size_t>(i)]);
        EXPECT_EQ(filterLogs(LogsState{.logs = logs, .keywords = c.keywords, .query = QString::fromUtf8(c.query)}),
                  expected)
            << c.query;
    }
}

TEST(LogsState, StartsEmptyAndComparesByContent)
{
    const LogsState start;
    EXPECT_TRUE(start.logs.empty());
    EXPECT_TRUE(start.keywords.empty());
    EXPECT_EQ(start.query, QString());
    EXPECT_TRUE(start.autoScrollToEnd);

    LogsState a;
    a.logs = {log(LogLevel::info, "a"), log(LogLevel::error, "b")};
    a.keywords = {QStringLiteral("info")};
    LogsState b = a;
    // Builds the entries afresh, so equality has to come from their contents and not from string
    // data shared with a.
    b.logs = {log(LogLevel::info, "a"), log(LogLevel::error, "b")};
    EXPECT_EQ(a, b);
    b.logs[1].payload = QStringLiteral("c");
    EXPECT_NE(a, b);
}

TEST(LogsState, ExportText)
{
    EXPECT_EQ(buildLogsExportText({}), QString());
    const std::vector<Log> logs = {log(LogLevel::info, "one two"), log(LogLevel::warning, "")};
    // Entries are joined by a newline, with none after the last.
    const QString expected = QStringLiteral(
        "Log(logLevel: LogLevel.info, payload: one two, dateTime: 2024-05-01 10:00:00)\n"
        "Log(logLevel: LogLevel.warning, payload: , dateTime: 2024-05-01 10:00:00)");
    EXPECT_EQ(buildLogsExportText(logs), expected);
    EXPECT_EQ(test::runTask(logsExportText(logs)), expected);
}
