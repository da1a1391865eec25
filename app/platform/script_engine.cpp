/*
 * Runs each script in its own QJSEngine on its own thread and returns the result as JSON text.
 * evaluateToJson() starts the thread and a watchdog timer, then awaits a completion that the
 * thread's finished handler, the watchdog or shutdown() settles. The two threads meet only in
 * RunShared, under its mutex: the script thread leaves its outcome there and the calling thread
 * asks it to stop. Runs lists the runs whose threads are not yet reaped, timed-out ones included,
 * so that exit can join them.
 */
#include "platform/script_engine.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include <QJSEngine>
#include <QJSValue>
#include <QStringList>
#include <QThread>

#include "base/coro.h"
#include "base/scheduler.h"

namespace corvanta::platform {

namespace {

// Raised before a thread starts and lowered as the last step of its run(), so it also counts
// threads that have not begun executing.
std::atomic<int> runningThreads { 0 };

// Three results are possible: failed with an error text, json with text, or neither, which stands
// for undefined.
struct Outcome {
    bool failed = false;
    std::optional<QString> json;
    QString error;
};

// What the watchdog on the calling thread and the script thread share.
struct RunShared {
    std::mutex mutex;
    QJSEngine* engine = nullptr;  // set while the script thread evaluates
    bool stopped = false;
    bool ran = false;          // the thread got to evaluate
    bool interrupted = false;  // ... and was stopped before it was done
    Outcome outcome;

    void stop()
    {
        std::lock_guard lock(mutex);
        stopped = true;
        if (engine) {
            engine->setInterrupted(true);
            interrupted = true;
        }
    }
    // The outcome of a run that ended by itself.
    std::optional<Outcome> completed()
    {
        std::lock_guard lock(mutex);
        // A thread stopped before it could evaluate leaves a default Outcome, which would
        // otherwise pass for a script that gave undefined.
        if (!ran || interrupted)
            return std::nullopt;
        return outcome;
    }
};

// Receives the settlement of a returned promise inside the script thread.
class Settler final : public QObject {
    Q_OBJECT
public:
    Settler(QJSEngine& engine, Outcome& outcome)
        : engine_(engine)
        , outcome_(outcome)
    { }

    Q_INVOKABLE void fulfilled(const QJSValue& value)
    {
        outcome_ = stringify(engine_, value);
        // Ends the exec() in ScriptThread::evaluate(), which then returns with the outcome filled
        // in.
        QThread::currentThread()->quit();
    }
    Q_INVOKABLE void rejected(const QString& error)
    {
        outcome_ = Outcome { true, std::nullopt, error };
        QThread::currentThread()->quit();
    }

    static Outcome stringify(QJSEngine& engine, const QJSValue& value)
    {
        // An object that contains itself makes JSON.stringify throw a TypeError, which becomes a
        // failed outcome. A null value gives the text "null" and so differs from undefined, which
        // gives no text.
        const QJSValue text = engine.globalObject()
                                  .property(QStringLiteral("JSON"))
                                  .property(QStringLiteral("stringify"))
                                  .call({ value });
        if (text.isError())
            return Outcome { true, std::nullopt, text.toString() };
        if (text.isUndefined())
            return Outcome {};
        return Outcome { false, text.toString(), {} };
    }

private:
    QJSEngine& engine_;
    Outcome& outcome_;
};

// Returns false for anything that is not a Promise, also for an object that merely has a then
// method; such a value is stringified as it is. String(e) turns any rejection reason into text, so
// reject(5) reports "5".
const QString awaitPromise = QStringLiteral(
    "(function (value, settler) {"
    "  if (!(value instanceof Promise)) return false;"
    "  value.then(function (v) { settler.fulfilled(v); }, function (e) { settler.rejected(String(e)); });"
    "  return true;"
    "})");

class ScriptThread final : public QThread {
public:
    ScriptThread(QString source, std::shared_ptr<RunShared> shared)
        : source_(std::move(source))
        , shared_(std::move(shared))
    {
        setObjectName(QStringLiteral("script"));
    }

protected:
    void run() override
    {
        Outcome outcome;
        {
            // Created inside run() so that engine and settler belong to the script thread. The
            // inner block destroys both, the settler first, before the outcome is published.
            QJSEngine engine;
            Settler settler(engine, outcome);
            // The settler lives on this stack; without this the engine's garbage collector could
            // take it for its own and delete it.
            QJSEngine::setObjectOwnership(&settler, QJSEngine::CppOwnership);
            if (attach(&engine)) {
                evaluate(engine, settler, outcome);
                attach(nullptr);
            }
        }
        {
            std::lock_guard lock(shared_->mutex);
            shared_->outcome = std::move(outcome);
        }
        // Lowered only after the engine is gone and the outcome is stored, and before QThread
        // emits finished.
        --runningThreads;
    }

private:
    bool attach(QJSEngine* engine)
    {
        std::lock_guard lock(shared_->mutex);
        if (shared_->stopped)
            return false;
        shared_->engine = engine;
        shared_->ran = true;
        return true;
    }

    void evaluate(QJSEngine& engine, Settler& settler, Outcome& outcome)
    {
        QStringList trace;
        const QJSValue value = engine.evaluate(source_, QString(), 1, &trace);
        // A thrown primitive is no Error object; the trace tells it apart.
        if (!trace.isEmpty() || value.isError()) {
            // For "throw 5" the value is the number 5 and only the trace is non-empty, so the
            // error reads "5". A script whose last value is an Error object fails as well, even if
            // nothing was thrown.
            outcome = Outcome { true, std::nullopt, value.toString() };
            return;
        }
        const QJSValue isPromise = engine.evaluate(awaitPromise).call({ value, engine.newQObject(&settler) });
        if (isPromise.isError()) {
            outcome = Outcome { true, std::nullopt, isPromise.toString() };
            return;
        }
        if (!isPromise.toBool()) {
            outcome = Settler::stringify(engine, value);
            return;
        }
        // Promise jobs are posted to this thread; its loop ends on settlement
        // or when the watchdog quits it (also before it started).
        exec();
    }

    QString source_;
    std::shared_ptr<RunShared> shared_;
};

QString timeoutText(std::chrono::milliseconds limit)
{
    // 1500 ms reads "1.5 seconds", 10000 ms "10 seconds".
    return QStringLiteral("The script did not finish within %1 seconds and was stopped")
        .arg(QString::number(static_cast<double>(limit.count()) / 1000.0));
}

// A run whose thread has not been reaped yet (event loop thread only).
struct Run {
    // Owned by hand: the finished handler releases it with deleteLater(), or stopAll() deletes it
    // after joining.
    ScriptThread* thread = nullptr;
    std::shared_ptr<RunShared> shared;
    base::Completion<Outcome> done;
    base::TimerHandle watchdog;
};

}  // namespace

struct JsScriptEngine::Runs {
    std::vector<std::shared_ptr<Run>> live;

    void forget(const Run* run)
    {
        std::erase_if(live, [run](const std::shared_ptr<Run>& r) { return r.get() == run; });
    }

    // Interrupts and joins every run; the threads end quickly once
    // interrupted (a promise wait ends with quit()).
    void stopAll(bool failWaiters)
    {
        // Taken out first, so a caller resumed below can start a new run without changing the list
        // being walked.
        auto runs = std::move(live);
        live.clear();
        // All runs are told to stop before the first one is waited for, so they wind down side by
        // side rather than one after another.
        for (const auto& run : runs) {
            run->watchdog.cancel();
            run->shared->stop();
            run->thread->quit();
        }
        for (const auto& run : runs) {
            run->thread->wait();
            delete run->thread;  // its queued finished handler goes with it
            if (!failWaiters)
                continue;
            if (auto outcome = run->shared->completed())
                run->done.set(std::move(*outcome));  // it ended just before
            else
                run->done.setException(std::make_exception_ptr(ScriptError("The script was stopped at exit")));
        }
    }
};

JsScriptEngine::JsScriptEngine() : runs_(std::make_shared<Runs>()) {}

JsScriptEngine::~JsScriptEngine()
{
    runs_->stopAll(false);
}

void JsScriptEngine::shutdown()
{
    runs_->stopAll(true);
}

QCoro::Task<std::optional<QString>> JsScriptEngine::evaluateToJson(QString source, std::chrono::milliseconds timeLimit)
{
    auto run = std::make_shared<Run>();
    run->shared = std::make_shared<RunShared>();
    run->thread = new ScriptThread(std::move(source), run->shared);
    std::weak_ptr<Runs> runs = runs_;
    // The thread object is the context and lives on the calling thread, while finished is emitted
    // on the script thread. The handler is therefore queued and runs on the calling event loop.
    QObject::connect(run->thread, &QThread::finished, run->thread, [runs, raw = run.get(), thread = run->thread,
                                                                    shared = run->shared, done = run->done]() mutable {
        Outcome outcome;
        {
            std::lock_guard lock(shared->mutex);
            outcome = shared->outcome;
        }
        if (auto registry = runs.lock())
            registry->forget(raw);
        // Not deleted directly, because this handler is running on a signal of that very object.
        thread->deleteLater();
        done.set(std::move(outcome));
    });
    run->watchdog = base::scheduler().singleShot(timeLimit, [thread = run->thread, shared = run->shared,
                                                             done = run->done, timeLimit]() mutable {
        shared->stop();
        thread->quit();
        // The caller gets the timeout at once, without waiting for the thread to end; the run
        // stays in the registry until its finished handler runs.
        done.setException(std::make_exception_ptr(ScriptTimeoutError(timeoutText(timeLimit).toStdString())));
    });
    runs_->live.push_back(run);
    // Counted before start(), or a very short script could lower the counter before it was raised.
    ++runningThreads;
    run->thread->start();

    auto finished = run->done.wait();
    const Outcome outcome = co_await finished;
    // The timer's callback holds the raw thread pointer, which must not be used once the thread
    // object is deleted.
    run->watchdog.cancel();
    if (outcome.failed)
        throw ScriptError(outcome.error.toStdString());
    co_return outcome.json;
}

int JsScriptEngine::activeRuns()
{
    return runningThreads.load();
}

ScriptEngine& defaultScriptEngine()
{
    static JsScriptEngine engine;
    return engine;
}

}  // namespace corvanta::platform

#include "script_engine.moc"
