// Redirects between two local servers: what each side receives.
#include <memory>

#include <QScopeGuard>
#include <QSslConfiguration>
#include <QSslSocket>
#include <gtest/gtest.h>

#include "local_http_server.h"
#include "shell/http_client.h"
#include "support/run_task.h"

using namespace corvanta;
using corvanta::test::LocalHttpServer;
using shell::HttpErrorKind;

namespace {

const QByteArray token = "raw-panel-token";

// Answers the first request on path "/start" with status and a Location to
// target, everything else with 200 "done".
void redirectOnce(LocalHttpServer& server, int status, const QString& target)
{
    server.respond([status, target](const LocalHttpServer::Request& r) {
        if (r.target == "/start")
            return LocalHttpServer::Reply{status, {}, {{"Location", target.toUtf8()}}};
        return LocalHttpServer::Reply{200, "done"};
    });
}

// The outcome of one send: the error kind and its text, or nothing for success.
std::optional<std::pair<HttpErrorKind, QString>> failureOf(shell::HttpClient& client, const shell::HttpRequest& request)
{
    try {
        test::runTask(client.send(request));
        return std::nullopt;
    } catch (const shell::HttpError& e) {
        return std::pair(e.kind(), e.message());
    }
}

using Failure = std::optional<std::pair<HttpErrorKind, QString>>;
const Failure resent{
    {HttpErrorKind::unknown, QStringLiteral("Redirect to another origin refused: it would send the request again")}};
const Failure toHttp{{HttpErrorKind::unknown, QStringLiteral("Redirect from https to http refused")}};
const Failure tooMany{{HttpErrorKind::unknown, QStringLiteral("Too many redirects")}};

struct Credentials {
    const char* name;
    bool fromPrepare;  // the way the panel client attaches its token
};

}  // namespace

// A 303, and a 301 or 302 answering a POST, ask for a GET: the body is not
// sent again, so another origin may be followed, without credentials. 307
// and 308 repeat the request as it was: a body (or a method that is not GET
// or HEAD) goes to the same origin only.
TEST(HttpRedirect, CredentialsAndBodiesStayWithTheirOrigin)
{
    struct Case {
        QByteArray method;
        int status;
        bool otherOrigin;
        bool followed;
        QByteArray methodThere;  // as the second request arrives
    };
    const Case cases[] = {
        {"GET", 302, false, true, "GET"},   {"GET", 302, true, true, "GET"},    {"GET", 307, true, true, "GET"},
        {"GET", 301, true, true, "GET"},    {"HEAD", 303, true, true, "HEAD"},  {"POST", 302, false, true, "GET"},
        {"POST", 302, true, true, "GET"},   {"POST", 303, true, true, "GET"},   {"POST", 301, true, true, "GET"},
        {"POST", 307, false, true, "POST"}, {"POST", 308, false, true, "POST"}, {"POST", 307, true, false, ""},
        {"POST", 308, true, false, ""},     {"PUT", 302, true, false, ""},      {"DELETE", 307, true, false, ""},
    };
    const Credentials ways[] = {{"attached before sending", true}, {"set by the request", false}};
    for (const Credentials& way : ways) {
        for (const Case& c : cases) {
            const std::string what = std::string(way.name) + ": " + c.method.toStdString() + " "
                + std::to_string(c.status) + (c.otherOrigin ? " to another origin" : " to the same origin");
            LocalHttpServer origin;
            LocalHttpServer other;
            const QString next = QStringLiteral("/next");
            redirectOnce(origin, c.status, c.otherOrigin ? other.url(next) : next);
            other.respond([](const auto&) { return LocalHttpServer::Reply{200, "done"}; });

            shell::HttpClientOptions options{.headers = {{"User-Agent", "agent/1"}}};
            if (way.fromPrepare)
                options.prepare = [](shell::HttpRequest& r) { r.headers.emplace_back("Authorization", token); };
            shell::HttpClient client(options);
            shell::HttpRequest request;
            request.method = c.method;
            request.url = origin.url(QStringLiteral("/start"));
            request.headers = {{"Cookie", "session=1"}, {"Proxy-Authorization", "Basic eDp5"}, {"X-Trace", "7"}};
            if (!way.fromPrepare)
                request.headers.emplace_back("Authorization", token);
            if (c.method != "GET" && c.method != "HEAD") {
                request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
                request.body = "email=a%40b&password=s3cret";
            }

            const auto failure = failureOf(client, request);
            LocalHttpServer& there = c.otherOrigin ? other : origin;
            const std::size_t before = c.otherOrigin ? 0 : 1;
            if (!c.followed) {
                EXPECT_EQ(failure, resent) << what;
                EXPECT_EQ(there.requests().size(), before) << what;
                continue;
            }
            ASSERT_EQ(failure, std::nullopt) << what;
            ASSERT_EQ(there.requests().size(), before + 1) << what;
            const auto& seen = there.requests().back();
            EXPECT_EQ(seen.target, QByteArray("/next")) << what;
            EXPECT_EQ(seen.method, c.methodThere) << what;
            const bool repeated = c.methodThere == c.method;
            EXPECT_EQ(seen.body, repeated ? request.body : QByteArray()) << what;
            EXPECT_EQ(seen.header("Content-Type").isEmpty(), !repeated || request.body.isEmpty()) << what;
            // Credentials travel within the origin only; other headers always.
            EXPECT_EQ(seen.header("Authorization"), c.otherOrigin ? QByteArray() : token) << what;
            EXPECT_EQ(seen.header("Cookie"), c.otherOrigin ? QByteArray() : QByteArray("session=1")) << what;
            EXPECT_EQ(seen.header("Proxy-Authorization").isEmpty(), c.otherOrigin) << what;
            EXPECT_EQ(seen.header("X-Trace"), QByteArray("7")) << what;
            EXPECT_EQ(seen.header("User-Agent"), QByteArray("agent/1")) << what;
        }
    }
}

// Once another origin had the request, coming back does not bring the
// credentials back; the answer names where it finally came from.
TEST(HttpRedirect, StrippedCredentialsStayStrippedAndTheLimitHolds)
{
    LocalHttpServer origin;
    LocalHttpServer other;
    origin.respond([&other](const LocalHttpServer::Request& r) {
        if (r.target == "/start")
            return LocalHttpServer::Reply{302, {}, {{"Location", other.url(QStringLiteral("/away")).toUtf8()}}};
        return LocalHttpServer::Reply{200, "back"};
    });
    other.respond([&origin](const auto&) {
        return LocalHttpServer::Reply{307, {}, {{"Location", origin.url(QStringLiteral("/back")).toUtf8()}}};
    });
    shell::HttpClient client({.headers = {{"Authorization", token}}, .maxRedirects = 2});
    shell::HttpRequest request;
    request.url = origin.url(QStringLiteral("/start"));
    request.responseType = shell::ResponseType::plain;
    const auto response = test::runTask(client.send(request));
    EXPECT_EQ(response.data, base::Json("back"));
    EXPECT_EQ(response.url, QUrl(origin.url(QStringLiteral("/back"))));
    ASSERT_EQ(origin.requests().size(), 2u);
    EXPECT_EQ(origin.requests()[0].header("Authorization"), token);
    EXPECT_EQ(origin.requests()[1].header("Authorization"), QByteArray());

    // A server that always redirects: the limit's worth of redirects, then a failure.
    LocalHttpServer loop;
    loop.respond([](const auto&) {
        return LocalHttpServer::Reply{302, {}, {{"Location", "/again"}}};
    });
    shell::HttpClient limited({.maxRedirects = 3});
    request.url = loop.url(QStringLiteral("/start"));
    EXPECT_EQ(failureOf(limited, request), tooMany);
    EXPECT_EQ(loop.requests().size(), 4u);
}

// The test server's certificate is trusted for the test only: the client
// verifies certificates as always.
TEST(HttpRedirect, HttpsNeverFallsBackToHttp)
{
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    const auto tls = test::makeSelfSignedCertificate();
    ASSERT_TRUE(tls.has_value());
    const QSslConfiguration saved = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = saved;
    trusting.addCaCertificate(tls->certificate);
    QSslConfiguration::setDefaultConfiguration(trusting);
    const auto restore = qScopeGuard([&saved] { QSslConfiguration::setDefaultConfiguration(saved); });

    LocalHttpServer secure(*tls);
    LocalHttpServer secureOther(*tls);
    LocalHttpServer plain;
    plain.respond([](const auto&) { return LocalHttpServer::Reply{200, "done"}; });
    secureOther.respond([](const auto&) { return LocalHttpServer::Reply{200, "done"}; });
    shell::HttpClient client({.headers = {{"Authorization", token}}});
    shell::HttpRequest request;
    request.url = secure.url(QStringLiteral("/start"));

    for (const int status : {301, 302, 303, 307, 308}) {
        redirectOnce(secure, status, plain.url(QStringLiteral("/next")));
        EXPECT_EQ(failureOf(client, request), toHttp) << status;
    }
    EXPECT_EQ(plain.connections(), 0);

    // The same certificate, another port: another origin over https is followed.
    redirectOnce(secure, 302, secureOther.url(QStringLiteral("/next")));
    EXPECT_EQ(failureOf(client, request), std::nullopt);
    ASSERT_EQ(secureOther.requests().size(), 1u);
    EXPECT_EQ(secureOther.requests()[0].header("Authorization"), QByteArray());
    EXPECT_EQ(secure.requests().back().header("Authorization"), token);
}
