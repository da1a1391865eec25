// The library's side of "window_ext": the host is answered at once with an
// empty reply, and the listeners react in registration order over a list
// that may change under them.

#include <functional>

#include <QStringList>

#include <gtest/gtest.h>

#include "window_ext/window_ext.h"

using namespace corvanta;

namespace {

// Drives plugins::WindowExt from both ends. Probe takes the host's place, keeps the handler the
// plugin registers and feeds it encoded calls, while each Listener appends its name to a shared
// list when asked to terminate. The order of names in that list is what the tests judge. Tests
// that need no reply skip the bridge and call handleWindowExtCall directly.
struct Listener final : plugins::WindowExtListener {
    Listener(QStringList& h, QString n, std::function<void()> f = {}) : heard(&h), name(std::move(n)), onTerminate(std::move(f)) {}
    QStringList* heard;
    QString name;
    std::function<void()> onTerminate;
    void onShouldTerminate() override
    {
        *heard << name;
        if (onTerminate)
            onTerminate();
    }
};

// Hands out the handler the plugin registers, to feed it encoded calls.
struct Probe final : base::HostBridge {
    MessageHandler handler;
    void send(const QString&, const QByteArray&, ReplyHandler) override {}
    void setMessageHandler(const QString& channel, MessageHandler h) override
    {
        EXPECT_EQ(channel, plugins::WindowExt::channelName);
        handler = std::move(h);
    }
    void requestReopen(std::function<void(bool)>) override {}
    void setForcedExitChild(qint64) override {}

    // The reply must arrive before handler returns: the callback writes into a local variable,
    // which is decoded on the next line.
    base::MethodReply call(const QString& method)
    {
        QByteArray reply;
        handler(base::encodeMethodCall({method, nullptr}), [&reply](const QByteArray& r) { reply = r; });
        return base::decodeMethodReply(reply);
    }
};

}  // namespace

TEST(WindowExtPlugin, OnlyShouldTerminateReachesTheListenersEachAnsweredEmpty)
{
    Probe bridge;
    plugins::WindowExt plugin;
    plugin.attach(&bridge);
    ASSERT_TRUE(bridge.handler);
    QStringList heard;
    Listener a(heard, "a");
    Listener b(heard, "b");
    plugin.addListener(&a);
    plugin.addListener(&b);
    plugin.addListener(&a);  // once only

    // Methods the plugin does not act on get the same null success, and only the last of the three
    // adds names.
    for (const QString method : {"taskbarCreated", "somethingElse", "shouldTerminate"}) {
        const base::MethodReply reply = bridge.call(method);
        EXPECT_EQ(reply.kind, base::MethodReply::Kind::success) << method.toStdString();
        EXPECT_TRUE(reply.value.is_null());
    }
    EXPECT_EQ(heard, (QStringList{"a", "b"}));

    // Detaching leaves the bridge with an empty handler, so it keeps no way to call into the
    // plugin.
    plugin.attach(nullptr);
    EXPECT_FALSE(bridge.handler);
}

TEST(WindowExtPlugin, AListenerChangingTheListMeanwhileNeverBreaksTheLoop)
{
    plugins::WindowExt plugin;
    QStringList heard;
    Listener b(heard, "b");
    Listener late(heard, "late");
    Listener a(heard, "a", [&] {
        plugin.removeListener(&b);
        plugin.addListener(&late);
    });
    plugin.addListener(&a);
    plugin.addListener(&b);

    // The turn of a removes b, which is then skipped, and adds late, which has to wait for the
    // next request.
    plugin.handleWindowExtCall({"shouldTerminate", nullptr});
    EXPECT_EQ(heard, QStringList{"a"}) << "b was removed and late added during the loop";
    heard.clear();
    a.onTerminate = {};
    plugin.handleWindowExtCall({"shouldTerminate", nullptr});
    EXPECT_EQ(heard, (QStringList{"a", "late"}));
}

TEST(WindowExtPlugin, AQuitRequestBeforeAnyListenerGoesToTheFirstOneAdded)
{
    plugins::WindowExt plugin;
    plugin.handleWindowExtCall({"taskbarCreated", nullptr});
    // Nobody listens yet, so the request is kept. Adding a delivers it and uses it up, and b hears
    // nothing.
    plugin.handleWindowExtCall({"shouldTerminate", nullptr});
    QStringList heard;
    Listener a(heard, "a");
    Listener b(heard, "b");
    plugin.addListener(&a);
    plugin.addListener(&b);
    EXPECT_EQ(heard, QStringList{"a"});
}
