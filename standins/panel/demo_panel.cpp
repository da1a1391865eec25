/*
 * Sets up a demo panel server over one in-memory state and implements its accounts, paid orders
 * and subscription data. The constructor seeds the state and then registers the routes, whose
 * handlers read and change that state on later requests. Calls that need a login pass through a
 * wrapper that finds the account by its token and hands it to the handler. API routes are
 * registered under two path prefixes, so both must be kept in step. Times are whole seconds from
 * the scheduler's clock.
 */
#include "demo_panel.h"

#include <cstdio>

#include <QRandomGenerator>

#include "base/scheduler.h"
#include "demo_support.h"

namespace corvanta::standins {

using namespace demo;

namespace {

// The 64-bit type keeps products such as 100 * gib from overflowing an int.
constexpr std::int64_t gib = std::int64_t{1} << 30;
constexpr std::int64_t day = 24 * 3600;

// Per start, so no credential of the demo is ever fixed in the source.
QByteArray randomHex(int bytes)
{
    // The count must be a multiple of four: the buffer starts uninitialized and is filled in whole
    // 32-bit words, so a remainder would never be written. The text is twice as long, 16 bytes
    // giving 32 characters.
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(raw.data()), bytes / 4);
    return raw.toHex();
}

// Returns 0 for a period it does not know, which adds no time when markPaid() multiplies by it.
int monthsOf(const QString& period)
{
    static const std::map<QString, int> months{
        {QStringLiteral("month_price"), 1},     {QStringLiteral("quarter_price"), 3},
        {QStringLiteral("half_year_price"), 6}, {QStringLiteral("year_price"), 12},
        {QStringLiteral("two_year_price"), 24}, {QStringLiteral("three_year_price"), 36},
    };
    const auto it = months.find(period);
    return it == months.end() ? 0 : it->second;
}

// A whitelist that is missing, not an array or empty allows every address.
bool suffixAllowed(const Json& whitelist, const QString& email)
{
    if (!whitelist.is_array() || whitelist.empty())
        return true;
    const QString domain = email.section(QLatin1Char('@'), -1).toLower();
    for (const Json& entry : whitelist) {
        if (!entry.is_string())
            continue;
        QString suffix = entry.get<QString>().toLower();
        // Entries may be written "@demo.test" or "demo.test". The whole domain is compared, so
        // neither admits "mail.demo.test".
        if (suffix.startsWith(QLatin1Char('@')))
            suffix.remove(0, 1);
        if (suffix == domain)
            return true;
    }
    return false;
}

}  // namespace

DemoPanel::DemoPanel(Options options)
    : options_(std::move(options)), server_(PanelServer::Options{.port = options_.port, .tls = options_.tls})
{
    // Must come first: addOutsideRoutes() writes the chat setting from state_ into fixed
    // configuration text, so a value seeded later would not appear there.
    seed();
    addAccountRoutes();
    addCommerceRoutes();
    addInviteRoutes();
    addContentRoutes();
    addOutsideRoutes();
    addImages();
    addChatRoutes();
}

DemoPanel::~DemoPanel()
{
    // The pending ticket answers use this object, so none may fire after it is gone.
    for (base::TimerHandle& answer : pendingAnswers_)
        answer.cancel();
}

std::int64_t DemoPanel::now() const
{
    return base::scheduler().nowMs() / 1000;
}

void DemoPanel::api(const QByteArray& apiPath, PanelServer::Handler handler)
{
    // The first registration copies the handler and the second moves it; swapped, the second route
    // would receive an emptied handler.
    server_.route("/api/v1" + apiPath, handler);
    server_.route(options_.secondPrefix + apiPath, std::move(handler));
}

// Wraps a handler that needs a login. Without a matching token the request is answered with 403
// and the handler does not run; otherwise it gets a reference to the stored account, so its
// changes persist.
void DemoPanel::user(const QByteArray& apiPath, std::function<Reply(const Request&, Account&)> handler)
{
    api(apiPath, [this, handler = std::move(handler)](const Request& request) {
        Account* account = accountFor(request);
        if (!account)
            return failure(403, "未登录或登陆已过期");
        return handler(request, *account);
    });
}

// Scripts both paths that api() registers, so a client sees the scripted behaviour whichever
// prefix it uses. unscriptApi() must undo both.
void DemoPanel::scriptApi(const QByteArray& apiPath, PanelScript script)
{
    server_.script("/api/v1" + apiPath, script);
    server_.script(options_.secondPrefix + apiPath, std::move(script));
}

void DemoPanel::unscriptApi(const QByteArray& apiPath)
{
    server_.unscript("/api/v1" + apiPath);
    server_.unscript(options_.secondPrefix + apiPath);
}

DemoPanel::Account* DemoPanel::accountFor(const Request& request)
{
    // The header is compared whole with the account's token, so it carries the bare token without
    // a scheme such as "Bearer".
    const QByteArray token = request.header("Authorization");
    if (token.isEmpty())
        return nullptr;
    for (Account& a : state_.accounts) {
        if (a.token == token)
            return &a;
    }
    return nullptr;
}

// Creates an account with a running plan, some usage and three days of traffic. It does not look
// for an existing address; the register route does that first and afterwards strips the plan
// again. The result refers to the stored account.
DemoPanel::Account& DemoPanel::signUp(const QString& email, const QString& password)
{
    Account a;
    a.id = ++state_.nextId;
    a.email = email;
    a.password = password;
    a.token = randomHex(16);
    a.subscribeToken = randomHex(16);
    a.planId = 1;
    a.expiredAt = now() + 30 * day;
    a.transferEnable = 100 * gib;
    // Multiplying before dividing gives 1.5 GiB; 3 / 2 alone would round down to 1.
    a.u = 3 * gib / 2;
    a.d = 12 * gib;
    a.resetDay = 12;
    a.commissionBalance = 1200;
    state_.accounts.push_back(a);
    // Dividing by day and multiplying back gives midnight UTC: at second 200000 the first row is
    // dated 86400, the start of the day before.
    for (int i = 0; i < 3; ++i)
        state_.trafficLog.push_back({{"user_id", a.id}, {"u", std::int64_t{120000000} * (i + 1)}, {"d", std::int64_t{900000000} * (i + 1)},
                                     {"record_at", (now() / day - i - 1) * day}, {"server_rate", "1.00"}});
    return state_.accounts.back();
}

// Replaces the rows of one account and keeps those of the others. Zero days leaves the owner
// without any.
void DemoPanel::setTrafficLog(const Account& owner, int days)
{
    Json kept = Json::array();
    for (Json& entry : state_.trafficLog) {
        if (entry["user_id"] != owner.id)
            kept.push_back(std::move(entry));
    }
    static const char* const rates[] = {"1.0", "1.5", "0.5", "2.0", "1.2"};
    for (int i = 0; i < days; ++i) {
        // Volumes from a few hundred bytes to a few gigabytes.
        const std::int64_t u = (std::int64_t{1777} * (i % 13 + 1)) << (i % 4 * 7);
        // The shift cycles through 0, 8 and 16 bits: i = 0 gives 104,722 and i = 1 gives
        // 40,213,248. At i = 2 the value no longer fits in 32 bits, hence the 64-bit operand.
        const std::int64_t d = (std::int64_t{52361} * (i % 5 + 2)) << (i % 3 * 8);
        Json entry = {{"user_id", owner.id}, {"u", u}, {"d", d}, {"record_at", (now() / day - i - 1) * day}};
        // The third row has no rate, so a client also meets a row without that key.
        if (i != 2)
            entry["server_rate"] = rates[i % 5];
        kept.push_back(std::move(entry));
    }
    state_.trafficLog = std::move(kept);
}

// Ignores case, in line with emailCodes, whose keys are lower-cased.
DemoPanel::Account* DemoPanel::findAccount(const QString& email)
{
    for (Account& a : state_.accounts) {
        if (a.email.compare(email, Qt::CaseInsensitive) == 0)
            return &a;
    }
    return nullptr;
}

DemoPanel::Order* DemoPanel::findOrder(const QString& tradeNo)
{
    for (Order& o : state_.orders) {
        if (o.tradeNo == tradeNo)
            return &o;
    }
    return nullptr;
}

const Json* DemoPanel::plan(std::int64_t id) const
{
    for (const Json& p : state_.plans) {
        if (p["id"] == id)
            return &p;
    }
    return nullptr;
}

// Moves an open order (status 0) to status 3 and applies it to the buyer. Orders in another state
// are left alone, which makes repeated calls harmless. The order counts as paid even when its
// buyer or plan cannot be found; then no account changes.
void DemoPanel::markPaid(Order& order)
{
    if (order.status != 0)
        return;
    order.status = 3;
    order.paidAt = now();
    order.updatedAt = now();
    Account* buyer = nullptr;
    for (Account& a : state_.accounts) {
        if (a.id == order.userId)
            buyer = &a;
    }
    const Json* bought = plan(order.planId);
    if (!buyer || !bought)
        return;
    // This period clears the used traffic and leaves plan, allowance and expiry as they are.
    if (order.period == QLatin1String("reset_price")) {
        buyer->u = buyer->d = 0;
        return;
    }
    buyer->planId = order.planId;
    // Plans state their allowance in GiB and accounts in bytes: 100 becomes 107374182400.
    buyer->transferEnable = bought->value("transfer_enable", std::int64_t{0}) * gib;
    // A one-time purchase has no end date, which an empty expiredAt expresses.
    if (order.period == QLatin1String("onetime_price")) {
        buyer->expiredAt.reset();
        return;
    }
    // An order of type 2 adds to time still left: with 10 days remaining, one month ends 40 days
    // from now. If the plan has run out, or for other types, the time starts now. A month counts
    // as 30 days, so a year is 360.
    const std::int64_t from = order.type == 2 && buyer->expiredAt ? std::max(now(), *buyer->expiredAt) : now();
    buyer->expiredAt = from + monthsOf(order.period) * 30 * day;
}

QString DemoPanel::sendCode(const QString& email)
{
    // The upper bound is exclusive, so codes run from 100000 to 999999 and have six digits. A new
    // code replaces the earlier one for that address.
    const QString code = QString::number(QRandomGenerator::system()->bounded(100000, 1000000));
    state_.emailCodes[email.toLower()] = code;
    if (options_.printEmailCodes) {
        std::printf("e-mail code for %s: %s\n", qPrintable(email), qPrintable(code));
        // Output to a pipe or file is buffered, so without the flush the code could appear much
        // later.
        std::fflush(stdout);
    }
    return code;
}

QString DemoPanel::subscribeUrl(const Account& account) const
{
    return apiBase() + QStringLiteral("/client/subscribe?token=") + QString::fromLatin1(account.subscribeToken);
}

Json DemoPanel::subscribeJson(const Account& account) const
{
    // Stays null when the account has no plan or its plan id is not in the list.
    Json planJson = nullptr;
    if (account.planId) {
        if (const Json* p = plan(*account.planId))
            planJson = *p;
    }
    return {{"plan_id", orNull(account.planId)},
            {"token", QString::fromLatin1(account.subscribeToken)},
            {"expired_at", orNull(account.expiredAt)},
            {"u", account.u},
            {"d", account.d},
            {"transfer_enable", account.transferEnable},
            {"email", account.email},
            {"uuid", QStringLiteral("%1-demo").arg(account.id)},
            {"plan", planJson},
            {"subscribe_url", subscribeUrl(account)},
            {"reset_day", orNull(account.resetDay)}};
}

void DemoPanel::addAccountRoutes()
{
    api("/guest/comm/config", [this](const Request&) { return data(state_.guestConfig); });

    api("/passport/auth/login", [this](const Request& request) {
        const auto form = fields(request.body);
        Account* a = findAccount(field(form, "email"));
        if (!a || a->password != field(form, "password"))
            return failure(500, "邮箱或密码错误");
        // "token" is the one for the subscription download, while "auth_data" is what accountFor()
        // expects in the Authorization header.
        return data({{"token", QString::fromLatin1(a->subscribeToken)},
                     {"is_admin", 0},
                     {"auth_data", QString::fromLatin1(a->token)}});
    });

    api("/passport/auth/register", [this](const Request& request) {
        const auto form = fields(request.body);
        const QString email = field(form, "email");
        const QString invite = field(form, "invite_code");
        if (!email.contains(QLatin1Char('@')))
            return failure(500, "邮箱格式不正确");
        if (!suffixAllowed(state_.guestConfig.value("email_whitelist_suffix", Json()), email))
            return failure(500, "邮箱后缀不处于白名单中");
        if (state_.guestConfig.value("is_email_verify", 0) == 1) {
            // The code is only compared here and erased after sign-up, so a later failure, such as
            // a short password, leaves it usable for another try.
            const auto code = state_.emailCodes.find(email.toLower());
            if (code == state_.emailCodes.end() || code->second != field(form, "email_code"))
                return failure(500, "邮箱验证码有误");
        }
        if (state_.guestConfig.value("is_invite_force", 0) == 1 && invite.isEmpty())
            return failure(500, "必须使用邀请码才可以注册");
        std::optional<std::int64_t> inviter;
        // An invite code is checked whenever one is given, even if registration does not require
        // it.
        if (!invite.isEmpty()) {
            for (const Json& c : state_.inviteCodes) {
                if (c["code"] == invite.toStdString())
                    inviter = c["user_id"].get<std::int64_t>();
            }
            if (!inviter)
                return failure(500, "邀请码无效");
        }
        if (findAccount(email))
            return failure(500, "邮箱已在系统中存在");
        if (field(form, "password").size() < 8)
            return failure(500, "密码必须大于8个字符");
        Account& a = signUp(email, field(form, "password"));
        // signUp() hands out a demo plan; a self-registered account starts without plan, traffic
        // or commission.
        a.planId.reset();
        a.expiredAt.reset();
        a.transferEnable = a.u = a.d = 0;
        a.commissionBalance = 0;
        a.invitedBy = inviter;
        state_.emailCodes.erase(email.toLower());
        return data({{"token", QString::fromLatin1(a.subscribeToken)},
                     {"is_admin", 0},
                     {"auth_data", QString::fromLatin1(a.token)}});
    });

    api("/passport/comm/sendEmailVerify", [this](const Request& request) {
        const QString email = field(fields(request.body), "email");
        if (!email.contains(QLatin1Char('@')))
            return failure(500, "邮箱格式不正确");
        sendCode(email);
        return data(true);
    });

    api("/passport/auth/forget", [this](const Request& request) {
        const auto form = fields(request.body);
        const QString email = field(form, "email");
        const auto code = state_.emailCodes.find(email.toLower());
        if (code == state_.emailCodes.end() || code->second != field(form, "email_code"))
            return failure(500, "邮箱验证码有误");
        Account* a = findAccount(email);
        if (!a)
            return failure(500, "该邮箱不存在系统中");
        if (field(form, "password").size() < 8)
            return failure(500, "密码必须大于8个字符");
        a->password = field(form, "password");
        // With the old token replaced, requests that still carry it get 403 from user().
        a->token = randomHex(16);  // every session ends
        state_.emailCodes.erase(code);
        return data(true);
    });

    user("/user/changePassword", [](const Request& request, Account& a) {
        const Json body = jsonBody(request);
        if (jsonText(body, "old_password") != a.password)
            return failure(500, "旧密码有误");
        if (jsonText(body, "new_password").size() < 8)
            return failure(500, "密码必须大于8个字符");
        a.password = jsonText(body, "new_password");
        return data(true);
    });

    user("/user/info", [this](const Request&, Account& a) {
        return data({{"email", a.email},
                     {"transfer_enable", a.transferEnable},
                     {"last_login_at", now()},
                     {"created_at", now() - 90 * day},
                     {"banned", 0},
                     {"remind_expire", 1},
                     {"remind_traffic", 1},
                     {"expired_at", orNull(a.expiredAt)},
                     {"balance", a.balance},
                     {"commission_balance", a.commissionBalance},
                     {"plan_id", orNull(a.planId)},
                     {"discount", nullptr},
                     {"commission_rate", nullptr},
                     {"telegram_id", nullptr},
                     {"uuid", QStringLiteral("%1-demo").arg(a.id)},
                     {"avatar_url", nullptr}});
    });

    user("/user/getSubscribe", [this](const Request&, Account& a) { return data(subscribeJson(a)); });

    user("/user/getStat", [this](const Request&, Account& a) {
        // The reply is an array read by position: open orders, open tickets, invited accounts.
        // Each comparison adds 0 or 1.
        std::int64_t orders = 0, tickets = 0, invited = 0;
        for (const Order& o : state_.orders)
            orders += o.userId == a.id && o.status == 0;
        for (const Ticket& t : state_.tickets)
            tickets += t.userId == a.id && t.status == 0;
        for (const Account& other : state_.accounts)
            invited += other.invitedBy == a.id;
        return data(Json::array({orders, tickets, invited}));
    });
}

}  // namespace corvanta::standins
