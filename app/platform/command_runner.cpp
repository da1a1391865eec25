#include "platform/command_runner.h"

#include <memory>
#include <variant>

#include <QDir>
#include <QProcess>

#include "base/coro.h"
#include "base/scheduler.h"
#include "platform/delete_later.h"

namespace corvanta::platform {

namespace {
CommandResult collect(QProcess& process, bool timedOut)
{
    CommandResult result;
    result.standardOutput = QString::fromUtf8(process.readAllStandardOutput());
    result.standardError = QString::fromUtf8(process.readAllStandardError());
    if (timedOut)
        result.failure = CommandFailure::timedOut;
    else if (process.error() == QProcess::FailedToStart)
        result.failure = CommandFailure::failedToStart;
    else if (process.exitStatus() == QProcess::CrashExit)
        result.failure = CommandFailure::crashed;
    else
        result.failure = CommandFailure::none;
    result.exitCode = result.failure == CommandFailure::none ? process.exitCode() : -1;
    return result;
}
}  // namespace

QCoro::Task<CommandResult> ProcessCommandRunner::run(QString program, QStringList arguments,
                                                     std::chrono::milliseconds timeout)
{
    // A bare name would be looked up in PATH; tools are only ever run by path.
    if (!QDir::isAbsolutePath(program))
        co_return CommandResult{};

    // Deleted later: the coroutine resumes from inside QProcess's own signals,
    // which still use the object after they return.
    const LaterPtr<QProcess> process(new QProcess);
    process->setProgram(program);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());

    // QCoro's waitForStarted only listens for started(), so a program that
    // cannot start would be awaited until the time-out; listen for both ends.
    base::Completion<void> ended;
    QObject::connect(process.get(), &QProcess::finished, [ended]() mutable { ended.set(std::monostate{}); });
    QObject::connect(process.get(), &QProcess::errorOccurred, [ended](QProcess::ProcessError error) mutable {
        if (error == QProcess::FailedToStart)
            ended.set(std::monostate{});
    });

    bool timedOut = false;
    // Cancelled on every way out, also when the awaiting task is dropped, so
    // the timer never touches this frame after it is gone.
    struct Killer {
        base::TimerHandle timer;
        ~Killer() { timer.cancel(); }
    } killer{base::scheduler().singleShot(timeout, [p = process.get(), &timedOut] {
        timedOut = true;
        p->kill();
    })};
    process->start(QIODevice::ReadOnly);
    auto endedAwaiter = ended.wait();
    co_await endedAwaiter;
    killer.timer.cancel();
    co_return collect(*process, timedOut);
}

CommandRunner& processCommandRunner()
{
    static ProcessCommandRunner runner;
    return runner;
}

}  // namespace corvanta::platform
