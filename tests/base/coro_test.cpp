/*
 * Checks the coroutine helpers detach, whenAll, withTimeout and SingleFlight on a virtual clock,
 * so no test waits in real time. A test starts tasks that sleep on the clock, advances it by fixed
 * steps, then inspects locals which the coroutines wrote through references. QCoro tasks begin
 * running when they are called, so their timers are already pending at the first advance. The last
 * two SingleFlight tests have no clock, because their coroutines finish without suspending.
 */
#include <gtest/gtest.h>

#include "base/coro.h"
#include "support/run_task.h"
#include "support/virtual_clock.h"

using namespace std::chrono_literals;
using namespace corvanta::base;
using corvanta::test::VirtualClock;

namespace {
QCoro::Task<int> after(Millis d, int value)
{
    co_await sleepFor(d);
    co_return value;
}

// The message is taken by value so that the coroutine frame owns it across the sleep. A reference
// would dangle, since the temporary built from a literal dies at the end of the calling statement.
QCoro::Task<int> failAfter(Millis d, std::string message)
{
    co_await sleepFor(d);
    throw std::runtime_error(message);
}

// The installed sink holds this object's address, so an instance must stay where it is while it
// captures. The destructor removes the sink before the vector it writes to goes away.
struct CapturedLog {
    std::vector<std::pair<LogLevel, QString>> lines;
    CapturedLog()
    {
        setLogSink([this](LogLevel level, const QString& line) { lines.emplace_back(level, line); });
    }
    ~CapturedLog() { setLogSink({}); }
};
}  // namespace

TEST(Detach, LogsAnEscapedExceptionWithItsLabel)
{
    VirtualClock clock;
    CapturedLog log;
    detach(failAfter(10ms, "socket closed"), "connect");
    clock.advance(10ms);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].first, LogLevel::error);
    EXPECT_EQ(log.lines[0].second, QStringLiteral("[APP] connect: socket closed"));
}

// The tasks end at 300, 100 and 50 ms. "second" is thrown before "first", but the error of the
// earlier vector element is reported, and not until 300 ms.
TEST(WhenAll, RunsTogetherAndRethrowsTheFirstErrorOnlyAfterAllFinish)
{
    VirtualClock clock;
    std::vector<QCoro::Task<int>> tasks;
    tasks.push_back(after(300ms, 1));
    tasks.push_back(failAfter(100ms, "first"));
    tasks.push_back(failAfter(50ms, "second"));
    bool done = false;
    std::string error;
    // State is passed as parameters, not captured: the closure is a temporary that dies with this
    // statement, while the coroutine frame lives on and keeps its parameters. The referenced
    // locals must outlive the task.
    auto run = [](std::vector<QCoro::Task<int>> t, bool& d, std::string& e) -> QCoro::Task<> {
        try {
            co_await whenAll(std::move(t));
        } catch (const std::exception& ex) {
            e = ex.what();
        }
        d = true;
    }(std::move(tasks), done, error);
    clock.advance(299ms);
    EXPECT_FALSE(done) << "must wait for the slowest task";
    clock.advance(1ms);
    EXPECT_TRUE(done);
    EXPECT_EQ(error, "first") << "argument order decides, not finishing order";
}

TEST(WhenAll, VariadicFormReturnsEveryResult)
{
    VirtualClock clock;
    std::tuple<int, int> results{};
    auto run = [](std::tuple<int, int>& out) -> QCoro::Task<> {
        // Both sleeps overlap, so 200 ms is enough where one after the other would need 300. The
        // tuple follows argument order although the second value is ready first.
        out = co_await whenAll(after(200ms, 2), after(100ms, 1));
    }(results);
    clock.advance(200ms);
    EXPECT_EQ(results, std::make_tuple(2, 1));
}

TEST(WithTimeout, GivesTheValueOrNothingWhenLate)
{
    VirtualClock clock;
    std::optional<int> fast, slow;
    bool slowDone = false;
    auto a = [](std::optional<int>& out) -> QCoro::Task<> { out = co_await withTimeout(after(100ms, 7), 200ms); }(fast);
    auto b = [](std::optional<int>& out, bool& d) -> QCoro::Task<> {
        out = co_await withTimeout(after(500ms, 9), 200ms);
        d = true;
    }(slow, slowDone);
    // One second passes the limits and both task delays, so a late 9 would show up in slow if it
    // could still get through.
    clock.advance(1s);
    EXPECT_EQ(fast, 7);
    EXPECT_TRUE(slowDone);
    EXPECT_EQ(slow, std::nullopt);
    EXPECT_EQ(clock.pendingTimers(), 0u) << "the limit timer is cancelled once the value came";
}

TEST(WithTimeout, RethrowsTheTasksError)
{
    VirtualClock clock;
    std::string error;
    auto run = [](std::string& e) -> QCoro::Task<> {
        try {
            co_await withTimeout(failAfter(10ms, "bad"), 100ms);
        } catch (const std::exception& ex) {
            e = ex.what();
        }
    }(error);
    clock.advance(20ms);
    EXPECT_EQ(error, "bad");
}

TEST(SingleFlight, CallersInFlightShareOneRunAndTheNextCallStartsAfresh)
{
    VirtualClock clock;
    SingleFlight<int> flight;
    int started = 0;
    // The run number is part of the result: the first run gives 10, the second 20. The value a
    // caller sees therefore tells which run served it.
    auto factory = [&] {
        ++started;
        return after(100ms, started * 10);
    };
    std::vector<int> seen;
    auto caller = [](SingleFlight<int>& f, decltype(factory)& make, std::vector<int>& out) -> QCoro::Task<> {
        out.push_back(co_await f.run(make));
    };
    auto c1 = caller(flight, factory, seen);
    // The first run is still asleep here, so this caller waits for its result and the factory is
    // not called again.
    auto c2 = caller(flight, factory, seen);
    EXPECT_TRUE(flight.isRunning());
    clock.advance(100ms);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(seen, (std::vector<int>{10, 10}));
    EXPECT_FALSE(flight.isRunning());

    auto c3 = caller(flight, factory, seen);
    clock.advance(100ms);
    EXPECT_EQ(started, 2);
    EXPECT_EQ(seen.back(), 20);
}

TEST(SingleFlight, AnErrorReachesEveryWaiterAndDoesNotStick)
{
    VirtualClock clock;
    SingleFlight<int> flight;
    int errors = 0;
    auto caller = [](SingleFlight<int>& f, int& e) -> QCoro::Task<> {
        try {
            co_await f.run([] { return failAfter(10ms, "x"); });
        } catch (const std::exception&) {
            ++e;
        }
    };
    auto c1 = caller(flight, errors);
    auto c2 = caller(flight, errors);
    clock.advance(10ms);
    EXPECT_EQ(errors, 2);
    EXPECT_FALSE(flight.isRunning());
}

TEST(SingleFlight, ARunThatEndsWithoutWaitingStillGivesItsResult)
{
    SingleFlight<int> flight;
    const auto ready = [](int v) -> QCoro::Task<int> { co_return v; };
    // The unreachable co_return makes this lambda a coroutine, so the exception is stored in the
    // returned task and surfaces at co_await, not at the call.
    const auto failing = []() -> QCoro::Task<int> { throw std::runtime_error("at once"); co_return 0; };
    std::optional<int> value;
    std::string error;
    auto run = [](SingleFlight<int>& f, decltype(ready)& r, decltype(failing)& bad, std::optional<int>& v,
                  std::string& e) -> QCoro::Task<> {
        const int got = co_await f.run([&] { return r(5); });
        v = got;
        try {
            co_await f.run([&] { return bad(); });
        } catch (const std::exception& ex) {
            e = ex.what();
        }
    }(flight, ready, failing, value, error);
    EXPECT_EQ(value, 5);
    EXPECT_EQ(error, "at once");
    EXPECT_FALSE(flight.isRunning());
}

TEST(SingleFlight, AFactoryThatThrowsDoesNotBlockLaterRuns)
{
    SingleFlight<int> flight;
    bool thrown = false;
    std::optional<int> value;
    auto run = [](SingleFlight<int>& f, bool& t, std::optional<int>& v) -> QCoro::Task<> {
        try {
            // Without a co_ keyword this is an ordinary function: it throws before any task
            // exists. The flight must still reset itself, or the second run would not start and
            // give 3.
            co_await f.run([]() -> QCoro::Task<int> { throw std::runtime_error("no task"); });
        } catch (const std::exception&) {
            t = true;
        }
        const int got = co_await f.run([]() -> QCoro::Task<int> { co_return 3; });
        v = got;
    }(flight, thrown, value);
    EXPECT_TRUE(thrown);
    EXPECT_EQ(value, 3);
}
