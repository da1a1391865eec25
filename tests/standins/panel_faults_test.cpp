// The stand-in panel's scripts and faults as the application's HTTP client
// sees them.

#include <cstdint>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "panel_server.h"
#include "shell/http_client.h"
#include "support/run_task.h"
#include "support/virtual_clock.h"

using namespace std::chrono_literals;

namespace corvanta::standins {
namespace {

using shell::HttpErrorKind;

// The state of one send, shared between the coroutine that fills it and the test that polls it. An
// empty error means success; status stays 0 when the failure carried no response, and bytes and
// url are filled on success only.
struct Outcome {
    bool done = false;
    std::optional<HttpErrorKind> error;
    int status = 0;
    qsizetype bytes = 0;
    QString url;
};

// Returns with the request still under way, so the caller has to pump the event loop until done is
// set. The shared pointer keeps the result alive for the coroutine even when a test leaves early
// on a failed assertion.
std::shared_ptr<Outcome> start(shell::HttpClient& client, shell::HttpRequest request)
{
    auto out = std::make_shared<Outcome>();
    // The lambda captures nothing and takes the task and the result as parameters, because
    // parameters move into the coroutine frame, while captures would die with the temporary lambda
    // at the end of this statement.
    [](QCoro::Task<shell::HttpResponse> task, std::shared_ptr<Outcome> o) -> QCoro::Task<> {
        try {
            const shell::HttpResponse r = co_await std::move(task);
            o->status = r.statusCode;
            o->bytes = r.body.size();
            o->url = r.url.toString();
        } catch (const shell::HttpError& e) {
            o->error = e.kind();
            if (e.response())
                o->status = e.response()->statusCode;
        }
        // Set last on both paths, so whoever sees done also sees the final values.
        o->done = true;
    }(client.send(std::move(request)), out);
    return out;
}

shell::HttpRequest get(const QString& url)
{
    shell::HttpRequest r;
    r.url = url;
    r.responseType = shell::ResponseType::bytes;
    return r;
}

// Each case puts its script on the same path, sends one request through a shared client and
// compares the outcome and the number of requests the server recorded.
TEST(PanelFaults, EachFaultAsTheHttpClientSeesIt)
{
    test::VirtualClock clock;
    PanelServer panel;
    PanelServer other;
    ASSERT_TRUE(panel.isListening() && other.isListening());
    panel.serve("/ok", {200, "fine"});
    other.serve("/ok", {200, "fine"});
    shell::HttpClient client({.connectTimeout = 15s, .receiveTimeout = 20s});

    // Requests as the server recorded them. Qt's transport sends a request
    // again, on a new connection, when the close of the first one races its
    // read: always when the close comes before any answer, now and then when
    // the close ends an open body (the copy is dropped once the first answer
    // is read).
    struct Count {
        std::size_t least;
        std::size_t most;
    };
    constexpr Count once{1, 1};
    constexpr Count resent{2, SIZE_MAX};
    constexpr Count onceOrCopiedOnce{1, 2};
    struct Case {
        const char* name;
        PanelScript script;
        QByteArray body;  // sent as a POST when not empty
        std::optional<HttpErrorKind> error;
        int status;
        qsizetype bytes;
        Count requests;
    };
    const QString otherUrl = other.url(QStringLiteral("/ok"));
    // The chain crosses a port and a host name: /x answers 302 to localhost on the other server,
    // /chain there answers 307 to its /ok, and the 4 bytes of "fine" arrive with status 200.
    const QString viaLocalhost = QStringLiteral("http://localhost:%1/chain").arg(other.port());
    other.script("/chain", PanelScript::redirect(307, otherUrl));
    const Case cases[] = {
        {"never answer", PanelScript::neverAnswer(), {}, HttpErrorKind::connectionTimeout, 0, 0, once},
        {"close before answering", PanelScript::closeBeforeAnswer(), {}, HttpErrorKind::connectionError, 0, 0, resent},
        {"close before answering a POST", PanelScript::closeBeforeAnswer(), "plan_id=1", HttpErrorKind::connectionError, 0, 0,
         once},
        {"reset after the body", PanelScript::resetAfterBody(), "plan_id=1", HttpErrorKind::connectionError, 0, 0, once},
        {"body with length", PanelScript::body(300000), {}, std::nullopt, 200, 300000, once},
        {"body without length", PanelScript::body(300000, PanelScript::BodyEnd::withoutLength), {}, std::nullopt, 200,
         300000, onceOrCopiedOnce},
        {"body ending early", PanelScript::body(300000, PanelScript::BodyEnd::early), {}, HttpErrorKind::connectionError,
         0, 0, onceOrCopiedOnce},
        {"redirect to another port and to localhost", PanelScript::redirect(302, viaLocalhost), {}, std::nullopt, 200, 4,
         once},
        {"fixed answer", PanelScript::json(500, R"({"message": "boom"})"), {}, HttpErrorKind::badResponse, 500, 0, once},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        panel.script("/x", c.script);
        // The recorder keeps the requests of earlier cases on /x too, so this case's share is the
        // growth from here.
        const std::size_t before = panel.requestsFor("/x").size();
        shell::HttpRequest request = get(panel.url(QStringLiteral("/x")));
        if (!c.body.isEmpty()) {
            request.method = "POST";
            request.body = c.body;
        }
        const auto outcome = start(client, request);
        if (c.error == HttpErrorKind::connectionTimeout) {
            // The request has to reach the server before the clock moves, so that the time runs
            // out while waiting for an answer.
            ASSERT_TRUE(test::processEventsUntil([&] { return panel.requestsFor("/x").size() > before; }));
            clock.advance(15s - 1ms);
            // The condition never holds, so this pumps events for 20 ms and gives a timeout that
            // fired too early the chance to show. After 14,999 ms the send must still be open; the
            // next millisecond completes the 15 s.
            test::processEventsUntil([] { return false; }, 20ms);
            EXPECT_FALSE(outcome->done);
            clock.advance(1ms);
        }
        ASSERT_TRUE(test::processEventsUntil([&] { return outcome->done; }));
        EXPECT_EQ(outcome->error, c.error);
        EXPECT_EQ(outcome->status, c.status);
        EXPECT_EQ(outcome->bytes, c.bytes);
        const std::size_t made = panel.requestsFor("/x").size() - before;
        EXPECT_GE(made, c.requests.least);
        EXPECT_LE(made, c.requests.most);
    }
    EXPECT_TRUE(panel.requestsFor("/x").back().connection > panel.requestsFor("/x").front().connection);
    EXPECT_EQ(other.requestsFor("/chain").size(), 1u);
}

TEST(PanelFaults, FailFirstKThenTheRouteAndTheRecorderKeepsEveryRequest)
{
    PanelServer panel;
    panel.route("/api/v1/user/info", [](const PanelServer::Request& r) {
        return PanelServer::Reply{200, r.header("Authorization")};
    });
    // The script stands before the route for two requests, then lets the route answer: requests 0
    // and 1 get 503, request 2 gets 200.
    panel.script("/api/v1/user/info", PanelScript::failFirst(2));
    shell::HttpClient client;
    for (int i = 0; i < 3; ++i) {
        shell::HttpRequest request = get(panel.url(QStringLiteral("/api/v1/user/info?n=%1").arg(i)));
        request.headers = {{"Authorization", "tok" + QByteArray::number(i)}};
        // Accepting every status makes a 503 arrive as a normal response instead of an HttpError.
        request.validateStatus = [](int) { return true; };
        const auto outcome = start(client, request);
        ASSERT_TRUE(test::processEventsUntil([&] { return outcome->done; }));
        EXPECT_EQ(outcome->status, i < 2 ? 503 : 200) << i;
    }
    const auto seen = panel.requestsFor("/api/v1/user/info");
    ASSERT_EQ(seen.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(seen[i].method, QByteArray("GET"));
        EXPECT_EQ(seen[i].query, "n=" + QByteArray::number(i));
        EXPECT_EQ(seen[i].header("authorization"), "tok" + QByteArray::number(i));
        EXPECT_EQ(seen[i].connection, i + 1);
    }
}

TEST(PanelFaults, OversizedHeadsAndBodiesAreRefusedUnlessTheRouteTakesUploads)
{
    PanelServer panel;
    panel.serve("/upload", {200, "stored"});
    panel.serve("/form", {200, "ok"});
    panel.setBodyLimit("/upload", 4 << 20);
    shell::HttpClient client;
    // Posts the body and returns the status, or 0 when no response came. EXPECT is used because
    // gtest's ASSERT macros return void and cannot stand in a lambda that returns a value.
    const auto statusOf = [&](const char* path, QByteArray body, QByteArray header) {
        shell::HttpRequest request = get(panel.url(QString::fromUtf8(path)));
        request.method = "POST";
        request.body = std::move(body);
        if (!header.isEmpty())
            request.headers = {{"X-Big", header}};
        request.validateStatus = [](int) { return true; };
        const auto outcome = start(client, request);
        EXPECT_TRUE(test::processEventsUntil([&] { return outcome->done; }));
        return outcome->status;
    };
    EXPECT_EQ(statusOf("/form", QByteArray(100, 'a'), {}), 200);
    // One byte over 1 MiB, 1,048,577 bytes, is refused with 413 on a route with no limit of its
    // own, while 3 MiB passes on /upload, whose limit is set to 4 MiB.
    EXPECT_EQ(statusOf("/form", QByteArray((1 << 20) + 1, 'a'), {}), 413);
    EXPECT_EQ(statusOf("/form", "a", QByteArray(70 * 1024, 'h')), 431);
    EXPECT_EQ(statusOf("/upload", QByteArray(3 << 20, 'a'), {}), 200);
    EXPECT_EQ(panel.requestsFor("/upload").back().body.size(), 3 << 20);
}

}  // namespace
}  // namespace corvanta::standins
