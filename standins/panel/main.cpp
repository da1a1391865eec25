// corvantaPanel: the stand-in panel on 127.0.0.1, for trying the app by hand.
//
//   corvantaPanel --demo [--port N]   the demo panel with one signed-up account
//     [--chat crisp|salesmartly|chatwoot]  the customer-service setting names
//                                      this panel's stand-in chat page
//   corvantaPanel <routes.json> [port] fixed answers from a routes file
//
// routes.json: {"/sub": {"status": 200, "file": "profile.yaml",
//                        "headers": [["subscription-userinfo", "upload=1; download=2; total=9"]]}}
// A file is read from the folder of routes.json and never from outside it.

#include <cstdio>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "base/json.h"
#include "demo_panel.h"
#include "panel_server.h"

using corvanta::standins::DemoPanel;
using corvanta::standins::PanelServer;

namespace {

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return file.readAll();
}

// A fixture file named by the routes file, confined to its folder.
QString fixturePath(const QDir& base, const std::string& name)
{
    const QString root = base.canonicalPath();
    const QString path = QFileInfo(base.filePath(QString::fromStdString(name))).canonicalFilePath();
    if (path.isEmpty() || !path.startsWith(root + QLatin1Char('/')))
        throw std::runtime_error("not a file in the fixture folder: " + name);
    return path;
}

void addRoutes(PanelServer& panel, const QString& routesPath)
{
    const QDir base = QFileInfo(routesPath).absoluteDir();
    const auto routes = corvanta::base::parseJson(readFile(routesPath).toStdString());
    for (const auto& [path, route] : routes.items()) {
        PanelServer::Reply reply;
        reply.status = route.value("status", 200);
        if (route.contains("file"))
            reply.body = readFile(fixturePath(base, route.at("file").get<std::string>()));
        for (const auto& header : route.value("headers", corvanta::base::Json::array()))
            reply.headers.append({QByteArray::fromStdString(header.at(0).get<std::string>()),
                                  QByteArray::fromStdString(header.at(1).get<std::string>())});
        panel.serve(QByteArray::fromStdString(path), reply);
    }
}

QString demoPassword()
{
    static const char letters[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    QString out;
    for (int i = 0; i < 14; ++i)
        out += QLatin1Char(letters[QRandomGenerator::system()->bounded(int(sizeof letters - 1))]);
    return out;
}

int runDemo(const QStringList& args, QCoreApplication& app)
{
    const qsizetype portAt = args.indexOf(QStringLiteral("--port"));
    DemoPanel panel({.port = portAt > 0 ? args.value(portAt + 1).toUShort() : quint16(0), .printEmailCodes = true,
                     .ticketAnswerDelayMs = 3000});
    if (!panel.isListening()) {
        std::fprintf(stderr, "corvantaPanel: %s\n", qPrintable(panel.server().errorString()));
        return 1;
    }
    const QString email = QStringLiteral("demo@corvanta.test");
    const QString password = demoPassword();
    // Nine codes and room for a tenth: creating one hides the page's create button.
    panel.state().inviteCodeLimit = 10;
    const DemoPanel::Account& demo = panel.signUp(email, password);
    for (int i = 0; i < 9; ++i)
        panel.addInviteCode(demo);
    // "--proxies N": a subscription of N proxies (at least the demo's three).
    if (const qsizetype at = args.indexOf(QStringLiteral("--proxies")); at > 0)
        panel.state().moreProxies = std::max(0, args.value(at + 1).toInt() - 3);
    const qsizetype chatAt = args.indexOf(QStringLiteral("--chat"));
    if (chatAt > 0) {
        const QString chat = args.value(chatAt + 1);
        if (chat == QLatin1String("crisp")) {
            panel.state().chatSetting = QStringLiteral("demo-website");
        } else if (chat == QLatin1String("salesmartly")) {
            panel.state().chatSetting = QStringLiteral("salesmartly://{base}/salesmartly/chat");
        } else if (chat == QLatin1String("chatwoot")) {
            panel.state().chatSetting = QStringLiteral("chatwoot://{base}/demo-token");
        } else {
            std::fprintf(stderr, "corvantaPanel: --chat takes crisp, salesmartly or chatwoot\n");
            return 2;
        }
        // The configuration sources were made with the panel: again with the setting.
        panel.setConfigSource(QStringLiteral("client"), panel.clientConfigText());
        panel.setConfigSource(QStringLiteral("client.b64"), panel.clientConfigText(), true);
    }
    // A month of traffic; "--long-traffic-log" for 5,000 days of it.
    panel.setTrafficLog(demo, args.contains(QStringLiteral("--long-traffic-log")) ? 5000 : 30);
    // Tickets of every level and status; the open one has an answer waiting.
    const std::int64_t now = corvanta::base::scheduler().nowMs() / 1000;
    panel.addTicket(demo, QStringLiteral("Nodes in Tokyo time out in the evening"), 2, 0, 1, now - 3600,
                    {{true, QStringLiteral("Since yesterday every Tokyo node times out after 20:00.")},
                     {false, QStringLiteral("We are checking the route. Does it happen on other networks too?")}});
    panel.addTicket(demo, QStringLiteral("Invoice for last month"), 1, 2, 0, now - 5 * 86400,
                    {{true, QStringLiteral("Could you send the invoice for the last payment?")},
                     {false, QStringLiteral("Sent to your e-mail address.")}});
    panel.addTicket(demo, QStringLiteral("How to reset the subscription link"), 0, 1, 0, now - 20 * 86400,
                    {{true, QStringLiteral("Where do I reset my subscription link?")}});
    std::printf("address: %s\nconfig source: %s\ne-mail: %s\npassword: %s\n", qPrintable(panel.base()),
                qPrintable(panel.configSourceUrl()), qPrintable(email), qPrintable(password));
    std::fflush(stdout);
    return app.exec();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.contains(QStringLiteral("--demo")))
        return runDemo(args, app);
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: corvantaPanel --demo [--port N] [--proxies N] [--chat crisp|salesmartly|chatwoot] | corvantaPanel <routes.json> [port]\n");
        return 2;
    }
    PanelServer panel(args.size() > 2 ? args[2].toUShort() : 0);
    if (!panel.isListening()) {
        std::fprintf(stderr, "corvantaPanel: %s\n", qPrintable(panel.errorString()));
        return 1;
    }
    try {
        addRoutes(panel, args[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "corvantaPanel: %s\n", e.what());
        return 1;
    }
    std::printf("listening on %s\n", qPrintable(panel.url(QString())));
    std::fflush(stdout);
    return app.exec();
}
