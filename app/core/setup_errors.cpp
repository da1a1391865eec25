/*
 * Sorts a setup answer into a SetupErrorKind by looking for known fragments; the first matching
 * group wins, and an answer matching none gives no kind.
 */
#include "core/setup_errors.h"

#include "l10n/localized_messages.h"

namespace corvanta::core {

QString coreNoAnswerText()
{
    return l10n::LocalizedMessages().coreNoAnswer();
}

std::optional<SetupErrorKind> classifySetupError(const QString& message)
{
    // The message is lowered once, so every fragment below has to be lower case or it can never
    // match.
    const QString m = message.toLower();
    auto has = [&m](const char* part) { return m.contains(QLatin1String(part)); };
    if (has("configuration file") && has("is empty"))
        return SetupErrorKind::emptyConfigFile;
    if ((has("yaml:") && has("unmarshal")) || (has("cannot unmarshal") && has("into config.rawconfig"))
        || has("unmarshalrawconfig error"))
        return SetupErrorKind::unreadableConfig;
    if (has("createfile") || (has("cannot find the file") && has("system cannot find"))
        || (has("the system cannot find") && has("file specified")))
        return SetupErrorKind::windowsFileMissing;
    // The path fragment is required too: "stat /x/geo.dat: no such file" stays unclassified.
    if (has("stat ") && has("no such file") && (has("config.yaml") || has(".config/mihomo")))
        return SetupErrorKind::statFileMissing;
    return std::nullopt;
}

QString silencedSetupErrorText(const QString& message)
{
    return QStringLiteral("配置文件相关错误（已静默处理）: ") + message;
}

}  // namespace corvanta::core
