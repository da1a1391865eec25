#pragma once
// Stores the application logger's lines in the logs state. Until the
// controller attaches the sink (at the end of its start-up), lines only reach
// the console.
//
//   attachAppLogSink([](const core::Log& log) { appendLog(log); });

#include <functional>

#include "core/reported_records.h"

namespace corvanta::shell {

// Puts "[APP] " before every application log line; the first step of
// start-up, so that every line the app writes carries it.
void installAppLogPrefix();

// Adds one record to the logs state (the state keeps the newest entries up to
// its capacity). Called on the application thread.
using LogAppender = std::function<void(const core::Log&)>;

// From now on every appLog line is also stored through append, as a Log with
// the line's level, the whole "[APP] ..." text and the local time now.
void attachAppLogSink(LogAppender append);

// Lines reach the console only again.
void detachAppLogSink();

}  // namespace corvanta::shell
