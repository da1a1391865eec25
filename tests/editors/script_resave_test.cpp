// Saves of the current profile's script always reach the core, also two
// within one second (the stored save time has whole seconds only).

#include <gtest/gtest.h>

#include "editors/scripts/scripts_state.h"
#include "editors_fixture.h"

namespace corvanta::editors {
namespace {

class ScriptResaveTest : public test::EditorsFixture {
protected:
    std::optional<QString> save(const core::Script& script, const QString& text)
    {
        auto run = corvanta::test::launch(saveScript(*state, services, script, text));
        EXPECT_TRUE(waitFor([&] { return run->done; }));
        if (run->error)
            std::rethrow_exception(run->error);
        return run->value.value_or(QStringLiteral("not finished"));
    }
};

QString blocking(const char* domain)
{
    return QStringLiteral("function main(c) { c.rules = ['DOMAIN,%1,REJECT', ...c.rules]; return c; }")
        .arg(QString::fromUtf8(domain));
}

TEST_F(ScriptResaveTest, SavesWithinOneSecondEachReachTheCore)
{
    connect();
    addStoredProfile(1);
    ASSERT_TRUE(finish(app->applyProfile(false, true)));
    ScriptsAsks asks;
    asks.askName = []() -> QCoro::Task<std::optional<QString>> { co_return QStringLiteral("Mine"); };
    ScriptsState scripts(*state, services, asks);
    auto made = corvanta::test::runTask(scripts.newScript());
    ASSERT_TRUE(made);
    ASSERT_EQ(save(*made, blocking("v1.test")), std::nullopt);
    ASSERT_TRUE(finish(scripts.chooseOverride(made->id)));
    ASSERT_EQ(coreConfig()["rules"], base::Json::array({"DOMAIN,v1.test,REJECT", "MATCH,Main"}));

    // The clock stands: every save carries the same time as the one before.
    for (const char* domain : {"v2.test", "v3.test"}) {
        SCOPED_TRACE(domain);
        ASSERT_EQ(save(*made, blocking(domain)), std::nullopt);
        EXPECT_EQ(coreConfig()["rules"], base::Json::array({"DOMAIN," + std::string(domain) + ",REJECT", "MATCH,Main"}));
    }
}

}  // namespace
}  // namespace corvanta::editors
