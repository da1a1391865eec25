#pragma once
// Collects the application log lines of one level while it lives.

#include <vector>

#include <QString>

#include "base/log.h"

namespace corvanta::test {

class LogCapture {
public:
    explicit LogCapture(base::LogLevel level = base::LogLevel::warning)
    {
        base::setLogSink([this, level](base::LogLevel lineLevel, const QString& line) {
            if (lineLevel == level)
                lines.push_back(line);
        });
    }
    ~LogCapture() { base::setLogSink({}); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<QString> lines;
};

}  // namespace corvanta::test
