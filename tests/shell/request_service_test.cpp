/*
 * Runs downloads against a local HTTP server and checks the agent header sent, the body and
 * headers returned, and the way failures surface. A failed download ends either in an error that
 * carries a text for the user or in the HTTP client's own error with a kind; the helper reduces
 * both to one comparable value. The agent comes from the installed state, which is read for each
 * download, so tests change it between calls on the same service.
 */
#include <memory>
#include <vector>

#include <QSslSocket>
#include <gtest/gtest.h>

#include "base/log.h"
#include "fake_proxy_state.h"
#include "local_http_server.h"
#include "platform/package_info.h"
#include "shell/request_service.h"
#include "shell/text_error.h"
#include "support/run_task.h"
#include "support/virtual_clock.h"

using namespace std::chrono_literals;
using namespace corvanta;
using corvanta::test::InstalledProxyState;
using corvanta::test::LocalHttpServer;

namespace {

// Expected when a server answers with an error status, such as the 404 below. The next text is for
// an address that cannot be requested at all.
const QString networkExceptionText = QStringLiteral("Network exception, please check your connection and try again");
const QString unknownErrorText = QStringLiteral("Unknown network error, please check your connection and try again");

// What a download failed with: the text of a TextError, or the kind of an HttpError.
struct DownloadFailure {
    std::optional<QString> text;
    std::optional<shell::HttpErrorKind> kind;
};

// Runs the task to its end and fills just the field that matches the exception caught. An
// exception of another type passes through to the test. If the download succeeds, the test is
// marked as failed and both fields stay empty, so the caller's comparison fails as well.
DownloadFailure failureOf(QCoro::Task<shell::HttpResponse> task)
{
    try {
        test::runTask(std::move(task));
    } catch (const shell::TextError& e) {
        return {e.text(), std::nullopt};
    } catch (const shell::HttpError& e) {
        return {std::nullopt, e.kind()};
    }
    ADD_FAILURE() << "the download succeeded";
    return {};
}

}  // namespace

TEST(UserAgents, ProductSubscriptionAndDownloadAgents)
{
    EXPECT_EQ(shell::productUserAgent(), QStringLiteral("Mozilla/5.0 (QtNetwork) Vantorel"));
    platform::PackageInfo info;
    info.version = QStringLiteral("1.2.3");
    // Only the version is set: "1.2.3" turns into "v1.2.3" inside the agent.
    EXPECT_EQ(shell::buildSubscriptionUserAgent(info), QStringLiteral("Sorvaquint/v1.2.3 clash-verge Platform/macos"));

    InstalledProxyState state;
    const QString subscriptionAgent = shell::buildSubscriptionUserAgent(platform::readPackageInfo());
    struct Case {
        std::optional<QString> globalUa;
        QString sent;
    };
    // A custom agent is trimmed at both ends, so "  agent/2.0 \t" is sent as "agent/2.0". One made
    // of blanks counts as unset and gives the subscription agent, just as no value does.
    const Case cases[] = {
        {QStringLiteral("  agent/2.0 \t"), QStringLiteral("agent/2.0")},
        {QStringLiteral("   "), subscriptionAgent},
        {std::nullopt, subscriptionAgent},
    };
    for (const auto& c : cases) {
        state->ua = c.globalUa;
        EXPECT_EQ(shell::resolveDownloadUserAgent(), c.sent) << c.globalUa.value_or("(none)").toStdString();
    }
}

TEST(RequestService, DownloadsSendTheAgentOfTheMomentAndTheDefaultClientTheProductAgent)
{
    InstalledProxyState state;
    LocalHttpServer server;
    // Built once, before the agent changes, so the second request shows that the service does not
    // keep the first agent.
    shell::RequestService service;

    state->ua = QStringLiteral("first/1");
    test::runTask(service.getFileResponseForUrl(server.url(QStringLiteral("/a"))));
    state->ua = std::nullopt;
    test::runTask(service.getFileResponseForUrl(server.url(QStringLiteral("/b"))));
    // The custom agent is unset here, yet the default client must not fall back to the
    // subscription agent as downloads do.
    test::runTask(service.defaultClient().get(server.url(QStringLiteral("/c"))));

    ASSERT_EQ(server.requests().size(), 3u);
    EXPECT_EQ(server.requests()[0].header("User-Agent"), QByteArray("first/1"));
    EXPECT_EQ(server.requests()[1].header("User-Agent"),
              shell::buildSubscriptionUserAgent(platform::readPackageInfo()).toUtf8());
    EXPECT_EQ(server.requests()[2].header("User-Agent"), QByteArray("Mozilla/5.0 (QtNetwork) Vantorel"));
}

TEST(GetFileResponseForUrl, ReturnsTheRawBodyWithItsHeaders)
{
    InstalledProxyState state;
    LocalHttpServer server;
    // The size is explicit because the text contains a zero byte, where a length taken from the
    // string would stop after 12. The 15 bytes are 11 characters, the line break, the zero byte,
    // 0xff and the literal's own terminator. 0xff is not valid UTF-8, so a round trip through text
    // would change the body.
    const QByteArray body("proxies: []\n\0\xff", 15);
    server.respond([&](const auto&) {
        return LocalHttpServer::Reply{200, body, {{"subscription-userinfo", "upload=1; download=2"}}};
    });
    shell::RequestService service;
    const auto response = test::runTask(service.getFileResponseForUrl(server.url(QStringLiteral("/sub"))));
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.body, body);
    // The body is left undecoded, so the field for decoded data stays empty.
    EXPECT_FALSE(response.data.has_value());
    // The server sent the name in lower case; the lookup ignores case.
    EXPECT_EQ(response.header("Subscription-Userinfo"), QByteArray("upload=1; download=2"));
}

TEST(GetFileResponseForUrl, FailuresAreMappedToTheirTexts)
{
    InstalledProxyState state;
    LocalHttpServer server;
    server.respond([](const auto&) { return LocalHttpServer::Reply{404, "gone"}; });
    std::vector<QString> lines;
    base::setLogSink([&](base::LogLevel, const QString& line) { lines.push_back(line); });
    shell::RequestService service;

    const DownloadFailure missing = failureOf(service.getFileResponseForUrl(server.url(QStringLiteral("/sub"))));
    EXPECT_EQ(missing.text, networkExceptionText);
    const DownloadFailure invalid = failureOf(service.getFileResponseForUrl(QStringLiteral("not an address")));
    EXPECT_EQ(invalid.text, unknownErrorText);

    // A refused connection is the client's own error, raised unchanged.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // Listening without a port lets the system pick a free one. It has to be read before close(),
    // which resets it, and after closing nothing answers there, so the connection is refused.
    const QString refusedUrl = QStringLiteral("http://127.0.0.1:%1/sub").arg(closed.serverPort());
    closed.close();
    const DownloadFailure refused = failureOf(service.getFileResponseForUrl(refusedUrl));
    EXPECT_EQ(refused.kind, shell::HttpErrorKind::connectionError);

    base::setLogSink({});
    // One line for each of the three failures, the refused connection included although its error
    // is not translated.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], QStringLiteral("[APP] getFileResponseForUrl error Server answered with status 404"));
}

TEST(GetFileResponseForUrl, ATimeOutIsTheClientsOwnError)
{
    test::VirtualClock clock;
    InstalledProxyState state;
    LocalHttpServer server;
    // Returning no reply leaves the request open, so only the time-out can end it.
    server.respond([](const auto&) { return std::nullopt; });
    shell::RequestService service({}, {.receiveTimeout = 30s});

    std::optional<DownloadFailure> failure;
    // Started without waiting, since the clock has to move while the download is pending. The task
    // and the result are parameters, not captures: a coroutine keeps its parameters in its own
    // frame, while captures would sit in the lambda object, which is gone after this statement.
    [](QCoro::Task<shell::HttpResponse> task, std::optional<DownloadFailure>& out) -> QCoro::Task<> {
        try {
            co_await std::move(task);
            // An empty result for an unexpected success ends the wait below and then fails the
            // check of the kind.
            out = DownloadFailure{};
        } catch (const shell::TextError& e) {
            out = DownloadFailure{e.text(), std::nullopt};
        } catch (const shell::HttpError& e) {
            out = DownloadFailure{std::nullopt, e.kind()};
        }
    }(service.getFileResponseForUrl(server.url(QStringLiteral("/slow"))), failure);

    // The request must have arrived before the clock moves, so that the time advanced counts
    // against waiting for the answer.
    ASSERT_TRUE(test::processEventsUntil([&] { return server.requests().size() == 1; }));
    clock.advance(29s);
    // The condition is never true, so this just gives events 20 ms to run, enough for a time-out
    // fired too early to show.
    test::processEventsUntil([] { return false; }, 20ms);
    EXPECT_FALSE(failure.has_value());
    // 29 s plus 1 s reaches the 30 s limit exactly.
    clock.advance(1s);
    ASSERT_TRUE(test::processEventsUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(failure->kind, shell::HttpErrorKind::receiveTimeout);
}

TEST(GetFileResponseForUrl, ASelfSignedServerIsRefused)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    const auto tls = test::makeSelfSignedCertificate();
    ASSERT_TRUE(tls.has_value());
    InstalledProxyState state;
    LocalHttpServer server(*tls);
    shell::RequestService service;
    const DownloadFailure failure = failureOf(service.getFileResponseForUrl(server.url(QStringLiteral("/sub"))));
    EXPECT_EQ(failure.kind, shell::HttpErrorKind::badCertificate);
    // The handshake fails before any HTTP is sent, so the address and headers never leave the
    // client.
    EXPECT_TRUE(server.requests().empty());
}
