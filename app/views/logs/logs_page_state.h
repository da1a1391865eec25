#pragma once
// The logs page's state: its read-only copy of the log list, refreshed at
// most once per 300 ms (throttle tag `logs`) and applied after the frame,
// and the LogsState the page shows (keywords, query, following the end).
//
//   LogsPageState state(container);
//   state.setQuery(QStringLiteral("dns"));
//   std::vector<core::Log> shown = state.visibleLogs();

#include <vector>

#include <QObject>
#include <QString>
#include <QStringList>

#include "base/rx.h"
#include "core/logs_state.h"
#include "widgets/value_notifier.h"

namespace corvanta::views {

class LogsPageState : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LogsPageState)

public:
    explicit LogsPageState(base::rx::Container& container, QObject* parent = nullptr);

    widgets::ValueNotifier<core::LogsState> logsState;

    // The list received last (maybe not shown yet).
    const std::vector<core::Log>& currentLogs() const { return current_; }
    std::vector<core::Log> visibleLogs() const { return core::filterLogs(logsState.value()); }

    void setQuery(const QString& query);
    void setKeywords(const QStringList& keywords);
    void setAutoScrollToEnd(bool follow);
    void toggleAutoScrollToEnd();

    // How many refreshes ran (throttled), for tests.
    int refreshCount() const { return refreshes_; }

private:
    void received(std::vector<core::Log> logs);
    void refresh();

    std::vector<core::Log> current_;
    base::rx::Subscription subscription_;
    int refreshes_ = 0;
};

}  // namespace corvanta::views
