/*
 * Carries the provider's log list to the page in two steps: received() keeps a changed list in
 * current_ and calls the throttle, and refresh() later copies current_ into logsState for its
 * listeners. The setters take a direct path: each copies the present LogsState, changes one field
 * and sets it back, so the other fields survive.
 */
#include "views/logs/logs_page_state.h"

#include <QPointer>

#include "shell/function_tags.h"
#include "storage/state_notifiers.h"
#include "widgets/navigator.h"

namespace corvanta::views {

LogsPageState::LogsPageState(base::rx::Container& container, QObject* parent) : QObject(parent)
{
    current_ = container.read(storage::logsProvider).items();
    core::LogsState initial;
    initial.logs = current_;
    logsState.set(std::move(initial));
    subscription_ = container.listen(storage::logsProvider, [this](const base::FixedList<core::Log>& list) {
        received(list.items());
    });
}

void LogsPageState::received(std::vector<core::Log> logs)
{
    if (logs == current_)
        return;
    current_ = std::move(logs);
    QPointer<LogsPageState> self(this);
    // Fires 300 ms after the first call of a quiet period; the calls while
    // it waits are dropped, and it shows the list received last.
    shell::throttler().call(shell::FunctionTag::logs, [self] {
        if (self)
            self->refresh();
    });
}

void LogsPageState::refresh()
{
    // A list that changed and changed back while the throttle waited equals the shown one, so
    // nothing is set or counted.
    if (current_ == logsState.value().logs)
        return;
    ++refreshes_;
    QPointer<LogsPageState> self(this);
    widgets::afterNextFrame([self] {
        if (!self)
            return;
        // Copied here and not when the frame was asked for, so a query or keyword set in between
        // is kept, and current_ is read at its newest.
        core::LogsState next = self->logsState.value();
        next.logs = self->current_;
        self->logsState.set(std::move(next));
    });
}

void LogsPageState::setQuery(const QString& query)
{
    core::LogsState next = logsState.value();
    next.query = query;
    logsState.set(std::move(next));
}

void LogsPageState::setKeywords(const QStringList& keywords)
{
    core::LogsState next = logsState.value();
    next.keywords = std::vector<QString>(keywords.begin(), keywords.end());
    logsState.set(std::move(next));
}

void LogsPageState::setAutoScrollToEnd(bool follow)
{
    core::LogsState next = logsState.value();
    next.autoScrollToEnd = follow;
    logsState.set(std::move(next));
}

void LogsPageState::toggleAutoScrollToEnd()
{
    setAutoScrollToEnd(!logsState.value().autoScrollToEnd);
}

}  // namespace corvanta::views
