#pragma once
// The benchmarks' main: the application object they need (widgets run
// offscreen unless told otherwise), the console log off, then the runs.
//
//   int main(int argc, char** argv) { return corvanta::bench::runBenchmarks(argc, argv, BenchApp::widgets); }

#include <memory>

#include <QApplication>
#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include "base/log.h"

namespace corvanta::bench {

enum class BenchApp { core, widgets };

inline int runBenchmarks(int argc, char** argv, BenchApp kind = BenchApp::core)
{
    std::unique_ptr<QCoreApplication> app;
    if (kind == BenchApp::widgets) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    base::setConsoleLogging(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace corvanta::bench
