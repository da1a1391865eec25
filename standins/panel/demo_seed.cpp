// The demo panel's catalogue: plans, coupons, payment methods, content.

#include "demo_panel.h"
#include "demo_support.h"

namespace corvanta::standins {

using namespace demo;

namespace {

// Fills a new demo panel's state with a fixed catalogue of plans, coupons, payment methods, gift
// cards, commission records, knowledge articles, notices and settings. Two builders give plans and
// articles a full set of members, and seed() then overwrites or erases the ones that should differ
// before copying the results into state_. Creation times hang on one base time thirty days back,
// so the data keeps the same age whenever the panel starts. Shapes vary on purpose across records:
// numbers beside numeric strings, nulls beside values, HTML beside Markdown.
Json planJson(std::int64_t id, const char* name, std::int64_t gb, const Json& content, std::int64_t createdAt)
{
    // All eight price keys are present and null from the start, so a caller sets just the periods
    // the plan is sold for. transfer_enable holds the plain gigabyte number (100 for Basic),
    // unlike Account::transferEnable, which is in bytes. The show value of 1 is a default that
    // seed() changes for the retired plan.
    return {{"id", id},
            {"group_id", 1},
            {"transfer_enable", gb},
            {"device_limit", 3},
            {"name", name},
            {"speed_limit", nullptr},
            {"show", 1},
            {"sort", id},
            {"renew", 1},
            {"content", content},
            {"month_price", nullptr},
            {"quarter_price", nullptr},
            {"half_year_price", nullptr},
            {"year_price", nullptr},
            {"two_year_price", nullptr},
            {"three_year_price", nullptr},
            {"onetime_price", nullptr},
            {"reset_price", nullptr},
            {"reset_traffic_method", nullptr},
            {"capacity_limit", nullptr},
            {"created_at", createdAt},
            {"updated_at", createdAt}};
}

Json article(std::int64_t id, const char* language, const char* category, const char* title, const char* body,
             std::int64_t at)
{
    // The id doubles as the sort value, and both times start out equal. An article that needs a
    // missing member must have it erased afterwards.
    return {{"id", id},       {"language", language}, {"category", category}, {"title", title}, {"body", body},
            {"sort", id},     {"show", 1},            {"created_at", at},     {"updated_at", at}};
}

}  // namespace

// Replaces the catalogue members of state_ outright, so running it again would discard changes
// made to them. Accounts, orders, tickets, invitation codes and the traffic log are left alone.
// Seeded ids stay below 100, where State::nextId starts.
void DemoPanel::seed()
{
    // In seconds: 30 * 24 * 3600 is 2,592,000. The offsets added to it below reach one day at
    // most, so those times still lie in the past.
    const std::int64_t at = now() - 30 * 24 * 3600;

    Json basic = planJson(1, "Basic", 100, "<p>100 GB a month, three devices.</p>", at);
    // Prices are in hundredths: 1500 is 15.00, and the quarter at 4200 costs 3.00 less than three
    // single months. Periods not set here stay null.
    basic["month_price"] = 1500;
    basic["quarter_price"] = 4200;
    basic["year_price"] = 15000;
    basic["reset_price"] = 500;
    Json pro = planJson(2, "Pro", 500, "<p><b>Pro</b></p><ul><li>500 GB a month</li><li>every region</li></ul>", at);
    // The first element is spelled std::pair so that the list has a type to deduce; the bare
    // braces after it convert to that type. Seven of the eight price keys get a value, and
    // onetime_price stays null.
    for (const auto& [key, price] : {std::pair{"month_price", 3000}, {"quarter_price", 8500}, {"half_year_price", 16000},
                                     {"year_price", 30000}, {"two_year_price", 56000}, {"three_year_price", 80000},
                                     {"reset_price", 1000}})
        pro[key] = price;
    // A feature list as the panel's plan editor stores it.
    Json pack = planJson(3, "Traffic pack", 50,
                         R"([{"feature":"50 GB, never expires","support":true},)"
                         R"({"feature":"Every region","support":true},{"feature":"Renewal","support":false}])",
                         at);
    // The one price this plan has; every recurring period and the reset stay null. Its content is
    // a JSON list held as a string, so a reader has to parse it a second time.
    pack["onetime_price"] = 2000;
    // The nullptr becomes a JSON null, which covers a plan without any description.
    Json hidden = planJson(4, "Retired", 10, nullptr, at);
    hidden["show"] = 0;
    // The plan keeps a price although show is 0, so a missing price can't be what tells it from
    // the plans on offer.
    hidden["month_price"] = 100;
    // The array takes copies, so prices and flags must be set before this line.
    state_.plans = Json::array({basic, pro, pack, hidden});

    // Type 2 takes value as a percentage (10 is 10%), type 1 as an amount in hundredths (500 is
    // 5.00). The plan limit lists ids as strings, "1" for Basic, while the plan's own id is a
    // number; null means no limit is given.
    state_.coupons = Json::array({
        {{"id", 1}, {"code", "DEMO10"}, {"name", "10% off"}, {"type", 2}, {"value", 10}, {"limit_plan_ids", nullptr}},
        {{"id", 2}, {"code", "BASIC5"}, {"name", "5 off Basic"}, {"type", 1}, {"value", 500}, {"limit_plan_ids", {"1"}}},
    });

    // Fees come either as null or as numeric strings such as "2.5", so code reading them must
    // handle both.
    state_.paymentMethods = Json::array({
        {{"id", 1}, {"name", "QR pay"}, {"payment", "AlipayF2F"}, {"icon", nullptr},
         {"handling_fee_fixed", nullptr}, {"handling_fee_percent", nullptr}},
        {{"id", 2}, {"name", "Card (payment page)"}, {"payment", "Stripe"}, {"icon", nullptr},
         {"handling_fee_fixed", "30"}, {"handling_fee_percent", "2.5"}},
    });

    state_.giftCards = {{QStringLiteral("GIFT-DEMO-100"), 10000}, {QStringLiteral("GIFT-DEMO-5"), 500}};

    // The first record has numeric amounts and the second the same members as strings. In both the
    // commission is a tenth of the order: 300 of 3000, 1500 of 15000.
    state_.commissionRecords = Json::array({
        {{"id", 1}, {"trade_no", "202401010000001"}, {"order_amount", 3000}, {"get_amount", 300}, {"created_at", at}},
        {{"id", 2}, {"trade_no", "202401020000002"}, {"order_amount", "15000"}, {"get_amount", "1500"}, {"created_at", at + 86400}},
    });

    state_.withdrawConfig = {{"is_telegram", 0},
                             {"telegram_discuss_link", nullptr},
                             {"stripe_pk", nullptr},
                             {"withdraw_methods", {"支付宝", "USDT"}},
                             {"withdraw_close", 0},
                             {"currency", "CNY"},
                             {"currency_symbol", "¥"},
                             {"commission_distribution_enable", 0}};

    // The map key and the language member inside each article are written separately and must be
    // kept equal by hand. The three bodies are HTML, plain text and Markdown.
    state_.knowledge[QStringLiteral("zh-CN")] = Json::array({
        article(1, "zh-CN", "入门", "如何开始使用", "<p>登录后在首页点击连接即可。</p>", at),
        article(2, "zh-CN", "入门", "订阅更新", "订阅会在每次启动时自动更新。", at),
        article(3, "zh-CN", "常见问题", "无法连接怎么办", "## 检查\n\n1. 网络\n2. 订阅是否到期", at),
    });
    // A separate list from "en" below, with its own ids, so a change to one does not show in the
    // other.
    state_.knowledge[QStringLiteral("en-US")] = Json::array({
        article(11, "en-US", "Getting started", "First steps", "<p>Sign in, then press <b>Connect</b>.</p>", at),
        article(12, "en-US", "Troubleshooting", "Cannot connect", "## Check\n\n1. The network\n2. The plan's expiry", at),
    });

    // The languages the app asks in ("en", "ja", "zh-TW"): several categories,
    // Markdown and HTML bodies, one article never updated.
    Json undated = article(23, "en", "Billing", "Refunds", "Write to support within **7 days** of the order.", at);
    // Must happen before the list below copies the article; erasing the key later would leave the
    // copy unchanged.
    undated.erase("updated_at");
    // Update times are spread over 90 seconds, three hours, six days and thirty days ago, which
    // gives relative dates different units to show.
    state_.knowledge[QStringLiteral("en")] = Json::array({
        article(21, "en", "Getting started", "First steps", "<p>Sign in, then press <b>Connect</b>.</p>", now() - 90),
        article(22, "en", "Getting started", "Choosing a node",
                "## Nodes\n\nPick the one with the **lowest latency**:\n\n1. Open *Proxies*\n2. Tap the speed test\n\n"
                "| Region | Latency |\n|---|---|\n| HK | 40 ms |\n| JP | 60 ms |",
                now() - 3 * 3600),
        undated,
        article(24, "en", "Billing", "Renewing a plan", "<p>Open <i>Plans</i> and pick a period.</p>", now() - 6 * 86400),
        article(25, "en", "Troubleshooting", "Cannot connect",
                "## Check\n\n- The network\n- The plan's expiry\n\n> Restart the app when in doubt.", at),
    });
    state_.knowledge[QStringLiteral("ja")] = Json::array({
        article(31, "ja", "はじめに", "最初の一歩", "<p>ログインして<b>接続</b>を押します。</p>", at),
        article(32, "ja", "トラブル", "接続できない", "## 確認\n\n1. ネットワーク\n2. プランの期限", at),
    });
    state_.knowledge[QStringLiteral("zh-TW")] = Json::array({
        article(41, "zh-TW", "入門", "如何開始使用", "<p>登入後在首頁點擊連線即可。</p>", at),
        article(42, "zh-TW", "常見問題", "無法連線怎麼辦", "## 檢查\n\n1. 網路\n2. 訂閱是否到期", at),
    });

    // The maintenance notice carries the tag the home page pops up ("popup").
    state_.notices = Json::array({
        {{"id", 1}, {"title", "Welcome to the demo panel"},
         {"content", "This panel runs on your own machine and serves **made-up data**."},
         {"img_url", nullptr}, {"tags", {"news"}}, {"show", 1}, {"created_at", at}, {"updated_at", at}},
        {{"id", 2}, {"title", "Maintenance"}, {"content", "<p>Node <i>HK 01</i> restarts on Sunday.</p>"},
         {"img_url", nullptr}, {"tags", {"popup"}}, {"show", 1}, {"created_at", at + 3600}, {"updated_at", at + 3600}},
        // For the notice centre: pictures (one broken), Markdown, and every
        // kind of "show" ("{base}" becomes the panel's address).
        {{"id", 3}, {"title", "New nodes in Tokyo"},
         {"content", "## Tokyo\n\nTwo more nodes are up:\n\n- JP 04\n- JP 05\n\nSee [the news](https://example.test/news)."},
         {"img_url", "{base}/images/banner-1.png"}, {"show", true}, {"created_at", at + 7200}},
        {{"id", 4}, {"title", "Picture that does not load"}, {"content", "The picture above is broken on purpose."},
         {"img_url", "{base}/images/corrupt.png"}, {"show", 1}, {"created_at", at + 10800}},
        {{"id", 5}, {"content", ""}, {"show", true}},
        {{"id", 6}, {"title", "Hidden (show 0)"}, {"content", "never listed"}, {"show", 0}},
        {{"id", 7}, {"title", "Hidden (show false)"}, {"content", "never listed"}, {"show", false}},
        {{"id", 8}, {"title", "Hidden (no show)"}, {"content", "never listed"}},
        {{"id", 9}, {"title", "Hidden (show null)"}, {"content", "never listed"}, {"show", nullptr}},
    });

    // Switches are the numbers 0 and 1 rather than booleans, and unset texts are null rather than
    // absent.
    state_.guestConfig = {{"tos_url", nullptr},
                          {"is_email_verify", 0},
                          {"is_invite_force", 0},
                          {"email_whitelist_suffix", 0},
                          {"is_recaptcha", 0},
                          {"recaptcha_site_key", nullptr},
                          {"app_description", "Corvanta demo panel"},
                          {"app_url", nullptr},
                          {"logo", nullptr}};
}

}  // namespace corvanta::standins
