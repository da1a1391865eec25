// The real executable with a temporary home and the stand-in macOS tools: a
// quit request undoes the system proxy on every service, logs "exit" and
// ends the process with 0.

#include <map>
#include <signal.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "base/json.h"
#include "support/run_task.h"

using namespace corvanta;

TEST(RealHost, ASigtermUndoesTheSystemProxyLogsExitAndEndsWithZero)
{
    QTemporaryDir root;
    const QString state = root.filePath(QStringLiteral("tools-state.json"));
    const QString toolsLog = root.filePath(QStringLiteral("tools.jsonl"));
    {
        QFile file(state);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(R"({"services": [{"name": "Wi-Fi", "device": "en0"}, {"name": "Ethernet", "device": "en1"}]})");
    }
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("CORVANTA_HOME"), root.filePath(QStringLiteral("home")));
    env.insert(QStringLiteral("HOME"), root.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("CORVANTA_TOOLS_DIR"), QStringLiteral(CORVANTA_TEST_TOOLS_DIR));
    env.insert(QStringLiteral("CORVANTA_TOOLS_STATE"), state);
    env.insert(QStringLiteral("CORVANTA_TOOLS_LOG"), toolsLog);
    QProcess app;
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::MergedChannels);
    QByteArray output;
    QObject::connect(&app, &QProcess::readyRead, [&] { output += app.readAll(); });
    app.start(QStringLiteral(CORVANTA_HOST_PATH), {});

    // The window's listener is in place once the window is configured.
    ASSERT_TRUE(test::processEventsUntil([&] { return output.contains("window configured"); })) << output.data();
    ::kill(pid_t(app.processId()), SIGTERM);
    ASSERT_TRUE(test::processEventsUntil([&] { return app.state() == QProcess::NotRunning; }));
    output += app.readAll();
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0) << output.data();
    EXPECT_TRUE(output.contains("[APP] exit\n")) << output.data();

    // The proxy manager may already clear a stale system proxy at start;
    // whatever ran before, every service's last word is "off".
    std::map<QString, QString> lastState;
    QFile log(toolsLog);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    for (const QByteArray& line : log.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const base::Json call = base::parseJson(line.toStdString());
        const base::Json& args = call.at("arguments");
        if (args.size() == 3 && args[0] == "-setwebproxystate")
            lastState[QString::fromStdString(args[1].get<std::string>())] =
                QString::fromStdString(args[2].get<std::string>());
    }
    EXPECT_EQ(lastState, (std::map<QString, QString>{{"Ethernet", "off"}, {"Wi-Fi", "off"}}));
}
