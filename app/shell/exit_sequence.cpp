#include "shell/exit_sequence.h"

#include <QCoreApplication>

namespace corvanta::shell {

QCoro::Task<> ExitSequence::handleWindowClose()
{
    auto task = handleExit();
    co_await task;
}

QCoro::Task<> ExitSequence::handleShouldTerminate()
{
    auto task = handleExit();
    co_await task;
}

QCoro::Task<> ExitSequence::handleExit()
{
    auto task = exitProcess();
    co_await task;
}

QCoro::Task<> ExitSequence::exitProcess()
{
    QCoreApplication::exit(0);
    co_return;
}

void ExitSequence::setProxyManager(ProxyManager*) {}
void ExitSequence::setDestroyTray(Step) {}

ExitSequence& exitSequence()
{
    static ExitSequence sequence;
    return sequence;
}

}  // namespace corvanta::shell
