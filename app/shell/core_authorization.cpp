/*
 * Checks owner and mode of the core with stat and, where they fall short, runs a quoted
 * AppleScript that asks for administrator rights. requestCoreAuthorization puts this behind the
 * TUN switch: it prompts only for a change from off to on, and its result tells the caller whether
 * to go on or stop for a restart.
 */
#include "shell/core_authorization.h"

#include "base/log.h"
#include "platform/command_runner.h"

namespace corvanta::shell {

namespace {
// '...' keeps every character but the quote itself, which becomes '\''.
QString shellQuoted(const QString& text)
{
    QString quoted = text;
    // For example, it's becomes 'it'\''s': close the quote, add an escaped one, open again.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString appleScriptString(const QString& text)
{
    QString escaped = text;
    // Backslashes go first; in the other order the backslash put before a quote would be doubled
    // and the quote would end the string.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    escaped.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}
}  // namespace

std::optional<QString> coreAuthorizationScript(const QString& corePath)
{
    // A line break would end the AppleScript string's line and the shell
    // command; no core path has one.
    if (corePath.contains(QLatin1Char('\n')) || corePath.contains(QLatin1Char('\r')))
        return std::nullopt;
    const QString path = shellQuoted(corePath);
    // The owner changes first, since chown can clear the set-ID bits that chmod adds.
    const QString command = QStringLiteral("chown root:admin ") + path + QStringLiteral("; chmod +sx ") + path;
    return QStringLiteral("do shell script ") + appleScriptString(command) +
           QStringLiteral(" with administrator privileges");
}

CoreAuthorization::CoreAuthorization(platform::CommandRunner& runner, platform::ToolPaths paths, QString corePath)
    : runner_(runner), paths_(std::move(paths)), corePath_(std::move(corePath))
{
}

QCoro::Task<bool> CoreAuthorization::checkCoreAuthorized()
{
    // stat runs without a shell, so it gets the path as it is.
    const QStringList arguments{QStringLiteral("-f"), QStringLiteral("%Su:%Sg %Sp"), corePath_};
    const platform::CommandResult r = co_await runner_.run(paths_.stat, arguments, statTimeout);
    const QString text = r.standardOutput;
    // An authorised core prints something like "root:admin -rwsr-xr-x"; with "-rwxr-xr-x" the
    // second test fails.
    co_return text.startsWith(QLatin1String("root:admin")) && text.contains(QLatin1String("rws"));
}

QCoro::Task<core::AuthorizeCode> CoreAuthorization::authorizeCore()
{
    const bool authorized = co_await checkCoreAuthorized();
    if (authorized)
        co_return core::AuthorizeCode::none;
    const std::optional<QString> script = coreAuthorizationScript(corePath_);
    if (!script) {
        base::appLog(QStringLiteral("authorizeCore: the core path holds a line break"), base::LogLevel::error);
        co_return core::AuthorizeCode::error;
    }
    const QStringList arguments{QStringLiteral("-e"), *script};
    const platform::CommandResult r = co_await runner_.run(paths_.osascript, arguments, promptTimeout);
    co_return r.succeeded() ? core::AuthorizeCode::success : core::AuthorizeCode::error;
}

QCoro::Task<core::Result<bool>> requestCoreAuthorization(CoreAuthorization& authorization,
                                                         TunAuthorizationHost& host, bool wanted)
{
    const bool current = host.realTunEnable();
    // True for three of the four combinations. Only off to on goes further, so switching TUN off
    // never prompts.
    if (wanted == current || current) {
        host.setRealTunEnable(wanted);
        co_return core::Result<bool>::success(wanted);
    }
    const core::AuthorizeCode code = co_await authorization.authorizeCore();
    switch (code) {
    case core::AuthorizeCode::none:
        host.setRealTunEnable(true);
        co_return core::Result<bool>::success(true);
    case core::AuthorizeCode::success:
        // The restart sets up the core again; the caller's run is over.
        co_await host.restartCore();
        // The empty error makes applyCoreSettings return without sending its parameters.
        co_return core::Result<bool>::error(QString());
    case core::AuthorizeCode::error:
        break;
    }
    // A refusal is still a success that carries false: applyCoreSettings goes on and sends the
    // other settings with TUN off.
    host.setRealTunEnable(false);
    co_return core::Result<bool>::success(false);
}

}  // namespace corvanta::shell
