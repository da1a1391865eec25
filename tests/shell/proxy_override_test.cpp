/*
 * Checks which route a request takes: straight to its host, or through the local proxy port of a
 * running core. Tests set the started flag and port on an installed state object, then ask for a
 * directive string, a Qt proxy list or a real download, and compare the outcome. Because the state
 * is read at the time of the request, changing it between two calls must change the route without
 * rebuilding a client. Local HTTP servers play the proxy and record what reaches them.
 */
#include <vector>

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <gtest/gtest.h>

#include "base/log.h"
#include "fake_proxy_state.h"
#include "local_http_server.h"
#include "shell/http_client.h"
#include "shell/proxy_override.h"
#include "support/run_task.h"

using namespace corvanta;
using corvanta::test::InstalledProxyState;
using corvanta::test::LocalHttpServer;

namespace {

// Collects log lines for as long as it lives. The sink holds a pointer to this object, so it has
// to stay where it was built, and the destructor puts an empty sink back before the vector goes
// away.
class CapturedLog {
public:
    CapturedLog()
    {
        base::setLogSink([this](base::LogLevel, const QString& line) { lines.push_back(line); });
    }
    ~CapturedLog() { base::setLogSink({}); }
    std::vector<QString> lines;
};

}  // namespace

// The state and the log live across all rows, so a port or flag remembered from an earlier row
// would show up as a wrong directive in a later one.
TEST(FindProxyOverride, DirectiveFollowsTheCoreAndThePortAtEveryCall)
{
    InstalledProxyState state;
    CapturedLog log;
    struct Case {
        bool started;
        int port;
        const char* url;
        const char* directive;
        const char* logged;  // nullptr: nothing logged
    };
    const Case cases[] = {
        {true, 7890, "http://127.0.0.1:9090/logs", "DIRECT", nullptr},
        {true, 7890, "http://localhost:8080/", "PROXY localhost:7890", "[APP] find **** proxy:true"},
        {true, 7892, "https://panel.example/api/v1/user", "PROXY localhost:7892", "[APP] find **** proxy:true"},
        {true, 7890, "https://panel.example/api/v1/user", "PROXY localhost:7890", "[APP] find **** proxy:true"},
        {false, 7890, "https://panel.example/api/v1/user", "DIRECT", "[APP] find **** proxy:false"},
        // An encoded blank or a ")" must not end the mask before the token.
        {true, 7890, "https://panel.example/sub?name=a%20b&token=t1", "PROXY localhost:7890",
         "[APP] find **** proxy:true"},
        {true, 7890, "https://panel.example/a)b?token=t1", "PROXY localhost:7890", "[APP] find **** proxy:true"},
    };
    for (const auto& c : cases) {
        state->started = c.started;
        state->port = c.port;
        log.lines.clear();
        EXPECT_EQ(shell::findProxyOverride(QUrl(QString::fromUtf8(c.url))), QString::fromUtf8(c.directive)) << c.url;
        // Comparing whole vectors demands exactly one line, so an extra line carrying the address
        // would fail too.
        if (c.logged)
            EXPECT_EQ(log.lines, std::vector<QString>{QString::fromUtf8(c.logged)}) << c.url;
        else
            EXPECT_TRUE(log.lines.empty()) << c.url;
    }
}

// No state object is created here, and the lookup still has to answer with a directive.
TEST(FindProxyOverride, NothingInstalledReadsAsAStoppedCore)
{
    EXPECT_EQ(shell::findProxyOverride(QUrl(QStringLiteral("https://panel.example/"))), QStringLiteral("DIRECT"));
}

TEST(ProxyHttpOverrides, OnlyWebRequestsAreRouted)
{
    InstalledProxyState state;
    state->started = true;
    shell::ProxyHttpOverrides factory;
    const auto web = factory.queryProxy(QNetworkProxyQuery(QUrl(QStringLiteral("https://panel.example/"))));
    // Fatal, because the next lines index the list.
    ASSERT_EQ(web.size(), 1);
    EXPECT_EQ(web[0].type(), QNetworkProxy::HttpProxy);
    EXPECT_EQ(web[0].hostName(), QStringLiteral("localhost"));
    // The test sets no port, so 7890 is the value the state starts with.
    EXPECT_EQ(web[0].port(), 7890);

    // A listening server or a plain socket must never be sent to the proxy.
    const auto server = factory.queryProxy(QNetworkProxyQuery(quint16(8080), QString(), QNetworkProxyQuery::TcpServer));
    ASSERT_EQ(server.size(), 1);
    EXPECT_EQ(server[0].type(), QNetworkProxy::NoProxy);
    EXPECT_EQ(shell::proxyForDirective(QStringLiteral("DIRECT")).type(), QNetworkProxy::NoProxy);
}

// Our clients ask the override for every host, "localhost" too, and read the
// port for each request.
TEST(ProxyHttpOverrides, ClientRequestsReachTheMixedPortOfTheMoment)
{
    InstalledProxyState state;
    LocalHttpServer proxyA;
    LocalHttpServer proxyB;
    proxyA.respond([](const auto&) { return LocalHttpServer::Reply{200, "via A"}; });
    proxyB.respond([](const auto&) { return LocalHttpServer::Reply{200, "via B"}; });

    shell::HttpClient client;
    // Port 1 is never reached while the core counts as started: the proxy answers in the target's
    // place, and the body tells which proxy it was.
    const QString target = QStringLiteral("http://localhost:1/file");
    state->started = true;
    state->port = proxyA.port();
    EXPECT_EQ(test::runTask(client.get(target, shell::ResponseType::plain)).body, QByteArray("via A"));
    state->port = proxyB.port();
    EXPECT_EQ(test::runTask(client.get(target, shell::ResponseType::plain)).body, QByteArray("via B"));
    ASSERT_EQ(proxyB.requests().size(), 1u);
    // A proxy receives the absolute address in the request line; a server contacted directly would
    // see only "/file".
    EXPECT_EQ(proxyB.requests()[0].target, QByteArray("http://localhost:1/file"));

    // Stopped: direct, so the request goes to port 1 and is refused.
    state->started = false;
    EXPECT_THROW(test::runTask(client.get(target)), shell::HttpError);
    // One request for each proxy from before the stop, so the failed one touched neither.
    EXPECT_EQ(proxyA.requests().size() + proxyB.requests().size(), 2u);
}

// Installed for the process, the factory also routes clients that are not ours.
TEST(ProxyHttpOverrides, InstalledForEveryClientOfTheProcess)
{
    InstalledProxyState state;
    LocalHttpServer proxy;
    state->started = true;
    state->port = proxy.port();
    shell::installProxyHttpOverrides(state.shared());
    // A destructor does the clean-up because a failing ASSERT returns early, and a factory left
    // behind would route the requests of later tests. Being declared after the state and the
    // server, it runs before they are destroyed.
    struct Uninstall {
        ~Uninstall() { QNetworkProxyFactory::setApplicationProxyFactory(nullptr); }
    } uninstall;

    QNetworkAccessManager manager;
    // The .invalid domain is reserved and never resolves, so the request can only arrive somewhere
    // if the name is handed to the proxy unresolved. The reply is declared after its manager and
    // is therefore deleted first.
    std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(QUrl(QStringLiteral("http://panel.invalid/x")))));
    ASSERT_TRUE(test::processEventsUntil([&] { return reply->isFinished(); }));
    EXPECT_EQ(reply->readAll(), QByteArray());
    ASSERT_EQ(proxy.requests().size(), 1u);
    EXPECT_EQ(proxy.requests()[0].target, QByteArray("http://panel.invalid/x"));
}
