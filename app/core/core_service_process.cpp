// The core process: started with the server's name, its standard error
// logged, stopped with SIGTERM and, after the grace time, SIGKILL; the
// waits for its connection and for every process of the service to end.

#include "core/core_service.h"

#include <stdexcept>

#include <QLocalServer>
#include <QProcess>
#include <QStringDecoder>

#include "base/log.h"
#include "core/core_service_records.h"
#include "core/file_ops.h"

namespace corvanta::core {

using base::LogLevel;

QCoro::Task<QString> CoreService::startCoreService()
{
    auto ready = serverReady_.wait();
    co_await ready;  // rethrows the bind failure
    co_await startCoreProcess();
    co_return QString();
}

QCoro::Task<> CoreService::startCoreProcess()
{
    if (process_)
        co_await killCoreProcess(false);
    auto ready = serverReady_.wait();
    co_await ready;

    auto record = std::make_shared<CoreProcess>();
    auto* process = new QProcess(this);
    record->process = process;
    process->setProgram(corePath_);
    process->setArguments({server_->fullServerName()});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    connect(process, &QProcess::readyReadStandardError, this, [this, process] { coreStderrLogger(process); });
    connect(process, &QProcess::errorOccurred, this, [record](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        record->connected.set(QStringLiteral("cannot start the core: ") + record->process->errorString());
        record->exited.set(true);
    });
    connect(process, &QProcess::finished, this, [this, record](int code, QProcess::ExitStatus status) {
        const QString how = status == QProcess::CrashExit ? QStringLiteral("was killed")
                                                          : QStringLiteral("exited with code %1").arg(code);
        // Out of the table before anyone hears of it: its pid is free for reuse now.
        record->killTimer.cancel();
        processes_.erase(record->process);
        std::exchange(record->process, nullptr)->deleteLater();
        record->connected.set(QStringLiteral("the core ") + how + QStringLiteral(" before connecting"));
        record->exited.set(true);
    });
    processes_[process] = record;
    process_ = record;
    process->start();
    record->pid = process->processId();
    if (record->pid > 0 && coreStarted_)
        coreStarted_(record->pid);

    const std::weak_ptr<bool> alive = alive_;
    auto connected = record->connected.wait();
    const std::optional<QString> failure = co_await connected;
    if (!failure || alive.expired())
        co_return;
    if (process_ == record)
        process_.reset();
    if (processes_.count(process) != 0 && process->state() == QProcess::NotRunning) {
        processes_.erase(process);
        process->deleteLater();
    }
    base::appLog(*failure, LogLevel::error);
    throw std::runtime_error(failure->toStdString());
}

void CoreService::coreStderrLogger(QProcess* process)
{
    const QByteArray chunk = process->readAllStandardError();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = decoder.decode(chunk);
    // One entry per chunk as it came; a chunk that is not UTF-8 is skipped.
    if (decoder.hasError() || text.isEmpty())
        return;
    base::appLog(text, LogLevel::warning);
}

void CoreService::terminate(const std::shared_ptr<CoreProcess>& record)
{
    record->connected.set(QStringLiteral("the core was stopped before connecting"));
    if (!record->process || record->process->state() == QProcess::NotRunning)
        return;
    record->process->terminate();
    const std::weak_ptr<CoreProcess> weak = record;
    record->killTimer = base::scheduler().singleShot(options_.killGrace, [weak] {
        const auto r = weak.lock();
        if (r && r->process && !r->exited.isSet())
            r->process->kill();
    });
}

QCoro::Task<bool> CoreService::killCoreProcess(bool waitForClose)
{
    if (!connection_.isSet() && !process_)
        co_return false;
    closed_ = base::Completion<bool>{};
    auto closed = closed_;
    const bool hadConnection = connection_.isSet();
    if (hadConnection && current_ && current_->done)
        closed.set(true);
    resetConnectionCompleter();
    // Nobody waits on a dead core; the entries stay until their own drop time.
    completeWithoutAnswer(openRequests());
    const auto record = std::exchange(process_, nullptr);
    if (record)
        terminate(record);
    if (!waitForClose)
        co_return true;
    if (hadConnection) {
        auto ended = closed.wait();
        co_return co_await ended;
    }
    if (record) {
        auto exited = record->exited.wait();
        co_await exited;
    }
    co_return true;
}

QCoro::Task<> CoreService::awaitCoreExit()
{
    std::vector<base::Completion<bool>> exits;
    for (const auto& [process, record] : processes_)
        exits.push_back(record->exited);
    for (const auto& exited : exits) {
        auto ended = exited.wait();
        co_await ended;
    }
}

QCoro::Task<bool> CoreService::shutdownCore()
{
    try {
        auto ready = serverReady_.wait();
        co_await ready;
    } catch (const std::exception&) {
        // Never bound: there is no server to close.
    }
    co_await killCoreProcess(false);
    if (server_)
        server_->close();
    auto removing = deleteIfExists(socketPath_);
    co_await std::move(removing);
    // Every core started, also one still stopping from a restart, has ended
    // (SIGKILL follows after killGrace): none survives the app.
    std::vector<base::Completion<bool>> exits;
    for (const auto& [process, record] : processes_)
        exits.push_back(record->exited);
    for (const auto& exited : exits) {
        auto ended = exited.wait();
        co_await ended;
    }
    co_return true;
}

}  // namespace corvanta::core
