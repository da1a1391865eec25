/*
 * Carries out the changes to override scripts and to the profiles that use them. Results are put
 * into the container's providers, from which the pages learn of them, while core functions handle
 * the script files. saveScript lets a text through only after a trial run, and ScriptsState adds
 * the actions that need an answer from the user, asked through ScriptsAsks. The running profile is
 * applied again only when the change concerns the current one.
 */
#include "editors/scripts/scripts_state.h"

#include <QPointer>

#include "base/log.h"
#include "core/override_script.h"
#include "core/profile_files.h"
#include "core/snowflake_id.h"
#include "l10n/localized_messages.h"
#include "platform/script_engine.h"
#include "storage/config_providers.h"
#include "storage/database_notifiers.h"
#include "storage/proxy_state.h"
#include "widgets/dialogs.h"

namespace corvanta::editors {

namespace {

// Gives a copy: changing it has no effect until it is handed to putProfile.
std::optional<core::Profile> currentProfile(rx::Container& container)
{
    return container.read(storage::currentProfileProvider);
}

// Both parts must hold: an id alone doesn't count outside script mode, and an empty scriptId
// equals no id.
bool usesScript(const core::Profile& profile, std::int64_t scriptId)
{
    return profile.overwriteType == core::OverwriteType::script && profile.scriptId == scriptId;
}

}  // namespace

// The result is the error text, so none means the name is good. It serves as the dialog's
// validator and again in newScript.
std::optional<QString> checkScriptName(const QString& name)
{
    if (name.trimmed().isEmpty())
        return l10n::LocalizedMessages().pleaseEnterScriptName();
    return std::nullopt;
}

base::Json sampleScriptConfig()
{
    // The parts refer to each other: the rule names the group Proxy, and the group names the proxy
    // Node.
    return base::parseJson(R"({
        "mixed-port": 7890,
        "proxies": [{"name": "Node", "type": "ss"}],
        "proxy-groups": [{"name": "Proxy", "type": "select", "proxies": ["Node"]}],
        "rules": ["MATCH,Proxy"]
    })");
}

QCoro::Task<base::Json> scriptTrialConfig(rx::Container& container, core::ProfileConfigCore& profileCore)
{
    const std::optional<core::Profile> profile = currentProfile(container);
    if (!profile)
        co_return sampleScriptConfig();
    base::Json config;
    try {
        auto read = core::readProfileConfig(profileCore, profile->id);
        config = co_await read;
    } catch (const std::exception& e) {
        // A profile that can't be read is only logged, so it doesn't keep a script from being
        // tried and saved.
        base::appLog(QStringLiteral("script trial on the sample: ") + QString::fromUtf8(e.what()),
                     base::LogLevel::warning);
        co_return sampleScriptConfig();
    }
    co_return core::sanitizeConfigForScript(config);
}

QCoro::Task<std::optional<QString>> saveScript(rx::Container& container, EditorServices services,
                                               core::Script script, QString text)
{
    // Callers may pass default-made services, so this comes before profileCore and engine are
    // dereferenced.
    services = services.orProcessWide();
    auto trial = scriptTrialConfig(container, *services.profileCore);
    base::Json config = co_await trial;
    // A script that fails here would fail every setup: it is never stored.
    try {
        // The changed configuration is dropped; all that counts is whether the run throws.
        auto run = core::runOverrideScript(text, std::move(config), *services.engine);
        co_await run;
    } catch (const platform::ScriptTimeoutError&) {
        // The engine's own text is English; the script's errors are its own.
        co_return l10n::LocalizedMessages().scriptTimedOut(int(core::overrideScriptTimeLimit.count()));
    } catch (const std::exception& e) {
        co_return QString::fromUtf8(e.what());
    }
    core::Script saved;
    try {
        auto write = core::saveScriptText(script, text);
        saved = co_await write;
    } catch (const std::exception& e) {
        co_return QString::fromUtf8(e.what());
    }
    // Comes after the file is written, so a failed write leaves the list as it was. The list gets
    // the script that saveScriptText returned, not the one passed in.
    container.notifier(storage::scriptsProvider).putScript(saved);
    // Read only now, because the current profile may have changed during the waits above.
    const std::optional<core::Profile> profile = currentProfile(container);
    if (profile && usesScript(*profile, saved.id)) {
        // The profile's record is unchanged and only the script's text is new, hence
        // reapplyProfile; the actions that alter the record call applyProfile.
        auto apply = services.reapplyProfile();
        co_await apply;
    }
    co_return std::nullopt;
}

std::optional<std::int64_t> currentOverrideScriptId(rx::Container& container)
{
    const std::optional<core::Profile> profile = currentProfile(container);
    if (!profile || profile->overwriteType != core::OverwriteType::script)
        return std::nullopt;
    // May be empty even in script mode, which callers then see as standard.
    return profile->scriptId;
}

ScriptsAsks ScriptsAsks::dialogs(QWidget* context)
{
    // Guarded, because the functions may be called after the widget is gone. The capture lives in
    // the function object, not in the coroutine's frame, and is read before the first wait.
    QPointer<QWidget> ctx(context);
    ScriptsAsks asks;
    asks.askName = [ctx]() -> QCoro::Task<std::optional<QString>> {
        const l10n::LocalizedMessages msgs;
        widgets::TextInputOptions o;
        o.title = msgs.script();
        o.validator = [](const QString& t) { return checkScriptName(t); };
        auto task = widgets::showTextInputDialog(ctx, o);
        auto name = co_await task;
        co_return name;
    };
    asks.confirmDelete = [ctx](QString text) -> QCoro::Task<bool> {
        const l10n::LocalizedMessages msgs;
        auto task = widgets::showConfirmDialog(ctx, msgs.delete_(), text);
        const std::optional<bool> ok = co_await task;
        // A dialog closed without an answer gives none, which counts as a refusal.
        co_return ok == true;
    };
    return asks;
}

ScriptsState::ScriptsState(rx::Container& container, EditorServices services, ScriptsAsks asks, QObject* parent)
    : QObject(parent), container_(container), services_(services.orProcessWide()), asks_(std::move(asks))
{
    scriptsWatch_ = container_.listen(storage::scriptsProvider, [](const auto&) {});
}

QCoro::Task<> ScriptsState::chooseOverride(std::optional<std::int64_t> scriptId)
{
    std::optional<core::Profile> profile = currentProfile(container_);
    if (!profile)
        co_return;
    const core::OverwriteType type = scriptId ? core::OverwriteType::script : core::OverwriteType::standard;
    // Mode and id are both compared: going from script 7 to script 9 keeps the mode but is still a
    // change, while picking 7 again ends here without an apply.
    if (profile->overwriteType == type && profile->scriptId == scriptId)
        co_return;
    profile->overwriteType = type;
    profile->scriptId = scriptId;
    // Must come before applyProfile, which is given no profile and so can't be told of the change
    // directly.
    container_.notifier(storage::profilesProvider).putProfile(*profile);
    auto apply = services_.applyProfile();
    co_await apply;
}

QCoro::Task<std::optional<core::Script>> ScriptsState::newScript()
{
    auto ask = asks_.askName();
    const std::optional<QString> name = co_await ask;
    // The name is checked again because askName can be replaced, and a replacement need not
    // validate.
    if (!name || checkScriptName(*name))
        co_return std::nullopt;
    core::Script script;
    script.id = core::snowflakeId();
    script.label = name->trimmed();
    co_return script;
}

// Works in a fixed order: confirm, load the list, move the profiles to standard, remove the row,
// then the file. The script is taken by value so that it survives the waits.
QCoro::Task<bool> ScriptsState::deleteScript(core::Script script)
{
    auto ask = asks_.confirmDelete(l10n::LocalizedMessages().deleteTip(script.label));
    const bool confirmed = co_await ask;
    if (!confirmed)
        co_return false;
    // delScript works on the loaded list.
    auto loading = container_.readAsync(storage::scriptsProvider);
    co_await loading;
    // A profile in script mode must never point at a script that is gone.
    const std::optional<core::Profile> current = currentProfile(container_);
    bool currentChanged = false;
    for (core::Profile profile : container_.read(storage::profilesProvider)) {
        if (!usesScript(profile, script.id))
            continue;
        // Remembers whether the current profile was among those changed. If profiles 2 and 3 use
        // the script while 1 is current, both are stored and nothing is applied.
        currentChanged = currentChanged || (current && current->id == profile.id);
        profile.overwriteType = core::OverwriteType::standard;
        profile.scriptId.reset();
        container_.notifier(storage::profilesProvider).putProfile(profile);
    }
    container_.notifier(storage::scriptsProvider).delScript(script.id);
    // Not waited for: the result is true whether or not the file could be removed.
    base::detach(core::deleteScriptFile(script.id), "delete script file");
    if (currentChanged) {
        auto apply = services_.applyProfile();
        co_await apply;
    }
    co_return true;
}

}  // namespace corvanta::editors
