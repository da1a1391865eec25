/*
 * Filters log entries for display and renders them as text. Filtering copies the matches, so the
 * state is unchanged; the export masks each payload before the shared text builder runs.
 */
#include "core/logs_state.h"

#include "base/enum_traits.h"
#include "base/log.h"
#include "base/record_text.h"
#include "base/worker.h"

namespace corvanta::core {

std::vector<Log> filterLogs(const LogsState& state)
{
    const QString query = state.query.toLower();
    std::vector<Log> out;
    for (const Log& log : state.logs) {
        const QString level = base::enumNameText(log.logLevel);
        // Stays true with no keywords, so then only the query filters.
        bool levelMatches = true;
        for (const QString& keyword : state.keywords)
            levelMatches = levelMatches && keyword == level;
        if (levelMatches && (log.payload.toLower().contains(query) || level.contains(query)))
            out.push_back(log);
    }
    return out;
}

QString buildLogsExportText(const std::vector<Log>& logs)
{
    QString out;
    for (std::size_t i = 0; i < logs.size(); ++i) {
        if (i > 0)
            out += QLatin1Char('\n');
        base::appendText(out, logs[i]);
    }
    return out;
}

QCoro::Task<QString> logsExportText(std::vector<Log> logs)
{
    // The task owns its list, so masking in place leaves the caller's copy as it was.
    return base::runOnWorker([logs = std::move(logs)]() mutable {
        for (Log& log : logs)
            log.payload = base::maskLogText(log.payload);
        return buildLogsExportText(logs);
    });
}

}  // namespace corvanta::core
