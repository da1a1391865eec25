// The panel transport against the stand-in panel: a 10 MB answer decoded on
// a worker while the event loop keeps ticking, and 100 small requests at
// once through the limiter.

#include <algorithm>
#include <memory>
#include <optional>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <benchmark/benchmark.h>

#include "account/panel_api_service.h"
#include "base/coro.h"
#include "base/log.h"
#include "panel_server.h"
#include "shell/profile_download.h"

namespace {

using corvanta::base::Json;
using corvanta::standins::PanelServer;
namespace account = corvanta::account;
namespace shell = corvanta::shell;

// A real event loop, as the application runs one.
template <typename T>
T await(QCoro::Task<T> task)
{
    std::optional<T> result;
    QEventLoop loop;
    [](QCoro::Task<T> t, std::optional<T>& out, QEventLoop& l) -> QCoro::Task<> {
        out.emplace(co_await std::move(t));
        l.quit();
    }(std::move(task), result, loop);
    if (!result)
        loop.exec();
    return std::move(*result);
}

void runLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The stand-in on a thread of its own, so its writing is not in the figures.
class PanelThread {
public:
    PanelThread()
    {
        thread_.start();
        QMetaObject::invokeMethod(&context_, [this] { server_ = std::make_unique<PanelServer>(); },
                                  Qt::BlockingQueuedConnection);
    }
    ~PanelThread()
    {
        QMetaObject::invokeMethod(&context_, [this] { server_.reset(); }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    void serve(const QByteArray& path, PanelServer::Reply reply)
    {
        QMetaObject::invokeMethod(&context_, [&] { server_->serve(path, reply); }, Qt::BlockingQueuedConnection);
    }
    QString url(const QString& path) const { return server_->url(path); }

private:
    QThread thread_;
    QObject context_;
    std::unique_ptr<PanelServer> server_;
    bool moved_ = [this] {
        context_.moveToThread(&thread_);
        return true;
    }();
};

// About 10 MB of records in the panel's answer shape.
QByteArray bigAnswer()
{
    Json data = Json::array();
    const std::string padding(120, 'x');
    for (int i = 0; i < 52000; ++i)
        data.push_back({{"id", i}, {"name", "node-" + std::to_string(i)}, {"host", "h.example"}, {"note", padding}});
    return QByteArray::fromStdString(Json{{"data", data}}.dump());
}

// max_stall_ms: the longest the event loop went without running a 1 ms
// ticker while the answer arrived and was decoded (the caller's copy is
// freed on a worker, as large results are).
void BM_DecodeLargeAnswer(benchmark::State& state)
{
    PanelThread panel;
    const QByteArray body = bigAnswer();
    panel.serve("/api/v1/big", {200, body, {{"Content-Type", "application/json"}}});
    shell::setCurrentApiBaseUrl(panel.url(QStringLiteral("/api/v1")));
    account::PanelApiService service;
    double maxStall = 0;
    QElapsedTimer sinceTick;
    QTimer ticker;
    ticker.setInterval(1);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        maxStall = std::max(maxStall, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6);
        sinceTick.restart();
    });
    std::size_t records = 0;
    for (auto _ : state) {
        sinceTick.start();
        ticker.start();
        auto response = std::make_shared<shell::HttpResponse>(await(service.send({.url = QStringLiteral("/big")})));
        records = response->data->at("data").size();
        QThreadPool::globalInstance()->start([response = std::move(response)]() mutable { response.reset(); });
        runLoopFor(30);
        maxStall = std::max(maxStall, static_cast<double>(sinceTick.nsecsElapsed()) / 1e6);
        ticker.stop();
    }
    state.counters["bytes"] = static_cast<double>(body.size());
    state.counters["records"] = static_cast<double>(records);
    state.counters["max_stall_ms"] = maxStall;
}
BENCHMARK(BM_DecodeLargeAnswer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// 100 small requests started at once, 10 at a time through the limiter.
void BM_LimitedSmallRequests(benchmark::State& state)
{
    PanelThread panel;
    panel.serve("/api/v1/plan/fetch", {200, R"({"data": [{"id": 1, "name": "Basic"}]})"});
    shell::setCurrentApiBaseUrl(panel.url(QStringLiteral("/api/v1")));
    account::PanelApiService service;
    int maxInFlight = 0;
    for (auto _ : state) {
        std::vector<QCoro::Task<shell::HttpResponse>> calls;
        for (int i = 0; i < 100; ++i) {
            calls.push_back(service.runPanelRequest<shell::HttpResponse>([&service, &maxInFlight] {
                maxInFlight = std::max(maxInFlight, service.inFlightCount());
                return service.send({.url = QStringLiteral("/plan/fetch")});
            }));
        }
        const auto all = await(corvanta::base::whenAll(std::move(calls)));
        benchmark::DoNotOptimize(all.size());
    }
    state.counters["requests_per_s"] = benchmark::Counter(100.0 * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["max_in_flight"] = maxInFlight;
}
BENCHMARK(BM_LimitedSmallRequests)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    corvanta::base::setConsoleLogging(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
