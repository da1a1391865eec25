// The service itself: its construction (the server socket starts binding),
// its teardown and what it tells of its connection and processes. The
// server and connection, the process, the requests and the command
// wrappers are in the core_service_*.cpp files beside this one.

#include "core/core_service.h"

#include <QProcess>

#include "core/core_event_dispatcher.h"
#include "core/core_paths.h"
#include "core/core_service_records.h"

namespace corvanta::core {

CoreService::CoreService(CoreServiceOptions options, QObject* parent)
    : QObject(parent)
    , options_(std::move(options))
    , corePath_(options_.corePath.isEmpty() ? resolveCorePath() : options_.corePath)
    , socketPath_(options_.socketPath.isEmpty() ? coreSocketPath() : options_.socketPath)
    , dispatcher_(options_.dispatcher ? options_.dispatcher : &coreEventDispatcher())
{
    base::detach(startCoreServer(), "core server");
}

CoreService::~CoreService()
{
    // Teardown only: a core left running is killed here; destroying its
    // QProcess (with the map) reaps it.
    for (auto& [process, record] : processes_) {
        record->killTimer.cancel();
        process->disconnect(this);
        process->kill();
    }
}

bool CoreService::isConnected() const
{
    return connection_.isSet();
}

std::optional<qint64> CoreService::coreProcessId() const
{
    if (!process_)
        return std::nullopt;
    return process_->pid;
}

std::vector<qint64> CoreService::liveProcessIds() const
{
    std::vector<qint64> ids;
    for (const auto& [process, record] : processes_) {
        if (record->pid > 0)
            ids.push_back(record->pid);
    }
    return ids;
}

}  // namespace corvanta::core
