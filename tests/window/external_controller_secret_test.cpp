// The external controller's secret end to end: made once, kept in the secret
// store, carried to the stand-in core by both the setup and the update path,
// and nowhere else.

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "base/yaml.h"
#include "core/config_file.h"
#include "core/config_scramble.h"
#include "core/core_paths.h"
#include "startup_fixture.h"
#include "storage/preferences.h"

namespace corvanta::test {
namespace {

class ExternalControllerSecretTest : public StartupFixture {
protected:
    void SetUp() override
    {
        StartupFixture::SetUp();
        storeProfile(1);
        storeProfile(2, false);
        mountWrappers();
        startUp();
        // Start-up leaves a debounced profile application behind. Still pending, it could send
        // requests of its own in the middle of a test and upset the counts.
        ASSERT_TRUE(advanceUntil([&] { return !shell::debouncer().isPending(core::FunctionTag::applyProfile); }));
    }

    void setController(core::ExternalControllerStatus status)
    {
        // Changes one field of the config it is handed, so the other patch settings reach the core
        // as they were.
        state->notifier(storage::patchClashConfigProvider).updatePatchClashConfigState([status](core::ClashConfig p) {
            p.externalController = status;
            return p;
        });
    }
    // The last updateConfig the core received, once there are count of them.
    base::Json updateNumber(std::size_t count)
    {
        // EXPECT rather than ASSERT, which needs a void function. A timeout is recorded and the
        // code runs on, hence the empty case below.
        EXPECT_TRUE(advanceUntil([&] { return requestsFor("updateConfig").size() >= count; }));
        const auto sent = requestsFor("updateConfig");
        // The request carries its data as JSON text inside JSON, so it is parsed a second time.
        return sent.empty() ? base::Json() : base::parseJson(sent.back()["data"].get<std::string>());
    }
    // Switches profiles so that the core loads a freshly assembled config.yaml.
    base::Json nextSetup(std::int64_t profileId)
    {
        // Counted before the switch: with one setup so far, the wait ends at the second and the
        // file read below belongs to it.
        const std::size_t setups = requestsFor("setupConfig").size();
        state->set(storage::currentProfileIdProvider, std::optional<std::int64_t>(profileId));
        EXPECT_TRUE(advanceUntil([&] { return requestsFor("setupConfig").size() > setups; }));
        QFile file(core::coreConfigFilePath());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return base::parseYaml(core::unscrambleConfigText(file.readAll().toStdString()));
    }
    std::optional<QString> storedSecret() const
    {
        // An absent key gives none, which stays distinct from a stored empty string.
        const auto& values = secrets->values();
        const auto it = values.find(storage::externalControllerSecretKey);
        return it == values.end() ? std::nullopt : std::optional<QString>(it->second);
    }
};

TEST_F(ExternalControllerSecretTest, SwitchedOnTheCoreGetsOneStoredSecretByBothPaths)
{
    ASSERT_FALSE(storedSecret()) << "made only when the controller is first switched on";
    const std::size_t updates = requestsFor("updateConfig").size();
    setController(core::ExternalControllerStatus::open);
    const base::Json update = updateNumber(updates + 1);
    const std::optional<QString> secret = storedSecret();
    ASSERT_TRUE(secret);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[A-Za-z0-9]{32}$")).match(*secret).hasMatch()) << "32 characters";
    EXPECT_EQ(update.value("secret", ""), secret->toStdString());

    const base::Json config = nextSetup(2);
    EXPECT_EQ(config.value("external-controller", ""), "127.0.0.1:9090");
    EXPECT_EQ(config.value("secret", ""), secret->toStdString()) << "the same secret, not a new one";
    // Beside the key it belongs to; "rules" stays last.
    std::vector<std::string> keys;
    for (auto it = config.begin(); it != config.end(); ++it)
        keys.push_back(it.key());
    const auto at = std::find(keys.begin(), keys.end(), "external-controller");
    ASSERT_NE(at, keys.end());
    // The neighbour is dereferenced next, so the key must not be the last one.
    ASSERT_NE(at + 1, keys.end());
    EXPECT_EQ(*(at + 1), "secret");
    EXPECT_EQ(keys.back(), "rules");
}

TEST_F(ExternalControllerSecretTest, ClosedTheCoreGetsNoSecret)
{
    setController(core::ExternalControllerStatus::open);
    // Counted before the debounced update has gone out: opening sends number updates + 1, closing
    // number updates + 2. Waiting for the first keeps the two changes from merging into one
    // update.
    const std::size_t updates = requestsFor("updateConfig").size();
    (void)updateNumber(updates + 1);
    setController(core::ExternalControllerStatus::close);
    const base::Json update = updateNumber(updates + 2);
    // The "?" default tells a missing key from one sent as an empty string; only the latter
    // passes.
    EXPECT_EQ(update.value("external-controller", "?"), "");
    EXPECT_FALSE(update.contains("secret"));
    const base::Json config = nextSetup(2);
    EXPECT_EQ(config.value("external-controller", "?"), "");
    EXPECT_FALSE(config.contains("secret"));
    EXPECT_TRUE(storedSecret()) << "kept for the next switch-on";
}

TEST_F(ExternalControllerSecretTest, TheSecretIsInNoLogLineAndNoPreferencesFile)
{
    setController(core::ExternalControllerStatus::open);
    (void)updateNumber(requestsFor("updateConfig").size() + 1);
    (void)nextSetup(2);
    // Saves explicitly, so that the preferences hold the current config when they are searched.
    // The arguments are parameters and not captures, because a coroutine keeps its parameters in
    // its own frame while captures die with the lambda.
    ASSERT_TRUE(finish([](storage::Preferences& p, core::Config config) -> QCoro::Task<> {
        auto saving = p.saveConfig(std::move(config));
        co_await saving;
    }(*prefs, state->read(storage::configProvider))));
    const std::optional<QString> secret = storedSecret();
    // Without a secret the searches below would have nothing to look for.
    ASSERT_TRUE(secret);
    for (const auto& [level, line] : logs)
        EXPECT_FALSE(line.contains(*secret)) << line.toStdString();
    for (const core::Log& l : state->read(storage::logsProvider).items())
        EXPECT_FALSE(l.payload.contains(*secret)) << l.payload.toStdString();
    for (const QString& key : store->keys()) {
        // The whole value is dumped to text, so a secret nested at any depth would be found.
        const std::string value = base::dumpJson(store->value(key).value_or(base::Json()));
        EXPECT_EQ(value.find(secret->toStdString()), std::string::npos) << key.toStdString();
    }
}

}  // namespace
}  // namespace corvanta::test
