/*
 * Sends marked secrets through requests that fail in different ways, then searches everything that
 * was logged or thrown for them. Each failure is recorded twice, once as raised and once after
 * conversion to an API error, since both texts can be shown. Log lines come through the
 * application's log sink, which stays attached until all requests are done.
 */
#include <vector>

#include <gtest/gtest.h>

#include "base/log.h"
#include "fake_proxy_state.h"
#include "local_http_server.h"
#include "shell/api_error.h"
#include "shell/app_log_sink.h"
#include "shell/proxy_override.h"
#include "shell/request_service.h"
#include "support/run_task.h"

using namespace corvanta;
using corvanta::test::InstalledProxyState;
using corvanta::test::LocalHttpServer;

// A token and a password travel in addresses, headers and form bodies of
// requests that fail in every way; neither may reach any log line or any
// error text.
TEST(Secrets, NeverReachALogLineOrAnErrorText)
{
    const QString token = QStringLiteral("SENTINELtoken9f3a");
    const QString password = QStringLiteral("SENTINELpass7c1e");
    std::vector<QString> lines;
    std::vector<QString> errors;
    // The sink writes into a local vector, so it is detached before the test ends.
    shell::attachAppLogSink([&](const core::Log& log) { lines.push_back(log.payload); });
    InstalledProxyState state;
    state->started = true;
    LocalHttpServer server;
    server.respond([](const auto&) { return LocalHttpServer::Reply{401, R"({"message": "Sign in again"})"}; });
    shell::RequestService service;
    // Runs one request and keeps the text of its exception and of the converted one. A request
    // that succeeds adds nothing, which the count of errors below would reveal.
    auto collect = [&](QCoro::Task<shell::HttpResponse> task) {
        try {
            test::runTask(std::move(task));
        } catch (const std::exception& e) {
            errors.push_back(QString::fromUtf8(e.what()));
            try {
                // The conversion returns an exception pointer, and rethrowing it is the way to
                // read its text.
                std::rethrow_exception(shell::formatApiError(std::current_exception(), QStringLiteral("Failed")));
            } catch (const std::exception& formatted) {
                errors.push_back(QString::fromUtf8(formatted.what()));
            }
        }
    };

    shell::HttpRequest login;
    login.method = "POST";
    login.url = server.url(QStringLiteral("/api/v1/passport/auth/login?token=") + token);
    login.headers = {{"Authorization", token.toUtf8()}, {"Content-Type", "application/x-www-form-urlencoded"}};
    login.body = shell::formUrlEncoded({{QStringLiteral("email"), QStringLiteral("a@b.example")},
                                        {QStringLiteral("password"), password}});
    collect(service.defaultClient().send(login));
    collect(service.getFileResponseForUrl(server.url(QStringLiteral("/sub?token=")) + token));
    collect(service.getFileResponseForUrl(QStringLiteral("http://127.0.0.1:1/sub?token=") + token));
    // The upper-case scheme and the blank in the host make an address that cannot be requested,
    // with the password in its user part. Masking has to cope with that form too.
    collect(service.getFileResponseForUrl(QStringLiteral("HTTPS://user:") + password + QStringLiteral("@bad host/")));
    shell::findProxyOverride(QUrl(QStringLiteral("https://panel.example/api/v1/user/info?auth_data=") + token));
    shell::detachAppLogSink();

    // Only the first two requests get here; the third goes to port 1 and the fourth has no valid
    // address.
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[0].header("Authorization"), token.toUtf8());  // it did travel
    // Guards the loop below, which would pass on an empty list without having checked anything.
    EXPECT_FALSE(lines.empty());
    // Four failed requests with two texts each.
    EXPECT_EQ(errors.size(), 8u);
    for (const auto* list : {&lines, &errors}) {
        for (const QString& text : *list) {
            EXPECT_FALSE(text.contains(token)) << text.toStdString();
            EXPECT_FALSE(text.contains(password)) << text.toStdString();
        }
    }
}
