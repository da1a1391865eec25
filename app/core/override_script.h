#pragma once
// Override scripts: their files in the home directory's "scripts" folder and
// the run that passes a profile's configuration through the script's main.
//
//   std::optional<QString> text = co_await scriptText(script);
//   Json changed = co_await runOverrideScript(*text, sanitizeConfigForScript(raw));

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>

#include <QString>
#include <qcoro/qcorotask.h>

#include "base/json.h"
#include "core/script.h"

namespace corvanta::platform {
class ScriptEngine;
}

namespace corvanta::core {

// A script run that has not ended by then is stopped and fails.
inline constexpr std::chrono::seconds overrideScriptTimeLimit { 10 };

// A script file that cannot be read or written.
class ScriptFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// <home>/scripts/<id>.js
QString getScriptPath(std::int64_t id);

// The script's text; none when its file does not exist. Throws
// ScriptFileError "Failed to decode data using encoding 'utf-8'" for a file
// that is not UTF-8.
QCoro::Task<std::optional<QString>> scriptText(Script script);

// Writes text as the script's file (creating the folder) and returns the
// script with lastUpdateTime set to now. Throws ScriptFileError.
QCoro::Task<Script> saveScriptText(Script script, QString text);

// Removes the script's file; never fails.
QCoro::Task<> deleteScriptFile(std::int64_t id);

// What a script may see: proxies reduced to name and type ("Node" and "ss"
// when missing), providers without "url" and "path".
base::Json sanitizeConfigForScript(const base::Json& config);

// Evaluates the script followed by main(<config as JSON>) in a fresh engine
// and returns the object it yields (a promise is awaited). A result that is
// no object gives config back, with "proxy-providers" added when it was
// missing. Throws platform::ScriptError with the engine's text, or
// platform::ScriptTimeoutError after overrideScriptTimeLimit.
QCoro::Task<base::Json> runOverrideScript(QString text, base::Json config);
QCoro::Task<base::Json> runOverrideScript(QString text, base::Json config, platform::ScriptEngine& engine);

}  // namespace corvanta::core
