/*
 * Runs each test with its own temporary home, record file and clock, and collects what happens on
 * both sides of the bridge. SetUp publishes the paths through the process environment, so
 * useScenario has to come before startCore: a child process receives its environment when it is
 * started. startCore builds the service and its controller and runs the start task to its end. The
 * core's side is read back from the record file, while the service's side arrives in events and
 * logs. TearDown ends the service first and only then undoes the process-wide settings.
 */
#pragma once
// A CoreService against the real stand-in core, in a private temporary
// directory, on a virtual clock: timers move only when a test advances them,
// while the child process and the socket run in real time.

#include <memory>
#include <optional>
#include <vector>

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "base/json.h"
#include "base/log.h"
#include "core/core_controller.h"
#include "core/core_event_dispatcher.h"
#include "core/core_service.h"
#include "platform/app_paths.h"
#include "support/run_task.h"
#include "support/virtual_clock.h"

namespace corvanta::test {

// Holds what a started task produces, for tests that advance the clock
// while it runs.
template <typename T>
struct Launched {
    // Empty while the task runs and also after it threw, so check done before reading it. When T
    // is itself an optional, this outer level only says that the task returned.
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
};

template <typename T>
std::shared_ptr<Launched<T>> launch(QCoro::Task<T> task)
{
    auto state = std::make_shared<Launched<T>>();
    // The lambda captures nothing and takes both objects as parameters: parameters move into the
    // coroutine frame, whereas captures would die with the temporary lambda at the first
    // suspension. The shared state lets the test and the coroutine finish in either order.
    [](QCoro::Task<T> t, std::shared_ptr<Launched<T>> s) -> QCoro::Task<> {
        try {
            s->value.emplace(co_await std::move(t));
        } catch (...) {
            s->error = std::current_exception();
        }
        // Set last on both paths, so a test that sees done finds value or error already in place.
        s->done = true;
    }(std::move(task), state);
    return state;
}

struct RecordedEvent {
    core::CoreEventType type;
    QString text;  // payload, proxy name or message
};

class EventCollector : public core::CoreEventListener {
public:
    void onLog(const core::Log& log) override { events.push_back({core::CoreEventType::log, log.payload}); }
    void onDelay(const core::Delay& delay) override { events.push_back({core::CoreEventType::delay, delay.name}); }
    void onLoaded(const QString& name) override { events.push_back({core::CoreEventType::loaded, name}); }
    void onCrash(const QString& message) override { events.push_back({core::CoreEventType::crash, message}); }
    // Matches type and the whole text; order and repeats are not looked at.
    bool has(core::CoreEventType type, const QString& text) const
    {
        for (const auto& e : events) {
            if (e.type == type && e.text == text)
                return true;
        }
        return false;
    }
    std::vector<RecordedEvent> events;
};

class CoreFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        home = dir.filePath(QStringLiteral("home"));
        platform::AppPaths::setHomeOverride(home);
        platform::ensurePrivateDirectory(home);
        recordPath = dir.filePath(QStringLiteral("record.jsonl"));
        qputenv("TESSAVO_RECORD", recordPath.toUtf8());
        // The environment belongs to the whole test process, so a scenario set earlier must not
        // reach this test's core.
        qunsetenv("TESSAVO_SCENARIO");
        // The sink captures this fixture, which is why TearDown has to replace it before the
        // fixture is destroyed.
        base::setLogSink([this](base::LogLevel level, const QString& line) { logs.push_back({level, line}); });
        dispatcher.addListener(&events);
    }

    void TearDown() override
    {
        if (service) {
            // Returns once every core has ended: after SIGKILL for one that ignores SIGTERM.
            auto shutdown = launch(service->shutdownCore());
            // Virtual time releases the shutdown timers at once; the wait below then gives the
            // real child process time to exit.
            clock.advance(std::chrono::seconds(3));
            EXPECT_TRUE(processEventsUntil([&] { return shutdown->done; }));
            EXPECT_EQ(service->liveProcessCount(), 0u);
            // The controller was built on a reference to the service, so it goes first.
            controller.reset();
            service.reset();
        }
        dispatcher.removeListener(&events);
        base::setLogSink({});
        platform::AppPaths::setHomeOverride({});
        qunsetenv("TESSAVO_RECORD");
        qunsetenv("TESSAVO_SCENARIO");
    }

    void useScenario(const base::Json& scenario)
    {
        const QString path = dir.filePath(QStringLiteral("scenario.json"));
        QFile file(path);
        // A failed ASSERT leaves only this helper, not the calling test.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(base::dumpJson(scenario)));
        file.close();
        qputenv("TESSAVO_SCENARIO", path.toUtf8());
    }

    core::CoreService& makeService(core::CoreServiceOptions options = {})
    {
        if (options.corePath.isEmpty())
            options.corePath = QStringLiteral(TESSAVO_CORE_PATH);
        // The socket path and dispatcher replace whatever the caller passed; a core path given by
        // the caller is kept.
        options.socketPath = dir.filePath(QStringLiteral("core.sock"));
        options.dispatcher = &dispatcher;
        service = std::make_unique<core::CoreService>(options);
        controller = std::make_unique<core::CoreController>(*service);
        return *service;
    }

    // Starts the core and waits for its connection.
    core::CoreService& startCore(core::CoreServiceOptions options = {})
    {
        makeService(options);
        runTask(service->startCoreService());
        return *service;
    }

    // Every line the stand-in recorded, of every core process.
    std::vector<base::Json> records() const
    {
        std::vector<base::Json> lines;
        QFile file(recordPath);
        // No record file yet counts as no records.
        if (!file.open(QIODevice::ReadOnly))
            return lines;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (!line.isEmpty())
                lines.push_back(base::parseJson(line.toStdString()));
        }
        return lines;
    }

    // The records of one type, in order.
    std::vector<base::Json> recordsOf(const std::string& type) const
    {
        std::vector<base::Json> out;
        // records() returns a fresh vector, so its elements can be moved out.
        for (base::Json& r : records()) {
            if (r.value("type", "") == type)
                out.push_back(std::move(r));
        }
        return out;
    }

    // The requests the core received for method, in order.
    std::vector<base::Json> requestsFor(const std::string& method) const
    {
        std::vector<base::Json> out;
        for (const base::Json& r : records()) {
            // The type is checked first because at() throws on a record without a request.
            if (r.value("type", "") == "request" && r.at("request").value("method", "") == method)
                out.push_back(r.at("request"));
        }
        return out;
    }

    bool logged(base::LogLevel level, const QString& part) const
    {
        for (const auto& [l, line] : logs) {
            if (l == level && line.contains(part))
                return true;
        }
        return false;
    }

    // Any request answered means every earlier line has been handled.
    void roundTrip() { runTask(service->getIsInit()); }

    // Members are destroyed in reverse order, so the controller and service go before the
    // dispatcher, directory and clock declared above them.
    VirtualClock clock;
    QTemporaryDir dir;
    QString home;
    QString recordPath;
    core::CoreEventDispatcher dispatcher;
    EventCollector events;
    std::vector<std::pair<base::LogLevel, QString>> logs;
    std::unique_ptr<core::CoreService> service;
    std::unique_ptr<core::CoreController> controller;
};

}  // namespace corvanta::test
