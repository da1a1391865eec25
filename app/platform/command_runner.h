#pragma once
// Runs external tools. A tool is started by its absolute path with its
// arguments passed one by one, never through a shell, and is killed when its
// time-out passes.
//
//   ProcessCommandRunner runner;
//   CommandResult r = co_await runner.run(paths.route, {"-n", "get", "default"}, 10s);
//   if (r.succeeded()) parse(r.standardOutput);

#include <chrono>

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

namespace corvanta::platform {

// Why a tool gave no exit code of its own.
enum class CommandFailure {
    none,           // it ran and exited; exitCode is its own
    failedToStart,  // missing, not executable, or not an absolute path
    crashed,        // ended by a signal
    timedOut,       // killed when the time-out passed
};

struct CommandResult {
    // -1 whenever failure is not none, so a tool that never ran or did not end
    // by itself never reads as a success.
    int exitCode = -1;
    QString standardOutput;  // UTF-8 decoded
    QString standardError;
    CommandFailure failure = CommandFailure::failedToStart;

    bool succeeded() const { return failure == CommandFailure::none && exitCode == 0; }
    bool operator==(const CommandResult&) const = default;
};

class CommandRunner {
public:
    virtual ~CommandRunner() = default;

    // Runs program (an absolute path) with arguments and awaits its end. The
    // child inherits this process's environment and working directory; its
    // standard input is empty. Never throws for a failing tool.
    virtual QCoro::Task<CommandResult> run(QString program, QStringList arguments,
                                           std::chrono::milliseconds timeout) = 0;
};

// The real runner over QProcess. Its time-outs run on base::scheduler().
class ProcessCommandRunner final : public CommandRunner {
public:
    QCoro::Task<CommandResult> run(QString program, QStringList arguments,
                                   std::chrono::milliseconds timeout) override;
};

// The process-wide ProcessCommandRunner (application thread).
CommandRunner& processCommandRunner();

}  // namespace corvanta::platform
