// The demo panel over raw HTTP: the road from sign-in to a paid order, every
// route's token rule, discovery answers, images and TLS mode.

#include <QImage>
#include <QImageReader>
#include <QBuffer>
#include <QSslConfiguration>
#include <QSslSocket>

#include <gtest/gtest.h>

#include "base/json.h"
#include "core/core_fixture.h"
#include "core/profile_files.h"
#include "demo_panel.h"
#include "shell/core_setup_host.h"
#include "shell/http_client.h"
#include "shell/profile_download.h"
#include "support/run_task.h"
#include "support/test_certificate.h"

namespace corvanta::standins {
namespace {

using base::Json;
using test::runTask;

using Fields = std::vector<std::pair<QString, QString>>;

// Raw panel calls as the app will make them: forms URL-encoded, the token
// as the whole "Authorization" header, every status accepted.
class Api {
public:
    // Runs a DemoPanel in the test process, talks to it over real HTTP and checks both its answers
    // and its state. Api is the client: it completes the address, adds the token and the body and
    // runs the request to its end, so a test reads as a series of calls. Accounts are made through
    // signUp or the register route, and tests then set the account's token on Api to act as that
    // user. The TLS test opens a socket of its own instead.
    explicit Api(QString base) : base_(std::move(base)) {}

    // json takes precedence over form, and form is sent only with POST. A POST with neither still
    // carries the form header and an encoded empty field list.
    shell::HttpResponse call(const QByteArray& method, const QString& path, const Fields& form = {},
                             std::optional<Json> json = std::nullopt)
    {
        shell::HttpRequest r;
        r.method = method;
        r.url = base_ + path;
        // With every status accepted, a 403, 405 or 500 comes back as a response whose status and
        // body a test can read.
        r.validateStatus = [](int) { return true; };
        // An empty token sends no header at all, which is a different case from sending a wrong
        // one.
        if (!token.isEmpty())
            r.headers.emplace_back("Authorization", token);
        if (json) {
            r.headers.emplace_back("Content-Type", "application/json");
            r.body = QByteArray::fromStdString(base::dumpJson(*json));
        } else if (method == "POST") {
            r.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
            r.body = shell::formUrlEncoded(form);
        }
        return runTask(client_.send(r));
    }
    // Drops the status and gives a null Json when the response holds no decoded data. Tests that
    // judge the status use call.
    Json get(const QString& path) { return call("GET", path).data.value_or(Json()); }
    Json post(const QString& path, const Fields& form) { return call("POST", path, form).data.value_or(Json()); }

    // Tests set, swap or clear this between calls to change who is asking; it applies from the
    // next call on.
    QByteArray token;

private:
    QString base_;
    shell::HttpClient client_;
};

// CoreFixture supplies startCore and the controller, which the road needs to check the downloaded
// subscription. The other panel tests do without a core.
class DemoRoadTest : public test::CoreFixture {};

// Each step feeds the next: the login gives the token, the token gives the subscription address,
// the saved order gives the trade number, and checkout gives the payment page.
TEST_F(DemoRoadTest, SignInSubscribeDownloadBuyAndPay)
{
    DemoPanel panel;
    ASSERT_TRUE(panel.isListening());
    const DemoPanel::Account& account = panel.signUp(QStringLiteral("road@demo.test"), QStringLiteral("road-password"));
    Api api(panel.apiBase());

    const Json login = api.post(QStringLiteral("/passport/auth/login"),
                                {{QStringLiteral("email"), QStringLiteral("road@demo.test")},
                                 {QStringLiteral("password"), QStringLiteral("road-password")}});
    ASSERT_TRUE(login["data"]["auth_data"].is_string()) << login.dump();
    EXPECT_EQ(login["data"]["auth_data"], account.token.toStdString());

    // Asked before api.token is set, so the request has no Authorization header although the login
    // has succeeded.
    const auto refused = api.call("GET", QStringLiteral("/user/info"));
    EXPECT_EQ(refused.statusCode, 403);
    EXPECT_EQ(refused.data, Json({{"message", "未登录或登陆已过期"}}));

    // QByteArray copies the characters within this statement, before the temporary string is gone.
    api.token = login["data"]["auth_data"].get<std::string>().c_str();
    EXPECT_EQ(api.get(QStringLiteral("/user/info"))["data"]["email"], "road@demo.test");
    const Json subscribe = api.get(QStringLiteral("/user/getSubscribe"))["data"];
    ASSERT_TRUE(subscribe["subscribe_url"].is_string());
    // A new account starts on plan 1, and the payment at the end moves it to plan 2.
    EXPECT_EQ(subscribe["plan"]["id"], 1);

    // The subscription download, checked by the stand-in core.
    startCore();
    // The core is started and initialised first, because the profile download below works through
    // it by way of host.profileCore().
    ASSERT_TRUE(runTask(controller->initClash(1)));
    test::CoreSetupHost host(*controller);
    core::Profile profile;
    // The same id is used further down to read the stored configuration back.
    profile.id = 21;
    profile.url = subscribe["subscribe_url"].get<QString>();
    const core::Profile stored = runTask(shell::fetchProfileFromUrl(profile, host.profileCore()));
    // No label was set on the profile, so this name comes with the download.
    EXPECT_EQ(stored.label, QStringLiteral("Corvanta Demo.yaml"));
    // The traffic numbers must be those of the panel's account, and an account without an expiry
    // is reported as 0.
    EXPECT_EQ(stored.subscriptionInfo, (core::SubscriptionInfo{account.u, account.d, account.transferEnable,
                                                               account.expiredAt.value_or(0)}));
    const Json raw = runTask(core::readProfileConfig(host.profileCore(), 21));
    EXPECT_EQ(raw["proxies"].size(), 3u);

    // An order, paid through the payment page, then reported paid.
    const Json saved = api.post(QStringLiteral("/user/order/save"), {{QStringLiteral("period"), QStringLiteral("year_price")},
                                                                     {QStringLiteral("plan_id"), QStringLiteral("2")},
                                                                     {QStringLiteral("coupon_code"), QStringLiteral("DEMO10")}});
    // data is the trade number itself, and the detail, check and checkout calls below all identify
    // the order by it.
    ASSERT_TRUE(saved["data"].is_string()) << saved.dump();
    const QString tradeNo = saved["data"].get<QString>();
    const Json detail = api.get(QStringLiteral("/user/order/detail?trade_no=") + tradeNo)["data"];
    EXPECT_EQ(detail["status"], 0);
    // The price before the coupon is 27000 + 3000 = 30000, so DEMO10 takes a tenth off.
    EXPECT_EQ(detail["total_amount"], 27000);
    EXPECT_EQ(detail["discount_amount"], 3000);
    EXPECT_EQ(api.get(QStringLiteral("/user/order/check?trade_no=") + tradeNo)["data"], 0);

    const Json checkout = api.post(QStringLiteral("/user/order/checkout"),
                                   {{QStringLiteral("trade_no"), tradeNo}, {QStringLiteral("method"), QStringLiteral("2")}});
    // With type 1, data is the address of a page to open; the next test goes through the other
    // types.
    EXPECT_EQ(checkout["type"], 1);
    ASSERT_TRUE(checkout["data"].is_string()) << checkout.dump();
    // Checkout returns a complete address, so the base is empty. No token is set either: the
    // payment page has to open without one.
    Api browser(QString{});
    const auto page = browser.call("GET", checkout["data"].get<QString>());
    ASSERT_EQ(page.statusCode, 200);
    const QByteArray html = page.body;
    // The text searched for is 8 characters long, so the slice begins right after the opening
    // quote and ends before the next one. The page must contain the attribute: a failed search
    // returns -1 and the slice would start at 7.
    const auto at = html.indexOf("action=\"") + 8;
    // In HTML an ampersand inside an attribute is written as an entity, so it is turned back
    // before the value serves as an address.
    const QString action = QString::fromUtf8(html.mid(at, html.indexOf('"', at) - at)).replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    // A GET on the form's target is refused and leaves the order at 0; the POST is what pays it.
    EXPECT_EQ(browser.call("GET", panel.url(action)).statusCode, 405);
    EXPECT_EQ(api.get(QStringLiteral("/user/order/check?trade_no=") + tradeNo)["data"], 0);
    EXPECT_EQ(browser.call("POST", panel.url(action)).statusCode, 200);

    // Payment takes the order from 0 to 3, and the account's plan and the order list have to agree
    // with that.
    EXPECT_EQ(api.get(QStringLiteral("/user/order/check?trade_no=") + tradeNo)["data"], 3);
    EXPECT_EQ(api.get(QStringLiteral("/user/getSubscribe"))["data"]["plan"]["id"], 2);
    EXPECT_EQ(api.get(QStringLiteral("/user/order/fetch"))["data"][0]["status"], 3);
}

TEST(DemoPanel, CheckoutAnswersQrDataAPageOrBalancePayment)
{
    DemoPanel panel;
    // A reference and not a copy: setting the balance changes the account inside the panel, and
    // what the panel deducts is visible here.
    DemoPanel::Account& account = panel.signUp(QStringLiteral("pay@demo.test"), QStringLiteral("pay-password"));
    Api api(panel.apiBase());
    api.token = account.token;
    struct Case {
        const char* method;
        std::int64_t balance;
        Json type;
        bool paidAtOnce;
    };
    // With no balance, the method decides between type 0 and type 1. A balance of 100000 covers
    // the price, so the third row reuses method 1 but gets type -1, a boolean as data and an order
    // paid at once.
    for (const Case& c : {Case{"1", 0, 0, false}, Case{"2", 0, 1, false}, Case{"1", 100000, -1, true}}) {
        SCOPED_TRACE(c.method + std::to_string(c.balance));
        account.balance = c.balance;
        const QString tradeNo = api.post(QStringLiteral("/user/order/save"), {{QStringLiteral("period"), QStringLiteral("month_price")},
                                                                             {QStringLiteral("plan_id"), QStringLiteral("1")}})["data"]
                                    .get<QString>();
        const Json answer = api.post(QStringLiteral("/user/order/checkout"),
                                     {{QStringLiteral("trade_no"), tradeNo}, {QStringLiteral("method"), QString::fromUtf8(c.method)}});
        EXPECT_EQ(answer["type"], c.type);
        EXPECT_EQ(answer["data"].is_boolean(), c.paidAtOnce);
        const int status = api.get(QStringLiteral("/user/order/check?trade_no=") + tradeNo)["data"].get<int>();
        EXPECT_EQ(status, c.paidAtOnce ? 3 : 0);
        // Unpaid orders are cancelled before the next row places its own, so no row starts with an
        // open order.
        if (!c.paidAtOnce) {
            EXPECT_EQ(api.post(QStringLiteral("/user/order/cancel"), {{QStringLiteral("trade_no"), tradeNo}})["data"], true);
        }
    }
    // Only the last row pays from the balance, so one month of plan 1 at 1500 is missing and 98500
    // remain.
    EXPECT_EQ(account.balance, 100000 - 1500);
}

// Every route that needs a session, in an order that makes each one succeed.
TEST(DemoPanel, EveryUserRouteAnswers403WithoutAValidTokenAndDataWithIt)
{
    DemoPanel panel;
    DemoPanel::Account& account = panel.signUp(QStringLiteral("all@demo.test"), QStringLiteral("all-password"));
    // Covers the transfer of 1000 in the list below and leaves the 4000 checked at the end.
    account.commissionBalance = 5000;
    // One card for each of the two redeem routes, so neither meets a card that is already used.
    panel.state().giftCards[QStringLiteral("CARD-A")] = 100;
    panel.state().giftCards[QStringLiteral("CARD-B")] = 100;
    struct Route {
        QByteArray method;
        QString path;
        Fields form{};
        std::optional<Json> json{};
    };
    const auto f = [](const char* k, const char* v) { return std::pair{QString::fromUtf8(k), QString::fromUtf8(v)}; };
    // The order matters: the withdraw request opens the ticket that ticket/close needs, and
    // ticket/save then opens a second one. changePassword sets the same password again, and the
    // token read before it must stay valid for the rows that follow.
    std::vector<Route> routes = {
        {"POST", "/user/changePassword", {}, Json{{"old_password", "all-password"}, {"new_password", "all-password"}}},
        {"GET", "/user/info"},
        {"GET", "/user/getSubscribe"},
        {"GET", "/user/getStat"},
        {"GET", "/user/plan/fetch"},
        {"GET", "/user/plan/fetch?id=2"},
        {"POST", "/user/coupon/check", {f("code", "BASIC5"), f("plan_id", "1")}},
        {"POST", "/user/order/save", {f("period", "month_price"), f("plan_id", "1"), f("coupon_code", "")}},
        {"GET", "/user/order/fetch"},
        {"GET", "/user/order/getPaymentMethod"},
        {"POST", "/user/redeemgiftcard", {}, Json{{"giftcard", "CARD-A"}}},
        {"POST", "/user/gift-card/redeem", {}, Json{{"code", "CARD-B"}}},
        {"GET", "/user/invite/save"},
        {"GET", "/user/invite/fetch"},
        {"GET", "/user/invite/details"},
        {"GET", "/user/comm/config"},
        {"POST", "/user/ticket/withdraw", {f("withdraw_account", "me@pay.test"), f("withdraw_method", "USDT")}},
        {"POST", "/user/transfer", {f("transfer_amount", "1000")}},
        {"GET", "/user/knowledge/fetch?language=en-US"},
        {"GET", "/user/knowledge/fetch?id=11&language=en-US"},
        {"GET", "/user/notice/fetch"},
        {"POST", "/user/ticket/close", {}},  // the withdraw ticket; its id is filled in below
        {"POST", "/user/ticket/save", {f("subject", "Slow"), f("level", "1"), f("message", "HK is slow")}},
        {"GET", "/user/ticket/fetch"},
        {"GET", "/user/stat/getTrafficLog"},
    };
    // Uses the second prefix, so the token rule is checked there as well as under the first prefix
    // of the road test.
    Api api(panel.secondApiBase());
    // Covers a missing header and a wrong token. ticket/close still has an empty form in these
    // rounds, so its 403 must not depend on the parameters.
    for (const QByteArray& token : {QByteArray(), QByteArray("wrong")}) {
        api.token = token;
        for (const Route& r : routes) {
            const auto answer = api.call(r.method, r.path, r.form, r.json);
            EXPECT_EQ(answer.statusCode, 403) << r.path.toStdString();
            EXPECT_EQ(answer.data, Json({{"message", "未登录或登陆已过期"}})) << r.path.toStdString();
        }
    }
    // The refused calls included order/save, which must have left nothing behind.
    EXPECT_TRUE(panel.state().orders.empty());

    api.token = account.token;
    for (Route& r : routes) {
        // The id is read at this point because the ticket exists only once the withdraw row has
        // run; back() is the newest ticket.
        if (r.path == QLatin1String("/user/ticket/close"))
            r.form = {{QStringLiteral("id"), QString::number(panel.state().tickets.back().id)}};
        const auto answer = api.call(r.method, r.path, r.form, r.json);
        EXPECT_EQ(answer.statusCode, 200) << r.path.toStdString() << " " << answer.body.toStdString();
        ASSERT_TRUE(answer.data && answer.data->contains("data")) << r.path.toStdString();
        // These three POST routes are held only to having data; order/save, for one, answers with
        // a trade number and not with true.
        if (r.method == "POST" && r.path != QLatin1String("/user/order/save") && r.path != QLatin1String("/user/coupon/check")
            && r.path != QLatin1String("/user/gift-card/redeem")) {
            EXPECT_EQ((*answer.data)["data"], true) << r.path.toStdString();
        }
    }
    // back() is now the ticket from ticket/save. Its first message is the user's own and the
    // second comes from the other side.
    const Json ticket = api.get(QStringLiteral("/user/ticket/fetch?id=%1").arg(panel.state().tickets.back().id))["data"];
    EXPECT_EQ(ticket["message"][0]["is_me"], true);
    EXPECT_EQ(ticket["message"][1]["is_me"], false);
    // The form needs text, and dump() writes a numeric id as bare digits.
    EXPECT_EQ(api.post(QStringLiteral("/user/ticket/reply"), {{QStringLiteral("id"), ticket["id"].dump().c_str()},
                                                              {QStringLiteral("message"), QStringLiteral("thanks")}})["data"],
              true);
    // Two cards of 100 and the transfer of 1000 make 1200, and the same 1000 is missing from the
    // commission balance.
    EXPECT_EQ(account.balance, 200 + 1000);
    EXPECT_EQ(account.commissionBalance, 4000);
    EXPECT_EQ(api.get(QStringLiteral("/user/getStat"))["data"], Json::array({1, 1, 0}));
}

TEST(DemoPanel, SignUpVerifyCodeResetAndTheGuestRules)
{
    DemoPanel panel;
    panel.state().guestConfig["is_email_verify"] = 1;
    // One suffix is listed without the at sign and one with it. The address at mail.test has to
    // pass through the second form.
    panel.state().guestConfig["email_whitelist_suffix"] = Json::array({"demo.test", "@mail.test"});
    Api api(panel.apiBase());
    const auto f = [](const char* k, const QString& v) { return std::pair{QString::fromUtf8(k), v}; };
    EXPECT_EQ(api.get(QStringLiteral("/guest/comm/config"))["data"]["is_email_verify"], 1);

    const auto reg = [&](const char* email, const QString& code) {
        return api.post(QStringLiteral("/passport/auth/register"),
                        {f("email", QString::fromUtf8(email)), f("password", QStringLiteral("new-password")),
                         f("invite_code", QString()), f("email_code", code)});
    };
    // This address is outside the list and has no code either. The message names the suffix, so
    // that rule is applied first.
    EXPECT_EQ(reg("a@other.test", QString())["message"], "邮箱后缀不处于白名单中");
    // No code has been issued for this address yet, so whatever is entered is wrong.
    EXPECT_EQ(reg("a@mail.test", QStringLiteral("000000"))["message"], "邮箱验证码有误");
    EXPECT_EQ(api.post(QStringLiteral("/passport/comm/sendEmailVerify"), {f("email", QStringLiteral("a@mail.test"))})["data"], true);
    // Codes are kept per address in the panel's state, which spares the test a mailbox.
    const QString code = panel.state().emailCodes.at(QStringLiteral("a@mail.test"));
    const Json registered = reg("a@mail.test", code);
    ASSERT_TRUE(registered["data"]["auth_data"].is_string()) << registered.dump();

    // The reset takes a code of its own, so a new one is requested after the registration.
    api.post(QStringLiteral("/passport/comm/sendEmailVerify"), {f("email", QStringLiteral("a@mail.test"))});
    // Held by value, so the old token stays at hand when the reset gives the account another.
    const QByteArray oldToken = panel.findAccount(QStringLiteral("a@mail.test"))->token;
    EXPECT_EQ(api.post(QStringLiteral("/passport/auth/forget"),
                       {f("email", QStringLiteral("a@mail.test")), f("password", QStringLiteral("changed-password")),
                        f("email_code", panel.state().emailCodes.at(QStringLiteral("a@mail.test")))})["data"],
              true);
    EXPECT_NE(panel.findAccount(QStringLiteral("a@mail.test"))->token, oldToken);
    // Resetting the password ends earlier sessions: the token from before it is now refused.
    api.token = oldToken;
    EXPECT_EQ(api.call("GET", QStringLiteral("/user/info")).statusCode, 403);
    // Signing in must work with no session, so the outdated token is not sent along.
    api.token.clear();
    EXPECT_EQ(api.post(QStringLiteral("/passport/auth/login"), {f("email", QStringLiteral("a@mail.test")),
                                                                f("password", QStringLiteral("changed-password"))})["data"]["auth_data"],
              panel.findAccount(QStringLiteral("a@mail.test"))->token.toStdString());
}

TEST(DemoPanel, ScriptsCoverBothPrefixesOverTheDemoAnswers)
{
    DemoPanel panel;
    // times(1) counts per prefix: the first and the second API each answer 500 once, and the third
    // call, back on the first, gets the normal answer.
    panel.scriptApi("/guest/comm/config", PanelScript::json(500, R"({"message": "down"})").times(1));
    Api first(panel.apiBase());
    Api second(panel.secondApiBase());
    EXPECT_EQ(first.call("GET", QStringLiteral("/guest/comm/config")).statusCode, 500);
    EXPECT_EQ(second.call("GET", QStringLiteral("/guest/comm/config")).statusCode, 500);
    EXPECT_EQ(first.call("GET", QStringLiteral("/guest/comm/config")).statusCode, 200);
}

// The resolver rule of the app: drop every double quote and blank from each
// TXT record in order, join, then base64.
TEST(DemoPanel, TxtChunksReassembleIntoTheServedConfiguration)
{
    DemoPanel panel;
    Api doh(panel.base());
    // The expected value is the panel's own template with its running address filled in. The
    // plain, the base64 and the TXT form are all compared with it.
    const Json served = base::parseJson(QString(panel.clientConfigText()).replace(QStringLiteral("{base}"), panel.base()));
    EXPECT_EQ(doh.get(QStringLiteral("/config/client")), served);
    EXPECT_EQ(base::parseJson(QByteArray::fromBase64(doh.call("GET", QStringLiteral("/config/client.b64")).body).toStdString()),
              served);
    EXPECT_EQ(served["hosts"][0], panel.base().toStdString());

    const Json answer = doh.get(QStringLiteral("/resolve?name=config.demo.test&type=TXT"));
    ASSERT_EQ(answer["Status"], 0);
    QByteArray joined;
    int other = 0, txt = 0;
    for (const Json& record : answer["Answer"]) {
        // In DNS, 16 is the TXT type. The answer mixes in other records, whose data would spoil
        // the joined base64 text if it were not skipped.
        if (record["type"] != 16) {
            ++other;
            continue;
        }
        ++txt;
        const QByteArray data = QByteArray::fromStdString(record["data"].get<std::string>());
        EXPECT_TRUE(data.contains("\" \"")) << "chunks are quoted and separated by blanks";
        // replace changes the array in place, so it works on a copy of the constant data. The
        // records are appended in the order received, which the base64 text depends on.
        joined += QByteArray(data).replace('"', "").replace(' ', "");
    }
    // With two TXT records the text has to be joined across records and not just across the chunks
    // of one.
    EXPECT_EQ(txt, 2);
    EXPECT_GT(other, 0);
    // With this option a stray character gives an empty result, where the default would skip it. A
    // quote or blank left over from the joining therefore fails the test.
    EXPECT_EQ(base::parseJson(QByteArray::fromBase64(joined, QByteArray::AbortOnBase64DecodingErrors).toStdString()), served);

    // Api has no way to set an accept header, so this part uses the client directly. The same
    // request is refused with 400 without that header and answered like /resolve with it.
    shell::HttpClient client;
    shell::HttpRequest query;
    query.url = panel.url(QStringLiteral("/dns-query?name=config.demo.test&type=TXT"));
    query.validateStatus = [](int) { return true; };
    EXPECT_EQ(runTask(client.send(query)).statusCode, 400);
    query.headers = {{"accept", "application/dns-json"}};
    EXPECT_EQ(runTask(client.send(query)).data, answer);

    panel.setDnsAnswer(QStringLiteral("broken.demo.test"), {{"Status", 2}});
    panel.setDnsAnswer(QStringLiteral("empty.demo.test"), {{"Status", 0}, {"Answer", Json::array()}});
    EXPECT_EQ(doh.get(QStringLiteral("/resolve?name=broken.demo.test&type=TXT"))["Status"], 2);
    // The name is asked with a trailing dot, as a fully qualified name, and still has to find the
    // entry stored without one.
    EXPECT_EQ(doh.get(QStringLiteral("/resolve?name=empty.demo.test.&type=TXT"))["Answer"], Json::array());
    // A name nobody set up gets 3, the DNS code for a name that does not exist, which differs from
    // an existing name with an empty answer.
    EXPECT_EQ(doh.get(QStringLiteral("/resolve?name=nowhere.demo.test&type=TXT"))["Status"], 3);
    EXPECT_TRUE(doh.get(QStringLiteral("/links.json"))["groups"].is_array());
}

TEST(DemoPanel, ImagesDecodeTheCorruptOneDoesNotAndTheHugeOneClaimsItsSize)
{
    DemoPanel panel;
    Api web(panel.base());
    QImage banner;
    EXPECT_TRUE(banner.loadFromData(web.call("GET", QStringLiteral("/images/banner-1.png")).body, "PNG"));
    EXPECT_EQ(banner.size(), QSize(690, 300));
    QImage corrupt;
    EXPECT_FALSE(corrupt.loadFromData(web.call("GET", QStringLiteral("/images/corrupt.png")).body));
    QByteArray huge = web.call("GET", QStringLiteral("/images/huge.png")).body;
    // QBuffer works on the array it is given and keeps no copy, so huge has to outlive it.
    QBuffer buffer(&huge);
    QImageReader reader(&buffer, "PNG");
    // The size is read from the PNG header without decoding. At four bytes a pixel, 40000 by 40000
    // would take 6.4 GB.
    EXPECT_EQ(reader.size(), QSize(40000, 40000));
}

TEST(DemoPanel, TlsModeAnswersAClientThatTrustsItsCertificateOnly)
{
    const auto tls = test::makeSelfSignedCertificate();
    ASSERT_TRUE(tls);
    DemoPanel panel({.tls = PanelServer::Tls{tls->certificate, tls->key}});
    ASSERT_TRUE(panel.isListening());
    EXPECT_TRUE(panel.apiBase().startsWith(QLatin1String("https://127.0.0.1:")));

    // The first round makes the panel's certificate the socket's only authority; the second keeps
    // the defaults, which do not know it.
    for (const bool trusted : {true, false}) {
        SCOPED_TRACE(trusted ? "trusted" : "untrusted");
        QSslSocket socket;
        if (trusted) {
            QSslConfiguration config = QSslConfiguration::defaultConfiguration();
            config.setCaCertificates({tls->certificate});
            socket.setSslConfiguration(config);
        }
        bool failed = false;
        // Nothing ignores the reported errors, so the handshake is given up. Either signal then
        // ends the wait below early.
        QObject::connect(&socket, &QSslSocket::sslErrors, [&] { failed = true; });
        QObject::connect(&socket, &QAbstractSocket::errorOccurred, [&] { failed = true; });
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), panel.server().port());
        ASSERT_TRUE(test::processEventsUntil([&] { return socket.isEncrypted() || failed; }));
        EXPECT_EQ(socket.isEncrypted(), trusted);
        if (!trusted)
            continue;
        // Written by hand for the bare socket, so the path carries its full prefix, and the empty
        // line at the end closes the headers.
        socket.write("GET /api/v1/guest/comm/config HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QByteArray answer;
        ASSERT_TRUE(test::processEventsUntil([&] {
            // The response may arrive in several pieces, so they are collected until the body's
            // "data" has appeared.
            answer += socket.readAll();
            return answer.contains("\"data\"");
        }));
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 200"));
    }

    // The app's client verifies certificates: this one is not trusted there.
    shell::HttpClient client;
    // Reaching the line after get() means the connection was accepted. An exception of another
    // type passes the handler by and fails the test too.
    try {
        runTask(client.get(panel.apiBase() + QStringLiteral("/guest/comm/config")));
        ADD_FAILURE() << "an untrusted certificate was accepted";
    } catch (const shell::HttpError& e) {
        EXPECT_EQ(e.kind(), shell::HttpErrorKind::badCertificate);
    }
}

}  // namespace
}  // namespace corvanta::standins
