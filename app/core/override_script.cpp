/*
 * Stores override scripts as one file per id and runs them against a configuration. Reading and
 * writing happen on a worker, with the path worked out beforehand from the id. A run writes the
 * configuration into the source as a literal, appends a call of main to the script text and parses
 * what the engine returns, falling back to the given configuration. Stripping server details is a
 * separate function that the run does not call, so a script sees whatever configuration is passed
 * in.
 */
#include "core/override_script.h"

#include "core/stored_time.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

#include "base/scheduler.h"
#include "base/worker.h"
#include "core/file_ops.h"
#include "core/stored_time.h"
#include "platform/app_paths.h"
#include "platform/script_engine.h"

namespace corvanta::core {

namespace {

using base::Json;

std::optional<QString> readScriptFile(const QString& path)
{
    QFile file(path);
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw ScriptFileError("Cannot read the script file");
    const QByteArray bytes = file.readAll();
    // Stateless makes a sequence cut off at the end of the file count as an error instead of being
    // held for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        throw ScriptFileError("Failed to decode data using encoding 'utf-8'");
    return text;
}

void writeScriptFile(const QString& path, const QString& text)
{
    platform::ensurePrivateDirectory(QFileInfo(path).absolutePath());
    // The text goes to a temporary file beside the target, which commit renames, so a failure
    // keeps the old script. Commit also reports an earlier write error.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ScriptFileError("Cannot write the script file");
    file.write(text.toUtf8());
    // Set before commit, so that the file is already limited to its owner when it takes its final
    // name.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (!file.commit())
        throw ScriptFileError("Cannot write the script file");
}

// Inside a script's source the two line separators would end a line (older
// engines reject them in string literals); JSON escapes keep them text.
std::string jsonForSource(const Json& config)
{
    std::string json = base::dumpJson(config);
    std::string out;
    out.reserve(json.size());
    for (std::size_t i = 0; i < json.size(); ++i) {
        if (json.compare(i, 2, "\xE2\x80") == 0 && i + 2 < json.size()
            && (json[i + 2] == '\xA8' || json[i + 2] == '\xA9')) {
            out += json[i + 2] == '\xA8' ? "\\u2028" : "\\u2029";
            i += 2;
        } else {
            out += json[i];
        }
    }
    return out;
}

}  // namespace

QString getScriptPath(std::int64_t id)
{
    return platform::appHomeDirectory() + QStringLiteral("/scripts/") + QString::number(id) + QStringLiteral(".js");
}

QCoro::Task<std::optional<QString>> scriptText(Script script)
{
    const QString path = getScriptPath(script.id);
    auto job = base::runOnWorker([path] { return readScriptFile(path); });
    std::optional<QString> text = co_await std::move(job);
    co_return text;
}

QCoro::Task<Script> saveScriptText(Script script, QString text)
{
    const QString path = getScriptPath(script.id);
    auto job = base::runOnWorker([path, text] { writeScriptFile(path, text); });
    co_await std::move(job);
    // Stamped only after the write has been awaited, on the copy that is returned.
    script.lastUpdateTime = wholeSecondNow();
    co_return script;
}

QCoro::Task<> deleteScriptFile(std::int64_t id)
{
    co_await deleteIfExists(getScriptPath(id));
}

base::Json sanitizeConfigForScript(const base::Json& config)
{
    Json copy = config;
    if (!copy.is_object())
        return copy;
    if (auto proxies = copy.find("proxies"); proxies != copy.end() && proxies->is_array()) {
        for (Json& proxy : *proxies) {
            if (!proxy.is_object())
                continue;
            auto name = proxy.find("name");
            auto type = proxy.find("type");
            // Built from nothing, so only these two fields survive: an entry with name A, a null
            // type and a password becomes name A, type ss.
            Json shown = Json::object();
            shown["name"] = name == proxy.end() || name->is_null() ? Json("Node") : *name;
            shown["type"] = type == proxy.end() || type->is_null() ? Json("ss") : *type;
            proxy = std::move(shown);
        }
    }
    if (auto providers = copy.find("proxy-providers"); providers != copy.end() && providers->is_object()) {
        for (Json& provider : *providers) {
            if (provider.is_object()) {
                provider.erase("url");
                provider.erase("path");
            }
        }
    }
    return copy;
}

QCoro::Task<base::Json> runOverrideScript(QString text, base::Json config)
{
    auto run = runOverrideScript(std::move(text), std::move(config), platform::defaultScriptEngine());
    base::Json result = co_await std::move(run);
    co_return result;
}

QCoro::Task<base::Json> runOverrideScript(QString text, base::Json config, platform::ScriptEngine& engine)
{
    if (config.is_object()) {
        // Indexing adds the key as null when absent, so an absent or null value becomes an empty
        // object that main can index at once.
        Json& providers = config["proxy-providers"];
        if (providers.is_null())
            providers = Json::object();
    }
    // The newline keeps a line comment at the end of the script from swallowing the call. The call
    // comes last so that its value is the result of the evaluation.
    const QString source = QStringLiteral("      ") + text + QStringLiteral("\n      main(")
        + QString::fromStdString(jsonForSource(config)) + QStringLiteral(")\n    ");
    auto evaluation = engine.evaluateToJson(source, overrideScriptTimeLimit);
    const std::optional<QString> result = co_await std::move(evaluation);
    if (!result)
        co_return config;
    Json value = base::parseJson(*result);
    // An array, number or null from main is discarded in favour of the configuration, which was
    // only read above and is still whole.
    if (!value.is_object())
        co_return config;
    co_return value;
}

}  // namespace corvanta::core
