// Override scripts end to end: saved only after a good test run, chosen for
// the current profile, seen by the stand-in core, and deleted with their
// profiles turned back to standard.

#include <QFileInfo>
#include <gtest/gtest.h>

#include "core/override_script.h"
#include "editors/scripts/scripts_state.h"
#include "editors_fixture.h"
#include "storage/database_notifiers.h"
#include "storage/proxy_state.h"
#include "support/scoped_locale.h"

namespace corvanta::editors {
namespace {

using test::EditorsFixture;

// Takes scripts through their whole life: a new script is only a value with an id and a label, the
// first good save gives it a file and a row, chooseOverride ties it to the current profile, and
// deletion undoes all of this. saveScript returns nothing on success and the error text otherwise,
// which the save helper passes on. Database rows may arrive later than the call that causes them,
// so they are polled with waitFor. The script here puts one rule ahead of those it is given, so
// the order of the core's rules shows that it ran.
const QString addsRule = QStringLiteral(
    "function main(config) {\n  config.rules = ['DOMAIN,script.test,DIRECT', ...config.rules];\n  return config;\n}\n");

// The script is taken by value so that the coroutine frame keeps its own copy while suspended;
// scripts is only a reference and has to outlive the task.
QCoro::Task<> deleteIn(ScriptsState& scripts, core::Script script)
{
    auto removing = scripts.deleteScript(std::move(script));
    co_await removing;
}

class ScriptEditorTest : public EditorsFixture {
protected:
    ScriptsAsks asks(QString name = QStringLiteral("Mine"))
    {
        ScriptsAsks a;
        // The captured name lives in the lambda, not in the coroutine's frame, so the stored
        // function has to outlive the task it returns.
        a.askName = [name]() -> QCoro::Task<std::optional<QString>> { co_return name; };
        a.confirmDelete = [](QString) -> QCoro::Task<bool> { co_return true; };
        return a;
    }

    std::optional<QString> save(const core::Script& script, const QString& text)
    {
        auto run = corvanta::test::launch(saveScript(*state, services, script, text));
        EXPECT_TRUE(waitFor([&] { return run->done; }));
        if (run->error)
            std::rethrow_exception(run->error);
        // No value here means the wait ran out. It gets a text of its own, since an empty result
        // would read as a good save.
        return run->value.value_or(QStringLiteral("not finished"));
    }

    storage::Scripts storedScripts() { return corvanta::test::runTask(db->scriptsDao().allScripts()); }

    core::Script newScript(ScriptsState& scripts)
    {
        auto made = corvanta::test::runTask(scripts.newScript());
        // ASSERT can't be used in a function that returns a value, so a failure is recorded and
        // falls through to an empty script.
        EXPECT_TRUE(made);
        return made.value_or(core::Script{});
    }
};

TEST_F(ScriptEditorTest, SavedAfterATrialRunOwnerOnlyWithItsRow)
{
    ScriptsState scripts(*state, services, asks(QStringLiteral("  Mine  ")));
    const core::Script script = newScript(scripts);
    EXPECT_GT(script.id, 0);
    EXPECT_EQ(script.label, QStringLiteral("Mine"));
    EXPECT_TRUE(storedScripts().empty());  // nothing until the first save

    // No current profile: the trial runs on the built-in sample.
    EXPECT_EQ(save(script, addsRule), std::nullopt);
    const QFileInfo file(core::getScriptPath(script.id));
    ASSERT_TRUE(file.exists());
    EXPECT_EQ(file.absoluteFilePath(), home + QStringLiteral("/scripts/%1.js").arg(script.id));
    // Qt reports the current user's rights under User as well as Owner. The mask keeps the read,
    // write and execute bits of owner, user, group and others, so a single extra one fails the
    // test.
    EXPECT_EQ(file.permissions() & 0x7777, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                                               | QFileDevice::WriteUser);
    ASSERT_TRUE(waitFor([&] { return storedScripts().size() == 1; }));
    EXPECT_EQ(storedScripts()[0].label, QStringLiteral("Mine"));
    EXPECT_EQ(corvanta::test::runTask(core::scriptText(script)), addsRule);
}

TEST_F(ScriptEditorTest, AFailingScriptStoresNothing)
{
    connect();
    addStoredProfile(1);
    const corvanta::test::ScopedLocale russian(QStringLiteral("ru"));
    // The error is a piece to look for, not the whole message. Two cases run into the time limit
    // in different ways: one returns a promise that never settles, the other never returns.
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"function main(config) {", "SyntaxError"},
        {"function main(config) { throw new Error('boom'); }", "boom"},
        // The stopped run in the user's language.
        {"function main(config) { return new Promise(() => {}); }", "Скрипт не завершился за 10 секунд"},
        {"function main(config) { for (;;) {} }", "Скрипт не завершился за 10 секунд"},
        {"const x = 1;", "main"},
    };
    ScriptsState scripts(*state, services, asks());
    for (const auto& c : cases) {
        const core::Script script = newScript(scripts);
        const std::optional<QString> error = save(script, QString::fromUtf8(c.text));
        ASSERT_TRUE(error) << c.text;
        EXPECT_TRUE(error->contains(QString::fromUtf8(c.error))) << error->toStdString();
        EXPECT_FALSE(QFileInfo::exists(core::getScriptPath(script.id))) << c.text;
    }
    EXPECT_TRUE(storedScripts().empty());
    EXPECT_TRUE(state->read(storage::scriptsProvider).valueOr({}).empty());
}

TEST_F(ScriptEditorTest, TheChosenScriptReachesTheCore)
{
    connect();
    addStoredProfile(1);
    ASSERT_TRUE(finish(app->applyProfile(false, true)));  // as the start-up does
    ScriptsState scripts(*state, services, asks());
    const core::Script script = newScript(scripts);
    ASSERT_EQ(save(script, addsRule), std::nullopt);

    ASSERT_TRUE(finish(scripts.chooseOverride(script.id)));
    const core::Profile profile = *state->read(storage::currentProfileProvider);
    EXPECT_EQ(profile.overwriteType, core::OverwriteType::script);
    EXPECT_EQ(profile.scriptId, script.id);
    ASSERT_TRUE(finish(app->updateStatus(true)));
    const base::Json config = coreConfig();
    ASSERT_TRUE(config.contains("rules"));
    EXPECT_EQ(config["rules"], base::Json::array({"DOMAIN,script.test,DIRECT", "MATCH,Main"}));
    // The script never saw the servers, but the core gets them back.
    EXPECT_EQ(config["proxies"][0]["server"], "hk.test");

    // A new text of the script in use is applied at once (its save time,
    // in whole seconds, tells the setup it changed).
    clock.advance(std::chrono::seconds(2));
    const QString blocks = QStringLiteral("function main(c) { c.rules = ['DOMAIN,v2.test,REJECT', ...c.rules]; return c; }");
    ASSERT_EQ(save(script, blocks), std::nullopt);
    // No call but save is needed here. The rule from the first text is gone because the script
    // gets the profile's own rules again, not the result of its last run.
    EXPECT_EQ(coreConfig()["rules"], base::Json::array({"DOMAIN,v2.test,REJECT", "MATCH,Main"}));
}

TEST_F(ScriptEditorTest, DeletingAUsedScriptTurnsItsProfilesToStandard)
{
    connect();
    addStoredProfile(2, false);
    addStoredProfile(1);
    ScriptsState scripts(*state, services, asks());
    const core::Script used = newScript(scripts);
    ASSERT_EQ(save(used, addsRule), std::nullopt);
    const core::Script other = newScript(scripts);
    ASSERT_EQ(save(other, addsRule), std::nullopt);
    // Profile 1 uses the script to be deleted and profile 2 the other one, which shows that a
    // profile with another script is left alone.
    for (std::int64_t id : {1, 2}) {
        core::Profile p = *state->read(storage::profileProvider(id));
        p.overwriteType = core::OverwriteType::script;
        p.scriptId = id == 1 ? used.id : other.id;
        state->notifier(storage::profilesProvider).putProfile(p);
    }
    // Both rows must be in first, or the count of one awaited after the deletion could be met too
    // early.
    ASSERT_TRUE(waitFor([&] { return storedScripts().size() == 2; }));

    auto removing = corvanta::test::go(deleteIn(scripts, used));
    // In the same step as the deletion.
    const core::Profile first = *state->read(storage::profileProvider(1));
    EXPECT_EQ(first.overwriteType, core::OverwriteType::standard);
    EXPECT_EQ(first.scriptId, std::nullopt);
    ASSERT_TRUE(settle(removing));
    EXPECT_EQ(state->read(storage::profileProvider(2))->scriptId, other.id);
    ASSERT_TRUE(waitFor([&] { return storedScripts().size() == 1 && !QFileInfo::exists(core::getScriptPath(used.id)); }));
    EXPECT_EQ(storedScripts()[0].id, other.id);
    // The provider already showed this change, but the profile's row may follow later, so it is
    // polled. Without a row for profile 1 the check stays false.
    ASSERT_TRUE(waitFor([&] {
        const auto stored = corvanta::test::runTask(db->profilesDao().orderedProfiles());
        for (const core::Profile& p : stored)
            if (p.id == 1)
                return p.overwriteType == core::OverwriteType::standard;
        return false;
    }));
}

}  // namespace
}  // namespace corvanta::editors
