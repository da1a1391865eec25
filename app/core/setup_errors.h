#pragma once
// Errors of reading, saving and setting up configurations, and the
// classifier of the core's setupConfig answers.
//
//   if (classifySetupError(answer)) appLog(silencedSetupErrorText(answer), LogLevel::warning);
//   else throw ConfigError(answer);

#include <optional>
#include <stdexcept>

#include <QString>

namespace corvanta::core {

// A failure whose value is its text: the core's answer, or one of ours.
class ConfigError : public std::runtime_error {
public:
    explicit ConfigError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

// An empty answer is success, so a missing one must not pass for it. The
// user reads it, so it is in their language.
QString coreNoAnswerText();
inline const QString profileFileNotFoundText = QStringLiteral("Profile file not found");

// The answers to setupConfig that concern config.yaml itself; they are
// logged and silenced rather than shown.
enum class SetupErrorKind {
    emptyConfigFile,     // "configuration file ... is empty"
    unreadableConfig,    // YAML unmarshal errors
    windowsFileMissing,  // CreateFile / "cannot find the file"
    statFileMissing,     // "stat ...: no such file" of config.yaml
};

std::optional<SetupErrorKind> classifySetupError(const QString& message);

// "配置文件相关错误（已静默处理）: " followed by message as received.
QString silencedSetupErrorText(const QString& message);

}  // namespace corvanta::core
