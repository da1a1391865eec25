/*
 * Runs small functions on a worker thread and checks where the caller resumes, what it gets back
 * and how the function travels. runTask drives each returned task to its end, so results and
 * exceptions reach the assertions directly.
 */
#include <gtest/gtest.h>

#include <QThread>

#include "base/worker.h"
#include "support/run_task.h"

using corvanta::base::runOnWorker;
using corvanta::test::runTask;

TEST(RunOnWorker, ComputesOffTheEventLoopAndResumesOnIt)
{
    QThread* main = QThread::currentThread();
    // The loop thread comes in as a parameter because parameters are kept in the coroutine frame,
    // while captures would die with this temporary lambda before the task is run.
    auto task = [](QThread* loopThread) -> QCoro::Task<bool> {
        QThread* ranOn = co_await runOnWorker([] { return QThread::currentThread(); });
        co_return ranOn != loopThread && QThread::currentThread() == loopThread;
    }(main);
    EXPECT_TRUE(runTask(std::move(task)));
}

TEST(RunOnWorker, ReturnsTheValueAndRethrowsTheError)
{
    const std::vector<int> input{1, 2, 3};
    EXPECT_EQ(runTask(runOnWorker([input] { return input.size() * 2; })), 6u);
    EXPECT_THROW(runTask(runOnWorker([]() -> int { throw std::invalid_argument("bad input"); })),
                 std::invalid_argument);
    bool ran = false;
    runTask(runOnWorker([&ran] { ran = true; }));
    EXPECT_TRUE(ran);
}

namespace {
// Counts copies; moves are free.
struct CopyCounter {
    std::shared_ptr<int> copies = std::make_shared<int>(0);
    CopyCounter() = default;
    CopyCounter(const CopyCounter& other) : copies(other.copies) { ++*copies; }
    CopyCounter(CopyCounter&&) noexcept = default;
};
}  // namespace

TEST(RunOnWorker, MovesTheFunctionAndItsInputsInsteadOfCopying)
{
    CopyCounter counter;
    // Taken before the move below, which leaves counter.copies null.
    const std::shared_ptr<int> copies = counter.copies;
    EXPECT_EQ(runTask(runOnWorker([counter = std::move(counter)] { return *counter.copies; })), 0);
    EXPECT_EQ(*copies, 0);
}
