// The panel transport against the stand-in panel: a 10 MB answer decoded on
// a worker while the event loop keeps ticking, and 100 small requests at
// once through the limiter.

#include <algorithm>
#include <memory>
#include <optional>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <benchmark/benchmark.h>

#include "bench_main.h"
#include "account/panel_api_service.h"
#include "account/records/commerce_records.h"
#include "account/records/support_records.h"
#include "base/coro.h"
#include "base/log.h"
#include "event_loop.h"
#include "panel_server.h"
#include "shell/profile_download.h"

namespace {

using corvanta::base::Json;
using corvanta::standins::PanelServer;
namespace account = corvanta::account;
namespace shell = corvanta::shell;

using corvanta::bench::await;
using corvanta::bench::runLoopFor;

// The stand-in on a thread of its own, so its writing is not in the figures.
class PanelThread {
public:
    // By the time this body runs, the initializer of moved_ has already given context_ to thread_.
    // The blocking call therefore runs on the new thread, and the server and its sockets belong to
    // that thread. If context_ still lived on the calling thread, the call would deadlock.
    PanelThread()
    {
        thread_.start();
        QMetaObject::invokeMethod(&context_, [this] { server_ = std::make_unique<PanelServer>(); },
                                  Qt::BlockingQueuedConnection);
    }
    // The server is destroyed on the thread that made it, and this must come before quit(): once
    // the thread's loop has ended, nothing would run the queued call and it would block forever.
    // The wait() is needed because a QThread must not be destroyed while it runs.
    ~PanelThread()
    {
        QMetaObject::invokeMethod(&context_, [this] { server_.reset(); }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    void serve(const QByteArray& path, PanelServer::Reply reply)
    {
        // Capturing by reference is fine because the call returns only after the lambda has run.
        QMetaObject::invokeMethod(&context_, [&] { server_->serve(path, reply); }, Qt::BlockingQueuedConnection);
    }
    QString url(const QString& path) const { return server_->url(path); }

private:
    QThread thread_;
    QObject context_;
    std::unique_ptr<PanelServer> server_;
    // A member only for the sake of its initializer. Members are initialized in the order of
    // declaration, so it has to stay below thread_ and context_.
    bool moved_ = [this] {
        context_.moveToThread(&thread_);
        return true;
    }();
};

// About 10 MB of records in the panel's answer shape.
QByteArray bigAnswer()
{
    // With five-digit ids a record is about 180 bytes of JSON, 120 of them padding, so 52,000 of
    // them come to roughly 9.5 million bytes.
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
    // The path is the base address set below plus the "/big" that the request names; the two have
    // to match.
    panel.serve("/api/v1/big", {200, body, {{"Content-Type", "application/json"}}});
    shell::setCurrentApiBaseUrl(panel.url(QStringLiteral("/api/v1")));
    account::PanelApiService service;
    corvanta::bench::StallMeter stalls;
    std::size_t records = 0;
    for (auto _ : state) {
        stalls.start();
        auto response = std::make_shared<shell::HttpResponse>(await(service.send({.url = QStringLiteral("/big")})));
        // Read now, because the response is given away on the next line.
        records = response->data->at("data").size();
        // The pointer is moved into the task, so the worker holds the last reference and the tree
        // of 52,000 records is freed there and not on the event loop. The lambda is mutable
        // because reset() changes its capture.
        QThreadPool::globalInstance()->start([response = std::move(response)]() mutable { response.reset(); });
        // Keeps the loop ticking while the worker frees the tree, so a stall caused by that is
        // still measured. These 30 ms are part of each iteration's reported time.
        runLoopFor(30);
        stalls.stop();
    }
    state.counters["bytes"] = static_cast<double>(body.size());
    state.counters["records"] = static_cast<double>(records);
    state.counters["max_stall_ms"] = stalls.maxStallMs();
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
            // The service and the counter are captured by reference. Both outlive the calls, since
            // all of them are awaited before the iteration ends.
            calls.push_back(service.runPanelRequest<shell::HttpResponse>([&service, &maxInFlight] {
                // Sampled whenever a request's body starts, and the highest value is kept over all
                // iterations.
                maxInFlight = std::max(maxInFlight, service.inFlightCount());
                return service.send({.url = QStringLiteral("/plan/fetch")});
            }));
        }
        const auto all = await(corvanta::base::whenAll(std::move(calls)));
        benchmark::DoNotOptimize(all.size());
    }
    // kIsRate divides the total by the elapsed time: 5 iterations in 0.25 s would show 2000
    // requests per second.
    state.counters["requests_per_s"] = benchmark::Counter(100.0 * state.iterations(), benchmark::Counter::kIsRate);
    state.counters["max_in_flight"] = maxInFlight;
}
BENCHMARK(BM_LimitedSmallRequests)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reading 5,000 orders, each with its plan (goal: under 30 ms).
void BM_ReadOrders(benchmark::State& state)
{
    Json orders = Json::array();
    for (int i = 0; i < 5000; ++i) {
        // The plan's id equals the order's plan_id: order 10 has plan 3 in both places. Each order
        // carries its own copy of the plan, so 5,000 plans are read as well.
        Json plan = {{"id", i % 7}, {"group_id", 1}, {"transfer_enable", 100}, {"name", "Plan"}, {"show", 1},
                     {"renew", 1}, {"content", "<p>text</p>"}, {"month_price", 1500}, {"year_price", 15000},
                     {"created_at", 1700000000}, {"updated_at", 1700000000}};
        // Null and filled fields are mixed, so the reader meets both.
        orders.push_back({{"invite_user_id", nullptr}, {"plan_id", i % 7}, {"coupon_id", nullptr}, {"payment_id", 2},
                          {"type", 1}, {"period", "month_price"}, {"trade_no", std::to_string(202400000000 + i)},
                          {"callback_no", nullptr}, {"total_amount", 1500}, {"handling_amount", nullptr},
                          {"discount_amount", 150}, {"surplus_amount", nullptr}, {"refund_amount", nullptr},
                          {"balance_amount", nullptr}, {"surplus_order_ids", Json::array({1, 2})}, {"status", 3},
                          {"commission_status", 0}, {"commission_balance", 0}, {"actual_commission_balance", nullptr},
                          {"paid_at", 1700000100}, {"created_at", 1700000000}, {"updated_at", 1700000100},
                          {"plan", plan}});
    }
    const Json answer = {{"data", orders}};
    // The answer is already a JSON tree, so only the step from tree to records is timed, not the
    // parsing of text.
    for (auto _ : state) {
        const account::OrderResponse response = account::orderResponseFromJson(answer);
        benchmark::DoNotOptimize(response.data.size());
    }
    state.counters["orders"] = 5000;
}
BENCHMARK(BM_ReadOrders)->Unit(benchmark::kMillisecond);

// Reading a knowledge list of 2,000 articles in 20 categories (goal: under 10 ms).
void BM_ReadKnowledgeList(benchmark::State& state)
{
    Json data = Json::object();
    for (int i = 0; i < 2000; ++i) {
        const std::string category = "Category " + std::to_string(i % 20);
        // A category's first article finds a null value, which push_back turns into an array.
        // Article 45 goes to "Category 5", and each of the 20 categories ends up with 100.
        data[category].push_back({{"id", i}, {"category", category}, {"title", "Article " + std::to_string(i)},
                                  {"updated_at", 1700000000}});
    }
    const Json answer = {{"data", data}};
    for (auto _ : state) {
        const account::KnowledgeListResponse list = account::knowledgeListFromJson(answer);
        benchmark::DoNotOptimize(list.data.size());
    }
    state.counters["articles"] = 2000;
}
BENCHMARK(BM_ReadKnowledgeList)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return corvanta::bench::runBenchmarks(argc, argv, corvanta::bench::BenchApp::core);
}
