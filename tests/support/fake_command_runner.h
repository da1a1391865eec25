#pragma once
// A CommandRunner for unit tests: answers from a script, records every call.
//
//   FakeCommandRunner runner;
//   runner.answer(paths.route, {"-n", "get", "default"}, exitedWith(0, "  interface: en0\n"));
//   runner.answerOthers(exitedWith(0));          // every other command succeeds
//   ... run the code under test ...
//   EXPECT_EQ(runner.argumentsOf(paths.networksetup)[0], QStringList({"-listallnetworkservices"}));

#include <map>
#include <utility>
#include <vector>

#include "base/scheduler.h"
#include "platform/command_runner.h"

namespace corvanta::test {

// A result of a tool that ran and exited with code.
platform::CommandResult exitedWith(int code, QString standardOutput = {}, QString standardError = {});

class FakeCommandRunner final : public platform::CommandRunner {
public:
    struct Call {
        QString program;
        QStringList arguments;
        base::Millis timeout{0};
        bool operator==(const Call&) const = default;
    };

    // Scripts the answer to one exact command line. Several answers to the
    // same line are given out in order, the last one repeating. With a delay
    // the answer arrives that long after the call, on the current scheduler
    // (a VirtualClock holds it until advanced).
    void answer(const QString& program, const QStringList& arguments, platform::CommandResult result,
                base::Millis delay = base::Millis{0});
    // Drops what was scripted for the line, then scripts result.
    void replaceAnswer(const QString& program, const QStringList& arguments, platform::CommandResult result,
                       base::Millis delay = base::Millis{0});
    // The answer to every command line without a script of its own. Until
    // set, such a call fails to start, so an unexpected command never passes.
    void answerOthers(platform::CommandResult result, base::Millis delay = base::Millis{0});

    const std::vector<Call>& calls() const { return calls_; }
    // The argument lists of the calls of program, in call order.
    std::vector<QStringList> argumentsOf(const QString& program) const;
    void clearCalls() { calls_.clear(); }

    QCoro::Task<platform::CommandResult> run(QString program, QStringList arguments,
                                             std::chrono::milliseconds timeout) override;

private:
    struct Answer {
        platform::CommandResult result;
        base::Millis delay{0};
    };
    Answer next(const QString& program, const QStringList& arguments);

    std::map<std::pair<QString, QStringList>, std::vector<Answer>> scripted_;
    Answer others_;
    std::vector<Call> calls_;
};

}  // namespace corvanta::test
