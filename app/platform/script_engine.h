#pragma once
// The JavaScript engine that override scripts run in. Every run gets an
// engine of its own on a thread of its own, so nothing a script defines
// survives it and an endless script never blocks the event loop; a watchdog
// stops a run that outlasts its limit.
//
//   std::optional<QString> json = co_await defaultScriptEngine().evaluateToJson(source, 10s);

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>

#include <QString>
#include <qcoro/qcorotask.h>

namespace corvanta::platform {

// A script that threw or failed to parse; the message is the engine's error
// text ("ReferenceError: x is not defined").
class ScriptError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A run stopped by the watchdog.
class ScriptTimeoutError : public ScriptError {
public:
    using ScriptError::ScriptError;
};

class ScriptEngine {
public:
    virtual ~ScriptEngine() = default;
    // Evaluates source; when its last expression yields a promise, awaits its
    // settlement. Returns JSON.stringify of the resulting value, or none when
    // that gives undefined (undefined itself, a function). Throws ScriptError
    // for an exception or a rejected promise, ScriptTimeoutError when the
    // run has not ended within timeLimit (on the current scheduler).
    virtual QCoro::Task<std::optional<QString>> evaluateToJson(QString source, std::chrono::milliseconds timeLimit) = 0;
};

// QJSEngine, one per run on a thread that runs the promise jobs. A run's
// thread is never destroyed while it runs: it is deleted once it ended, and
// shutdown() or the destructor interrupts and joins the ones still going.
class JsScriptEngine final : public ScriptEngine {
public:
    JsScriptEngine();
    // Interrupts and joins the runs still going; their callers are left waiting.
    ~JsScriptEngine() override;
    JsScriptEngine(const JsScriptEngine&) = delete;
    JsScriptEngine& operator=(const JsScriptEngine&) = delete;

    QCoro::Task<std::optional<QString>> evaluateToJson(QString source, std::chrono::milliseconds timeLimit) override;

    // Interrupts every run still going and joins its thread (for the exit
    // sequence); a caller still awaiting one gets a ScriptError.
    void shutdown();

    // Script threads still running, stopped ones included until they end.
    static int activeRuns();

private:
    struct Runs;
    std::shared_ptr<Runs> runs_;
};

// The process-wide engine.
ScriptEngine& defaultScriptEngine();

}  // namespace corvanta::platform
