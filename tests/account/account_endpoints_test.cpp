// The account operations against scripted panel answers and the demo panel.

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include <QUrlQuery>
#include <gtest/gtest.h>

#include "account/account_endpoints.h"
#include "demo_panel.h"
#include "l10n/localized_messages.h"
#include "panel_server.h"
#include "panel_test_support.h"
#include "shell/app_log_sink.h"
#include "shell/profile_download.h"
#include "support/closed_port.h"
#include "support/run_task.h"
#include "support/virtual_clock.h"

namespace corvanta::account {
namespace {

using base::Json;
using standins::DemoPanel;
using standins::PanelServer;

// The failure text of a task, or empty when it succeeded (value kept).
template <typename T>
QString failureOf(QCoro::Task<T> task, std::optional<T>* value = nullptr)
{
    // An exception from the task becomes its text, read as UTF-8 because the messages are not all
    // ASCII. value is filled on success only, so callers check the failure first.
    try {
        T result = test::runTask(std::move(task));
        if (value)
            value->emplace(std::move(result));
        return {};
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

// A scripted server with the client service that talks to it. The members are built in this order:
// server must listen before base can take its address with the port the system chose. The service
// is given no address here, so base has to exist while calls are made.
struct Panel {
    test::VirtualClock clock;
    PanelServer server;
    BaseUrl base{server.url(QStringLiteral("/api/v1"))};
    PanelApiService service;
    const l10n::LocalizedMessages m{};

    std::vector<PanelServer::Request> sent(const char* path) const
    {
        return server.requestsFor(QByteArray("/api/v1") + path);
    }
    void signIn(const QString& token = QStringLiteral("tok")) { test::runTask(service.saveAuthToken(token)); }
    std::optional<QString> token() { return test::runTask(service.readAuthToken()); }
};

TEST(AccountEndpoints, SignInChecksSendsAndReadsTheAnswer)
{
    const l10n::LocalizedMessages m;
    struct Case {
        const char* name;
        QString email, password;
        std::optional<PanelServer::Reply> reply;  // none: nothing may be sent
        QString failure;                          // empty: signed in with token "t1"
    };
    const PanelServer::Reply signedIn{200, R"({"data": {"auth_data": "t1", "is_admin": 0}})"};
    // The first five rows cover what happens before sending: "12345" is one character short, "
    // 1234 " reaches six with its blanks, and seven blanks are long enough yet still count as no
    // password. In the others the body decides and not the status, so a 500 with a token signs in.
    // The status only shows in the text for an answer of the wrong form, as "（500）".
    const Case cases[] = {
        {"the address trimmed, the password as typed", "  a@b.example  ", " pass word ", signedIn, {}},
        {"a five-character password", "a@b.example", "12345", std::nullopt, m.passwordTooShort()},
        {"six characters counted as typed", "a@b.example", " 1234 ", signedIn, {}},
        {"a blank password", "a@b.example", "       ", std::nullopt, m.pleaseInputPassword()},
        {"a blank address", "   ", "secret-pass", std::nullopt, m.pleaseInputEmail()},
        {"status 500 with a token", "a@b.example", "secret-pass",
         PanelServer::Reply{500, R"({"data": {"auth_data": "t1"}})"}, {}},
        {"a blank-padded message", "a@b.example", "secret-pass",
         PanelServer::Reply{500, R"({"message": "  wrong password  "})"}, "wrong password"},
        {"a blank message", "a@b.example", "secret-pass", PanelServer::Reply{500, R"({"message": "  "})"},
         m.loginFailedRetry()},
        {"an empty object", "a@b.example", "secret-pass", PanelServer::Reply{200, "{}"}, m.loginFailedRetry()},
        {"an empty token", "a@b.example", "secret-pass",
         PanelServer::Reply{200, R"({"data": {"auth_data": ""}, "message": "no"})"}, "no"},
        {"a token that is no text", "a@b.example", "secret-pass",
         PanelServer::Reply{200, R"({"data": {"auth_data": 5}})"}, m.loginFailedRetry()},
        {"plain text", "a@b.example", "secret-pass", PanelServer::Reply{500, "Internal error"},
         m.loginFailedFormatError() + QStringLiteral("（500）")},
        {"no body", "a@b.example", "secret-pass", PanelServer::Reply{200, ""}, m.loginFailedEmptyData()},
        // A token goes into a header: a line break in it would add headers of the panel's choosing.
        {"a token with a line break", "a@b.example", "secret-pass",
         PanelServer::Reply{200, R"({"data": {"auth_data": "T\r\nX-Injected: yes"}})"},
         m.loginFailedFormatError() + QStringLiteral("（200）")},
        {"a token with a tab", "a@b.example", "secret-pass",
         PanelServer::Reply{200, R"({"data": {"auth_data": "T\tU"}})"},
         m.loginFailedFormatError() + QStringLiteral("（200）")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new panel for each case, so the request count and the stored token start afresh.
        Panel p;
        p.signIn(QStringLiteral("before"));
        // Without a route a request would get 404 but still be recorded, so the count below
        // catches one that should not have been sent.
        if (c.reply)
            p.server.serve("/api/v1/passport/auth/login", *c.reply);
        std::optional<Json> data;
        EXPECT_EQ(failureOf(postLogin(p.service, c.email, c.password), &data), c.failure);
        const auto sent = p.sent("/passport/auth/login");
        ASSERT_EQ(sent.size(), c.reply ? 1u : 0u);
        if (c.reply) {
            EXPECT_EQ(formField(sent[0], QStringLiteral("email")), c.email.trimmed());
            EXPECT_EQ(formField(sent[0], QStringLiteral("password")), c.password);
        }
        // A failed sign-in keeps the token it found.
        EXPECT_EQ(p.token(), c.failure.isEmpty() ? QStringLiteral("t1") : QStringLiteral("before"));
        // data is empty after a failure and must not be read then. It holds the answer's "data"
        // object, not the whole body.
        if (c.failure.isEmpty()) {
            EXPECT_EQ((*data)["auth_data"], "t1");
        }
    }
}

TEST(AccountEndpoints, AnUnreachablePanelReadsAsSignInFailed)
{
    test::VirtualClock clock;
    const quint16 closed = test::closedPort();
    const BaseUrl base(QStringLiteral("http://127.0.0.1:%1/api/v1").arg(closed));
    PanelApiService service;
    const l10n::LocalizedMessages m;
    // Three states: no value while the task runs, an empty text for success, a text for the
    // failure. It is shared so that the coroutine can still write to it if the test ends first.
    auto failure = std::make_shared<std::optional<QString>>();
    // The lambda captures nothing and takes all it needs as parameters, which are moved or copied
    // into the coroutine. The lambda itself is gone after this statement, so a capture would
    // dangle.
    [](QCoro::Task<Json> task, std::shared_ptr<std::optional<QString>> out) -> QCoro::Task<> {
        try {
            co_await std::move(task);
            *out = QString();
        } catch (const std::exception& e) {
            *out = QString::fromUtf8(e.what());
        }
    }(postLogin(service, QStringLiteral("a@b.example"), QStringLiteral("secret-pass")), failure);
    // Through the transport's re-sends, on the virtual clock.
    for (int step = 0; step < 100 && !failure->has_value(); ++step) {
        // Real socket events get up to 5 ms, then the virtual clock moves half a second for the
        // waits between attempts. 100 rounds make 50 virtual seconds.
        test::processEventsUntil([&] { return failure->has_value(); }, std::chrono::milliseconds(5));
        clock.advance(std::chrono::milliseconds(500));
    }
    ASSERT_TRUE(failure->has_value());
    EXPECT_EQ(**failure, m.loginFailed() + QStringLiteral(": ") + m.networkRequestFailed());
}

TEST(AccountEndpoints, RegistrationCodeResetAndChange)
{
    Panel p;
    const auto& m = p.m;
    p.server.serve("/api/v1/passport/auth/register", {500, "{}"});
    EXPECT_EQ(failureOf(postRegister(p.service, "a@b.example", std::nullopt, "inv", "secret-pass")),
        m.registerFailed() + QStringLiteral(": 注册失败，请稍后重试"));
    const auto registered = p.sent("/passport/auth/register");
    ASSERT_EQ(registered.size(), 1u);
    // No code was given, yet the field must be sent. Its presence is asked for separately because
    // an absent field and an empty one could both read as an empty text.
    EXPECT_TRUE(QUrlQuery(QString::fromUtf8(registered[0].body)).hasQueryItem(QStringLiteral("email_code")));
    EXPECT_EQ(formField(registered[0], QStringLiteral("email_code")), QString());
    EXPECT_EQ(formField(registered[0], QStringLiteral("invite_code")), QStringLiteral("inv"));

    struct Case {
        const char* name;
        PanelServer::Reply reply;
        QString failure;
    };
    // The cause after the colon is the server's message if there is one, the status for an empty
    // 429, and the general text again for a 200 without data. Only the last row, with data true,
    // succeeds.
    const Case codes[] = {
        {"429 without a body", {429, ""}, m.sendEmailCodeFailed() + QStringLiteral(": 服务器错误 (429)")},
        {"200 without data", {200, "{}"}, m.sendEmailCodeFailed() + QStringLiteral(": ") + m.sendEmailCodeFailed()},
        {"the server's message", {500, R"({"message": "too often"})"},
         m.sendEmailCodeFailed() + QStringLiteral(": too often")},
        {"sent", {200, R"({"data": true})"}, {}},
    };
    for (const Case& c : codes) {
        SCOPED_TRACE(c.name);
        p.server.serve("/api/v1/passport/comm/sendEmailVerify", c.reply);
        EXPECT_EQ(failureOf(sendEmailVerify(p.service, "a@b.example")), c.failure);
    }
    // back() is the request of the last case; the field has to be there whatever its value.
    const auto verify = p.sent("/passport/comm/sendEmailVerify").back();
    EXPECT_TRUE(QUrlQuery(QString::fromUtf8(verify.body)).hasQueryItem(QStringLiteral("recaptcha_data")));

    // Reset: the server's text is logged and raised; the password is in neither.
    const QString sentinel = QStringLiteral("SENTINELpw77x");
    std::vector<QString> lines;
    // The sink writes to lines by reference, so it is detached before lines goes out of scope. It
    // stays on through both resets and the sign-in that follows.
    shell::attachAppLogSink([&](const core::Log& log) { lines.push_back(log.payload); });
    p.server.serve("/api/v1/passport/auth/forget", {500, R"({"message": "wrong code"})"});
    const QString resetFailure = failureOf(postForgetPassword(p.service, "a@b.example", "123456", sentinel));
    p.server.serve("/api/v1/passport/auth/forget", {500, "{}"});
    const QString resetFallback = failureOf(postForgetPassword(p.service, "a@b.example", "123456", sentinel));
    p.server.serve("/api/v1/passport/auth/login", {500, R"({"message": "no"})"});
    // The result does not matter; the failed sign-in is run for what it logs about the password.
    failureOf(postLogin(p.service, "a@b.example", sentinel));
    shell::detachAppLogSink();
    EXPECT_EQ(resetFailure, m.resetPasswordFailed() + QStringLiteral(": wrong code"));
    EXPECT_EQ(resetFallback, m.resetPasswordFailed() + QStringLiteral(": 重置密码失败，请稍后重试"));
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
        [](const QString& line) { return line.endsWith(QStringLiteral("重置密码失败: wrong code")); }));
    for (const QString& line : lines)
        EXPECT_FALSE(line.contains(sentinel)) << line.toStdString();

    // Change: needs the token, sends JSON, takes every status.
    EXPECT_EQ(failureOf(postChangePassword(p.service, "old-pass", "new-pass")),
        m.changePasswordFailed() + QStringLiteral(": ") + m.notLoggedInCannotChangePassword());
    EXPECT_TRUE(p.sent("/user/changePassword").empty());
    p.signIn();
    p.server.serve("/api/v1/user/changePassword", {500, R"({"data": false, "message": "old wrong"})"});
    EXPECT_EQ(failureOf(postChangePassword(p.service, "old-pass", "new-pass")),
        m.changePasswordFailed() + QStringLiteral(": old wrong"));
    p.server.serve("/api/v1/user/changePassword", {500, R"({"data": true})"});
    std::optional<bool> changed;
    // Blanks at the ends belong to the passwords and must reach the panel. The status is 500
    // again, but "data": true makes it a success.
    EXPECT_EQ(failureOf(postChangePassword(p.service, " old-pass", "new-pass "), &changed), QString());
    EXPECT_EQ(changed, true);
    const Json body = base::parseJson(p.sent("/user/changePassword").back().body.toStdString());
    EXPECT_EQ(body, (Json{{"old_password", " old-pass"}, {"new_password", "new-pass "}}));
}

TEST(AccountEndpoints, UserInfoStatisticsAndSubscription)
{
    Panel p;
    const auto& m = p.m;
    EXPECT_EQ(failureOf(fetchUserInfo(p.service)),
        m.getUserInfoFailed() + QStringLiteral(": ") + m.notLoggedInCannotGetUserInfo());
    // Without a token the user info raises a failure while the statistics just give no value.
    // Neither may reach the server, as the next line checks.
    EXPECT_EQ(test::runTask(fetchUserStat(p.service)), std::nullopt);
    EXPECT_TRUE(p.server.requests().empty());

    p.signIn();
    p.server.serve("/api/v1/user/info", {200, R"({"data": {"email": "a@b", "balance": 1234.9}})"});
    std::optional<UserInfoResponse> info;
    EXPECT_EQ(failureOf(fetchUserInfo(p.service), &info), QString());
    // 1234.9 is cut to 1234, not rounded to 1235, and the number the answer leaves out is 0.
    EXPECT_EQ(info->data, (UserInfo{"a@b", 1234, 0}));
    p.server.serve("/api/v1/user/info", {200, R"({"data": {"balance": "1234"}})"});
    EXPECT_EQ(failureOf(fetchUserInfo(p.service)),
        m.getUserInfoFailed() + QStringLiteral(": ") + m.getUserInfoFailedServerError());

    struct Stat {
        const char* body;
        std::optional<std::vector<std::int64_t>> expected;
    };
    // Two numbers are too few, and one text among three spoils the list; 3.5 is cut to 3. An empty
    // body also gives no value.
    const Stat stats[] = {
        {R"({"data": [1, 2]})", std::nullopt},
        {R"({"data": [1, 2, 3.5]})", std::vector<std::int64_t>{1, 2, 3}},
        {R"({"data": [1, "2", 3]})", std::nullopt},
        {R"({"data": {"a": 1}})", std::nullopt},
        {"", std::nullopt},
    };
    for (const Stat& s : stats) {
        SCOPED_TRACE(s.body);
        p.server.serve("/api/v1/user/getStat", {200, s.body});
        // Run without failureOf: a bad answer has to give no value, and an exception would fail
        // the test.
        EXPECT_EQ(test::runTask(fetchUserStat(p.service)), s.expected);
    }

    struct Sub {
        const char* body;
        bool fails;
    };
    // data must be an object, and a plan given as a list or a number fails the whole answer. A
    // null plan is accepted.
    const Sub subs[] = {
        {R"({"data": "x"})", true},
        {R"({"data": {"plan": [1]}})", true},
        {R"({"data": {"plan": 5}})", true},
        {R"({"data": []})", true},
        {R"({"data": {"plan": null, "u": 1}})", false},
        {R"({"data": {"plan": {"id": 2, "name": "Pro"}, "subscribe_url": "https://x/s?token=secret"}})", false},
    };
    for (const Sub& s : subs) {
        SCOPED_TRACE(s.body);
        p.server.serve("/api/v1/user/getSubscribe", {200, s.body});
        std::optional<SubscribeResponse> sub;
        const QString failure = failureOf(p.service.getSubscribeInfo(), &sub);
        if (s.fails) {
            EXPECT_EQ(failure,
                m.getSubscribeInfoFailed() + QStringLiteral(": ") + m.getSubscribeInfoFailedServerError());
        } else {
            ASSERT_EQ(failure, QString());
            // Id 0 and the unknown plan have to go together: both hold for the null plan, neither
            // for id 2.
            EXPECT_EQ(sub->data.plan.id == 0, sub->data.plan == unknownSubscriptionPlan());
        }
    }
    test::runTask(p.service.saveAuthToken({}));
}

TEST(AccountEndpoints, GuestConfigNormalisesTheWhitelist)
{
    Panel p;
    // Of the four entries "a.example" gains its "@", "@b.example" stays as it is, and the empty
    // text and null are dropped.
    p.server.serve("/api/v1/guest/comm/config",
        {200, R"({"data": {"is_email_verify": 1, "email_whitelist_suffix": ["a.example", "@b.example", "", null]}})"});
    std::optional<Json> config;
    EXPECT_EQ(failureOf(fetchGuestConfig(p.service), &config), QString());
    EXPECT_EQ((*config)["email_whitelist_suffix"], (Json{"@a.example", "@b.example"}));
    EXPECT_EQ((*config)["is_email_verify"], 1);
    EXPECT_EQ(p.sent("/guest/comm/config").back().query, QByteArray());

    p.server.serve("/api/v1/guest/comm/config", {200, R"({"data": {"email_whitelist_suffix": false}})"});
    // A whitelist that is no list is passed on unchanged; config is overwritten with the new
    // answer.
    EXPECT_EQ(failureOf(fetchGuestConfig(p.service), &config), QString());
    EXPECT_EQ((*config)["email_whitelist_suffix"], false);
    // No catch-all: the text alone.
    p.server.serve("/api/v1/guest/comm/config", {200, R"({"data": []})"});
    EXPECT_EQ(failureOf(fetchGuestConfig(p.service)), p.m.fetchEmailWhitelistConfigFailed());
}

// One account goes the whole way against the demo panel: code, registration, sign-in, user info,
// subscription, new password. The order matters, since the calls after the sign-in rely on the
// token it leaves in the service.
TEST(AccountEndpoints, TheDemoRoad)
{
    test::VirtualClock clock;
    DemoPanel panel;
    panel.state().guestConfig["is_email_verify"] = 1;
    const BaseUrl base(panel.apiBase());
    PanelApiService service;
    const QString email = QStringLiteral("road@demo.test");
    // The blanks are part of the password: registration, sign-in and change have to pass them on
    // alike, or the panel would not recognise it.
    const QString password = QStringLiteral(" road-pass ");

    test::runTask(sendEmailVerify(service, email));
    // at() throws if no code was stored for the address, which ends the test here.
    const QString code = panel.state().emailCodes.at(email);
    const Json registered = test::runTask(postRegister(service, email, code, {}, password));
    // postRegister returns the whole answer, postLogin below only its "data".
    EXPECT_TRUE(registered["data"].contains("auth_data"));
    const Json data = test::runTask(postLogin(service, QStringLiteral(" ") + email, password));
    EXPECT_EQ(QString::fromStdString(data["auth_data"].get<std::string>()).toUtf8(), panel.findAccount(email)->token);

    const UserInfoResponse info = test::runTask(fetchUserInfo(service));
    EXPECT_EQ(info.data.email, email);
    const SubscribeResponse sub = test::runTask(service.getSubscribeInfo());
    EXPECT_EQ(sub.data.plan, unknownSubscriptionPlan());
    EXPECT_TRUE(sub.data.subscribeUrl.has_value());
    // The link stays out of the text form, so that printing a subscription does not reveal it.
    EXPECT_FALSE(textForm(sub).contains(*sub.data.subscribeUrl));
    EXPECT_TRUE(test::runTask(postChangePassword(service, password, QStringLiteral("new-road-pass"))));
    // Read from the panel's own account, so the change is confirmed there and not just by the
    // answer.
    EXPECT_EQ(panel.findAccount(email)->password, QStringLiteral("new-road-pass"));
}

}  // namespace
}  // namespace corvanta::account
