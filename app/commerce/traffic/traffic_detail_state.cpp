/*
 * Runs the traffic log loads and turns each outcome into records or an error text. A load
 * announces itself, waits for the service and applies the answer only while its serial is the
 * newest; the refresh wraps such a load in a separate busy flag. Fields change before their signal
 * goes out, so a slot reads the new state.
 */
#include "commerce/traffic/traffic_detail_state.h"

#include <QPointer>

#include "account/commerce_endpoints.h"
#include "account/panel_api_service.h"
#include "commerce/failure_text.h"

namespace corvanta::commerce {

TrafficServices TrafficServices::standard()
{
    return {.fetchTrafficLog = [] { return account::fetchTrafficLog(account::initPanelApiService()); }};
}

TrafficServices TrafficServices::on(account::PanelApiService& panel)
{
    return {.fetchTrafficLog = [&panel] { return account::fetchTrafficLog(panel); }};
}

TrafficDetailPageState::TrafficDetailPageState(TrafficServices services, QObject* parent)
    : QObject(parent)
    , services_(std::move(services))
{
}

QCoro::Task<> TrafficDetailPageState::loadTrafficLog()
{
    // The guard lives in the coroutine, so it can still be tested after the wait when this object
    // is gone.
    QPointer<TrafficDetailPageState> self(this);
    // If load 2 starts while load 1 waits, load 1 finds serial_ at 2 and leaves without touching
    // anything.
    const std::uint64_t serial = ++serial_;
    isLoading_ = true;
    errorMessage_.reset();
    emit changed();
    std::optional<std::vector<account::TrafficLog>> answer;
    std::optional<QString> failure;
    try {
        auto task = services_.fetchTrafficLog();
        answer = co_await task;
    } catch (...) {
        failure = failureText(std::current_exception());
    }
    // Gone, or overtaken by a newer load (which owns the flags now).
    if (!self || serial != serial_)
        co_return;
    if (answer)
        trafficLogs_ = std::move(*answer);
    else
        errorMessage_ = failure;
    isLoading_ = false;
    emit changed();
}

QCoro::Task<> TrafficDetailPageState::refreshTrafficLog()
{
    if (isRefreshing_)
        co_return;
    QPointer<TrafficDetailPageState> self(this);
    isRefreshing_ = true;
    emit refreshingChanged();
    auto load = loadTrafficLog();
    co_await load;
    if (!self)
        co_return;
    auto hold = base::sleepFor(refreshHold);
    co_await hold;
    if (!self)
        co_return;
    isRefreshing_ = false;
    emit refreshingChanged();
}

}  // namespace corvanta::commerce
