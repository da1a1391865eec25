#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "base/json.h"
#include "core/override_script.h"
#include "platform/app_paths.h"
#include "platform/script_engine.h"
#include "support/run_task.h"
#include "support/virtual_clock.h"

namespace corvanta::core {
namespace {

using base::Json;
using base::parseJson;
using namespace std::chrono_literals;

Json run(const char* script, const Json& config)
{
    return test::runTask(runOverrideScript(QString::fromUtf8(script), config));
}

std::string errorOf(const char* script, const Json& config = Json::object())
{
    try {
        run(script, config);
    } catch (const platform::ScriptError& e) {
        return e.what();
    }
    return "<no error>";
}

TEST(OverrideScript, SanitizedConfigHidesServersAndProviderAddresses)
{
    const Json config = parseJson(R"({"mode": "rule",
        "proxies": [{"name": "A", "type": "ss", "server": "s.test", "password": "pw"}, {"port": 1}, "odd"],
        "proxy-providers": {"p": {"type": "http", "url": "https://x.test/sub?token=t", "path": "./p.yaml",
                                  "interval": 60}, "q": 3}})");
    EXPECT_EQ(sanitizeConfigForScript(config), parseJson(R"({"mode": "rule",
        "proxies": [{"name": "A", "type": "ss"}, {"name": "Node", "type": "ss"}, "odd"],
        "proxy-providers": {"p": {"type": "http", "interval": 60}, "q": 3}})"));
    EXPECT_EQ(config["proxies"][0]["password"], "pw");
}

TEST(OverrideScript, ResultsOfTheScript)
{
    const Json config = parseJson(R"({"port": 7890, "ratio": 1.5, "big": 4294967296, "name": "a\u2028b\u2029c"})");
    Json withProviders = config;
    withProviders["proxy-providers"] = Json::object();

    struct Case {
        const char* name;
        const char* script;
        Json expected;
    };
    const Case cases[] = {
        { "identity", "function main(config) { return config; }", withProviders },
        { "undefined", "function main(config) {}", withProviders },
        { "number", "function main(config) { return 5; }", withProviders },
        { "list", "function main(config) { return [config]; }", withProviders },
        { "changed", "function main(c) { c.port = c.port + 1; delete c.name; return c; }",
            parseJson(R"({"port": 7891, "ratio": 1.5, "big": 4294967296, "proxy-providers": {}})") },
        { "promise",
            "function main(c) { return Promise.resolve(null).then(function () { return {mode: 'direct', port: c.port}; "
            "}); }",
            parseJson(R"({"mode": "direct", "port": 7890})") },
        { "promise of undefined", "function main(c) { return Promise.resolve(); }", withProviders },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Json out = run(c.script, config);
        EXPECT_EQ(out, c.expected);
        if (out.contains("big")) {
            EXPECT_TRUE(out["port"].is_number_integer());
            EXPECT_TRUE(out["big"].is_number_integer());
            EXPECT_TRUE(out["ratio"].is_number_float());
        }
    }
}

TEST(OverrideScript, ErrorsCarryTheEnginesText)
{
    EXPECT_EQ(errorOf("function main(c) { throw new Error('boom'); }"), "Error: boom");
    EXPECT_EQ(errorOf("function main(c) { throw 'plain'; }"), "plain");
    EXPECT_EQ(errorOf("function main(c) { return missing; }"), "ReferenceError: missing is not defined");
    EXPECT_EQ(errorOf("function main(c) { return Promise.reject(new TypeError('late')); }"), "TypeError: late");
    EXPECT_NE(errorOf("function main(c) { return c"), "<no error>");
    EXPECT_NE(errorOf("function main(c) { c.self = c; return c; }"), "<no error>");
}

TEST(OverrideScript, GlobalsDoNotLeakBetweenRuns)
{
    run("var leaked = 1; function main(c) { return c; }", Json::object());
    EXPECT_EQ(run("function main(c) { return {seen: typeof leaked}; }", Json::object()),
        parseJson(R"({"seen": "undefined"})"));
}

TEST(OverrideScript, EndlessScriptsAreStopped)
{
    platform::JsScriptEngine engine;
    for (const char* source : { "while (true) {}", "new Promise(function () {})" }) {
        SCOPED_TRACE(source);
        EXPECT_THROW(
            test::runTask(engine.evaluateToJson(QString::fromUtf8(source), 300ms)), platform::ScriptTimeoutError);
        EXPECT_TRUE(test::processEventsUntil([] { return platform::JsScriptEngine::activeRuns() == 0; }));
    }
    EXPECT_EQ(test::runTask(engine.evaluateToJson(QStringLiteral("({a: 1})"), 10s)), QStringLiteral("{\"a\":1}"));
}

TEST(OverrideScript, WatchdogUsesTheTenSecondLimit)
{
    test::VirtualClock clock;
    bool finished = false;
    std::string error;
    [](bool& done, std::string& text) -> QCoro::Task<> {
        try {
            co_await runOverrideScript(QStringLiteral("function main(c) { for (;;) {} }"), Json::object());
        } catch (const platform::ScriptTimeoutError& e) {
            text = e.what();
        }
        done = true;
    }(finished, error);
    clock.advance(9999ms);
    EXPECT_FALSE(finished);
    clock.advance(1ms);
    EXPECT_TRUE(test::processEventsUntil([&] { return finished; }));
    EXPECT_EQ(error, "The script did not finish within 10 seconds and was stopped");
    EXPECT_TRUE(test::processEventsUntil([] { return platform::JsScriptEngine::activeRuns() == 0; }));
}

class ScriptFiles : public ::testing::Test {
protected:
    void SetUp() override { platform::AppPaths::setHomeOverride(root_.filePath(QStringLiteral("home"))); }
    void TearDown() override { platform::AppPaths::setHomeOverride({}); }

    QTemporaryDir root_;
    test::VirtualClock clock_;
};

TEST_F(ScriptFiles, SaveReadAndDelete)
{
    const Script script { 42, QStringLiteral("mine"), {} };
    EXPECT_EQ(getScriptPath(42), platform::appHomeDirectory() + QStringLiteral("/scripts/42.js"));
    EXPECT_EQ(test::runTask(scriptText(script)), std::nullopt);

    const Script saved = test::runTask(saveScriptText(script, QStringLiteral("function main(c) { return c; } // ✓")));
    EXPECT_EQ(saved.id, 42);
    EXPECT_EQ(saved.label, QStringLiteral("mine"));
    EXPECT_EQ(saved.lastUpdateTime.toMSecsSinceEpoch(), clock_.nowMs());
    EXPECT_EQ(test::runTask(scriptText(script)), QStringLiteral("function main(c) { return c; } // ✓"));
    EXPECT_EQ(QFile(getScriptPath(42)).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    test::runTask(saveScriptText(script, QStringLiteral("x")));
    EXPECT_EQ(test::runTask(scriptText(script)), QStringLiteral("x"));

    test::runTask(deleteScriptFile(42));
    EXPECT_FALSE(QFile::exists(getScriptPath(42)));
    test::runTask(deleteScriptFile(42));  // a missing file is fine
}

TEST_F(ScriptFiles, InvalidUtf8IsAnError)
{
    ASSERT_TRUE(QDir().mkpath(platform::appHomeDirectory() + QStringLiteral("/scripts")));
    QFile file(getScriptPath(7));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("ok \xC3\x28 bad");
    file.close();
    try {
        test::runTask(scriptText(Script { 7, {}, {} }));
        ADD_FAILURE() << "no error";
    } catch (const ScriptFileError& e) {
        EXPECT_STREQ(e.what(), "Failed to decode data using encoding 'utf-8'");
    }
}

}  // namespace
}  // namespace corvanta::core
