// Launch at start-up over the "launch_at_startup" channel.

#include <gtest/gtest.h>

#include "shell/auto_launch.h"
#include "support/run_task.h"
#include "support/virtual_clock.h"

using namespace std::chrono_literals;
using namespace corvanta;
using base::Json;

namespace {
// Records the calls in order with their arguments, the query included. Only the query is answered
// with enabledReply; other methods get a null reply.
struct FakeChannel final : shell::MethodChannel {
    Json enabledReply;
    std::vector<std::pair<QString, Json>> calls;

    QCoro::Task<Json> invokeMethod(const QString& method, Json arguments) override
    {
        calls.emplace_back(method, arguments);
        co_return method == QLatin1String("launchAtStartupIsEnabled") ? enabledReply : Json();
    }
};
}  // namespace

TEST(AutoLaunch, OnlyAChangeIsSentToTheHost)
{
    struct Case {
        const char* what;
        Json reply;
        bool wanted;
        // No value means that the state is asked for but no change is sent.
        std::optional<bool> sent;
    };
    const Case cases[] = {
        {"already registered", true, true, std::nullopt},
        {"already off", false, false, std::nullopt},
        {"switch on", false, true, true},
        {"switch off", true, false, false},
        {"no reply counts as off", nullptr, true, true},
        {"no reply and off wanted", nullptr, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeChannel channel;
        channel.enabledReply = c.reply;
        shell::AutoLaunch autoLaunch(channel);
        test::runTask(shell::applyAutoLaunch(autoLaunch, c.wanted));
        // The query comes first in every case, and a set call follows only when the wanted state
        // differs from the reply. A null reply counts as off, so wanting true sends true and
        // wanting false sends nothing.
        std::vector<std::pair<QString, Json>> expected{{"launchAtStartupIsEnabled", nullptr}};
        if (c.sent)
            expected.emplace_back("launchAtStartupSetEnabled", Json{{"setEnabledValue", *c.sent}});
        EXPECT_EQ(channel.calls, expected);
    }
}

TEST(AutoLaunch, QuickTogglesEndInOneExchangeForTheLastValue)
{
    test::VirtualClock clock;
    FakeChannel channel;
    // The host reports off, so the last toggle, to on, is a real change and has to be sent.
    channel.enabledReply = false;
    shell::AutoLaunch autoLaunch(channel);
    shell::onAutoLaunchChanged(autoLaunch, true);
    clock.advance(300ms);
    shell::onAutoLaunchChanged(autoLaunch, false);
    clock.advance(300ms);
    shell::onAutoLaunchChanged(autoLaunch, true);
    // The toggles came at 0, 300 and 600 ms. The final 600 ms are enough to let a toggle through,
    // so the first would have been sent by now if the later ones had not replaced it.
    EXPECT_TRUE(channel.calls.empty());
    clock.advance(600ms);
    EXPECT_EQ(channel.calls, (std::vector<std::pair<QString, Json>>{
                                 {"launchAtStartupIsEnabled", nullptr},
                                 {"launchAtStartupSetEnabled", Json{{"setEnabledValue", true}}}}));
}
