// A small host for the tests: the real bridge, guard, main window and reopen
// listener, with a fake library in place of the application library. It
// speaks lines: stdin "ping" (answered "pong" once everything before it ran)
// and "quit" (QCoreApplication::quit); stdout "ready listening=<bool>",
// "request" (the guard forwarded a request), "shouldTerminate" (the fake
// library got it), "reopen visible=<bool>", "child <pid>".
//
// Options: --watchdog-ms N, --no-handler (the library registers nothing),
// --hang (the fake library blocks the event loop on shouldTerminate),
// --child (a child registered for the forced exit), --request-reopen (act as
// a second instance: ask the first to reopen, print "delivered <bool>", exit).

#include <signal.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>

#include <QApplication>
#include <QSocketNotifier>

#include "base/method_codec.h"
#include "host/host_bridge_impl.h"
#include "host/main_window.h"
#include "host/reopen_channel.h"
#include "host/termination_guard.h"
#include "host/window_ext_plugin.h"

extern char** environ;

namespace {
void say(const QString& line)
{
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}
}  // namespace

int main(int argc, char** argv)
{
    using namespace corvanta;
    using namespace corvanta::host;

    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    const QStringList args = app.arguments();
    const auto option = [&](const char* name) { return args.contains(QLatin1String(name)); };
    std::chrono::milliseconds watchdog = TerminationGuard::defaultWatchdogLimit;
    if (const qsizetype at = args.indexOf(QStringLiteral("--watchdog-ms")); at >= 0 && at + 1 < args.size())
        watchdog = std::chrono::milliseconds(args.at(at + 1).toLongLong());

    HostBridgeImpl bridge(reopenSocketPath());
    if (option("--request-reopen")) {
        bridge.requestReopen([](bool delivered) {
            say(QStringLiteral("delivered %1").arg(delivered ? "true" : "false"));
            QCoreApplication::exit(0);
        });
        return app.exec();
    }

    WindowExtPlugin windowExt(bridge);
    TerminationGuard guard(
        [] {
            say(QStringLiteral("request"));
            if (WindowExtPlugin* plugin = WindowExtPlugin::instance())
                plugin->sendShouldTerminate();
        },
        watchdog);

    const bool hang = option("--hang");
    if (!option("--no-handler")) {
        bridge.setMessageHandler(WindowExtPlugin::channelName, [hang](const QByteArray& message, auto reply) {
            say(base::decodeMethodCall(message).method);
            while (hang)
                ::pause();
            reply(base::encodeMethodReply(base::MethodReply::success()));
        });
    }

    if (option("--child")) {
        pid_t child = 0;
        char sleepName[] = "sleep";
        char seconds[] = "1000";
        char* childArgs[] = {sleepName, seconds, nullptr};
        if (::posix_spawnp(&child, "sleep", nullptr, nullptr, childArgs, environ) != 0)
            return 2;
        bridge.setForcedExitChild(child);
        say(QStringLiteral("child %1").arg(child));
    }

    MainWindow window;
    ReopenListener reopen(reopenSocketPath(), [&window] {
        window.handleReopen(MainWindow::hasVisibleWindows());
        say(QStringLiteral("reopen visible=%1").arg(window.isVisible() ? "true" : "false"));
    });
    const bool listening = reopen.listen();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char bytes[256];
        const ssize_t count = ::read(STDIN_FILENO, bytes, sizeof(bytes));
        if (count <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(bytes, count);
        for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
            const QByteArray command = pending.left(end);
            pending.remove(0, end + 1);
            if (command == "ping")
                say(QStringLiteral("pong"));
            else if (command == "quit")
                QCoreApplication::quit();
        }
    });

    say(QStringLiteral("ready listening=%1").arg(listening ? "true" : "false"));
    return app.exec();
}
