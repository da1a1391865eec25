#pragma once
// The one application logger. Every line gets the prefix the program sets at
// start-up and has its web addresses masked before it leaves: printed to
// standard output and, once a sink is attached, handed to it for storing.
//
//   setLogPrefix(QStringLiteral("[tool] "));
//   appLog(QStringLiteral("[Import] done"));     // "[tool] [Import] done"
//   appLog(QStringLiteral("load failed"), LogLevel::error);

#include <functional>

#include <QString>

namespace corvanta::base {

// Levels in declaration order; their names are the core's wire names.
enum class LogLevel { debug, info, warning, error, silent };

// Receives the level and the full masked line (prefix included), always on
// the thread that owns the application object.
using LogSink = std::function<void(LogLevel, const QString& line)>;

// Logs message at level. Never throws; callable from any thread.
void appLog(const QString& message, LogLevel level = LogLevel::info);

// Sets the text put before every line (none until set).
void setLogPrefix(QString prefix);

// Replaces every http(s) address, in any letter case, with "****".
QString maskLogText(const QString& message);

// Attaches (or, with an empty function, detaches) the sink.
void setLogSink(LogSink sink);

// Turns console output off and on (tests keep their output readable).
void setConsoleLogging(bool enabled);

}  // namespace corvanta::base
