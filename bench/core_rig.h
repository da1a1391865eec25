#pragma once
// The stand-in core started in a home of its own, with its controller, for
// benchmarks that set up a profile against a real core process.
//
//   corvanta::bench::CoreRig rig;   // started, configuration 1 initialised
//   bench::await(rig.controller->setupConfig({}));

#include <memory>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "core/core_controller.h"
#include "core/core_event_dispatcher.h"
#include "core/core_service.h"
#include "event_loop.h"
#include "platform/app_paths.h"

namespace corvanta::bench {

struct CoreRig {
    QTemporaryDir dir;
    core::CoreEventDispatcher dispatcher;
    std::unique_ptr<core::CoreService> service;
    std::unique_ptr<core::CoreController> controller;

    explicit CoreRig(const QString& corePath)
    {
        platform::AppPaths::setHomeOverride(dir.filePath(QStringLiteral("home")));
        core::CoreServiceOptions options;
        options.corePath = corePath;
        options.socketPath = dir.filePath(QStringLiteral("core.sock"));
        options.dispatcher = &dispatcher;
        service = std::make_unique<core::CoreService>(options);
        controller = std::make_unique<core::CoreController>(*service);
        await(service->startCoreService());
        await(controller->initClash(1));
    }
    ~CoreRig()
    {
        await(service->shutdownCore());
        while (service->liveProcessCount() > 0)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        platform::AppPaths::setHomeOverride({});
    }
};

}  // namespace corvanta::bench
