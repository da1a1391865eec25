#pragma once
// The logs view's state, what it shows of it, and the text of a log export.
//
//   LogsState state{logs, {QStringLiteral("warning")}, QStringLiteral("dns")};
//   std::vector<Log> shown = filterLogs(state);   // warnings mentioning dns
//   QString text = co_await logsExportText(logs); // one Log(...) per line

#include <vector>

#include <QString>
#include <qcoro/qcorotask.h>

#include "base/record.h"
#include "core/reported_records.h"

namespace corvanta::core {

struct LogsState {
    std::vector<Log> logs;
    std::vector<QString> keywords;  // selected level names
    QString query;
    bool autoScrollToEnd = true;

    static constexpr std::string_view typeName = "LogsState";
    static constexpr auto fields = std::tuple{
        base::field("logs", &LogsState::logs),
        base::field("keywords", &LogsState::keywords),
        base::field("query", &LogsState::query),
        base::field("autoScrollToEnd", &LogsState::autoScrollToEnd),
    };
    bool operator==(const LogsState&) const = default;
};

// The entries, in order, whose level name is every keyword (so two different
// keywords match nothing) and whose payload or level name contains the
// query, ignoring letter case.
std::vector<Log> filterLogs(const LogsState& state);

// The text forms of the entries joined by "\n", none after the last.
QString buildLogsExportText(const std::vector<Log>& logs);
// The same on a worker, for the export: web addresses in the payloads are
// masked first, since a core line can quote a subscription address with its
// token (the app's own lines are masked when logged).
QCoro::Task<QString> logsExportText(std::vector<Log> logs);

}  // namespace corvanta::core
