/*
 * Builds a line from the prefix and the masked message, prints it, then passes it to the sink. One
 * mutex guards both the sink and the prefix, and it is held just long enough to copy or replace
 * them. Lines logged from another thread are queued to the application object's thread.
 */
#include "base/log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>

namespace corvanta::base {

namespace {
std::mutex sinkMutex;
LogSink currentSink;
QString currentPrefix;
std::atomic<bool> consoleEnabled{true};

// Compiled once, on first use. A match ends before whitespace, an angle bracket, a double quote or
// a closing parenthesis, so text around an address survives.
const QRegularExpression& urlPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(https?://[^\s<>")]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

void deliver(LogLevel level, const QString& line)
{
    LogSink sink;
    {
        std::lock_guard lock(sinkMutex);
        // Called from a copy after the lock is released: a sink that logs or replaces the sink
        // would otherwise deadlock on this mutex.
        sink = currentSink;
    }
    if (sink)
        sink(level, line);
}
}  // namespace

QString maskLogText(const QString& message)
{
    // Checked case-insensitively: an upper-case address carries its token too.
    if (!message.contains(QLatin1String("http"), Qt::CaseInsensitive))
        return message;
    QString masked = message;
    masked.replace(urlPattern(), QStringLiteral("****"));
    return masked;
}

void appLog(const QString& message, LogLevel level)
{
    try {
        QString line;
        {
            std::lock_guard lock(sinkMutex);
            line = currentPrefix;
        }
        line += maskLogText(message);
        if (consoleEnabled.load()) {
            const QByteArray bytes = line.toUtf8();
            std::fprintf(stdout, "%s\n", bytes.constData());
            std::fflush(stdout);
        }
        bool hasSink;
        {
            std::lock_guard lock(sinkMutex);
            hasSink = static_cast<bool>(currentSink);
        }
        if (!hasSink)
            return;
        auto* app = QCoreApplication::instance();
        // Without an application object there is no event loop to queue to, so the sink runs on
        // the calling thread.
        if (!app || QThread::currentThread() == app->thread()) {
            deliver(level, line);
        } else {
            // The sink is looked up again when the queued call runs, so a line still waiting when
            // the sink is detached is dropped.
            QMetaObject::invokeMethod(app, [level, line] { deliver(level, line); }, Qt::QueuedConnection);
        }
    } catch (...) {
        // A logger that throws would turn a report into a failure.
    }
}

void setLogPrefix(QString prefix)
{
    std::lock_guard lock(sinkMutex);
    currentPrefix = std::move(prefix);
}

void setLogSink(LogSink sink)
{
    std::lock_guard lock(sinkMutex);
    currentSink = std::move(sink);
}

void setConsoleLogging(bool enabled)
{
    consoleEnabled.store(enabled);
}

}  // namespace corvanta::base
