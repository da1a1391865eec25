/*
 * Sends requests through shell::HttpClient to a LocalHttpServer and checks both ends: the response
 * or HttpError the caller gets, and what the server recorded. Where the result alone matters,
 * runTask drives the request to its end. Tests that must act on a pending request start it in a
 * small coroutine that stores the error kind, then turn the event loop with processEventsUntil
 * before they cancel or move the clock. A handler returning std::nullopt gives no answer, which
 * keeps such a request pending.
 */
#include <memory>

#include <QSslSocket>
#include <gtest/gtest.h>

#include "local_http_server.h"
#include "shell/http_client.h"
#include "support/run_task.h"
#include "support/test_certificate.h"
#include "support/virtual_clock.h"

using namespace std::chrono_literals;

using namespace corvanta;
using corvanta::test::LocalHttpServer;
using shell::HttpErrorKind;

TEST(HttpClient, BaseAddressHeadersQueryAndFormBody)
{
    LocalHttpServer server;
    server.respond([](const auto&) { return LocalHttpServer::Reply{200, R"({"data": {"id": 7}})"}; });
    // The base ends in a slash and the request's address begins with one; the join must leave a
    // single slash, as in /api/v1/user/order/save.
    shell::HttpClient client({.baseUrl = server.url(QStringLiteral("/api/v1/")),
                              .headers = {{"User-Agent", "agent/1"}, {"Accept", "application/json"}}});
    shell::HttpRequest request;
    request.method = "POST";
    request.url = QStringLiteral("/user/order/save");
    // Each of these characters has a meaning in a query: the space becomes %20, the plus %2B, the
    // equals sign %3D and the ampersand %26. A bare plus could be read back as a space.
    request.query = {{QStringLiteral("a b"), QStringLiteral("1+1=2&")}};
    // The lower-case name is deliberate: header names match without regard to case, so this value
    // replaces the client's "Accept" instead of joining it.
    request.headers = {{"accept", "text/plain"}, {"Content-Type", "application/x-www-form-urlencoded"}};
    // The ampersand inside the note must arrive as %26, or the server would see a third field.
    request.body = shell::formUrlEncoded({{QStringLiteral("plan_id"), QStringLiteral("3")},
                                          {QStringLiteral("note"), QStringLiteral("a&b c")}});
    const auto response = test::runTask(client.send(request));

    EXPECT_EQ(response.data, base::parseJson(R"({"data": {"id": 7}})"));
    ASSERT_EQ(server.requests().size(), 1u);
    const auto& seen = server.requests()[0];
    EXPECT_EQ(seen.method, QByteArray("POST"));
    EXPECT_EQ(seen.target, QByteArray("/api/v1/user/order/save?a%20b=1%2B1%3D2%26"));
    EXPECT_EQ(seen.header("User-Agent"), QByteArray("agent/1"));
    EXPECT_EQ(seen.header("Accept"), QByteArray("text/plain"));  // the request's own wins
    EXPECT_EQ(seen.body, QByteArray("plan_id=3&note=a%26b%20c"));
}

// A line break in a value would end the header and start one of the
// value's choosing: such a request never leaves.
TEST(HttpClient, AHeaderWithAControlCharacterIsNeverSent)
{
    LocalHttpServer server;
    server.respond([](const auto&) { return LocalHttpServer::Reply{200, "{}"}; });
    shell::HttpClient client({.headers = {{"User-Agent", "agent/1"}}});
    // The last value needs its length of 3 spelled out; built from the literal alone it would stop
    // at the zero byte and be a harmless "T".
    for (const QByteArray value : {QByteArray("T\r\nX-Injected: yes"), QByteArray("T\nU"), QByteArray("T\0U", 3)}) {
        shell::HttpRequest request;
        request.url = server.url(QStringLiteral("/x"));
        request.headers = {{"Authorization", value}};
        try {
            test::runTask(client.send(request));
            ADD_FAILURE() << "sent: " << value.toStdString();
        } catch (const shell::HttpError& e) {
            EXPECT_EQ(e.kind(), HttpErrorKind::unknown);
            EXPECT_FALSE(e.mayHaveReachedServer());
        }
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST(HttpClient, ARefusedStatusCarriesTheDecodedAnswer)
{
    LocalHttpServer server;
    server.respond([](const LocalHttpServer::Request& r) {
        if (r.target == "/json")
            return LocalHttpServer::Reply{401, R"({"message": "Sign in again"})"};
        return LocalHttpServer::Reply{404, "not here"};
    });
    shell::HttpClient client;
    try {
        test::runTask(client.get(server.url(QStringLiteral("/json"))));
        ADD_FAILURE() << "a 401 was accepted";
    } catch (const shell::HttpError& e) {
        EXPECT_EQ(e.kind(), HttpErrorKind::badResponse);
        ASSERT_TRUE(e.response().has_value());
        EXPECT_EQ(e.response()->statusCode, 401);
        EXPECT_EQ(e.response()->data, base::parseJson(R"({"message": "Sign in again"})"));
    }

    // A caller may accept other statuses; text that is no JSON stays text.
    shell::HttpRequest request;
    request.url = server.url(QStringLiteral("/text"));
    // Takes the place of the default check, under which the 401 above was thrown as an error. With
    // it a 404 comes back as an ordinary response.
    request.validateStatus = [](int status) { return status == 404; };
    const auto response = test::runTask(client.send(request));
    EXPECT_EQ(response.statusCode, 404);
    EXPECT_EQ(response.data, base::Json("not here"));
}

TEST(HttpClient, CancelAbortsTheRequestAndLaterOnes)
{
    LocalHttpServer server;
    server.respond([](const auto&) { return std::nullopt; });
    shell::HttpClient client;
    auto token = std::make_shared<shell::HttpCancelToken>();
    shell::HttpRequest request;
    request.url = server.url(QStringLiteral("/slow"));
    request.cancelToken = token;

    std::optional<HttpErrorKind> kind;
    // The task and the result are parameters, not captures: parameters live in the coroutine's
    // frame, while captures would die with this temporary lambda at the end of the statement, with
    // the request still pending.
    [](QCoro::Task<shell::HttpResponse> task, std::optional<HttpErrorKind>& out) -> QCoro::Task<> {
        try {
            co_await std::move(task);
        } catch (const shell::HttpError& e) {
            out = e.kind();
        }
    }(client.send(request), kind);
    // Waiting until the server has the request makes the cancel hit one that is under way, not one
    // still to be sent.
    ASSERT_TRUE(test::processEventsUntil([&] { return server.requests().size() == 1; }));
    token->cancel();
    ASSERT_TRUE(test::processEventsUntil([&] { return kind.has_value(); }));
    EXPECT_EQ(kind, HttpErrorKind::cancel);

    // The request still holds the same token, which stays cancelled. This second send must fail
    // without reaching the server, so the count below remains 1.
    try {
        test::runTask(client.send(request));
        ADD_FAILURE() << "a cancelled token let a request through";
    } catch (const shell::HttpError& e) {
        EXPECT_EQ(e.kind(), HttpErrorKind::cancel);
    }
    EXPECT_EQ(server.requests().size(), 1u);
}

// A server that never completes the TLS handshake is a connection time-out.
// Over plain http Qt does not tell when the connection stands, so a silent
// server counts against the connect limit there too.
TEST(HttpClient, TimeOutsNameTheirPhase)
{
    // The limits run on this clock, so 15 seconds pass without a real wait.
    test::VirtualClock clock;
    LocalHttpServer server;
    server.respond([](const auto&) { return std::nullopt; });
    // The two limits differ so that an end at 15 s can be told from the receive limit, which would
    // come at 20 s.
    shell::HttpClient client({.connectTimeout = 15s, .receiveTimeout = 20s});
    struct Case {
        QString url;
        // The time by which the request must have ended, but not a millisecond sooner.
        base::Millis before;
        HttpErrorKind kind;
    };
    const Case cases[] = {
        {QStringLiteral("https://127.0.0.1:%1/x").arg(server.port()), 15s, HttpErrorKind::connectionTimeout},
        {QStringLiteral("http://127.0.0.1:%1/x").arg(server.port()), 15s, HttpErrorKind::connectionTimeout},
    };
    for (const auto& c : cases) {
        std::optional<HttpErrorKind> kind;
        [](QCoro::Task<shell::HttpResponse> task, std::optional<HttpErrorKind>& out) -> QCoro::Task<> {
            try {
                co_await std::move(task);
            } catch (const shell::HttpError& e) {
                out = e.kind();
            }
        }(client.get(c.url), kind);
        const int seen = server.connections();
        ASSERT_TRUE(test::processEventsUntil([&] { return server.connections() > seen; }));
        // Stops at 14,999 ms. The wait below has a condition that is never true, so it turns the
        // loop for its full 20 ms and gives a time-out that fired too early the chance to show.
        // The last millisecond then brings the clock to 15,000.
        clock.advance(c.before - 1ms);
        test::processEventsUntil([] { return false; }, std::chrono::milliseconds(20));
        EXPECT_FALSE(kind.has_value()) << c.url.toStdString();
        clock.advance(1ms);
        ASSERT_TRUE(test::processEventsUntil([&] { return kind.has_value(); })) << c.url.toStdString();
        EXPECT_EQ(kind, c.kind) << c.url.toStdString();
    }
}

// JSON nested past the cap is refused, not taken as text: nothing could walk
// it. Text that is no JSON still stands as text.
TEST(HttpClient, AnAnswerNestedPastTheCapIsRefused)
{
    const QByteArray tooDeep = QByteArray(100000, '[') + QByteArray(100000, ']');
    const QByteArray atCap = QByteArray(base::maxJsonDepth, '[') + QByteArray(base::maxJsonDepth, ']');
    LocalHttpServer server;
    server.respond([&](const LocalHttpServer::Request& r) {
        // The answer at the cap comes with a 400, so it also shows that the body of a refused
        // status is decoded under the same limit.
        return LocalHttpServer::Reply{r.target == "/deep" ? 200 : 400, r.target == "/deep" ? tooDeep : atCap};
    });
    shell::HttpClient client;
    try {
        test::runTask(client.get(server.url(QStringLiteral("/deep"))));
        ADD_FAILURE() << "a 100,000-level answer was accepted";
    } catch (const shell::HttpError& e) {
        EXPECT_EQ(e.kind(), HttpErrorKind::unknown);
        // The kind is unknown for other failures too, as for a bad header; the text pins this one
        // to the depth check.
        EXPECT_EQ(e.message(), QString::fromUtf8(base::JsonDepthError().what()));
    }
    try {
        test::runTask(client.get(server.url(QStringLiteral("/cap"))));
        ADD_FAILURE() << "a 400 was accepted";
    } catch (const shell::HttpError& e) {
        EXPECT_EQ(e.kind(), HttpErrorKind::badResponse);
        ASSERT_TRUE(e.response() && e.response()->data);
        // Had the body been kept as text, the dump would put quotes around it. Equal brackets
        // prove that it was parsed to its full depth.
        EXPECT_EQ(base::dumpJson(*e.response()->data), atCap.toStdString());
    }
}

// Extra trusted certificates widen whom the client trusts; verification stays
// on, and a handshake that failed never reached the server.
TEST(HttpClient, ExtraTrustedCertificatesAreTrustedAndOthersStillRefused)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    const auto tls = test::makeSelfSignedCertificate();
    ASSERT_TRUE(tls.has_value());
    LocalHttpServer server(*tls);
    server.respond([](const auto&) { return LocalHttpServer::Reply{200, R"({"ok": true})"}; });

    // Each half uses its own client, so no setting or open connection carries over from one to the
    // other.
    shell::HttpClient untrusting;
    try {
        test::runTask(untrusting.get(server.url(QStringLiteral("/x"))));
        ADD_FAILURE() << "a self-signed server was accepted";
    } catch (const shell::HttpError& e) {
        EXPECT_EQ(e.kind(), HttpErrorKind::badCertificate);
        EXPECT_FALSE(e.mayHaveReachedServer());
    }
    EXPECT_TRUE(server.requests().empty());

    shell::HttpClient trusting;
    // Given before the first request, so the handshake already knows the certificate.
    trusting.setExtraTrustedCertificates({tls->certificate});
    const auto response = test::runTask(trusting.get(server.url(QStringLiteral("/x"))));
    EXPECT_EQ(response.data, base::parseJson(R"({"ok": true})"));
    // The one request is the trusted one; the refused handshake added nothing to the count.
    EXPECT_EQ(server.requests().size(), 1u);
}

// A body Qt unpacks is shorter than the Content-Length of the packed one
// (Qt drops that header): it must not pass for an answer cut short.
TEST(HttpClient, AnUnpackedAnswerShorterThanItsPackedLengthIsWhole)
{
    LocalHttpServer server;
    // The 42 hex digits make 21 packed bytes, against a single byte once unpacked. A length check
    // that compared the two would call the answer 20 bytes short.
    const QByteArray gzipOfA = QByteArray::fromHex("1f8b08000000000000034b040043beb7e801000000");
    server.respond([&](const auto&) { return LocalHttpServer::Reply{200, gzipOfA, {{"Content-Encoding", "gzip"}}}; });
    shell::HttpClient client;
    const auto response = test::runTask(client.get(server.url(QStringLiteral("/packed")), shell::ResponseType::bytes));
    EXPECT_EQ(response.body, QByteArray("a"));
}
