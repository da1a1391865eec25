/*
 * Follows override scripts from their files on disk to the configuration they return. A script
 * defines main(config), runOverrideScript runs it and turns the result back into JSON, and
 * JsScriptEngine does the evaluating under a time limit. The timing tests use a virtual clock, so
 * a limit passes only when the test advances it. Runs are counted across engines, and an engine
 * has to be shut down or destroyed before that count is expected to be zero. The file tests work
 * in a temporary home directory.
 */
#include <set>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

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

// Catches only ScriptError, so a failure of another type escapes and fails the test instead of
// being taken for a script error.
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
    // Proxies come out with name and type only, and a proxy lacking them gets Node and ss.
    // Providers lose url and path but keep interval. Entries that are not objects, here "odd" and
    // 3, pass through unchanged.
    EXPECT_EQ(sanitizeConfigForScript(config), parseJson(R"({"mode": "rule",
        "proxies": [{"name": "A", "type": "ss"}, {"name": "Node", "type": "ss"}, "odd"],
        "proxy-providers": {"p": {"type": "http", "interval": 60}, "q": 3}})"));
    // The input must stay intact, since sanitizing works on a copy.
    EXPECT_EQ(config["proxies"][0]["password"], "pw");
}

TEST(OverrideScript, ResultsOfTheScript)
{
    // The values are chosen to be awkward: 4294967296 is 2^32 and does not fit in 32 bits, and
    // U+2028 and U+2029 are allowed in JSON strings but count as line ends in older JavaScript
    // string literals.
    const Json config = parseJson(R"({"port": 7890, "ratio": 1.5, "big": 4294967296, "name": "a\u2028b\u2029c"})");
    // An empty proxy-providers object is added before main sees the config, not to its result: the
    // promise case returns a new object and gets none.
    Json withProviders = config;
    withProviders["proxy-providers"] = Json::object();

    struct Case {
        const char* name;
        const char* script;
        Json expected;
    };
    // A result that is not an object, such as 5, a list or undefined, is dropped and the config
    // passed to main is used. A returned promise is awaited first, and the same rule then applies
    // to its value.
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
        // JavaScript has a single number type, so 7890 could come back as 7890.0 and still compare
        // equal. These checks keep integers and fractions apart; the result without big skips
        // them.
        if (out.contains("big")) {
            EXPECT_TRUE(out["port"].is_number_integer());
            EXPECT_TRUE(out["big"].is_number_integer());
            EXPECT_TRUE(out["ratio"].is_number_float());
        }
    }
}

TEST(OverrideScript, ErrorsCarryTheEnginesText)
{
    // An Error object is reported as its name and message, a thrown string as it is. A rejected
    // promise is reported in the same way as a throw.
    EXPECT_EQ(errorOf("function main(c) { throw new Error('boom'); }"), "Error: boom");
    EXPECT_EQ(errorOf("function main(c) { throw 'plain'; }"), "plain");
    EXPECT_EQ(errorOf("function main(c) { return missing; }"), "ReferenceError: missing is not defined");
    EXPECT_EQ(errorOf("function main(c) { return Promise.reject(new TypeError('late')); }"), "TypeError: late");
    // Only the fact of an error is checked for a script that does not parse and for a result that
    // contains itself, which JSON cannot express; the wording is left open.
    EXPECT_NE(errorOf("function main(c) { return c"), "<no error>");
    EXPECT_NE(errorOf("function main(c) { c.self = c; return c; }"), "<no error>");
}

TEST(OverrideScript, TheEngineHasNoWayOut)
{
    // Every global is an ECMAScript built-in; none reaches files, the network
    // or the host.
    const std::set<std::string> builtIns = { "AggregateError", "Array", "ArrayBuffer", "Atomics", "BigInt",
        "BigInt64Array", "BigUint64Array", "Boolean", "DataView", "Date", "Error", "EvalError", "FinalizationRegistry",
        "Float32Array", "Float64Array", "Function", "Infinity", "Int16Array", "Int32Array", "Int8Array", "JSON", "Map",
        "Math", "NaN", "Number", "Object", "Promise", "Proxy", "RangeError", "ReferenceError", "Reflect", "RegExp",
        "Set", "SharedArrayBuffer", "String", "Symbol", "SyntaxError", "TypeError", "URIError", "URL",
        "URLSearchParams", "Uint16Array", "Uint32Array", "Uint8Array", "Uint8ClampedArray", "WeakMap", "WeakRef",
        "WeakSet", "decodeURI", "decodeURIComponent", "encodeURI", "encodeURIComponent", "escape", "eval",
        "globalThis", "isFinite", "isNaN", "parseFloat", "parseInt", "undefined", "unescape" };
    // In non-strict code, this inside a plainly called function is the global object, and
    // getOwnPropertyNames also lists properties that a for-in loop would skip. The script's own
    // main is filtered out.
    const Json names = run("function main(c) { var g = (function () { return this; })();"
                           "  return {names: Object.getOwnPropertyNames(g).filter(function (n) { return n !== 'main'; })}; }",
        Json::object())["names"];
    ASSERT_TRUE(names.is_array());
    // Guards the loop below, which would pass without checking anything if the list were empty.
    EXPECT_GT(names.size(), 20u);
    for (const Json& name : names)
        EXPECT_TRUE(builtIns.contains(name.get<std::string>())) << name;

    struct Case {
        const char* what;
        const char* script;
    };
    // typeof gives "undefined" for a name that does not exist instead of throwing, so the script
    // can return the answer. The last case takes another route to the global object, through code
    // compiled by Function.
    const Case absent[] = {
        { "XMLHttpRequest", "typeof XMLHttpRequest" },
        { "fetch", "typeof fetch" },
        { "WebSocket", "typeof WebSocket" },
        { "require", "typeof require" },
        { "Qt", "typeof Qt" },
        { "console", "typeof console" },
        { "print", "typeof print" },
        { "importScripts", "typeof importScripts" },
        { "process", "typeof process" },
        { "a global reached through Function", "typeof Function('return this')().Qt" },
    };
    for (const Case& c : absent) {
        SCOPED_TRACE(c.what);
        const std::string script = std::string("function main(c) { return {seen: ") + c.script + "}; }";
        EXPECT_EQ(run(script.c_str(), Json::object()), parseJson(R"({"seen": "undefined"})"));
    }

    QTemporaryDir dir;
    // The module really exists and is valid, so a refused import cannot be explained by a missing
    // or broken file.
    QFile module(dir.filePath(QStringLiteral("m.mjs")));
    ASSERT_TRUE(module.open(QIODevice::WriteOnly));
    module.write("export const value = 42;\n");
    module.close();
    const std::string url = QUrl::fromLocalFile(module.fileName()).toString().toStdString();
    const std::string loads[] = {
        "function main(c) { return import('" + url + "'); }",
        "function main(c) { return import('" + module.fileName().toStdString() + "'); }",
        "function main(c) { return import('http://127.0.0.1:9/m.mjs'); }",
        "import { value } from '" + url + "'; function main(c) { return {value: value}; }",
    };
    for (const std::string& script : loads) {
        SCOPED_TRACE(script);
        // A SyntaxError shows that the import form itself is refused, in both its dynamic and
        // static spelling, rather than a load being tried and failing.
        EXPECT_NE(errorOf(script.c_str()).find("SyntaxError"), std::string::npos);
    }
}

TEST(OverrideScript, NothingOneRunSetsIsSeenByTheNext)
{
    // The first run changes globals and built-ins in several ways. Each case below is a run of its
    // own and must find the original state; with a shared global object, map would return
    // 'patched' instead of [2, 4].
    run("var leaked = 1; implicit = 2; this.onThis = 3;"
        "Object.prototype.polluted = 4; Array.prototype.map = function () { return 'patched'; };"
        "JSON.parse = function () { return 'patched'; }; Math.max = function () { return 'patched'; };"
        "String.prototype.trim = function () { return 'patched'; }; Promise.resolve = null;"
        "function main(c) { return c; }",
        Json::object());
    struct Case {
        const char* what;
        const char* expression;
        Json expected;
    };
    const Case cases[] = {
        { "var", "typeof leaked", "undefined" },
        { "assignment without var", "typeof implicit", "undefined" },
        { "property of the global object", "typeof this.onThis", "undefined" },
        { "Object.prototype", "typeof ({}).polluted", "undefined" },
        { "Array.prototype", "[1, 2].map(function (x) { return x * 2; })", Json::array({ 2, 4 }) },
        { "JSON", "JSON.parse('[1]')", Json::array({ 1 }) },
        { "Math", "Math.max(1, 3)", 3 },
        { "String.prototype", "' a '.trim()", "a" },
        { "Promise", "typeof Promise.resolve", "function" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string script = std::string("function main(c) { return {seen: ") + c.expression + "}; }";
        EXPECT_EQ(run(script.c_str(), Json::object()), (Json { { "seen", c.expected } }));
    }
}

// What became of an evaluation started on the current scheduler.
struct Evaluation {
    // Set last on success and on a script error alike, so once it is true the other fields are
    // final.
    bool finished = false;
    std::optional<QString> json;
    std::string error;
    bool timedOut = false;
};

std::shared_ptr<Evaluation> evaluate(platform::ScriptEngine& engine, const char* source, std::chrono::milliseconds limit)
{
    // Owned jointly by the caller and the coroutine, so the result stays valid whichever of them
    // ends first.
    auto state = std::make_shared<Evaluation>();
    auto task = engine.evaluateToJson(QString::fromUtf8(source), limit);
    // The task and state are passed as parameters, not captured: captures live in the lambda
    // object, which is gone at the end of this statement, while parameters are kept in the
    // coroutine's frame. A QCoro task starts at once and keeps going when the returned Task is
    // dropped.
    [](QCoro::Task<std::optional<QString>> t, std::shared_ptr<Evaluation> e) -> QCoro::Task<> {
        try {
            // The timeout handler stands first, so timedOut is set even if a timeout also counts
            // as a ScriptError.
            e->json = co_await std::move(t);
        } catch (const platform::ScriptTimeoutError& error) {
            e->timedOut = true;
            e->error = error.what();
        } catch (const platform::ScriptError& error) {
            e->error = error.what();
        }
        e->finished = true;
    }(std::move(task), state);
    return state;
}

// Two ways of not ending: the loop keeps its thread busy, while the promise never settles although
// no script code is running.
const char* const endlessScripts[] = { "while (true) {}", "new Promise(function () {})" };

TEST(OverrideScript, EndlessScriptsAreStopped)
{
    test::VirtualClock clock;
    platform::JsScriptEngine engine;
    for (const char* source : endlessScripts) {
        SCOPED_TRACE(source);
        const auto run = evaluate(engine, source, 300ms);
        // One millisecond short of the 300 ms limit; the next advance reaches it exactly.
        clock.advance(299ms);
        EXPECT_FALSE(run->finished);
        clock.advance(1ms);
        EXPECT_TRUE(run->finished);
        EXPECT_TRUE(run->timedOut);
        engine.shutdown();  // joins the interrupted thread
        EXPECT_EQ(platform::JsScriptEngine::activeRuns(), 0);
    }
    // The engine can evaluate again after shutdown(). The parentheses make the braces an object
    // literal instead of a block.
    EXPECT_EQ(test::runTask(engine.evaluateToJson(QStringLiteral("({a: 1})"), 10s)), QStringLiteral("{\"a\":1}"));
}

TEST(OverrideScript, RunsStillGoingAtExitAreInterruptedAndJoined)
{
    test::VirtualClock clock;  // never advanced: no watchdog fires
    {
        platform::JsScriptEngine engine;
        std::vector<std::shared_ptr<Evaluation>> runs;
        for (const char* source : endlessScripts)
            runs.push_back(evaluate(engine, source, 10s));
        // Both runs are in progress at once, so the engine does not wait for one endless script
        // before starting the next.
        EXPECT_EQ(platform::JsScriptEngine::activeRuns(), 2);
        engine.shutdown();
        EXPECT_EQ(platform::JsScriptEngine::activeRuns(), 0);
        // The event loop is not run in between, so shutdown() itself must have resumed the waiting
        // coroutines with this error before it returned.
        for (const auto& run : runs) {
            EXPECT_TRUE(run->finished);
            EXPECT_EQ(run->error, "The script was stopped at exit");
        }
    }
    {
        platform::JsScriptEngine engine;
        // The returned states are dropped on purpose; the copy held by each coroutine keeps them
        // alive until the engine is destroyed.
        for (const char* source : endlessScripts)
            evaluate(engine, source, 10s);
    }  // the destructor joins
    EXPECT_EQ(platform::JsScriptEngine::activeRuns(), 0);
    QCoreApplication::processEvents();  // nothing queued for the joined threads runs
}

TEST(OverrideScript, WatchdogUsesTheTenSecondLimit)
{
    test::VirtualClock clock;
    platform::JsScriptEngine engine;
    bool finished = false;
    std::string error;
    // References are enough here because the coroutine ends while the engine and both locals still
    // exist.
    [](platform::ScriptEngine& e, bool& done, std::string& text) -> QCoro::Task<> {
        try {
            // No limit is passed, so the ten seconds checked below come from runOverrideScript:
            // 9999 ms is too early, and one more ends the run.
            co_await runOverrideScript(QStringLiteral("function main(c) { for (;;) {} }"), Json::object(), e);
        } catch (const platform::ScriptTimeoutError& ex) {
            text = ex.what();
        }
        done = true;
    }(engine, finished, error);
    clock.advance(9999ms);
    EXPECT_FALSE(finished);
    clock.advance(1ms);
    EXPECT_TRUE(finished);
    EXPECT_EQ(error, "The script did not finish within 10 seconds and was stopped");
    engine.shutdown();
    EXPECT_EQ(platform::JsScriptEngine::activeRuns(), 0);
}

// Sends the script files to a temporary home directory. The override is static and outlives the
// fixture, so TearDown clears it before the directory is removed; otherwise later tests would be
// left with a path that no longer exists.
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
    // A script that has no file yet reads as nullopt, not as an error.
    EXPECT_EQ(test::runTask(scriptText(script)), std::nullopt);

    // The check mark is outside ASCII, so reading the text back also tests the encoding.
    const Script saved = test::runTask(saveScriptText(script, QStringLiteral("function main(c) { return c; } // ✓")));
    EXPECT_EQ(saved.id, 42);
    EXPECT_EQ(saved.label, QStringLiteral("mine"));
    // Exact equality works because the virtual clock stands still between the save and this line.
    EXPECT_EQ(saved.lastUpdateTime.toMSecsSinceEpoch(), clock_.nowMs());
    EXPECT_EQ(test::runTask(scriptText(script)), QStringLiteral("function main(c) { return c; } // ✓"));
    EXPECT_EQ(QFile(getScriptPath(42)).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);

    // The new text is shorter than the old, so leftovers of the earlier content would show up in
    // the next read.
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
    // The bytes are written directly to get an invalid sequence: 0xC3 opens a two-byte character,
    // but 0x28 is not a continuation byte, which must lie between 0x80 and 0xBF.
    file.write("ok \xC3\x28 bad");
    file.close();
    try {
        test::runTask(scriptText(Script { 7, {}, {} }));
        // Without this the test would pass silently if the bad bytes were accepted.
        ADD_FAILURE() << "no error";
    } catch (const ScriptFileError& e) {
        EXPECT_STREQ(e.what(), "Failed to decode data using encoding 'utf-8'");
    }
}

}  // namespace
}  // namespace corvanta::core
