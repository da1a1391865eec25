#pragma once
// The traffic log page's state: the records of the last load, the load and
// error flags, and the app-bar refresh (one at a time, held 500 ms after its
// load). No pixels: the page binds to it.
//
//   auto* state = new TrafficDetailPageState(TrafficServices::standard(), page);
//   base::detach(state->loadTrafficLog(), "traffic log");

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include "account/records/support_records.h"
#include "base/scheduler.h"

namespace corvanta::account {
class PanelApiService;
}

namespace corvanta::commerce {

struct TrafficServices {
    std::function<QCoro::Task<std::vector<account::TrafficLog>>()> fetchTrafficLog;
    // On the shared panel service.
    static TrafficServices standard();
    static TrafficServices on(account::PanelApiService& panel);
};

class TrafficDetailPageState : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TrafficDetailPageState)

public:
    static constexpr base::Millis refreshHold{500};

    explicit TrafficDetailPageState(TrafficServices services, QObject* parent = nullptr);

    const std::vector<account::TrafficLog>& trafficLogs() const { return trafficLogs_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<QString>& errorMessage() const { return errorMessage_; }
    bool isRefreshing() const { return isRefreshing_; }

    // Start, Retry and pull. The newest load wins: an answer to a load
    // started before it is dropped. Never throws.
    QCoro::Task<> loadTrafficLog();
    // The app-bar refresh; refused while one runs.
    QCoro::Task<> refreshTrafficLog();

signals:
    // The records, the loading flag or the error changed.
    void changed();
    void refreshingChanged();

private:
    TrafficServices services_;
    std::vector<account::TrafficLog> trafficLogs_;
    bool isLoading_ = true;
    std::optional<QString> errorMessage_;
    bool isRefreshing_ = false;
    std::uint64_t serial_ = 0;
};

}  // namespace corvanta::commerce
