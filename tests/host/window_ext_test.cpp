// "shouldTerminate" across the bridge: the library's handler on "window_ext"
// makes the host's plugin instance exist, and gets each call once.

#include <signal.h>
#include <unistd.h>

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "host/host_bridge_impl.h"
#include "host/window_ext_plugin.h"
#include "shell/host_method_channel.h"
#include "support/run_task.h"

using namespace corvanta;

TEST(WindowExt, TheLibrarysHandlerGetsEachShouldTerminateOnce)
{
    host::HostBridgeImpl bridge{QString()};
    host::WindowExtPlugin plugin(bridge);
    EXPECT_EQ(host::WindowExtPlugin::instance(), nullptr);

    shell::HostMethodChannel channel(bridge, host::WindowExtPlugin::channelName);
    std::vector<base::MethodCall> calls;
    channel.setMethodCallHandler([&calls](const base::MethodCall& call) {
        calls.push_back(call);
        return base::MethodReply::success();
    });
    ASSERT_EQ(host::WindowExtPlugin::instance(), &plugin);
    host::WindowExtPlugin::instance()->sendShouldTerminate();
    host::WindowExtPlugin::instance()->sendShouldTerminate();
    EXPECT_EQ(calls, (std::vector<base::MethodCall>(2, {"shouldTerminate", nullptr})));

    channel.setMethodCallHandler({});
    EXPECT_EQ(host::WindowExtPlugin::instance(), nullptr);
}

TEST(WindowExt, ADamagedMessageGetsAnErrorReplyNotACrash)
{
    // A bridge that hands out the library's handler, to feed it any bytes.
    struct Probe final : base::HostBridge {
        MessageHandler handler;
        void send(const QString&, const QByteArray&, ReplyHandler) override {}
        void setMessageHandler(const QString&, MessageHandler h) override { handler = std::move(h); }
        void requestReopen(std::function<void(bool)>) override {}
        void setForcedExitChild(qint64) override {}
    } probe;
    shell::HostMethodChannel channel(probe, host::WindowExtPlugin::channelName);
    int handled = 0;
    channel.setMethodCallHandler([&handled](const base::MethodCall&) {
        ++handled;
        return base::MethodReply::success();
    });
    QByteArray reply;
    probe.handler(QByteArray::fromHex("ff00"), [&reply](const QByteArray& r) { reply = r; });
    EXPECT_EQ(handled, 0);
    EXPECT_EQ(base::decodeMethodReply(reply).kind, base::MethodReply::Kind::error);
}

// The real executable and the real library: a quit request reaches the
// library, which ends the process itself.
TEST(RealHost, ASigtermEndsTheAppThroughTheLibrary)
{
    QTemporaryDir home;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + "/config");
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess app;
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(CORVANTA_HOST_PATH), {});
    // The host listens for reopen once the library has started.
    const QString socket = home.path() + QStringLiteral("/corvanta-%1.reopen").arg(::getuid());
    ASSERT_TRUE(test::processEventsUntil([&] { return QFileInfo::exists(socket); }));
    ::kill(pid_t(app.processId()), SIGTERM);
    ASSERT_TRUE(test::processEventsUntil([&] { return app.state() == QProcess::NotRunning; }));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
}
