/*
 * Plays back scripted command results, looked up by the exact program and argument list. Scripting
 * fills a queue for each such pair; run logs the call, takes the next answer and waits out its
 * delay. A command line without a queue gets one shared fallback answer.
 */
#include "support/fake_command_runner.h"

namespace corvanta::test {

platform::CommandResult exitedWith(int code, QString standardOutput, QString standardError)
{
    return {code, std::move(standardOutput), std::move(standardError), platform::CommandFailure::none};
}

void FakeCommandRunner::answer(const QString& program, const QStringList& arguments, platform::CommandResult result,
                               base::Millis delay)
{
    scripted_[{program, arguments}].push_back({std::move(result), delay});
}

void FakeCommandRunner::replaceAnswer(const QString& program, const QStringList& arguments,
                                      platform::CommandResult result, base::Millis delay)
{
    // Without the erase, the new result would queue behind the old ones and be served only after
    // them.
    scripted_.erase({program, arguments});
    answer(program, arguments, std::move(result), delay);
}

void FakeCommandRunner::answerOthers(platform::CommandResult result, base::Millis delay)
{
    others_ = {std::move(result), delay};
}

std::vector<QStringList> FakeCommandRunner::argumentsOf(const QString& program) const
{
    std::vector<QStringList> lists;
    for (const Call& call : calls_) {
        if (call.program == program)
            lists.push_back(call.arguments);
    }
    return lists;
}

FakeCommandRunner::Answer FakeCommandRunner::next(const QString& program, const QStringList& arguments)
{
    auto it = scripted_.find({program, arguments});
    if (it == scripted_.end())
        return others_;
    std::vector<Answer>& queue = it->second;
    Answer answer = queue.front();
    // The last answer stays, so a queue is never empty and front() is valid: A then B scripted
    // gives A, B, B.
    if (queue.size() > 1)
        queue.erase(queue.begin());
    return answer;
}

QCoro::Task<platform::CommandResult> FakeCommandRunner::run(QString program, QStringList arguments,
                                                            std::chrono::milliseconds timeout)
{
    calls_.push_back({program, arguments, timeout});
    // Taken before the sleep, so overlapping calls get their answers in call order, whatever the
    // delays.
    Answer answer = next(program, arguments);
    if (answer.delay > base::Millis{0})
        co_await base::sleepFor(answer.delay);
    co_return answer.result;
}

}  // namespace corvanta::test
