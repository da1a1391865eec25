/*
 * Wraps the given appender in a sink that turns each log line into a record.
 */
#include "shell/app_log_sink.h"

#include "base/log.h"

namespace corvanta::shell {

void installAppLogPrefix()
{
    base::setLogPrefix(QStringLiteral("[APP] "));
}

void attachAppLogSink(LogAppender append)
{
    // Calling an empty std::function throws, so an empty appender detaches the sink instead.
    if (!append) {
        detachAppLogSink();
        return;
    }
    base::setLogSink([append = std::move(append)](base::LogLevel level, const QString& line) {
        append(core::Log{.logLevel = level, .payload = line, .dateTime = core::logTimeNow()});
    });
}

void detachAppLogSink()
{
    base::setLogSink({});
}

}  // namespace corvanta::shell
