#pragma once
// Latency tests: each proxy is followed through the nested groups to the
// node it stands for, marked as under test (0) in the delay map, tested by
// the core and stored. A run of many keeps a window of at most 100 tests in
// flight and raises the sort counter once at its end, so the groups are
// re-read and re-sorted.
//
//   co_await testProxiesDelay(container, group.all, group.testUrl);
//   co_await testProxyDelay(container, QStringLiteral("HK 01"), group.testUrl);

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include "base/rx.h"
#include "core/profile.h"
#include "core/reported_records.h"

namespace corvanta::views {

namespace rx = base::rx;

struct NodeSheetNotifiers;

inline constexpr std::size_t latencyBatchSize = 100;

// Consecutive batches of latencyBatchSize, the last one shorter.
template <typename T>
std::vector<std::vector<T>> batchList(const std::vector<T>& items)
{
    std::vector<std::vector<T>> out;
    for (std::size_t i = 0; i < items.size(); i += latencyBatchSize) {
        const std::size_t end = std::min(items.size(), i + latencyBatchSize);
        out.emplace_back(items.begin() + static_cast<std::ptrdiff_t>(i), items.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return out;
}

void bumpProxiesSortNum(rx::Container& container);
// The first non-blank of testUrl and the application's test URL; "" when both are blank.
QString readGroupTestUrl(rx::Container& container, const std::optional<QString>& testUrl);
std::vector<core::Group> readGroups(rx::Container& container);
std::optional<core::Profile> readCurrentProfile(rx::Container& container);
std::optional<QString> readCurrentGroupName(rx::Container& container);
// The groups listed for the current mode.
std::vector<core::Group> readCurrentGroups(rx::Container& container);

// The core's test of one proxy (value -1 without an answer); the
// controller's core unless replaced (tests, benchmarks).
using DelayTest = std::function<QCoro::Task<core::Delay>(QString testUrl, QString proxyName)>;
void setDelayTest(DelayTest test);

QCoro::Task<> testOneProxyDelay(rx::Container& container, QString proxyName, std::optional<QString> testUrl);
// Each distinct name once, at most latencyBatchSize at a time. The first
// error starts no further test, lets the running ones store their results
// and then reaches the caller without raising the sort counter.
QCoro::Task<> testProxiesDelay(rx::Container& container, std::vector<core::Proxy> proxies,
                               std::optional<QString> testUrl);
// One proxy from its delay label; the sort counter stays.
QCoro::Task<> testProxyDelay(rx::Container& container, QString proxyName, std::optional<QString> testUrl);

// The node sheet's latency button: the proxies of the current group (or the
// first listed), with the sheet's status; writes only while card lives.
QCoro::Task<> startNodeCardLatencyTest(rx::Container& container, QPointer<QObject> card,
                                       std::shared_ptr<NodeSheetNotifiers> sheet);

}  // namespace corvanta::views
