#include "base/coro.h"

namespace corvanta::base::detail {

void logEscaped(const std::string& label, std::exception_ptr error)
{
    QString what;
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        what = QString::fromUtf8(e.what());
    } catch (...) {
        what = QStringLiteral("unknown error");
    }
    const QString prefix = label.empty() ? QString() : QString::fromStdString(label) + QStringLiteral(": ");
    appLog(prefix + what, LogLevel::error);
}

}  // namespace corvanta::base::detail
